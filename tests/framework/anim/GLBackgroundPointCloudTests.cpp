// The Banach-Tarski point clouds: the stage clock, the eased sphere points and where the dots land.
#include "framework/anim/AnimMarginSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace animtest;

namespace
{
constexpr int banachTarski = 55, btSphere = 56, btScatter = 57;

struct Cloud
{
    explicit Cloud (int type, float speed = 1.0f)
    {
        c.stopTimer();
        c.setSize (1000, 600);
        c.animType = type;
        c.speed = speed;
        c.setExternalLevels (0.0f, 0.0f);
    }

    FrameReport frame()
    {
        c.timerCallback();
        return paintChecked (c);
    }

    GLBackground c;
};

double distance (GLBackground::Point3 a, GLBackground::Point3 b)
{
    return std::sqrt ((double) (a.x - b.x) * (a.x - b.x) + (double) (a.y - b.y) * (a.y - b.y)
                      + (double) (a.z - b.z) * (a.z - b.z));
}

GLBackground::Point3 scaled (GLBackground::Point3 p, double s)
{
    return { (float) (p.x * s), (float) (p.y * s), (float) (p.z * s) };
}
} // namespace

TEST (GLBackgroundPointClouds, StageChangesOnThe376thPaintAndCyclesThroughFour)
{
    Cloud cloud (banachTarski);
    EXPECT_EQ (GLBackground::getBanachTarskiCaption (0), "Stage 0: Primordial Unity");
    EXPECT_EQ (GLBackground::getBanachTarskiCaption (1), "Stage 1: p-adic Fragmentation");
    EXPECT_EQ (GLBackground::getBanachTarskiCaption (2), "Stage 2: Paradoxical Re-assembly");
    EXPECT_EQ (GLBackground::getBanachTarskiCaption (3), "Stage 3: Evolutionary Bifurcation");

    int paints = 0;
    for (int expectedStage : { 1, 2, 3, 0, 1 })
    {
        const int before = cloud.c.getBanachTarskiStage();
        for (int i = 0; i < 375; ++i, ++paints)
        {
            cloud.frame();
            ASSERT_EQ (cloud.c.getBanachTarskiStage(), before) << "paint " << paints + 1;
        }

        const auto report = cloud.frame();
        ++paints;
        EXPECT_EQ (cloud.c.getBanachTarskiStage(), expectedStage) << "paint " << paints;
        EXPECT_EQ (cloud.c.getBanachTarskiProgress(), 0.0f) << "a new stage starts its morph";
        EXPECT_TRUE (report.faults.empty());
    }

    // The morph takes the first 150 paints of a stage, smoothstepped.
    for (int i = 0; i < 75; ++i)
        cloud.frame();
    EXPECT_NEAR (cloud.c.getBanachTarskiProgress(), 0.5f, 1.0e-4f);
    for (int i = 0; i < 75; ++i)
        cloud.frame();
    EXPECT_FLOAT_EQ (cloud.c.getBanachTarskiProgress(), 1.0f);
}

TEST (GLBackgroundPointClouds, CaptionGlyphsFollowTheStage)
{
    // The caption's glyph count differs between the four stages' texts; the dots are the
    // same 900 paths in each, so the primitive count tells which caption was drawn.
    Cloud cloud (banachTarski);
    const auto glyphs = [] (int stage)
    {
        return GLBackground::getBanachTarskiCaption (stage).removeCharacters (" ").length();
    };

    int lastStage = 0;
    auto report = cloud.frame();
    int lastPrimitives = report.primitives;

    for (int i = 1; i <= 2 * 376; ++i)
    {
        report = cloud.frame();
        const int stage = cloud.c.getBanachTarskiStage();
        if (stage != lastStage)
        {
            // Sparkles may add a line each; they come and go with time, not with the stage.
            EXPECT_NEAR (report.primitives - lastPrimitives, glyphs (stage) - glyphs (lastStage), 3) << "paint " << i;
            lastStage = stage;
        }
        lastPrimitives = report.primitives;
    }
    EXPECT_EQ (lastStage, 2);
}

TEST (GLBackgroundPointClouds, StoppedOrReversedClockStandsStill)
{
    for (float speed : { 0.0f, -1.0f, -0.1f })
    {
        Cloud cloud (banachTarski, speed);
        for (int i = 0; i < 400; ++i) // past the 376 paints a stage lasts at speed 1
        {
            const auto report = cloud.frame();
            ASSERT_TRUE (report.faults.empty()) << "speed " << speed << ", paint " << i << ": " << report.faults.front();
            ASSERT_EQ (cloud.c.getBanachTarskiStage(), 0) << "speed " << speed << ", paint " << i;
            ASSERT_EQ (cloud.c.getBanachTarskiTimer(), 0.0f);
            ASSERT_EQ (cloud.c.getBanachTarskiProgress(), 0.0f);
        }

        for (const auto& p : cloud.c.getSpherePoints())
            ASSERT_TRUE (std::isfinite (p.current.x) && std::isfinite (p.current.y) && std::isfinite (p.current.z));
    }
}

