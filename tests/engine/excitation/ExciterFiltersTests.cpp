#include "engine/excitation/ExciterFilters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr float kDefaultLowPassHz = 20000.0f;

// Feeds a constant and returns the last output.
float feedConstant (ExciterFilters& f, int channel, float value, int count)
{
    float y = 0.0f;
    for (int i = 0; i < count; ++i)
        y = f.process (channel, value);
    return y;
}
} // namespace

TEST (ExciterFilters, OnlyRunWhenOn)
{
    struct Case { float hp, lp; bool hpOn, lpOn; };
    const Case cases[] = {
        { 20.0f, kDefaultLowPassHz, false, false },
        { 20.5f, 19900.0f, false, false },     // both thresholds are exclusive
        { 21.0f, kDefaultLowPassHz, true, false },
        { 20.0f, 19899.0f, false, true },
        { 2500.0f, 300.0f, true, true },       // on, with the cutoffs clamped
    };

    for (const auto& c : cases)
    {
        ExciterFilters f;
        f.prepare (kRate, 512);
        f.setCutoffs (c.hp, c.lp, true);
        EXPECT_EQ (f.isHighPassOn(), c.hpOn) << c.hp;
        EXPECT_EQ (f.isLowPassOn(), c.lpOn) << c.lp;

        // Off means the signal passes untouched, bit for bit.
        bool untouched = true;
        for (int i = 0; i < 1000; ++i)
        {
            const float x = std::sin (0.05f * (float) i);
            untouched = untouched && f.process (0, x) == x;
        }
        EXPECT_EQ (untouched, ! c.hpOn && ! c.lpOn) << c.hp << " " << c.lp;
    }

    ExciterFilters clamped;
    clamped.prepare (kRate, 512);
    clamped.setCutoffs (2500.0f, 300.0f, true);
    EXPECT_FLOAT_EQ (clamped.getHighPassCutoff(), 2000.0f);
    EXPECT_FLOAT_EQ (clamped.getLowPassCutoff(), 500.0f);
}

TEST (ExciterFilters, ResetOnlyWhenTurningOnOrStereoChanges)
{
    ExciterFilters f;
    f.prepare (kRate, 512);
    f.setCutoffs (2000.0f, kDefaultLowPassHz, true);

    // A high-pass settles to 0 on a constant; a reset makes the next sample jump back up.
    EXPECT_NEAR (feedConstant (f, 0, 1.0f, 2000), 0.0f, 1e-4f);

    f.setCutoffs (2000.0f, kDefaultLowPassHz, true);    // still on: keeps its state
    EXPECT_NEAR (f.process (0, 1.0f), 0.0f, 1e-4f);

    f.setCutoffs (20.0f, kDefaultLowPassHz, true);      // off
    f.setCutoffs (2000.0f, kDefaultLowPassHz, true);    // on again: reset
    EXPECT_GT (f.process (0, 1.0f), 0.5f);

    feedConstant (f, 0, 1.0f, 2000);
    f.setCutoffs (2000.0f, kDefaultLowPassHz, false);   // stereo input switched: reset
    EXPECT_GT (f.process (0, 1.0f), 0.5f);
}

TEST (ExciterFilters, StayStableWhenTheCutoffPassesNyquist)
{
    // At 22.05 kHz a 15 kHz low-pass lies above Nyquist; it must still filter, not blow up.
    ExciterFilters f;
    f.prepare (22050.0, 512);
    f.setCutoffs (20.0f, 15000.0f, true);
    ASSERT_TRUE (f.isLowPassOn());

    float peak = 0.0f;
    for (int i = 0; i < 22050; ++i)
        peak = std::max (peak, std::abs (f.process (0, (i % 2) == 0 ? 1.0f : -1.0f)));

    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LE (peak, 1.0f);
}

TEST (ExciterFilters, SwitchingInOrOutCrossfadesWithTheUnfilteredSignal)
{
    // A low-pass coming in from fully open starts from rest: without the fade the output
    // would drop to 0 in one sample.
    struct Case { const char* name; float hpA, lpA, hpB, lpB; };
    const Case cases[] = {
        { "low-pass in", 20.0f, 20000.0f, 20.0f, 1800.0f },
        { "low-pass out", 20.0f, 1800.0f, 20.0f, 20000.0f },
        { "high-pass in", 20.0f, 20000.0f, 300.0f, 20000.0f },
        { "high-pass out", 300.0f, 20000.0f, 20.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        ExciterFilters f;
        f.prepare (kRate, 512);
        f.setCutoffs (c.hpA, c.lpA, true);

        std::vector<float> out (24000);
        for (int i = 0; i < (int) out.size(); ++i)
        {
            if (i == 12000)
                f.setCutoffs (c.hpB, c.lpB, true);
            out[(size_t) i] = f.process (0, 0.5f * std::sin (0.0144f * (float) i));   // 110 Hz
        }

        // Within 30 ms of the switch against the steady sound before and after it.
        double steady = 0.0, atSwitch = 0.0;
        for (int i = 1; i < 24000; ++i)
        {
            const double jump = std::abs (out[(size_t) i] - out[(size_t) i - 1]);
            auto& largest = (i >= 12000 && i < 12000 + 1440) ? atSwitch : steady;
            largest = std::max (largest, jump);
        }
        EXPECT_LE (atSwitch, 4.0 * steady) << c.name;
    }
}
