// What a host's audio thread pays for Sombrel: the built VST3 bundle loaded through JUCE's own
// hosting, fed the demo input in host-sized blocks at 48 kHz. Every figure is the thread's own
// CPU time, so a busy machine preempting the run does not count.
//
// HostedVsPeer: real-time factor at the default settings, measured block by block against two
// strings-and-reverb yardsticks interleaved in the same run, so the machine's load weighs on all
// alike: our hand-written one (bench/host/PeerStringsReverb.h, "ofPeer") and, where STK is
// installed, one made of STK's plucked strings and FreeVerb (bench/host/PeerStkStringsReverb.h,
// "ofStkPeer").
// HostedBlockCpu/BLOCK/HEAVY: each block's CPU time as a share of its period. The same input
// runs in several passes, each through a fresh instance; per block the fastest pass counts
// as the block's own cost (preemption and cache noise hit different blocks in each pass),
// and "rawWorst" is the slowest block of any pass. HEAVY 1 is 24 strings (a chromatic set
// over three octaves, so all 24 sound), Note Track 100, Delay Mix 0.5, Reverb Mix 0.5.
//
// SOMBREL_BENCH_BUNDLE=path/Sombrel.vst3 times another build of the bundle.
#include "DemoInput.h"
#include "PeerStringsReverb.h"
#include "PluginHost.h"

#ifdef SOMBREL_BENCH_STK_PEER
 #include "PeerStkStringsReverb.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kWarmUpSeconds = 1.0;
constexpr double kProfileSeconds = 28.0;   // four passes of the seven-second demo input
constexpr int kProfilePasses = 3;
constexpr double kCompareSeconds = 60.0;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

juce::File bundle()
{
    if (const char* path = std::getenv ("SOMBREL_BENCH_BUNDLE"))
        return juce::File (path);
    return juce::File (SOMBREL_VST3_BUNDLE);
}

const juce::AudioBuffer<float>& demoInput()
{
    static const auto input = sombrel::host::makeDemoInput (kRate);
    return input;
}

// The demo input, looped, one block at a time.
class LoopedInput
{
public:
    void next (juce::AudioBuffer<float>& block)
    {
        const auto& input = demoInput();
        for (int i = 0; i < block.getNumSamples(); ++i, position = (position + 1) % input.getNumSamples())
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, input.getSample (std::min (ch, input.getNumChannels() - 1), position));
    }

private:
    int position = 0;
};

std::unique_ptr<juce::AudioPluginInstance> loadForBench (int blockSize, bool heavy, benchmark::State& state)
{
    juce::String error;
    auto plugin = sombrel::host::loadPlugin (bundle(), kRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return nullptr;
    }

    if (heavy)
    {
        const std::pair<const char*, const char*> settings[] = {
            { "tuningSet", "Chromatic" }, { "spreadOct", "3" }, { "density", "24" },
            { "noteFollow", "100" }, { "delayMix", "0.5" }, { "reverbMix", "0.5" }
        };
        for (const auto& [id, text] : settings)
            if (! sombrel::host::setParameterFromText (*plugin, id, text, error))
                state.SkipWithError (error.toRawUTF8());
    }

    plugin->prepareToPlay (kRate, blockSize);
    return plugin;
}

// A yardstick that is silent or unstable would flatter or shame the plug-in: run a fresh one over
// the demo input and see that its strings ring on into the input's silent end and die away there.
template <typename Peer>
bool peerSoundsSane (juce::String& problem)
{
    constexpr int blockSize = 512;
    constexpr double maxPeak = 10.0;        // +20 dBFS: a loop that gains gets there at once
    constexpr double minRingRms = 1.0e-4;   // -80 dBFS

    Peer peer;
    peer.prepare (kRate);
    juce::AudioBuffer<float> output;
    output.makeCopyOf (demoInput());
    const int length = output.getNumSamples();
    for (int start = 0; start < length; start += blockSize)
        peer.process (output.getWritePointer (0, start), output.getWritePointer (1, start),
                      std::min (blockSize, length - start));

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (output.getSample (ch, i)))
            {
                problem = "its output is not finite";
                return false;
            }

    // The demo input is silent from three seconds on.
    const auto rmsFrom = [&] (double seconds)
    {
        const int start = (int) (seconds * kRate), num = (int) kRate;
        return std::hypot (output.getRMSLevel (0, start, num), output.getRMSLevel (1, start, num));
    };
    const double ringing = rmsFrom (3.5), late = rmsFrom (5.9);
    const double peak = output.getMagnitude (0, length);

    if (peak > maxPeak)
        problem = "its output peaks at " + juce::String (peak);
    else if (ringing < minRingRms)
        problem = "its strings do not ring after the input stops (" + juce::String (ringing) + " RMS)";
    else if (late >= ringing)
        problem = "its strings do not die away";
    return problem.isEmpty();
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto index = std::min (values.size() - 1, (size_t) (fraction * (double) (values.size() - 1) + 0.5));
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}
} // namespace

