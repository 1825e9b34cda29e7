#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sombrel::host
{
/** The number of frames that `resample` gives for an input of numFrames. */
juce::int64 resampledLength (juce::int64 numFrames, double fromRate, double toRate);

/** Converts audio from one sample rate to another with a windowed-sinc interpolator, after a
    low-pass below the new Nyquist frequency when the rate goes down; the result starts at the
    same moment as the input (the interpolator's delay is taken out). */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
} // namespace sombrel::host
