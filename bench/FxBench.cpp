// Cost of the note tracker, delay and reverb in 64-sample blocks at 48 kHz, and of the whole
// processor in its worst case (24 strings, note follow, delay and reverb on). Besides the
// real-time factor each reports the slowest single block as a fraction of the block period,
// the figure that decides whether a host's audio thread ever misses its deadline. Times are
// the thread's CPU time, so a busy machine preempting the benchmark does not count.
#include "SombrelProcessor.h"
#include "engine/FdnReverb.h"
#include "engine/NoteTracker.h"
#include "engine/StereoDelay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kBlockSeconds = kBlock / kRate;

// A sung-like tone (harmonics under two formants) that keeps the follower confident.
std::vector<float> makeVowel (int length)
{
    std::vector<float> v ((size_t) length, 0.0f);
    for (int k = 1; k <= 20; ++k)
    {
        const double f = 196.0 * k;
        const double gain = 0.3 * (std::exp (-std::pow ((f - 700.0) / 250.0, 2.0)) + 0.15 / k);
        for (int i = 0; i < length; ++i)
            v[(size_t) i] += (float) (gain * std::sin (6.283185307179586 * f * i / kRate + k));
    }
    return v;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

struct BlockTimer
{
    double total = 0.0, slowest = 0.0;
    std::int64_t blocks = 0;

    template <typename Fn>
    void time (Fn&& fn)
    {
        const double start = threadSeconds();
        fn();
        const double seconds = threadSeconds() - start;
        total += seconds;
        slowest = std::max (slowest, seconds);
        ++blocks;
    }

    void report (benchmark::State& state) const
    {
        state.counters["RTF"] = blocks > 0 ? total / ((double) blocks * kBlockSeconds) : 0.0;
        state.counters["slowestBlock"] = slowest / kBlockSeconds;
    }
};

void setParameter (SombrelProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

static void BM_FxBlocks64 (benchmark::State& state)
{
    NoteTracker tracker;
    StereoDelay delay;
    FdnReverb reverb;
    tracker.prepare (kRate);
    delay.prepare (kRate);
    reverb.prepare (kRate);
    reverb.setParameters (8.0f, 0.5f, 0.5f, false);

    const auto input = makeVowel ((int) kRate);
    std::vector<float> left (kBlock), right (kBlock);
    int position = 0;
    BlockTimer timer;

    for (auto _ : state)
    {
        std::copy_n (input.begin() + position, kBlock, left.begin());
        std::copy_n (input.begin() + position, kBlock, right.begin());
        timer.time ([&]
        {
            benchmark::DoNotOptimize (tracker.process (left.data(), right.data(), kBlock));
            delay.process (left.data(), right.data(), kBlock, 350.0f, 0.6f, 0.5f);
            reverb.process (left.data(), right.data(), kBlock);
        });
        benchmark::DoNotOptimize (left.data());
        position = (position + kBlock) % ((int) input.size() - kBlock);
    }
    timer.report (state);
}
BENCHMARK (BM_FxBlocks64)->Unit (benchmark::kMicrosecond);

static void BM_ProcessBlockWorstCase64 (benchmark::State& state)
{
    auto processor = std::make_unique<SombrelProcessor>();
    setParameter (*processor, "density", 24.0f);
    setParameter (*processor, "spreadOct", 3.0f);
    setParameter (*processor, "tuningSet", 0.0f);
    setParameter (*processor, "noteFollow", 100.0f);
    setParameter (*processor, "delayMix", 0.5f);
    setParameter (*processor, "delayFeedback", 0.6f);
    setParameter (*processor, "reverbMix", 0.5f);
    processor->prepareToPlay (kRate, kBlock);

    const auto input = makeVowel ((int) kRate);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int position = 0;

    const auto next = [&]
    {
        buffer.copyFrom (0, 0, input.data() + position, kBlock);
        buffer.copyFrom (1, 0, input.data() + position, kBlock);
        position = (position + kBlock) % ((int) input.size() - kBlock);
    };

    for (int i = 0; i < 750; ++i)  // one second for the strings to ring up
    {
        next();
        processor->processBlock (buffer, midi);
    }

    BlockTimer timer;
    for (auto _ : state)
    {
        next();
        timer.time ([&] { processor->processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    timer.report (state);
}
BENCHMARK (BM_ProcessBlockWorstCase64)->Unit (benchmark::kMicrosecond);
