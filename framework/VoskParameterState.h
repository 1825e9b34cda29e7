#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vosk
{
/** Prepares a restored state tree for juce::AudioProcessorValueTreeState::replaceState.

    replaceState keeps a parameter's current value when the tree has no entry for it and
    passes a stored "nan" or "inf" straight into the parameter. Here every parameter of the
    state gets an entry, and a missing or non-finite stored value becomes the default.
*/
void completeParameterState (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);
} // namespace vosk
