// Moving a control, switching a mode, bypassing the plug-in or restoring a state through a host
// never clicks, and the sound it settles to is the one the new setting gives when held from the
// start. Every case runs at short, usual and long host blocks: a host applies a change at the
// start of a block, so the click is looked for from the block that carries it.
#include <gtest/gtest.h>

#include "host/ClickRendering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using namespace clicktest;

void checkCases (const std::vector<Case>& cases, int blockSize)
{
    std::printf ("%d-sample blocks\n%-36s %8s %10s %10s %10s %10s\n", blockSize, "change", "jump x",
                 "before dB", "after dB", "held dB", "top 50ms");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = measure (c, blockSize);
        std::printf ("%-36s %8.2f %10.2f %10.2f %10.2f %10.2f\n", c.name, m.ratio, m.before, m.after, m.held,
                     m.highestWindow);

        EXPECT_GT (m.before, -60.0);    // something to click against
        EXPECT_LE (m.ratio, kMaxJumpRatio);
        EXPECT_NEAR (m.after, m.held, kMaxLevelDifferenceDb);
        if (! std::isnan (c.maxRiseDb))
            EXPECT_LE (m.highestWindow, m.held + c.maxRiseDb);
    }
}

const Settings strings { { "dryWet", "100" } };
// The root string rings with the input's 110 Hz.
const Settings stringsAtA2 { { "dryWet", "100" }, { "rootNote", "45" } };
// The texture alone at full level, looping in Flow mode and following the input's level.
const Settings texture { { "dryWet", "100" }, { "stringsOn", "Off" }, { "textureOn", "On" },
                         { "texMode", "Flow" }, { "texDryWet", "100" } };
// Both layers at full level: the strings go on while the texture switches mode.
const Settings textureOverStrings { { "dryWet", "100" }, { "textureOn", "On" }, { "texDryWet", "100" } };
// One trigger voice, started by the input's onset, holding and then decaying through the change.
const Settings triggerVoice { { "dryWet", "100" }, { "stringsOn", "Off" }, { "textureOn", "On" },
                              { "texMode", "Trigger" }, { "texDryWet", "100" }, { "texHold", "500" },
                              { "texDecay", "2000" } };

Case simple (const char* name, const Settings& base, Settings before, Settings after,
             TextureSample sample = TextureSample::none)
{
    Case c { name, {} };
    c.timeline.base = base;
    c.timeline.before = std::move (before);
    c.timeline.after = std::move (after);
    c.timeline.texture = sample;
    return c;
}