static void BM_HostedBlockCpu (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool heavy = state.range (1) != 0;
    const double period = blockSize / kRate;
    const int warmUpBlocks = (int) (kWarmUpSeconds * kRate / blockSize);
    const int numBlocks = (int) (kProfileSeconds * kRate / blockSize);

    std::vector<double> fastest ((size_t) numBlocks, 1.0e9);
    double rawWorst = 0.0;

    for (auto _ : state)
    {
        for (int pass = 0; pass < kProfilePasses; ++pass)
        {
            auto plugin = loadForBench (blockSize, heavy, state);
            if (plugin == nullptr)
                return;
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            LoopedInput input;

            for (int i = 0; i < warmUpBlocks; ++i)
            {
                input.next (block);
                plugin->processBlock (block, midi);
            }

            for (int i = 0; i < numBlocks; ++i)
            {
                input.next (block);
                const double start = threadSeconds();
                plugin->processBlock (block, midi);
                const double seconds = threadSeconds() - start;
                benchmark::DoNotOptimize (block.getReadPointer (0));
                fastest[(size_t) i] = std::min (fastest[(size_t) i], seconds);
                rawWorst = std::max (rawWorst, seconds);
            }
            plugin->releaseResources();
        }
    }

    double total = 0.0;
    for (const auto seconds : fastest)
        total += seconds;
    state.counters["RTF"] = total / (numBlocks * period);
    state.counters["p50%"] = 100.0 * percentile (fastest, 0.5) / period;
    state.counters["p99%"] = 100.0 * percentile (fastest, 0.99) / period;
    state.counters["p99.9%"] = 100.0 * percentile (fastest, 0.999) / period;
    state.counters["max%"] = 100.0 * *std::max_element (fastest.begin(), fastest.end()) / period;
    state.counters["rawWorst%"] = 100.0 * rawWorst / period;
}
BENCHMARK (BM_HostedBlockCpu)
    ->ArgNames ({ "block", "heavy" })
    ->Args ({ 64, 0 })->Args ({ 64, 1 })->Args ({ 512, 0 })->Args ({ 512, 1 })
    ->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_HostedVsPeer (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int numBlocks = (int) (kCompareSeconds * kRate / blockSize);

    juce::String problem;
    if (! peerSoundsSane<peer::StringsReverbEffect> (problem))
        return state.SkipWithError (("the hand-written peer is broken: " + problem).toRawUTF8());
#ifdef SOMBREL_BENCH_STK_PEER
    if (! peerSoundsSane<peer::StkStringsReverbEffect> (problem))
        return state.SkipWithError (("the STK peer is broken: " + problem).toRawUTF8());
#endif

    double pluginSeconds = 0.0, peerSeconds = 0.0, stkPeerSeconds = 0.0;
    std::int64_t blocksTimed = 0;

    for (auto _ : state)
    {
        auto plugin = loadForBench (blockSize, false, state);
        if (plugin == nullptr)
            return;
        peer::StringsReverbEffect yardstick;
        yardstick.prepare (kRate);
#ifdef SOMBREL_BENCH_STK_PEER
        peer::StkStringsReverbEffect stkYardstick;
        stkYardstick.prepare (kRate);
        juce::AudioBuffer<float> stkPeerBlock (2, blockSize);
#endif

        juce::AudioBuffer<float> block (2, blockSize), peerBlock (2, blockSize);
        juce::MidiBuffer midi;
        LoopedInput input;

        for (int i = 0; i < numBlocks; ++i)
        {
            input.next (block);
            peerBlock.makeCopyOf (block, true);
#ifdef SOMBREL_BENCH_STK_PEER
            stkPeerBlock.makeCopyOf (block, true);
#endif

            double start = threadSeconds();
            plugin->processBlock (block, midi);
            pluginSeconds += threadSeconds() - start;

            start = threadSeconds();
            yardstick.process (peerBlock.getWritePointer (0), peerBlock.getWritePointer (1), blockSize);
            peerSeconds += threadSeconds() - start;

#ifdef SOMBREL_BENCH_STK_PEER
            start = threadSeconds();
            stkYardstick.process (stkPeerBlock.getWritePointer (0), stkPeerBlock.getWritePointer (1), blockSize);
            stkPeerSeconds += threadSeconds() - start;
            benchmark::DoNotOptimize (stkPeerBlock.getReadPointer (0));
#endif

            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::DoNotOptimize (peerBlock.getReadPointer (0));
            ++blocksTimed;
        }
        plugin->releaseResources();
    }

    const double audioSeconds = (double) blocksTimed * blockSize / kRate;
    state.counters["RTF"] = pluginSeconds / audioSeconds;
    state.counters["peerRTF"] = peerSeconds / audioSeconds;
    state.counters["ofPeer"] = pluginSeconds / peerSeconds;
#ifdef SOMBREL_BENCH_STK_PEER
    state.counters["stkPeerRTF"] = stkPeerSeconds / audioSeconds;
    state.counters["ofStkPeer"] = pluginSeconds / stkPeerSeconds;
#else
    juce::ignoreUnused (stkPeerSeconds);
#endif
}
BENCHMARK (BM_HostedVsPeer)->ArgName ("block")->Arg (512)->Iterations (3)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The plug-in installs its factory content under HOME on first run: keep it out of the real one.
    std::string home = "/tmp/sombrel-bench-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr || setenv ("HOME", home.c_str(), 1) != 0)
        return 1;

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::File (home).deleteRecursively();
    return 0;
}
