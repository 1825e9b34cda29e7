#include "support/ProcessorHarness.h"
#include "engine/strings/StringMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::ProcessorHarness;

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;

    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

vosk::CurveData flatCurve (float value)
{
    vosk::CurveData c;
    c.points.fill (value);
    return c;
}
} // namespace

TEST (SombrelParameterSync, ModulationOffPublishesIdleAndHoldsThePhase)
{
    ProcessorHarness h;
    h.set ("modSync", 0.0f);
    h.set ("modRateHz", 1.0f);
    h.set ("modAmount", 1.0f);
    h.set ("modDest", 1.0f);
    h.processSilence (12000);
    const float position = h.processor->modDisplayPosition.load();
    EXPECT_NEAR (position, 0.25f, 1e-6f);

    h.set ("modDest", 0.0f);
    h.processSilence (24000);
    EXPECT_EQ (h.processor->modDisplayPosition.load(), -1.0f);
    EXPECT_EQ (h.processor->modDisplayValue.load(), 0.0f);

    h.set ("modDest", 1.0f);
    h.processSilence (12000);
    EXPECT_NEAR (h.processor->modDisplayPosition.load(), 0.5f, 1e-6f);
}

TEST (SombrelParameterSync, SyncReadsTheHostPlayHead)
{
    struct Case { int division; double ppq; double bpm; bool playing; int blocks; float expectedPosition; };
    const Case cases[] = {
        { 5, 2.5, 120.0, true, 3, 0.5f },                   // "1/4" at ppq 2.5
        { 3, 2.5, 120.0, true, 1, 0.625f },                 // "1/1"
        { 11, 2.5, 120.0, true, 1, 0.75f },                 // "1/4T"
        { 5, 0.0, 120.0, false, 6000 / 256, 0.0f },         // stopped: advances at the tempo
        { 5, 0.0, 0.0, false, 12, 0.256f },                 // tempo 0: runs at "modRateHz" (4 Hz)
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (false);
        FakePlayHead playHead;
        playHead.info.setPpqPosition (c.ppq);
        playHead.info.setBpm (c.bpm);
        playHead.info.setIsPlaying (c.playing);
        h.processor->setPlayHead (&playHead);
        h.set ("modDest", 3.0f);
        h.set ("modAmount", 1.0f);
        h.set ("modSync", 1.0f);
        h.set ("modRateHz", 4.0f);
        h.set ("modDiv", (float) c.division);
        h.processor->prepareToPlay (ProcessorHarness::kRate, ProcessorHarness::kBlock);

        h.processSilence (c.blocks * ProcessorHarness::kBlock);
        float expected = c.expectedPosition;
        if (! c.playing && c.bpm > 0.0)    // 2 beats a second, one cycle a beat, wrapped
            expected = (float) std::fmod (2.0 * c.blocks * ProcessorHarness::kBlock / ProcessorHarness::kRate, 1.0);
        EXPECT_NEAR (h.processor->modDisplayPosition.load(), expected, 1e-5f) << "division " << c.division << " ppq " << c.ppq;
        EXPECT_TRUE (std::isfinite (h.processor->modDisplayValue.load()));
        h.processor->setPlayHead (nullptr);
    }
}

