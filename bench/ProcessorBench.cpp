// Real-time factor of SombrelProcessor::processBlock: processing time over audio time, at
// 48 kHz in 256-sample blocks, on a stereo input that keeps exciting the strings.
#include "processor/SombrelProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Takes the value in the parameter's own units, such as 24 strings for density, and converts it to
// the normalised 0 to 1 value before setting it, so the processor sees it as a host change.
void setParameter (SombrelProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Plucks every 100 ms over a little noise: the strings keep ringing and keep being fed.
std::vector<float> makeInput (int length)
{
    std::vector<float> v ((size_t) length);
    unsigned seed = 1u;
    for (int i = 0; i < length; ++i)
    {
        // A 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32, and the fixed
        // seed of 1 makes the input identical on every run.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215; dividing by 2^23 and subtracting 1 maps them to [-1,
        // 1), e.g. 8388608 becomes 0.
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        // 4800 samples is 100 ms at 48 kHz; the first 48 of each period (1 ms) add a 0.5 burst
        // over the 0.01 noise floor.
        v[(size_t) i] = 0.01f * noise + ((i % 4800) < 48 ? 0.5f * noise : 0.0f);
    }
    return v;
}

void runProcessor (benchmark::State& state, const std::vector<std::pair<const char*, float>>& settings)
{
    auto processor = std::make_unique<SombrelProcessor>();
    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);
    processor->prepareToPlay (kRate, kBlock);

    const auto input = makeInput ((int) kRate);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int position = 0;

    // Let the strings ring up before timing.
    for (int i = 0; i < 200; ++i)
    {
        buffer.copyFrom (0, 0, input.data() + position, kBlock);
        buffer.copyFrom (1, 0, input.data() + position, kBlock);
        processor->processBlock (buffer, midi);
        // Wrapping at the input length minus one block (47744) keeps position + 256 within the
        // 48000 samples, so every read stays inside the input.
        position = (position + kBlock) % ((int) input.size() - kBlock);
    }

    double processingSeconds = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input.data() + position, kBlock);
        buffer.copyFrom (1, 0, input.data() + position, kBlock);
        // Only processBlock is timed, by the wall clock; the buffer copies and the wrapping stay
        // outside.
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        processingSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + kBlock) % ((int) input.size() - kBlock);
        ++blocks;
    }

    // 1000 blocks are 1000 × 256 / 48000 ≈ 5.33 s of audio; an RTF below 1 means faster than real
    // time, and zero blocks report 0 rather than dividing by zero.
    const double audioSeconds = (double) blocks * kBlock / kRate;
    state.counters["RTF"] = audioSeconds > 0.0 ? processingSeconds / audioSeconds : 0.0;
    state.counters["strings"] = processor->getStringBank().getActiveCount();
}
} // namespace

static void BM_ProcessBlockDefaults (benchmark::State& state)
{
    runProcessor (state, {});
}
BENCHMARK (BM_ProcessBlockDefaults)->Unit (benchmark::kMicrosecond);

static void BM_ProcessBlock24StringsMaxDensity (benchmark::State& state)
{
    runProcessor (state, { { "density", 24.0f }, { "spreadOct", 3.0f }, { "tuningSet", 0.0f },
                           { "material", (float) state.range (0) } });
}
// DenseRange (0, 6) runs materials 0 to 6, one benchmark each.
BENCHMARK (BM_ProcessBlock24StringsMaxDensity)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);

// Every wet stage running: note tracking, delay and reverb on top of 24 strings.
static void BM_ProcessBlockFullChain (benchmark::State& state)
{
    runProcessor (state, { { "density", 24.0f }, { "spreadOct", 3.0f }, { "tuningSet", 0.0f },
                           { "noteFollow", 100.0f }, { "delayMix", 0.5f }, { "reverbMix", 0.5f } });
}
BENCHMARK (BM_ProcessBlockFullChain)->Unit (benchmark::kMicrosecond);
