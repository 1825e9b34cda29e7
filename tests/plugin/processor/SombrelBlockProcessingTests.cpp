#include "support/ProcessorHarness.h"

#include "engine/dsp/SoftClip.h"

#include <gtest/gtest.h>

#include <complex>

using testsupport::ProcessorHarness;

namespace
{
constexpr int kRampSamples = 1440;     // 0.03 s at 48 kHz
constexpr int kSettle = 4096;          // ramps and filters settled

std::vector<std::vector<float>> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    return { left, right };
}

double db (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

TEST (SombrelBlockProcessing, ZeroSampleBlockChangesNothing)
{
    ProcessorHarness a, b;
    for (auto* h : { &a, &b })
    {
        h->set ("modDest", 1.0f);         // "Width", free running, so a skipped update would show
        h->set ("modSync", 0.0f);
        h->set ("modAmount", 1.0f);
        h->set ("modRateHz", 3.0f);
    }

    const auto input = testsupport::noiseBurst (4 * ProcessorHarness::kBlock, 300, 0.5f);
    a.process (stereo (input, input));
    b.process (stereo (input, input));

    a.processor->outputPeakLeft = 123.0f;
    const float position = a.processor->modDisplayPosition.load();
    a.set ("dryWet", 100.0f);             // a target change that a 0-sample block must not pick up yet
    b.set ("dryWet", 100.0f);

    juce::AudioBuffer<float> empty (2, 0);
    for (int i = 0; i < 5; ++i)
        a.processor->processBlock (empty, a.midi);

    EXPECT_EQ (a.processor->outputPeakLeft.load(), 123.0f);
    EXPECT_EQ (a.processor->modDisplayPosition.load(), position);

    const auto outA = a.process (stereo (input, input));
    const auto outB = b.process (stereo (input, input));
    EXPECT_EQ (outA, outB);
}

TEST (SombrelBlockProcessing, DefaultGainsAndMorphSplitDryStringsAndTexture)
{
    // The first output sample of an impulse is the dry path alone (the strings answer a few
    // samples later); the tail after the input is the strings alone.
    struct Case { float dryWet, morph; bool textureOn, stringsOn; float dryGain, stringsGain; };
    const Case cases[] = {
        { 100.0f, 50.0f, false, true, 0.0f, 1.0f },      // the reference for the strings' level
        { 35.0f, 50.0f, false, true, 0.65f, 0.35f },     // factory defaults
        { 35.0f, 0.0f, true, true, 0.65f, 0.35f },       // morph 0: no texture layer
        { 35.0f, 50.0f, true, true, 0.325f, 0.35f },     // morph 50: both at full gain
        { 35.0f, 100.0f, true, true, 0.5f, 0.0f },       // morph 100: no strings
        { 35.0f, 75.0f, true, true, 0.5f * 0.825f, 0.175f },
        { 35.0f, 50.0f, false, false, 1.0f, 0.0f },
    };

    constexpr float kImpulse = 0.5f;
    // The output guard's DC blocker leaves a slow tail of the dry impulse (time constant 2000
    // samples); by 30000 samples it is below 1e-10 and the tail is the strings alone.
    constexpr int kTailStart = 30000, kTailEnd = 48000;
    double referenceTail = 0.0;

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("dryWet", c.dryWet);
        h.set ("morph", c.morph);
        h.set ("textureOn", c.textureOn ? 1.0f : 0.0f);
        h.set ("stringsOn", c.stringsOn ? 1.0f : 0.0f);
        h.processSilence (kSettle);

        const auto out = h.process (stereo (testsupport::impulse (kTailEnd, kImpulse), testsupport::impulse (kTailEnd, kImpulse)));
        EXPECT_NEAR (out[0][0], kImpulse * c.dryGain, 1e-6f) << "dryWet " << c.dryWet << " morph " << c.morph;

        const double tail = testsupport::rmsOf (out[0], kTailStart, kTailEnd);
        if (c.dryWet == 100.0f)
            referenceTail = tail;
        if (c.stringsGain == 0.0f)
        {
            EXPECT_LT (tail, 1e-8) << "morph " << c.morph;
        }
        else
        {
            EXPECT_GT (tail, 1e-5) << "morph " << c.morph;
        }

        // Relative to the tail at full wet (the same strings, linear below the clip knee), within 0.1 dB.
        if (c.stringsGain > 0.0f && referenceTail > 0.0)
        {
            EXPECT_NEAR (db (tail / referenceTail), db (c.stringsGain), 0.1) << "morph " << c.morph;
        }
    }
}

