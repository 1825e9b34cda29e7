#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace sombrel::host
{
/** Reads a whole audio file; returns false with a message when it cannot. */
bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

/** Writes a 32-bit float WAV file; returns false with a message when it cannot. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);
} // namespace sombrel::host
