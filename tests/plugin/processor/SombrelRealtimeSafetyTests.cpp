#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <ctime>
#include <cfloat>

using testsupport::ProcessorHarness;

namespace
{
// Everything turned up: long, bright, dispersive strings, all 24 of them, hot shaping, bloom,
// note tracking, long delay feedback, the longest reverb and fast modulation.
void applyExtremeSettings (ProcessorHarness& h)
{
    const std::pair<const char*, float> settings[] = {
        { "decay", 20.0f }, { "damping", 0.0f }, { "dispersion", 1.0f }, { "warmth", 1.0f },
        { "material", 5.0f }, { "density", 24.0f }, { "spreadOct", 3.0f }, { "rootNote", 24.0f },
        { "tuningSet", 0.0f }, { "detuneCents", 15.0f }, { "driveIn", 24.0f }, { "exciteTilt", 1.0f },
        { "transientEmph", 1.0f }, { "bloom", 1.0f }, { "dryWet", 100.0f }, { "outGain", 6.0f },
        { "exciteHP", 21.0f }, { "exciteLP", 19000.0f },
        { "noteFollow", 100.0f }, { "delayMix", 1.0f }, { "delayFeedback", 0.9f }, { "delayTime", 20.0f },
        { "reverbMix", 1.0f }, { "reverbDecay", 60.0f }, { "reverbDamping", 0.0f }, { "reverbSize", 1.0f },
        { "modDest", 5.0f }, { "modAmount", -1.0f }, { "modSync", 0.0f }, { "modRateHz", 30.0f },
    };
    for (const auto& [id, value] : settings)
        h.set (id, value);
}

bool isDenormal (float x) { return x != 0.0f && std::abs (x) < FLT_MIN; }
} // namespace

TEST (SombrelRealtimeSafety, ProcessBlockAllocatesNothingAfterPrepare)
{
    ProcessorHarness h;
    applyExtremeSettings (h);
    h.set ("stereoInput", 0.0f);

    const auto sampleFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sombrel-rt-texture.wav");
    ASSERT_TRUE (testsupport::writeToneWav (sampleFile, 300.0f, 24000));
    ASSERT_TRUE (h.processor->getTextureEngine().loadSample (sampleFile).wasOk());
    juce::MemoryBlock savedState;   // restored below while the delay glides elsewhere
    h.processor->getStateInformation (savedState);

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::kBlock);
    auto burst = testsupport::noiseBurst (ProcessorHarness::kBlock, ProcessorHarness::kBlock, 0.5f);

    long allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, burst.data(), ProcessorHarness::kBlock);

        // Parameter changes between blocks (retune, material, strings on and off) included.
        if (block == 100) h.set ("rootNote", 60.0f);
        if (block == 150) h.set ("material", 2.0f);
        if (block == 200) h.set ("stringsOn", 0.0f);
        if (block == 300) h.set ("stringsOn", 1.0f);
        if (block == 250) h.set ("textureOn", 1.0f);
        if (block == 270) h.set ("exciteSrc", 2.0f);
        if (block == 290) h.set ("texMode", 1.0f);
        if (block == 350) h.set ("scaleNote3", 4.0f);

        // The glides: fewer strings ringing out, warmth to nothing, the envelope shape of
        // sounding trigger voices, and a restored state's delay time.
        if (block == 120) h.set ("density", 3.0f);
        if (block == 130) h.set ("warmth", 0.0f);
        if (block == 312) h.set ("texShape", 0.0f);
        if (block == 335) h.set ("delayTime", 1500.0f);
        if (block == 345) h.processor->setStateInformation (savedState.getData(), (int) savedState.getSize());

        // The fades: texture mode and on/off, reverb level, host bypass in and out.
        if (block == 310) h.set ("texMode", 0.0f);
        if (block == 320) h.set ("textureOn", 0.0f);
        if (block == 330) h.set ("reverbMix", 0.0f);
        const bool bypassed = block >= 360 && block < 370;

        testsupport::ScopedAllocationCount count;
        if (bypassed)
            h.processor->processBlockBypassed (buffer, h.midi);
        else
            h.processor->processBlock (buffer, h.midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
    sampleFile.deleteFile();

    // The counter itself sees allocations.
    if (testsupport::allocationCountingAvailable())
    {
        testsupport::ScopedAllocationCount count;
        auto* probe = new std::vector<float> (100);
        EXPECT_GE (count.count(), 1);
        delete probe;
    }
}