TEST (SombrelBlockProcessing, StringsSwitchedOffFadeOutThenStopComputing)
{
    ProcessorHarness h;
    h.set ("decay", 20.0f);
    h.set ("dryWet", 100.0f);
    const auto burst = testsupport::noiseBurst (24000, 2400, 0.5f);
    h.process (stereo (burst, burst));

    const auto levelsOf = [&h] {
        std::vector<float> levels;
        for (int i = 0; i < StringResonatorBank::maxStrings; ++i)
            levels.push_back (h.processor->getStringBank().getPublishedLevel (i));
        return levels;
    };

    h.set ("stringsOn", 0.0f);
    const auto fade = h.processSilence (kRampSamples + 2 * ProcessorHarness::kBlock);
    const auto frozen = levelsOf();
    const auto after = h.processSilence (48000);

    // During the fade the strings still ring, weaker toward its end; afterwards nothing is added.
    const double early = testsupport::rmsOf (fade[0], 0, 256);
    const double late = testsupport::rmsOf (fade[0], kRampSamples - 256, kRampSamples);
    EXPECT_GT (early, 1e-4);
    EXPECT_LT (db (late / early), -12.0);
    EXPECT_LT (testsupport::peakOf (after[0], 0, 48000), 1e-3f * (float) early);

    // Not computed: the bank's published state does not move while they are off.
    EXPECT_EQ (levelsOf(), frozen);
    EXPECT_GT (*std::max_element (frozen.begin(), frozen.end()), 0.0f);
}

TEST (SombrelBlockProcessing, OneChannelBufferTakesTheLeftWetSignal)
{
    ProcessorHarness mono, twin;
    const auto burst = testsupport::noiseBurst (12000, 1200, 0.4f);
    const auto monoOut = mono.process ({ burst });
    const auto stereoOut = twin.process (stereo (burst, burst));

    EXPECT_EQ (monoOut[0], stereoOut[0]);
    EXPECT_EQ (mono.processor->outputPeakLeft.load(), mono.processor->outputPeakRight.load());
    EXPECT_GT (mono.processor->outputPeakLeft.load(), 0.0f);
}