std::vector<Case> controlCases()
{
    const auto loop = TextureSample::loop;
    std::vector<Case> cases {
        simple ("no change (reference)", strings, {}, {}),
        simple ("Material Plain -> Felt", strings, { { "material", "Plain" } }, { { "material", "Felt" } }),
        simple ("Material Felt -> Plain", strings, { { "material", "Felt" } }, { { "material", "Plain" } }),
        simple ("Width 0 -> 100 %", strings, { { "width", "0" } }, { { "width", "100" } }),
        simple ("Width 100 -> 0 %", strings, { { "width", "100" } }, { { "width", "0" } }),
        simple ("Exc LP 20 kHz -> 2 kHz", strings, { { "exciteLP", "20000" } }, { { "exciteLP", "2000" } }),
        simple ("Exc LP 8 kHz -> 1 kHz", strings, { { "exciteLP", "8000" } }, { { "exciteLP", "1000" } }),
        simple ("Exc HP 20 Hz -> 300 Hz", strings, { { "exciteHP", "20" } }, { { "exciteHP", "300" } }),
        simple ("Reverb Mix 0 -> 100 %", strings, { { "reverbMix", "0" } }, { { "reverbMix", "100" } }),
        simple ("Reverb Mix 100 -> 0 %", strings, { { "reverbMix", "100" } }, { { "reverbMix", "0" } }),
        simple ("Damping 35 -> 90 %", strings, { { "damping", "35" } }, { { "damping", "90" } }),
        simple ("Bypass on", strings, { { "bypass", "off" } }, { { "bypass", "on" } }),
        simple ("Bypass off", strings, { { "bypass", "on" } }, { { "bypass", "off" } }),
        simple ("Tex Cutoff 20 kHz -> 16.9 kHz", texture, { { "texCutoff", "20000" } }, { { "texCutoff", "16900" } }, loop),
        simple ("Tex Cutoff 16.9 kHz -> 20 kHz", texture, { { "texCutoff", "16900" } }, { { "texCutoff", "20000" } }, loop),
        simple ("Tex Pan -100 -> +100 %", texture, { { "texPan", "-100" } }, { { "texPan", "100" } }, loop),
        simple ("Tex Pan +100 -> -100 %", texture, { { "texPan", "100" } }, { { "texPan", "-100" } }, loop),
        simple ("Tex Reso 0 -> 100 %", texture, { { "texReso", "0" } }, { { "texReso", "100" } }, loop),
        simple ("Tex Reso 100 -> 0 %", texture, { { "texReso", "100" } }, { { "texReso", "0" } }, loop),
        simple ("Tex Tone Follow 0 -> 100 %", texture, { { "texToneFollow", "0" } }, { { "texToneFollow", "100" } }, loop),
        simple ("Tex Tone Follow 100 -> 0 %", texture, { { "texToneFollow", "100" } }, { { "texToneFollow", "0" } }, loop),
        simple ("Texture On -> Off", texture, { { "textureOn", "On" } }, { { "textureOn", "Off" } }, loop),
        simple ("Texture Off -> On", texture, { { "textureOn", "Off" } }, { { "textureOn", "On" } }, loop),
        simple ("Tex Mode Flow -> Trigger", texture, { { "texMode", "Flow" } }, { { "texMode", "Trigger" } }, loop),
        simple ("Tex Mode Trigger -> Flow", textureOverStrings, { { "texMode", "Trigger" } }, { { "texMode", "Flow" } }, loop),
    };

    // Every cycle sweeps the cutoff across the filter's switch-in point: two cycles are watched.
    auto modulated = simple ("Mod Tex Cutoff +-50 %, 1 Hz", texture,
                             { { "modDest", "Off" }, { "modAmount", "50" }, { "modRateHz", "1" } },
                             { { "modDest", "Tex Cutoff" } }, loop);
    modulated.clickSeconds = 2.0;
    modulated.settledIsSteady = false;
    cases.push_back (modulated);
    return cases;
}

// The shaped envelope, the warmth's start, strings coming on, fewer strings and a restored
// delay time: each once stepped in one block.
std::vector<Case> mendedCases()
{
    std::vector<Case> cases;

    // The voice holds to 0.5 s and decays to 2.5 s; the shape goes to cubed and back to the cube root.
    auto shape = simple ("Tex Shape 0 -> 100 -> 0 %", triggerVoice, { { "texShape", "0" } }, { { "texShape", "100" } },
                         TextureSample::longTone);
    shape.timeline.back = { { "texShape", "0" } };
    shape.timeline.changeSeconds = 1.0;
    shape.timeline.lengthSeconds = 2.5;
    shape.settleSeconds = 0.15;
    shape.settledWindowSeconds = 0.3;
    cases.push_back (shape);

    auto warmth = simple ("Warmth 0 -> 1 -> 0 %", stringsAtA2, { { "warmth", "0" } }, { { "warmth", "1" } });
    warmth.timeline.back = { { "warmth", "0" } };
    cases.push_back (warmth);

    // Crystal's material takes 5 % off the warmth.
    Settings crystalStrings = stringsAtA2;
    crystalStrings.push_back ({ "material", "Crystal" });
    auto crystal = simple ("Crystal, Warmth 5 -> 6 -> 5 %", crystalStrings, { { "warmth", "5" } }, { { "warmth", "6" } });
    crystal.timeline.back = { { "warmth", "5" } };
    cases.push_back (crystal);

    // A driven string builds up over its decay time: the settled window waits for it.
    for (const auto& [name, base] : { std::pair { "Strings Off -> On (root A2)", stringsAtA2 },
                                      std::pair { "Strings Off -> On (root C2)", strings } })
    {
        auto on = simple (name, base, { { "stringsOn", "Off" } }, { { "stringsOn", "On" } });
        on.timeline.lengthSeconds = 6.0;
        on.settleSeconds = 3.0;
        cases.push_back (on);
    }

    // The 23 strings left out ring on; the level must not swell past the one string's, whether
    // that string rings with the input (A2) or not (C2).
    for (const auto& [name, base] : { std::pair { "Density 24 -> 1 (root A2)", stringsAtA2 },
                                      std::pair { "Density 24 -> 1 (root C2)", strings } })
    {
        auto fewer = simple (name, base, { { "density", "24" } }, { { "density", "1" } });
        fewer.timeline.lengthSeconds = 6.0;
        fewer.settleSeconds = 3.0;
        fewer.maxRiseDb = 0.5;
        cases.push_back (fewer);
    }

    auto restore = simple ("Restore 2000 ms, mix 1 -> 350 ms, 0", stringsAtA2,
                           { { "delayTime", "2000" }, { "delayMix", "100" } },
                           { { "delayTime", "350" }, { "delayMix", "0" } });
    restore.timeline.restore = true;
    restore.timeline.changeSeconds = 3.0;   // the echo alone, two seconds late, sounds before it
    restore.timeline.lengthSeconds = 5.0;
    cases.push_back (restore);
    return cases;
}

