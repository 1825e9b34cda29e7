/*
 * Patches a restored state tree so that each parameter of the state has a finite stored value. It
 * walks the processor's parameters and keeps only the ranged ones this state owns. It resets every
 * matching child's non-finite value to the default in real units, and appends a PARAM child when
 * no child matched.
 */
#include "framework/VoskParameterState.h"

#include <cmath>

namespace vosk
{
namespace
{
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };
const juce::Identifier paramType { "PARAM" };
} // namespace

void completeParameterState (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    for (auto* p : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        // Skips parameters that are not ranged, and ones whose id the state maps to a different
        // object.
        if (ranged == nullptr || state.getParameter (ranged->paramID) != ranged)
            continue;

        // The stored value is in real units while getDefaultValue is normalised. For a linear
        // 0..20 range, a normalised default of 0.5 stores 10.
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        bool found = false;

        // The state connects a parameter to every child whose "id" matches, whatever its
        // type, and the last one wins; so every such child is checked.
        for (auto child : tree)
        {
            if (child.getProperty (idAttribute).toString() != ranged->paramID)
                continue;

            found = true;

            // A matching child with no value property is left untouched; only a present,
            // non-finite value is reset.
            if (child.hasProperty (valueAttribute)
                && ! std::isfinite (static_cast<float> (child.getProperty (valueAttribute))))
                child.setProperty (valueAttribute, defaultValue, nullptr);
        }

        if (! found)
        {
            juce::ValueTree entry (paramType);
            entry.setProperty (idAttribute, ranged->paramID, nullptr);
            entry.setProperty (valueAttribute, defaultValue, nullptr);
            tree.appendChild (entry, nullptr);
        }
    }
}
} // namespace vosk
