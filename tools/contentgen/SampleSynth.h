#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

// Synthesises the factory samples and encodes them as WAV (with a "smpl" loop
// for the looping ones) or FLAC.
struct RenderedSample
{
    juce::String fileName;
    juce::AudioBuffer<float> audio;
    int loopStart = -1; // first looped sample, -1 when the file has no loop
    int loopEnd = -1;   // first sample after the loop
    int unityNote = 60; // MIDI note the loop sounds at when played back unchanged
    juce::MemoryBlock encoded;
};

namespace SampleSynth
{
    constexpr double sampleRate = 44100.0;

    // Every sample in the order the resource table lists them.
    std::vector<RenderedSample> renderAll();
}
