// Every control moved from one end of its range to the other, and back, through a host while a
// steady tone plays: none steps. Two are shown but not held to it, because their step is the
// sound they are made for: the delay time slides its read point (the echo's pitch bends while
// it moves), and Note Track plucks the nearest string with a noise burst as soon as it hears a
// steady note, which with long blocks falls inside the block that turned it on.
#include <gtest/gtest.h>

#include "host/ClickRendering.h"

#include <cstdio>
#include <cstring>

namespace
{
using namespace clicktest;

struct Group
{
    Settings base;
    TextureSample sample;
    double changeSeconds;
    std::vector<const char*> ids;
};

std::vector<Group> groups()
{
    const Settings strings { { "dryWet", "100" }, { "rootNote", "45" } };
    Settings echoes = strings;
    echoes.insert (echoes.end(), { { "delayMix", "50" }, { "reverbMix", "50" } });
    Settings modulated = strings;
    modulated.insert (modulated.end(), { { "modDest", "Damping" }, { "modAmount", "50" }, { "modSync", "Free" } });
    Settings custom = strings;
    custom.insert (custom.end(), { { "tuningSet", "Custom" }, { "scaleNote0", "A" } });
    const Settings flow { { "dryWet", "100" }, { "rootNote", "45" }, { "textureOn", "On" }, { "texMode", "Flow" },
                          { "texDryWet", "100" } };
    const Settings trigger { { "dryWet", "100" }, { "stringsOn", "Off" }, { "textureOn", "On" }, { "texMode", "Trigger" },
                             { "texDryWet", "100" }, { "texHold", "500" }, { "texDecay", "2000" } };

    return {
        { strings, TextureSample::none, 2.0,
          { "decay", "damping", "dispersion", "warmth", "material", "density", "rootNote", "tuningSet", "spreadOct",
            "detuneCents", "retuneGlide", "driveIn", "exciteTilt", "transientEmph", "width", "dryWet", "outGain",
            "exciteHP", "exciteLP", "bloom", "stereoInput", "stringsOn", "noteFollow", "modDest" } },
        { echoes, TextureSample::none, 2.0,
          { "delayTime", "delayFeedback", "delayMix", "reverbMix", "reverbSize", "reverbDecay", "reverbDamping", "reverbFreeze" } },
        { modulated, TextureSample::none, 2.0, { "modAmount", "modSync", "modRateHz", "modDir" } },
        { custom, TextureSample::none, 2.0, { "scaleNote0", "scaleOct0" } },
        { flow, TextureSample::loop, 2.0,
          { "textureOn", "texDryWet", "morph", "exciteSrc", "texCutoff", "texReso", "texTune", "texPan",
            "texToneFollow", "texPitchFollow", "texMode", "texLoopMode" } },
        { trigger, TextureSample::longTone, 1.0,
          { "texAttack", "texHold", "texDecay", "texGate", "texVariation", "texSens", "texShape" } },
    };
}

bool stepsByDesign (const char* id)
{
    return std::strcmp (id, "delayTime") == 0 || std::strcmp (id, "noteFollow") == 0;
}

class ControlSweep : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ControlSweep, EveryControlMovesEndToEndWithoutAStep)
{
    const int blockSize = GetParam();
    std::printf ("%d-sample blocks\n%-20s %10s %10s\n", blockSize, "control", "0 -> 1 x", "1 -> 0 x");

    for (const auto& group : groups())
        for (const auto* id : group.ids)
        {
            double ratios[2] {};
            for (int direction = 0; direction < 2; ++direction)
            {
                Case c { id, {} };
                c.timeline.base = group.base;
                c.timeline.before = { { id, direction == 0 ? "#0" : "#1" } };
                c.timeline.after = { { id, direction == 0 ? "#1" : "#0" } };
                c.timeline.texture = group.sample;
                c.timeline.changeSeconds = group.changeSeconds;
                c.timeline.lengthSeconds = group.changeSeconds + 1.5;
                ratios[direction] = measure (c, blockSize, false).ratio;
                if (! stepsByDesign (id))
                    EXPECT_LE (ratios[direction], kMaxJumpRatio) << id << (direction == 0 ? " 0 -> 1" : " 1 -> 0");
            }
            std::printf ("%-20s %10.2f %10.2f\n", id, ratios[0], ratios[1]);
        }
}

INSTANTIATE_TEST_SUITE_P (HostBlocks, ControlSweep, ::testing::Values (64, 512, 2048),
                          [] (const auto& info) { return std::to_string (info.param) + "Samples"; });
