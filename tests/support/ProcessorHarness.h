/*
 * Drives a SombrelProcessor offline at 48 kHz in 256-sample blocks and supplies test signals and
 * measurements. A harness owns the processor and one empty MIDI buffer that is handed to every
 * block. set() writes parameters in their own units as a host would, and process() cuts a whole
 * signal into blocks and gathers the output. The free functions build inputs (an impulse, seeded
 * noise, a WAV tone) and measure outputs (RMS, peak).
 */
#pragma once

#include "processor/SombrelProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace testsupport
{
// A prepared SombrelProcessor with helpers to set parameters by ID and to run audio through it.
struct ProcessorHarness
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    std::unique_ptr<SombrelProcessor> processor = std::make_unique<SombrelProcessor>();
    juce::MidiBuffer midi;

    // With false, calling prepareToPlay is left to the test.
    explicit ProcessorHarness (bool prepare = true)
    {
        if (prepare)
            processor->prepareToPlay (kRate, kBlock);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        jassert (parameter != nullptr);
        // The value is given in the parameter's own units; convertTo0to1 maps it into the
        // normalised range that setValueNotifyingHost takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // This is the plain, un-normalised value the state holds.
    float raw (const char* id) const { return processor->getParameterState().getRawParameterValue (id)->load(); }

    // Runs the signal through in blocks; returns the output, one vector per channel.
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input, int blockSize = kBlock)
    {
        const int channels = (int) input.size();
        // Every channel is taken to be as long as the first, so input must not be empty.
        const int length = (int) input[0].size();
        std::vector<std::vector<float>> output (input.size(), std::vector<float> ((size_t) length));
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            // The last block may be short: a length of 600 gives blocks of 256, 256 and 88.
            const int n = std::min (blockSize, length - start);
            // avoidReallocating is true, so shrinking for the short tail keeps the same memory.
            // Not keeping content is fine because every channel is overwritten next.
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
            // The processor works in place, so each block's output replaces its input in buffer.
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].data() + start);
        }
        return output;
    }

    std::vector<std::vector<float>> processSilence (int length, int channels = 2)
    {
        return process (std::vector<std::vector<float>> ((size_t) channels, std::vector<float> ((size_t) length, 0.0f)));
    }
};

inline std::vector<float> impulse (int length, float amplitude = 0.5f)
{
    std::vector<float> v ((size_t) length, 0.0f);
    // length must be at least 1.
    v[0] = amplitude;
    return v;
}

inline std::vector<float> noiseBurst (int length, int burst, float amplitude, unsigned seed = 12345u)
{
    std::vector<float> v ((size_t) length, 0.0f);
    for (int i = 0; i < burst && i < length; ++i)
    {
        // A linear congruential step modulo 2^32 through unsigned wrap-around, so the same seed
        // always gives the same burst.
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps 24 bits (0..16777215). Dividing by 2^23 gives 0..2, and subtracting 1
        // gives -1 up to just under 1, which is then scaled by amplitude.
        v[(size_t) i] = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Writes a mono 24-bit WAV tone of the given length; returns whether it worked.
inline bool writeToneWav (const juce::File& file, float frequencyHz, int lengthSamples, double rate = 48000.0)
{
    juce::AudioBuffer<float> tone (1, lengthSamples);
    for (int i = 0; i < lengthSamples; ++i)
        tone.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * frequencyHz * (float) i / (float) rate));

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The stream is released only after the writer exists, so when creating the writer fails, the
    // unique_ptr still deletes the stream.
    stream.release();   // the writer owns it now
    return writer->writeFromAudioSampleBuffer (tone, 0, lengthSamples);
}

inline double rmsOf (const std::vector<float>& v, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) v[(size_t) i] * v[(size_t) i];
    // max(1, ...) keeps an empty range from dividing by zero; such a range gives 0.
    return std::sqrt (sum / std::max (1, end - start));
}

inline float peakOf (const std::vector<float>& v, int start, int end)
{
    float p = 0.0f;
    for (int i = start; i < end; ++i)
        p = std::max (p, std::abs (v[(size_t) i]));
    return p;
}
} // namespace testsupport