class ParameterClicks : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ParameterClicks, ChangesRampOrCrossfadeAndSettleWhereTheyWould)
{
    checkCases (controlCases(), GetParam());
}

TEST_P (ParameterClicks, ShapeWarmthStringsDensityAndRestoreGlide)
{
    checkCases (mendedCases(), GetParam());
}

// A host prepares the plug-in when it loads it and again before it plays or bounces: a bounce
// that starts on a hit sounds like the same hit half a second in, the hit and each echo.
TEST_P (ParameterClicks, FirstHitAfterPrepareSoundsLikeTheSameHitLater)
{
    constexpr double laterSeconds = 0.5;
    const auto render = [blockSize = GetParam()] (double burstSeconds)
    {
        Timeline t;
        t.base = { { "delayMix", "#0.5" } };   // the default 350 ms echo
        t.input = Input::noiseBurst;
        t.burstSeconds = burstSeconds;
        t.preparedBefore = true;
        t.lengthSeconds = burstSeconds + 0.8;
        return renderTimeline (t, blockSize, true).audio;
    };
    const auto first = render (0.0), later = render (laterSeconds);

    // The delay's mix rises from nothing after every prepare, so the hit itself keeps a little
    // more of its direct strings; the echoes carry the strings alone.
    struct Window { const char* what; double fromSeconds; double toleranceDb; };
    const Window windows[] = { { "hit", 0.0, 0.25 },
                               { "first echo", 0.35, kMaxLevelDifferenceDb },
                               { "second echo", 0.7, kMaxLevelDifferenceDb } };
    std::printf ("%d-sample blocks, 50 ms from     first dB   later dB\n", GetParam());
    for (const auto& w : windows)
    {
        const int from = samplesFor (w.fromSeconds), to = from + samplesFor (0.05), shift = samplesFor (laterSeconds);
        const double atFirst = levelDb (first, from, to), atLater = levelDb (later, from + shift, to + shift);
        std::printf ("%-29s %10.2f %10.2f\n", w.what, atFirst, atLater);
        EXPECT_GT (atLater, -60.0) << w.what;   // something to compare
        EXPECT_NEAR (atFirst, atLater, w.toleranceDb) << w.what;
    }
}

INSTANTIATE_TEST_SUITE_P (HostBlocks, ParameterClicks, ::testing::Values (64, 512, 2048),
                          [] (const auto& info) { return std::to_string (info.param) + "Samples"; });

TEST (ParameterClicksBypass, BypassedOutputIsTheInputOnceTheFadeIsDone)
{
    constexpr int blockSize = 512;
    auto c = simple ("bypass", strings, { { "bypass", "off" } }, { { "bypass", "on" } });
    const auto output = renderTimeline (c.timeline, blockSize, false);
    ASSERT_EQ (output.changeBlocks.size(), 1u);
    const int changeAt = output.changeBlocks.front();
    const auto& audio = output.audio;
    const auto input = steadyInput (audio.getNumSamples());

    // Processed up to the switch, the input itself from the end of the fade on.
    double processedDifference = 0.0;
    for (int i = changeAt - samplesFor (kSteadySeconds); i < changeAt; ++i)
        processedDifference = std::max (processedDifference, (double) std::abs (audio.getSample (0, i) - input.getSample (0, i)));
    EXPECT_GT (processedDifference, 0.01);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = changeAt + samplesFor (kClickSeconds); i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
