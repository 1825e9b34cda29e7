// The Abyss Marine scene: creatures on their appearance cycles, its own water, and sonar on peaks.
#include "framework/anim/AnimMarginSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace animtest;

namespace
{
// The type number for the Abyss Marine scene, used by every scene below.
constexpr int abyssMarine = 53;

struct Scene
{
    // The timer is stopped so that only explicit timerCallback or setTime calls move the scene,
    // which keeps frames reproducible. The 1000 by 600 size fixes the pixel coordinates the sonar
    // test relies on.
    Scene (float speed, float level, float peak)
    {
        c.stopTimer();
        c.setSize (1000, 600);
        c.animType = abyssMarine;
        c.speed = speed;
        c.setExternalLevels (level, peak);
    }

    GLBackground c;
};

// Tallies each ARGB value along one row and returns the most frequent one. A creature crossing the
// row does not change the answer as long as water covers most of it. On a tie, max_element keeps
// the first maximum, which is the smallest ARGB key in the ordered map.
juce::Colour mostCommonColour (const juce::Image& image, int row)
{
    std::map<juce::uint32, int> counts;
    for (int x = 0; x < image.getWidth(); ++x)
        ++counts[image.getPixelAt (x, row).getARGB()];

    return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                           [] (auto& a, auto& b) { return a.second < b.second; })->first);
}

// Colour channels may differ by 1 to allow for rounding in the interpolation, but alpha must be
// fully opaque.
void expectNearColour (juce::Colour actual, juce::Colour expected, const char* what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 1) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1) << what;
    EXPECT_EQ (actual.getAlpha(), 255) << what;
}
} // namespace

// Worked through the anglerfish cycle: the period is 12 s, and rise 0.1 gives a 1.2 s fade-in, so
// e = 0.6 gives 0.5. The fade-out starts at 0.7 × 12 = 8.4 s and lasts 0.3 × 12 = 3.6 s. At 9.6 s
// it is 1.2 s in, giving 1 − 1.2/3.6 = 2/3. At 11.4 s it is 3.0 s in, giving 1/6.
TEST (GLBackgroundAbyss, CreaturesFadeInAndOutOnTheirOwnCycles)
{
    using C = GLBackground;
    const auto& angler = C::abyssCycles[C::anglerfish];
    EXPECT_EQ (angler.period, 12.0);
    EXPECT_EQ (angler.offset, 0.0);
    EXPECT_EQ (angler.rise, 0.1);
    EXPECT_EQ (angler.fallStart, 0.7);
    EXPECT_EQ (angler.fallLength, 0.3);

    struct Case { C::AppearanceCycle cycle; double e; float expected; const char* what; };
    const Case cases[] = {
        { angler, 0.0, 0.0f, "anglerfish at the start of its cycle" },
        { angler, 0.6, 0.5f, "halfway through its 1.2 s fade-in" },
        { angler, 1.2, 1.0f, "fully in" },
        { angler, 8.4, 1.0f, "until 0.7 of its cycle" },
        { angler, 9.6, 2.0f / 3.0f, "a third into its fade-out" },
        { angler, 11.4, 1.0f / 6.0f, "nearly out" },
        { angler, 12.0, 0.0f, "a new cycle" },
        { angler, 12.6, 0.5f, "the next fade-in" },
        { C::abyssCycles[C::mantaRay], 0.0, 1.0f, "manta ray at half its cycle" },
        { C::abyssCycles[C::fishSchool], 0.0, 1.0f, "fish school at a quarter" },
        { C::abyssCycles[C::eels], 0.0, (1.0f - 0.7f) / 0.45f, "eels fading out" },
        { C::abyssCycles[C::seaSerpent], 0.0, 1.0f, "sea serpent" },
        { C::abyssJellyfishCycle (0), 0.0, 0.0f, "jellyfish 0 at the start of its cycle" },
        { C::abyssJellyfishCycle (0), 0.3, 0.5f, "jellyfish 0 fading in over 0.15 of its 4 s" },
        { C::abyssJellyfishCycle (1), 0.0, 1.0f, "jellyfish 1 at 0.37" },
        { C::abyssJellyfishCycle (1), 4.7 * 0.555, 0.0f + (1.0f - 0.925f) / 0.15f, "jellyfish 1 fading out" },
        { C::abyssJellyfishCycle (2), 0.0, 1.0f, "jellyfish 2 at 0.74" },
        { angler, -0.6, 0.0f, "a scene run backwards has a negative phase and hides it" },
    };

    // Besides the expected value, calling appearance twice with the same arguments must give
    // bit-identical results.
    for (const auto& test : cases)
    {
        EXPECT_NEAR (C::appearance (test.cycle, test.e), test.expected, 1.0e-4f) << test.what;
        EXPECT_EQ (C::appearance (test.cycle, test.e), C::appearance (test.cycle, test.e)) << test.what;
    }

    // Together with the 4 s used for jellyfish 0 and the 4.7 s used for jellyfish 1, this pins the
    // period at 4 + 0.7 j for j from 0 to 2.
    EXPECT_EQ (C::abyssJellyfishCycle (2).period, 0.7 * 2 + 4.0);
}