TEST (GLBackgroundPointClouds, FirstStageSphereLiesInsideTheComponent)
{
    // Defaults, self-driven: the level swells the sphere by up to an eighth.
    GLBackground c;
    c.stopTimer();
    c.setSize (1000, 600);
    c.animType = banachTarski;
    constexpr int margin = 60;

    // Peaks speed the stage clock up by at most a sixth, so the first stage lasts 320 paints.
    for (int paint = 1; paint <= 320; ++paint)
    {
        c.timerCallback();
        if (paint % 25 != 0)
        {
            paintFrame (c);
            continue;
        }

        const auto image = paintWithMargin (c, margin);
        ASSERT_EQ (c.getBanachTarskiStage(), 0);
        const auto drawn = boundsOfPixelsDifferentFrom (image, c.bg.withMultipliedBrightness (c.brightness));
        EXPECT_TRUE (juce::Rectangle<int> (margin, margin, 1000, 600).contains (drawn))
            << "paint " << paint << ": " << drawn.translated (-margin, -margin).toString();
    }
}

TEST (GLBackgroundPointClouds, SwitchingTypesGlidesAtEachTypesEasingRate)
{
    Cloud cloud (banachTarski);
    for (int i = 0; i < 100; ++i)
        cloud.frame();

    struct Step { int type; double rate; };
    for (const auto& step : { Step { btSphere, 0.08 }, Step { btScatter, 0.06 }, Step { banachTarski, 0.1 },
                              Step { btScatter, 0.06 }, Step { btSphere, 0.08 } })
    {
        cloud.c.animType = step.type;

        for (int paint = 0; paint < 40; ++paint)
        {
            cloud.c.timerCallback();
            const auto before = cloud.c.getSpherePoints();
            const double t = cloud.c.getTime() * cloud.c.speed;
            const auto report = paintChecked (cloud.c);
            ASSERT_TRUE (report.faults.empty());
            const auto& after = cloud.c.getSpherePoints();

            double largestMove = 0.0;
            for (size_t i = 0; i < after.size(); ++i)
            {
                const auto& p = before[i];
                // Each type's target at level 0 and stage 0: the breathing sphere or the pulsing pieces.
                GLBackground::Point3 target;
                if (step.type == banachTarski)
                {
                    target = scaled (p.sphere, 0.02 * std::sin (3.0 * t) + 1.0);
                }
                else if (step.type == btSphere)
                {
                    target = scaled (p.sphere, 0.04 * std::sin (2.0 * t) + 1.0);
                }
                else
                {
                    target = scaled (p.scatter, 0.06 * std::sin (t * (0.18 * p.piece + 1.0)) + 1.0);
                }

                const double moved = distance (p.current, after[i].current);
                ASSERT_LE (moved, step.rate * distance (p.current, target) + 1.0e-4)
                    << "type " << step.type << ", point " << i << ", paint " << paint;
                largestMove = std::max (largestMove, moved);
            }

            // The widest gap, between a sphere and the scattered pieces, is under 5 model units.
            ASSERT_LT (largestMove, step.rate * 5.0) << "type " << step.type;
            if (paint == 0)
            {
                EXPECT_GT (largestMove, 0.0) << "type " << step.type << " eases the cloud";
            }
        }
    }
}

TEST (GLBackgroundPointClouds, ScatterSkipsDotsFarOutsideButKeepsEasingThem)
{
    for (auto bounds : { juce::Point<int> (1000, 600), juce::Point<int> (200, 120) })
    {
        Cloud cloud (btScatter);
        cloud.c.setSize (bounds.x, bounds.y);
        if (bounds.x == 200)
            cloud.c.size = 3.0f; // pieces reaching about 200 px from the centre of a small component
        for (int i = 0; i < 150; ++i)
            cloud.frame();

        const auto before = cloud.c.getSpherePoints();
        const auto report = cloud.frame();
        ASSERT_TRUE (report.faults.empty());
        const int dots = (int) std::count (report.pathPointCounts.begin(), report.pathPointCounts.end(), 13);
        const int lines = (int) std::count (report.pathPointCounts.begin(), report.pathPointCounts.end(), 4);

        // The pieces reach 2.5 model units, a little beyond the height; only those more than
        // 50 px outside are left out.
        if (bounds.x == 1000)
        {
            EXPECT_GT (dots, 800);
        }
        EXPECT_LT (dots, 900) << bounds.toString();
        // Links pair only points 42 apart, the first of each six that share a piece.
        EXPECT_LE (lines, 900 / 6) << bounds.toString();

        const auto& after = cloud.c.getSpherePoints();
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_GT (distance (before[i].current, after[i].current), 0.0) << "point " << i << " still eases";
    }
}