// CPU time of this thread alone, so other processes on a busy machine don't count.
static double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

TEST (SombrelRealtimeSafety, SixtySecondsOfSilenceAfterExtremeSettingsStayFiniteAndClean)
{
    ProcessorHarness h;
    applyExtremeSettings (h);

    const auto burst = testsupport::noiseBurst (48000, 48000, 1.0f);
    h.process ({ burst, burst });

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::kBlock);
    constexpr int kBlocks = 60 * 48000 / ProcessorHarness::kBlock;
    constexpr int kWindow = 10 * 48000 / ProcessorHarness::kBlock;
    bool finite = true, clean = true;
    double firstWindowSeconds = 0.0, lastWindowSeconds = 0.0;

    for (int block = 0; block < kBlocks; ++block)
    {
        buffer.clear();
        const double start = threadCpuSeconds();
        h.processor->processBlock (buffer, h.midi);
        const double took = threadCpuSeconds() - start;

        if (block < kWindow)
            firstWindowSeconds += took;
        else if (block >= kBlocks - kWindow)
            lastWindowSeconds += took;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < ProcessorHarness::kBlock; ++i)
            {
                const float x = buffer.getSample (ch, i);
                finite = finite && std::isfinite (x);
                clean = clean && ! isDenormal (x);
            }
    }

    EXPECT_TRUE (finite);
    EXPECT_TRUE (clean);
    // Denormals in the feedback paths would make the quiet end slower than the loud start.
    EXPECT_LT (lastWindowSeconds, 2.0 * firstWindowSeconds + 0.05);

    auto& bank = h.processor->getStringBank();
    for (int i = 0; i < StringResonatorBank::maxStrings; ++i)
        EXPECT_TRUE (std::isfinite (bank.getPublishedLevel (i))) << i;
}

TEST (SombrelRealtimeSafety, BlocksLongerThanPreparedRunWithoutAllocating)
{
    // A host that sends more samples than it promised gets them processed in
    // pieces; the buffers are not grown on the audio thread.
    ProcessorHarness h;
    for (int length : { 8193, 20000, 3 * 8192 })
    {
        SCOPED_TRACE (length);
        juce::AudioBuffer<float> buffer (2, length);
        const auto burst = testsupport::noiseBurst (length, 2000, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, burst.data(), length);

        long allocations = 0;
        {
            testsupport::ScopedAllocationCount count;
            h.processor->processBlock (buffer, h.midi);
            allocations = count.count();
        }
        EXPECT_EQ (allocations, 0);

        // The published peaks cover the whole block, not only its last piece, which is
        // ten times quieter. They are taken before the output guard, which moves the
        // samples slightly: 5 % tolerance.
        EXPECT_GT (buffer.getMagnitude (0, 0, 2000), 10.0f * buffer.getMagnitude (0, length - 100, 100));
        for (int ch = 0; ch < 2; ++ch)
        {
            const float published = ch == 0 ? h.processor->outputPeakLeft.load() : h.processor->outputPeakRight.load();
            const float peak = buffer.getMagnitude (ch, 0, length);
            EXPECT_NEAR (published, peak, 0.05f * peak) << "channel " << ch;
        }
    }

    // Into the host's bypass and out again: the fade runs over such blocks in pieces too.
    for (bool bypassed : { true, false })
    {
        juce::AudioBuffer<float> buffer (2, 20000);
        const auto burst = testsupport::noiseBurst (20000, 2000, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, burst.data(), 20000);

        testsupport::ScopedAllocationCount count;
        if (bypassed)
            h.processor->processBlockBypassed (buffer, h.midi);
        else
            h.processor->processBlock (buffer, h.midi);
        EXPECT_EQ (count.count(), 0) << (bypassed ? "into bypass" : "out of bypass");
    }
}