TEST (SombrelBlockProcessing, StereoInputRoutesStringsAndPansThem)
{
    // A left-only input: with stereo input on only the even strings (fed from the left) ring,
    // and they sit left of centre; with it off all strings ring.
    struct Case { bool stereoInput; float width; bool oddStringsRing; double minLeftOverRightDb, maxLeftOverRightDb; };
    const Case cases[] = {
        { true, 0.8f, false, 2.0, 12.0 },
        { true, 0.0f, false, -0.01, 0.01 },    // no width: both sides alike
        { false, 0.8f, true, -3.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("stereoInput", c.stereoInput ? 1.0f : 0.0f);
        h.set ("width", c.width);
        h.set ("dryWet", 100.0f);
        h.set ("detuneCents", 0.0f);
        h.processSilence (kSettle);

        const auto burst = testsupport::noiseBurst (48000, 4800, 0.4f);
        const auto out = h.process (stereo (burst, std::vector<float> (burst.size(), 0.0f)));

        auto& bank = h.processor->getStringBank();
        float evenLevel = 0.0f, oddLevel = 0.0f;
        for (int i = 0; i < bank.getActiveCount(); ++i)
            (i % 2 == 0 ? evenLevel : oddLevel) = std::max (i % 2 == 0 ? evenLevel : oddLevel, bank.getPublishedLevel (i));

        EXPECT_GT (evenLevel, 1e-4f);
        if (c.oddStringsRing)
            EXPECT_GT (oddLevel, 1e-4f);
        else
            EXPECT_LT (oddLevel, 1e-7f);

        const double balance = db (testsupport::rmsOf (out[0], 6000, 48000) / testsupport::rmsOf (out[1], 6000, 48000));
        EXPECT_GE (balance, c.minLeftOverRightDb) << "stereo " << c.stereoInput << " width " << c.width;
        EXPECT_LE (balance, c.maxLeftOverRightDb) << "stereo " << c.stereoInput << " width " << c.width;
    }
}

TEST (SombrelBlockProcessing, SoftClipKeepsTheKneeAndApproachesOne)
{
    struct Case { float x, knee, expected; };
    const Case cases[] = {
        { 0.5f, 0.8f, 0.5f },
        { 0.8f, 0.8f, 0.8f },
        { -0.8f, 0.8f, -0.8f },
        { 0.9f, 0.8f, 0.8f + 0.2f * std::tanh (0.5f) },
        { 2.0f, 0.9f, 0.9f + 0.1f * std::tanh (11.0f) },     // about 1.0 before the output gain
        { -2.0f, 0.9f, -(0.9f + 0.1f * std::tanh (11.0f)) },
        { 100.0f, 0.8f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (softClip (c.x, c.knee), c.expected, 1e-6f) << c.x << " knee " << c.knee;
}

TEST (SombrelBlockProcessing, OutputDoesNotDependOnTheBlockSize)
{
    // With steady parameters, every block size, including blocks longer than the buffers
    // prepared for, renders the same samples.
    const auto burst = testsupport::noiseBurst (20000, 2000, 0.5f);
    ProcessorHarness reference;
    const auto expected = reference.process (stereo (burst, burst), ProcessorHarness::kBlock);

    for (int blockSize : { 1, 7, 1000, 9000, 20000 })
    {
        ProcessorHarness h;
        EXPECT_EQ (h.process (stereo (burst, burst), blockSize), expected) << "block size " << blockSize;
    }
}

TEST (SombrelBlockProcessing, MorphMovesBetweenStringsAndALoadedTexture)
{
    // A 2 kHz tone as the texture sample, triggered by a burst at the input.
    const auto sampleFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sombrel-morph-texture.wav");
    ASSERT_TRUE (testsupport::writeToneWav (sampleFile, 2000.0f, 48000));

    const auto burst = testsupport::noiseBurst (24000, 480, 0.5f);
    const auto render = [&] (bool textureOn, float morph, bool stringsOn = true)
    {
        ProcessorHarness h;
        EXPECT_TRUE (h.processor->getTextureEngine().loadSample (sampleFile).wasOk());
        h.set ("textureOn", textureOn ? 1.0f : 0.0f);
        h.set ("stringsOn", stringsOn ? 1.0f : 0.0f);
        h.set ("morph", morph);
        h.set ("texDryWet", 100.0f);
        h.set ("texAttack", 0.1f);
        h.set ("texHold", 500.0f);
        h.processSilence (4800);
        return h.process (stereo (burst, burst));
    };

    // The texture's level at 2 kHz against the rest, over 100 ms after the burst.
    const auto toneLevel = [] (const std::vector<float>& x)
    {
        std::complex<double> sum;
        for (int i = 2400; i < 7200; ++i)
            sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * 2000.0 * i / 48000.0);
        return std::abs (sum) / 2400.0;
    };

    const auto textureOff = render (false, 50.0f);
    EXPECT_EQ (render (true, 0.0f), textureOff);              // morph 0: no texture layer at all
    EXPECT_GT (toneLevel (render (true, 50.0f)[0]), 0.1);     // morph 50: the texture at full gain
    EXPECT_LT (toneLevel (textureOff[0]), 0.01);

    // Morph 100: the strings are still computed but not heard, exactly as if they were off.
    EXPECT_EQ (render (true, 100.0f), render (true, 100.0f, false));
    EXPECT_NE (render (true, 50.0f), render (true, 50.0f, false));
    sampleFile.deleteFile();
}
