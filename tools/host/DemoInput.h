#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sombrel::host
{
/** A few plucked notes and a drum-like burst, about four seconds of stereo audio:
    something that shows what the plug-in does to a real input. */
juce::AudioBuffer<float> makeDemoInput (double sampleRate);
} // namespace sombrel::host
