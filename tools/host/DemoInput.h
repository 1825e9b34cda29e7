#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sombrel::host
{
/** A few plucked notes and a drum-like burst, then three seconds of silence for the strings
    and the reverb to ring out: seven seconds of stereo audio that show what the plug-in does
    to a real input. */
juce::AudioBuffer<float> makeDemoInput (double sampleRate);
} // namespace sombrel::host