TEST (SombrelParameterSync, PitchAndRootModulationRetuneTheStrings)
{
    // A curve held at 1 gives e = amount: Pitch moves the strings by 2 semitones per unit,
    // Root moves the root by 30 semitones (clamped to 24..84).
    struct Case { float destination, amount, rootNote; double expectedSemitones; };
    const Case cases[] = {
        { 0.0f, 1.0f, 48.0f, 0.0 },
        { 5.0f, 1.0f, 48.0f, 2.0 },
        { 5.0f, -0.5f, 48.0f, -1.0 },
        { 7.0f, 1.0f, 48.0f, 30.0 },
        { 7.0f, 1.0f, 70.0f, 14.0 },      // 100 clamped to 84
        { 7.0f, -1.0f, 48.0f, -24.0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("detuneCents", 0.0f);
        h.set ("rootNote", c.rootNote);
        h.processor->setModCurve (flatCurve (1.0f));
        h.set ("modDest", c.destination);
        h.set ("modAmount", c.amount);
        h.processSilence (ProcessorHarness::kBlock * 2);

        const double rootHz = 440.0 * std::pow (2.0, (c.rootNote - 69.0) / 12.0);
        const double cents = 1200.0 * std::log2 (h.processor->getStringBank().getVoiceFrequency (0) / rootHz);
        EXPECT_NEAR (cents, 100.0 * c.expectedSemitones, 0.5) << "destination " << c.destination << " amount " << c.amount;
    }
}

TEST (SombrelParameterSync, CurveChangesReachTheAudioThread)
{
    ProcessorHarness h;
    h.set ("modDest", 1.0f);
    h.set ("modAmount", 0.5f);
    h.set ("modSync", 0.0f);

    h.processor->setModCurve (flatCurve (1.0f));
    h.processSilence (ProcessorHarness::kBlock);
    EXPECT_FLOAT_EQ (h.processor->modDisplayValue.load(), 0.5f);

    h.processor->setModCurve (flatCurve (0.0f));
    h.processSilence (ProcessorHarness::kBlock);
    EXPECT_FLOAT_EQ (h.processor->modDisplayValue.load(), -0.5f);
    EXPECT_EQ (h.processor->getModCurve().getActiveCurve().points[17], 0.0f);
}

TEST (SombrelParameterSync, StringChangesArePushedOnlyWhenTheyChange)
{
    // A retune restarts nothing for sounding strings, but a pushed change shows in the
    // configured frequencies; scale slots that land on the same offsets push nothing.
    ProcessorHarness h;
    h.set ("tuningSet", 9.0f);        // "Custom"
    h.set ("rootNote", 24.0f);
    h.set ("detuneCents", 0.0f);
    h.set ("scaleNote0", 1.0f);       // C
    h.set ("scaleOct0", -2.0f);
    h.set ("scaleNote1", 8.0f);       // G
    h.processSilence (ProcessorHarness::kBlock);

    auto& bank = h.processor->getStringBank();
    ASSERT_EQ (bank.getActiveCount(), 2);
    EXPECT_NEAR (bank.getVoiceFrequency (0), 32.703f, 0.01f);       // C1 (note 24)
    EXPECT_NEAR (bank.getVoiceFrequency (1), 48.999f, 0.01f);       // G1

    h.set ("scaleOct0", 0.0f);        // still offset 0 at root 24
    h.processSilence (ProcessorHarness::kBlock);
    EXPECT_EQ (bank.getActiveCount(), 2);
    EXPECT_NEAR (bank.getVoiceFrequency (0), 32.703f, 0.01f);

    h.set ("scaleOct0", 1.0f);        // offset 12: the scale becomes G, C above
    h.processSilence (ProcessorHarness::kBlock);
    EXPECT_NEAR (bank.getVoiceFrequency (0), 48.999f, 0.01f);
    EXPECT_NEAR (bank.getVoiceFrequency (1), 65.406f, 0.01f);
}

TEST (SombrelParameterSync, FirstPluckAfterPrepareIsAtPitch)
{
    // A session reopened with its settings: the strings come on at prepareToPlay and
    // the very first pluck rings at the root, not gliding in from elsewhere.
    using namespace StringMeasurement;
    for (const auto& [root, glideMs] : { std::pair { 45.0f, 500.0f }, { 69.0f, 120.0f }, { 81.0f, 500.0f } })
    {
        SCOPED_TRACE (root);
        ProcessorHarness h (false);
        for (const auto& [id, value] : { std::pair { "density", 1.0f }, { "detuneCents", 0.0f }, { "dryWet", 100.0f },
                                         { "rootNote", root }, { "retuneGlide", glideMs } })
            h.set (id, value);
        h.processor->prepareToPlay (ProcessorHarness::kRate, ProcessorHarness::kBlock);

        // A quiet pluck keeps the strings' saturation out of the reading: a loud
        // one (0.5) moves the first 0.2 s of a low string by up to 2-3 cents
        // either way, depending on the noise, while the string itself is in tune.
        const auto pluck = testsupport::noiseBurst (9600, 240, 0.05f);
        const auto out = h.process ({ pluck, pluck });

        // 20 ms to 200 ms: well inside the glide time, where a glide would still be tens of cents off.
        const std::vector<float> early (out[0].begin() + 960, out[0].end());
        const double expected = midiToHz (root);
        EXPECT_NEAR (centsBetween (peakFrequency (early, ProcessorHarness::kRate, expected, 100.0), expected), 0.0, 2.0);
    }
}
