#include "support/ProcessorHarness.h"

#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using testsupport::ProcessorHarness;

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::vector<std::vector<float>> sineInput (double frequencyHz, float amplitude, int length)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * kPi * frequencyHz * i / ProcessorHarness::kRate);
    return { v, v };
}
} // namespace

TEST (SombrelWetEffects, ReverbRunsOnlyAboveTheAudibleMix)
{
    const auto burst = testsupport::noiseBurst (24000, 2400, 0.5f);
    const auto render = [&burst] (float reverbMix)
    {
        ProcessorHarness h;
        h.set ("reverbMix", reverbMix);
        return h.process ({ burst, burst });
    };

    const auto none = render (0.0f);
    EXPECT_EQ (render (0.001f), none);
    EXPECT_NE (render (0.002f), none);
}

TEST (SombrelWetEffects, FrozenReverbHoldsItsTailAcrossAMutedMix)
{
    // Fill the reverb, silence everything feeding it, mute its mix and bring it back: a frozen
    // reverb picks up where it stopped, an unfrozen one starts from silence.
    for (bool frozen : { true, false })
    {
        ProcessorHarness h;
        h.set ("reverbMix", 1.0f);
        h.set ("reverbDecay", 60.0f);
        h.set ("dryWet", 100.0f);
        const auto burst = testsupport::noiseBurst (24000, 4800, 0.5f);
        h.process ({ burst, burst });

        h.set ("reverbFreeze", frozen ? 1.0f : 0.0f);
        h.set ("stringsOn", 0.0f);
        h.processSilence (9600);
        h.set ("reverbMix", 0.0f);
        h.processSilence (4800);
        h.set ("reverbMix", 1.0f);
        const auto back = h.processSilence (9600);

        const double level = testsupport::rmsOf (back[0], 4800, 9600);
        if (frozen)
            EXPECT_GT (level, 1e-3) << "frozen";
        else
            EXPECT_LT (level, 1e-5) << "not frozen";
    }
}

TEST (SombrelWetEffects, NoteTrackerPlucksTheStringNearestTheInputPitch)
{
    // Root A1 in Pent Minor: the strings sit at 45, 48, 50, 52, 55, 57, ... A steady A#3
    // (note 58) is nearest to string 5 (note 57). The strings are fed from the (silent) texture
    // layer, so only the tracker's noise burst can make them ring. The burst does not depend
    // on the input's level: a sine, and a sung-like vowel from -40 dBFS to full scale, all
    // pluck string 5 equally hard.
    const auto vowelAt = [] (float peakDbfs)
    {
        auto v = testsignals::vowel (233.08, ProcessorHarness::kRate, 24000, 1.0f);
        float peak = 0.0f;
        for (const auto x : v)
            peak = std::max (peak, std::abs (x));
        const float gain = std::pow (10.0f, peakDbfs / 20.0f) / peak;
        for (auto& x : v)
            x *= gain;
        return std::vector<std::vector<float>> { v, v };
    };
    const struct { const char* name; std::vector<std::vector<float>> input; } cases[] = {
        { "sine at 0.2", sineInput (233.08, 0.2f, 24000) },
        { "vowel at -40 dBFS", vowelAt (-40.0f) },
        { "vowel at -12 dBFS", vowelAt (-12.0f) },
        { "vowel at 0 dBFS", vowelAt (0.0f) },
    };

    const auto levelsWithFollow = [] (const std::vector<std::vector<float>>& input, float follow)
    {
        ProcessorHarness h;
        h.set ("rootNote", 45.0f);
        h.set ("detuneCents", 0.0f);
        h.set ("textureOn", 1.0f);
        h.set ("exciteSrc", 1.0f);       // "Texture"
        h.set ("noteFollow", follow);
        h.processSilence (4800);
        h.process (input);

        std::vector<float> levels;
        auto& bank = h.processor->getStringBank();
        for (int i = 0; i < bank.getActiveCount(); ++i)
            levels.push_back (bank.getPublishedLevel (i));
        return levels;
    };

    float firstPlucked = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto untracked = levelsWithFollow (c.input, 0.0f);
        const auto tracked = levelsWithFollow (c.input, 100.0f);
        ASSERT_GT (tracked.size(), 6u);
        for (size_t i = 0; i < tracked.size(); ++i)
        {
            EXPECT_EQ (untracked[i], 0.0f) << i;
            if (i == 5)
                EXPECT_GT (tracked[i], 1e-3f);
            else
                EXPECT_EQ (tracked[i], 0.0f) << i;
        }

        // Same pluck whatever the input level: within 1 dB of the first case's.
        if (firstPlucked == 0.0f)
            firstPlucked = tracked[5];
        EXPECT_NEAR (20.0 * std::log10 (tracked[5] / firstPlucked), 0.0, 1.0);
    }
}
