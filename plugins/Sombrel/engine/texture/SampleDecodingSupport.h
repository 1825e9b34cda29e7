#pragma once

#include "engine/texture/SampleFileDecoder.h"

// What the decoders of each format share: how they make room for audio, clean it and check
// what a compressed stream announces.
namespace sampledecoding
{
juce::Result fail (const juce::String& why);

float sanitise (float x);
void sanitiseAll (juce::AudioBuffer<float>& audio);

// False when the memory could not be had.
bool allocate (juce::AudioBuffer<float>& buffer, int channels, int frames);
bool resize (juce::AudioBuffer<float>& buffer, juce::int64 frames);

// A block at a time, so that a header that lies costs no more than the audio that comes.
constexpr int kCompressedBlockFrames = 8192;

// Room made at first for a compressed stream of this many bytes.
juce::int64 framesAtFirst (juce::int64 fileBytes);

// Whether a compressed stream's channels and rate are ones a sample may have.
juce::Result checkCompressedLayout (int channels, double sampleRate, const SampleFileDecoder::Limits& limits);

// What a compressed stream's header announces, checked before anything is allocated for it.
juce::Result checkCompressedStream (int channels, double sampleRate, juce::int64 frames, juce::int64 readableBytes,
                                   const SampleFileDecoder::Limits& limits);
} // namespace sampledecoding