// At speed 0 the scene must not move at all. One hundred more ticks must each paint without faults
// and match the first frame pixel for pixel.
TEST (GLBackgroundAbyss, StoppedSceneIsTheSameFrameEveryTime)
{
    Scene scene (0.0f, 0.0f, 0.0f);
    const auto first = runFrame (scene.c);

    for (int i = 0; i < 100; ++i)
    {
        // The comma operator ticks the timer first, then paints the new state.
        const auto report = (scene.c.timerCallback(), paintChecked (scene.c));
        ASSERT_TRUE (report.faults.empty());
        ASSERT_TRUE (sameImage (first, report.image)) << "frame " << i;
    }

    // Stopped at phase 0: the anglerfish and the first jellyfish wait unseen, the others show.
    const int hidden = 0;
    EXPECT_EQ (GLBackground::appearance (GLBackground::abyssCycles[GLBackground::anglerfish], 0.0), hidden);
    EXPECT_EQ (GLBackground::appearance (GLBackground::abyssJellyfishCycle (0), 0.0), hidden);
    for (auto creature : { GLBackground::mantaRay, GLBackground::fishSchool, GLBackground::eels, GLBackground::seaSerpent })
        EXPECT_GT (GLBackground::appearance (GLBackground::abyssCycles[creature], 0.0), 0.01f) << creature;
    for (int j : { 1, 2 })
        EXPECT_GT (GLBackground::appearance (GLBackground::abyssJellyfishCycle (j), 0.0), 0.01f) << "jellyfish " << j;
}

// Each peak value gets its own fresh scene fixed at time 3 s. Peaks of 0.1 and 0.2 must paint
// exactly the quiet frame, while 0.8 draws the sonar.
TEST (GLBackgroundAbyss, SonarRingsOnlyOnStrongPeaks)
{
    // With no reactivity the peak moves nothing else, so only the sonar can differ.
    const auto frameAt = [] (float peak)
    {
        Scene scene (0.0f, 0.0f, peak);
        scene.c.reactivity = 0.0f;
        scene.c.setTime (3.0);
        return paintFrame (scene.c);
    };

    const auto quiet = frameAt (0.0f);
    EXPECT_TRUE (sameImage (quiet, frameAt (0.1f)));
    EXPECT_TRUE (sameImage (quiet, frameAt (0.2f)));

    const auto loud = frameAt (0.8f);
    // The four rings reach 0.07 m (1 + 0.75) = 74 px sideways and a tenth of the height around (cx, 0.88 H).
    const juce::Rectangle<int> sonar (500 - 76, 528 - 24, 152, 48);
    int inside = 0, outside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            if (quiet.getPixelAt (x, y) != loud.getPixelAt (x, y))
                ++(sonar.contains (x, y) ? inside : outside);

    // The loud frame must change more than 200 pixels inside the sonar box and none outside it.
    EXPECT_GT (inside, 200);
    EXPECT_EQ (outside, 0);
}

// For both a dark and a lighter background, the dominant colour of the top row is bg blended 80%
// toward one water colour. The bottom row is bg blended 50% toward another.
TEST (GLBackgroundAbyss, WaterDarkensTheBackgroundTowardsTheTop)
{
    for (auto bg : { juce::Colour (0xff050810), juce::Colour (0xff406080) })
    {
        Scene scene (1.0f, 0.3f, 0.3f);
        scene.c.bg = bg;
        scene.c.setTime (2.0);
        const auto image = paintFrame (scene.c);

        expectNearColour (mostCommonColour (image, 0), bg.interpolatedWith (juce::Colour (0xff000308), 0.8f), "top row");
        expectNearColour (mostCommonColour (image, 599), bg.interpolatedWith (juce::Colour (0xff001020), 0.5f), "bottom row");
    }
}

// At 30 ticks per scene second this runs 360 frames. Every paint must be fault-free.
TEST (GLBackgroundAbyss, ScenePlaysOutOverAFullAnglerfishCrossing)
{
    // 12 s of scene time at speed 1: every creature comes and goes, and no frame turns non-finite.
    Scene scene (1.0f, 0.5f, 0.5f);
    scene.c.setSize (320, 200);
    std::set<juce::uint64> frames;

    for (int i = 0; i < 12 * 30; ++i)
    {
        scene.c.timerCallback();
        const auto report = paintChecked (scene.c);
        ASSERT_TRUE (report.faults.empty()) << "frame " << i << ": " << report.faults.front();
        frames.insert (imageHash (report.image));
    }
    // All 360 image hashes differ, so no two frames repeat and the scene never stalls.
    EXPECT_EQ (frames.size(), 12u * 30u);
}
