// Cost of the note tracker, delay and reverb in 64-sample blocks at 48 kHz, and of the whole
// processor in its worst case (24 strings, note follow, delay and reverb on). Besides the
// real-time factor each reports the slowest single block as a fraction of the block period,
// the figure that decides whether a host's audio thread ever misses its deadline. Times are
// the thread's CPU time, so a busy machine preempting the benchmark does not count.
#include "processor/SombrelProcessor.h"
#include "engine/fx/FdnReverb.h"
#include "engine/follower/NoteTracker.h"
#include "engine/fx/StereoDelay.h"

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

// Times every block of a fixed input sequence in several passes and keeps, per block, the
// fastest pass: what remains is the block's own cost, with the preemptions of a shared
// machine filtered out (they strike different blocks in each pass).
class BlockProfile
{
public:
    explicit BlockProfile (int numBlocks) : fastest ((size_t) numBlocks, 1.0e9) {}

    template <typename Fn>
    void time (int block, Fn&& fn)
    {
        const double start = threadSeconds();
        fn();
        const double seconds = threadSeconds() - start;
        auto& best = fastest[(size_t) block];
        best = std::min (best, seconds);
    }

    void report (benchmark::State& state) const
    {
        double total = 0.0, slowest = 0.0;
        for (const auto seconds : fastest)
        {
            total += seconds;
            slowest = std::max (slowest, seconds);
        }
        const double mean = total / (double) fastest.size();
        state.counters["RTF"] = mean / kBlockSeconds;
        state.counters["slowestBlock"] = slowest / kBlockSeconds;
        state.counters["meanUs"] = 1.0e6 * mean;
        state.counters["slowestUs"] = 1.0e6 * slowest;
    }

private:
    std::vector<double> fastest;
};

constexpr int kPasses = 5;
constexpr int kBlocksPerPass = 3000;  // four seconds of audio

void setParameter (SombrelProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

static void BM_FxBlocks64 (benchmark::State& state)
{
    const auto input = makeVowel (kBlocksPerPass * kBlock);
    BlockProfile profile (kBlocksPerPass);

    for (auto _ : state)
    {
        for (int pass = 0; pass < kPasses; ++pass)
        {
            NoteTracker tracker;
            StereoDelay delay;
            FdnReverb reverb;
            tracker.prepare (kRate);
            delay.prepare (kRate);
            reverb.prepare (kRate);
            reverb.setParameters (8.0f, 0.5f, 0.5f, false);
            std::vector<float> left (kBlock), right (kBlock);

            for (int block = 0; block < kBlocksPerPass; ++block)
            {
                std::copy_n (input.begin() + block * kBlock, kBlock, left.begin());
                std::copy_n (input.begin() + block * kBlock, kBlock, right.begin());
                profile.time (block, [&]
                {
                    benchmark::DoNotOptimize (tracker.process (left.data(), right.data(), kBlock));
                    delay.process (left.data(), right.data(), kBlock, 350.0f, 0.6f, 0.5f);
                    reverb.process (left.data(), right.data(), kBlock);
                });
                benchmark::DoNotOptimize (left.data());
            }
        }
    }
    profile.report (state);
}
BENCHMARK (BM_FxBlocks64)->Iterations (1)->Unit (benchmark::kMillisecond);

// The note tracker alone: its analysis is spread over successive blocks, so its slowest
// block should stay within a few times its mean instead of carrying a whole analysis. The
// sung phrases (half a second each) alternate with quarter-second pauses, so the blocks
// where a phrase resumes are timed too.
static void BM_NoteTrackerBlocks64 (benchmark::State& state)
{
    auto input = makeVowel (kBlocksPerPass * kBlock);
    const int phrase = (int) (0.5 * kRate), pause = (int) (0.25 * kRate);
    for (size_t i = 0; i < input.size(); ++i)
        if ((int) (i % (size_t) (phrase + pause)) >= phrase)
            input[i] = 0.0f;
    BlockProfile profile (kBlocksPerPass);

    for (auto _ : state)
    {
        for (int pass = 0; pass < kPasses; ++pass)
        {
            NoteTracker tracker;
            tracker.prepare (kRate);
            for (int block = 0; block < kBlocksPerPass; ++block)
            {
                const float* samples = input.data() + block * kBlock;
                profile.time (block, [&] { benchmark::DoNotOptimize (tracker.process (samples, samples, kBlock)); });
            }
        }
    }
    profile.report (state);
}
BENCHMARK (BM_NoteTrackerBlocks64)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_ProcessBlockWorstCase64 (benchmark::State& state)
{
    const auto input = makeVowel (kBlocksPerPass * kBlock);
    BlockProfile profile (kBlocksPerPass);

    for (auto _ : state)
    {
        for (int pass = 0; pass < kPasses; ++pass)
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

            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;

            for (int block = 0; block < kBlocksPerPass; ++block)
            {
                buffer.copyFrom (0, 0, input.data() + block * kBlock, kBlock);
                buffer.copyFrom (1, 0, input.data() + block * kBlock, kBlock);
                profile.time (block, [&] { processor->processBlock (buffer, midi); });
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
        }
    }
    profile.report (state);
}
BENCHMARK (BM_ProcessBlockWorstCase64)->Iterations (1)->Unit (benchmark::kMillisecond);
