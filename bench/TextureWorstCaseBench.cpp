// The whole processor at its most expensive, texture included: 24 strings, note follow, the
// texture in Trigger mode with pitch and tone follow and all eight voices busy, delay and
// reverb, at 48 kHz in 64-sample blocks. Each block is timed in thread CPU time over several
// identical passes and keeps its fastest, so preemptions of a shared machine do not pose as
// slow blocks; the plain mean over every pass is reported next to it.
//   RTF            mean block cost over the block period (per-block fastest pass)
//   RTFAllPasses   the same over every timed block of every pass
//   slowestBlock   the slowest block (fastest pass) as a fraction of the block period
//   busyVoices     trigger voices sounding, mean over the timed blocks (8 = all busy)
//   allBusyShare   share of timed blocks with all eight busy; a voice whose envelope has
//                  ended waits for the next onset (60 ms at most) before it plays again
#include "processor/SombrelProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kBlockSeconds = kBlock / kRate;
constexpr int kPasses = 5;
constexpr int kWarmUpBlocks = 1500;   // two seconds: every voice has been triggered
constexpr int kTimedBlocks = 3000;    // four seconds
constexpr int kAccentPeriodSamples = 2880; // 60 ms: an onset well past the 40 ms refractory time
constexpr int kAccentSamples = 240;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// A sung-like G3 (harmonics under a formant) that keeps both pitch followers confident,
// loud for 5 ms every 60 ms so that the texture keeps triggering.
std::vector<float> makeAccentedVowel (int length)
{
    std::vector<float> v ((size_t) length, 0.0f);
    for (int k = 1; k <= 20; ++k)
    {
        const double f = 196.0 * k;
        const double gain = 0.3 * (std::exp (-std::pow ((f - 700.0) / 250.0, 2.0)) + 0.15 / k);
        for (int i = 0; i < length; ++i)
            v[(size_t) i] += (float) (gain * std::sin (6.283185307179586 * f * i / kRate + k));
    }
    for (int i = 0; i < length; ++i)
        v[(size_t) i] *= (i % kAccentPeriodSamples) < kAccentSamples ? 1.0f : 0.1f;
    return v;
}

bool writeStereoSample (const juce::File& file, double seconds)
{
    const int frames = (int) (seconds * kRate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, 0.5f * (float) std::sin (i * 0.031));
        audio.setSample (1, i, 0.5f * (float) std::sin (i * 0.047));
    }

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

void setParameter (SombrelProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<SombrelProcessor> makeWorstCaseProcessor (const juce::File& sample)
{
    auto processor = std::make_unique<SombrelProcessor>();
    // Sensitivity stays at its default: at 1 the vowel's own ripple between the accents
    // keeps the onset detector from re-arming, and fewer voices would play.
    const std::pair<const char*, float> settings[] = {
        { "density", 24.0f }, { "spreadOct", 3.0f }, { "tuningSet", 0.0f }, { "noteFollow", 100.0f },
        { "delayMix", 0.5f }, { "delayFeedback", 0.6f }, { "reverbMix", 0.5f },
        { "textureOn", 1.0f }, { "texMode", 0.0f }, { "texPitchFollow", 1.0f }, { "texToneFollow", 1.0f },
        { "texHold", 500.0f }, { "texDecay", 2000.0f }, { "texSens", 0.5f }, { "texVariation", 0.5f },
        { "texShape", 0.8f }, { "texCutoff", 3000.0f }, { "texReso", 0.5f },
    };
    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);

    processor->prepareToPlay (kRate, kBlock);
    if (processor->getTextureEngine().loadSample (sample).failed())
        return nullptr;
    return processor;
}

int busyVoices (const TextureEngine& engine)
{
    int busy = 0;
    for (int v = 0; v < TextureEngine::numTriggerVoices; ++v)
        busy += engine.getTriggerVoice (v).isActive() ? 1 : 0;
    return busy;
}
} // namespace

static void BM_ProcessBlockWorstCaseWithTexture64 (benchmark::State& state)
{
    const juce::TemporaryFile sampleFile (".wav");
    if (! writeStereoSample (sampleFile.getFile(), 10.0))
    {
        state.SkipWithError ("cannot write the texture sample");
        return;
    }

    const auto input = makeAccentedVowel ((kWarmUpBlocks + kTimedBlocks) * kBlock);
    std::vector<double> fastest ((size_t) kTimedBlocks, 1.0e9);
    double allPassesSeconds = 0.0;
    double busySum = 0.0, allBusyBlocks = 0.0;

    for (auto _ : state)
    {
        for (int pass = 0; pass < kPasses; ++pass)
        {
            auto processor = makeWorstCaseProcessor (sampleFile.getFile());
            if (processor == nullptr)
            {
                state.SkipWithError ("the texture sample did not load");
                return;
            }

            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;

            for (int block = 0; block < kWarmUpBlocks + kTimedBlocks; ++block)
            {
                buffer.copyFrom (0, 0, input.data() + block * kBlock, kBlock);
                buffer.copyFrom (1, 0, input.data() + block * kBlock, kBlock);

                const double start = threadSeconds();
                processor->processBlock (buffer, midi);
                const double seconds = threadSeconds() - start;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));

                const int timed = block - kWarmUpBlocks;
                if (timed < 0)
                    continue;

                auto& best = fastest[(size_t) timed];
                best = std::min (best, seconds);
                allPassesSeconds += seconds;
                const int busy = busyVoices (processor->getTextureEngine());
                busySum += busy;
                allBusyBlocks += busy == TextureEngine::numTriggerVoices ? 1 : 0;
            }
        }
    }

    double total = 0.0, slowest = 0.0;
    for (const auto seconds : fastest)
    {
        total += seconds;
        slowest = std::max (slowest, seconds);
    }
    state.counters["RTF"] = total / ((double) kTimedBlocks * kBlockSeconds);
    state.counters["RTFAllPasses"] = allPassesSeconds / ((double) kPasses * kTimedBlocks * kBlockSeconds);
    state.counters["slowestBlock"] = slowest / kBlockSeconds;
    state.counters["busyVoices"] = busySum / ((double) kPasses * kTimedBlocks);
    state.counters["allBusyShare"] = allBusyBlocks / ((double) kPasses * kTimedBlocks);
}
BENCHMARK (BM_ProcessBlockWorstCaseWithTexture64)->Iterations (1)->Unit (benchmark::kMillisecond);
