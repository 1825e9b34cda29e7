// Texture layer alone at its most expensive: Trigger mode with all eight voices
// busy on a stereo sample, pitch and tone follow, shaped envelopes, variation.
#include "engine/texture/TextureEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Writes ten seconds of two sines at unrelated rates, one per channel, as a 24-bit stereo WAV at
// kRate, and returns the same file so it can go straight into loadSample.
juce::File writeStereoSample (const juce::File& file, double seconds)
{
    const int frames = (int) (seconds * kRate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, 0.5f * (float) std::sin (i * 0.031));
        audio.setSample (1, i, 0.5f * (float) std::sin (i * 0.047));
    }

    juce::WavAudioFormat wav;
    // The writer is destroyed when this function returns, which finishes the WAV before loadSample
    // reads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

void TextureEngineWorstCase (benchmark::State& state)
{
    const juce::TemporaryFile tmp (".wav");
    TextureEngine engine;
    // prepare runs before loadSample and render.
    engine.prepare (kRate, kBlock);
    if (engine.loadSample (writeStereoSample (tmp.getFile(), 10.0)).failed())
    {
        state.SkipWithError ("sample did not load");
        return;
    }

    TextureParams p;
    p.holdMs = 500.0f;
    p.decayMs = 2000.0f;
    p.shape = 0.8f;
    p.variation = 0.5f;
    p.toneFollow = 1.0f;
    p.pitchFollow = 1.0f;
    p.cutoffHz = 3000.0f;
    p.resonance = 0.5f;
    p.sensitivity = 1.0f;

    // A 220 Hz tone with an accent every 60 ms keeps every voice sounding.
    const int inputLength = (int) kRate * 4;
    std::vector<float> input ((size_t) inputLength);
    for (int i = 0; i < inputLength; ++i)
        input[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / kRate)
                            * ((i % 2880) < 240 ? 0.9f : 0.05f);

    std::vector<float> left (kBlock), right (kBlock);
    int pos = 0;
    auto renderBlock = [&]
    {
        engine.render (input.data() + pos, input.data() + pos, left.data(), right.data(), kBlock, p);
        // The modulus keeps pos below inputLength - kBlock, so every block lies inside the input.
        // Of 192000 samples, pos stays under 191936.
        pos = (pos + kBlock) % (inputLength - kBlock);
    };

    // One second of warm-up (750 blocks) triggers the voices before timing starts.
    for (int i = 0; i < (int) kRate / kBlock; ++i)
        renderBlock();

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize (left.data());
    }

    // Counts the voices sounding after the last timed block.
    int busy = 0;
    for (int v = 0; v < TextureEngine::numTriggerVoices; ++v)
        busy += engine.getTriggerVoice (v).isActive() ? 1 : 0;
    state.counters["busyVoices"] = busy;
    // Real time per second of audio: the real-time factor.
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * kBlock / kRate,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (TextureEngineWorstCase);
