/*
 * Gives preset manager tests a small three-parameter processor and a fixture that pairs it with a
 * fresh HOME, so saving and loading run against a known state tree and an empty Documents folder.
 */
#pragma once

#include "framework/presets/VoskPresetManager.h"
#include "support/BareTestProcessor.h"
#include "support/TemporaryHome.h"

namespace testsupport
{
// A small processor of its own, so the manager is tested without the plug-in.
class PresetTestProcessor : public BareTestProcessor
{
public:
    PresetTestProcessor() : BareTestProcessor (createLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff",
                                                                 juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f));
        // The default index 1 selects "B".
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "A", "B", "C" }, 1));
        return layout;
    }
};

// Members are built in declaration order, so home redirects HOME before the processor and the
// manager are constructed; moving home below them would build those two under the real HOME.
struct PresetFixture
{
    TemporaryHome home;
    PresetTestProcessor processor;
    VoskPresetManager manager { processor.state, "Sombrel", "Fennmarrow" };

    // The path is made from the same two names the manager is given, under the temporary Documents
    // folder.
    juce::File root() const { return home.getDocuments().getChildFile ("Fennmarrow/Sombrel/Presets"); }
};
} // namespace testsupport
