/*
 * Checks that MixRamps::computeTargets turns the user settings into strings, texture, gain and
 * excite-source targets. It also checks that the ramps glide to a new target over 30 ms at 48 kHz
 * but jump on reset. Each table case starts from the default settings and changes only the fields
 * its lambda touches.
 */
#include "engine/dsp/MixRamps.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (MixRamps, TargetsFollowSwitchesMorphAndGain)
{
    struct Case
    {
        const char* what;
        MixRamps::Settings settings;
        float strings, texture, gain, source;
    };

    MixRamps::Settings defaults;                 // dryWet 35 %, morph 50, texture off
    // Copies the defaults, applies the change to the copy and returns it, so defaults itself stays
    // untouched for the next case.
    auto with = [&defaults] (auto change) { auto s = defaults; change (s); return s; };

    // Worked values: morph 75 halves the strings' 0.35 to 0.175, and -30 dB is 10^(-30/20), about
    // 0.0316. At -100 dB the gain must be 0 within 1e-6, which 10^-5 would not meet. A mix source
    // sits halfway, at 0.5.
    const Case cases[] = {
        { "defaults", defaults, 0.35f, 0.0f, 1.0f, 0.0f },
        { "morph 0 silences the texture", with ([] (auto& s) { s.textureOn = true; s.morphPercent = 0.0f; }), 0.35f, 0.0f, 1.0f, 0.0f },
        { "morph 50 passes both", with ([] (auto& s) { s.textureOn = true; }), 0.35f, 0.5f, 1.0f, 0.0f },
        { "morph 100 silences the strings", with ([] (auto& s) { s.textureOn = true; s.morphPercent = 100.0f; }), 0.0f, 0.5f, 1.0f, 0.0f },
        { "morph 75", with ([] (auto& s) { s.textureOn = true; s.morphPercent = 75.0f; }), 0.175f, 0.5f, 1.0f, 0.0f },
        { "strings off", with ([] (auto& s) { s.stringsOn = false; }), 0.0f, 0.0f, 1.0f, 0.0f },
        { "layer offset clamps", with ([] (auto& s) { s.textureOn = true; s.textureLayerOffset = 0.7f; }), 0.35f, 1.0f, 1.0f, 0.0f },
        { "-30 dB", with ([] (auto& s) { s.outGainDb = -30.0f; }), 0.35f, 0.0f, std::pow (10.0f, -1.5f), 0.0f },
        { "-100 dB is silence", with ([] (auto& s) { s.outGainDb = -100.0f; }), 0.35f, 0.0f, 0.0f, 0.0f },
        { "source texture", with ([] (auto& s) { s.textureOn = true; s.exciteSource = MixRamps::texture; }), 0.35f, 0.5f, 1.0f, 1.0f },
        { "source mix", with ([] (auto& s) { s.textureOn = true; s.exciteSource = MixRamps::mix; }), 0.35f, 0.5f, 1.0f, 0.5f },
        { "source texture, texture off", with ([] (auto& s) { s.exciteSource = MixRamps::texture; }), 0.35f, 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto t = MixRamps::computeTargets (c.settings);
        EXPECT_NEAR (t.stringsWet, c.strings, 1e-6f) << c.what;
        EXPECT_NEAR (t.textureWet, c.texture, 1e-6f) << c.what;
        EXPECT_NEAR (t.outputGain, c.gain, 1e-6f) << c.what;
        EXPECT_EQ (t.exciteSource, c.source) << c.what;
    }

    // EXPECT_EQ rather than EXPECT_NEAR, so 0 dB must give exactly unity, not just a nearby value.
    EXPECT_EQ (MixRamps::computeTargets (defaults).outputGain, 1.0f);   // exactly, at 0 dB
}

TEST (MixRamps, RampsLastThirtyMillisecondsAndJumpOnReset)
{
    MixRamps ramps;
    ramps.reset (48000.0);
    ramps.setTargets ({});

    int steps = 0;
    while (ramps.stringsWet.isSmoothing())
    {
        ramps.stringsWet.getNextValue();
        ++steps;
    }
    // 1440 steps is 30 ms at 48 kHz: 0.030 x 48000.
    EXPECT_EQ (steps, 1440);
    // After the last step the ramp must rest on the default 35 % strings level.
    EXPECT_FLOAT_EQ (ramps.stringsWet.getCurrentValue(), 0.35f);

    // An unchanged target leaves the ramp alone; reset jumps to the target.
    ramps.setTargets ({});
    EXPECT_FALSE (ramps.stringsWet.isSmoothing());
    ramps.outputGain.setTargetValue (0.5f);
    ramps.reset (44100.0);
    EXPECT_FALSE (ramps.outputGain.isSmoothing());
    // Exact comparison: after reset no interpolated value may remain.
    EXPECT_EQ (ramps.outputGain.getCurrentValue(), 0.5f);
}
