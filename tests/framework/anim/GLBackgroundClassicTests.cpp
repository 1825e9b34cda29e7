// The classic animations whose state the timer moves: fire, spectrum, stars, ripples.
#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// With 4 px fire cells, this size gives a grid of 50 columns by 30 rows.
constexpr int kFireW = 200, kFireH = 120;

struct FireFixture : ::testing::Test
{
    FireFixture()
    {
        fire.setSize (kFireW, kFireH);
        fire.animType = 10;
    }

    /** Pixels that differ from the background above the given row. */
    int litAbove (const juce::Image& image, int row) const
    {
        // Counts changed pixels in rows 0 to row − 1 across the full width.
        return countPixelsDifferentFrom (image, fire.bg, { 0, 0, image.getWidth(), row });
    }

    GLBackground fire;
};
} // namespace

// Before its first tick the fire has no grid and paints only the background. After one tick, more
// than half of the bottom 4 px row is lit. Nothing shows above y = 112, which leaves only the two
// lowest cell rows.
TEST_F (FireFixture, DrawsNothingBeforeItsFirstTickThenLightsTheBottomRow)
{
    EXPECT_EQ (countPixelsDifferentFrom (paintFrame (fire), fire.bg), 0);

    const auto image = runFrame (fire);
    EXPECT_EQ (fire.getFireColumns(), kFireW / 4);
    EXPECT_EQ (fire.getFireRows(), kFireH / 4);
    EXPECT_GT (countPixelsDifferentFrom (image, fire.bg, { 0, kFireH - 4, kFireW, 4 }), kFireW / 2);
    // The bottom row is refilled first and the row above reads it in the same pass.
    EXPECT_EQ (litAbove (image, kFireH - 8), 0) << "heat rises one row per tick";
}

// Full level and peak drive the bottom row to opaque white. It is sampled at every seventh pixel.
TEST_F (FireFixture, FullLevelAndPeakBurnWhiteAtTheBottom)
{
    fire.setExternalLevels (1.0f, 1.0f);
    const auto image = runFrame (fire);

    for (int x = 0; x < kFireW; x += 7)
        EXPECT_EQ (image.getPixelAt (x, kFireH - 1).getARGB(), 0xffffffffu) << "x " << x;
}

// After 40 ticks the flames pass mid-height. A resize then paints only the background until the
// next tick, which rebuilds the grid for 240 by 140 and lights nothing above y = 132.
TEST_F (FireFixture, AResizeBetweenTicksDrawsNothingThenRestartsFromTheBottom)
{
    runFrames (fire, 40);
    ASSERT_GT (litAbove (paintFrame (fire), kFireH / 2), 0) << "the flames have risen";

    fire.setSize (kFireW + 40, kFireH + 20);
    EXPECT_EQ (countPixelsDifferentFrom (paintFrame (fire), fire.bg), 0) << "the old grid must not be stretched";

    const auto image = runFrame (fire);
    EXPECT_GT (countPixelsDifferentFrom (image, fire.bg), 0);
    EXPECT_EQ (litAbove (image, kFireH + 20 - 8), 0);
}

// With levels at zero, each tick multiplies every bar by 0.75, checked to 1e-6. After 80 more
// ticks only the bottom 4 px glow remains above the background.
TEST (GLBackgroundSpectrum, BarsDecayByAQuarterPerTickAndLeaveOnlyTheBottomGlow)
{
    GLBackground c;
    c.setSize (320, 200);
    c.animType = 5;
    runFrames (c, 40);

    c.setExternalLevels (0.0f, 0.0f);
    for (int tick = 0; tick < 20; ++tick)
    {
        const auto before = c.getSpectrumBars();
        c.timerCallback();
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_NEAR (c.getSpectrumBars()[i], before[i] * 0.75f, 1.0e-6f) << "bar " << i;
    }

    runFrames (c, 80);
    const auto image = paintFrame (c);
    EXPECT_EQ (countPixelsDifferentFrom (image, c.bg, { 0, 0, 320, 196 }), 0);
    EXPECT_GT (countPixelsDifferentFrom (image, c.bg, { 0, 196, 320, 4 }), 0);
}

// Across speeds up to 20 with reactivity 2, every star's depth stays positive on each of 1500
// ticks.
TEST (GLBackgroundStarfield, NoStarReachesTheViewer)
{
    for (float speed : { 1.0f, 3.0f, 20.0f })
    {
        GLBackground c;
        c.animType = 9;
        c.speed = speed;
        c.reactivity = 2.0f;

        for (int tick = 0; tick < 1500; ++tick)
        {
            c.timerCallback();
            for (const auto& s : c.getStars())
                ASSERT_GT (s.z, 0.0f) << "speed " << speed << " tick " << tick;
        }
    }
}

// With full levels and reactivity 20, the ripple list peaks at 39 to 41 entries. initState empties
// it.
TEST (GLBackgroundRipples, NeverMoreThan41AndEmptyAfterAReset)
{
    GLBackground c;
    c.animType = 17;
    c.setExternalLevels (1.0f, 1.0f);
    c.reactivity = 20.0f; // a ripple on every tick

    size_t most = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        c.timerCallback();
        most = std::max (most, c.getRipples().size());
    }

    EXPECT_LE (most, 41u);
    EXPECT_GE (most, 39u);

    c.initState();
    EXPECT_TRUE (c.getRipples().empty());
}
