// The mandalas: centred figures on the raw background whose size follows the size setting.
#include "framework/anim/AnimMarginSupport.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// The mandala types run from 58 to 68 inclusive. Types 66 and 68 have tests of their own.
constexpr int firstMandala = 58, lastMandala = 68, metatronCube = 66, toroid = 68;
// Painting with this margin around the component catches figures that spill past its bounds.
constexpr int margin = 150;

std::string nameOf (int type)
{
    return std::to_string (type) + " " + animTypeNames[(size_t) type];
}

/** A still mandala at the given size and time, with no level or peak to make it breathe. */
struct Mandala
{
    // The timer is stopped and levels are zeroed so nothing breathes. The explicit time then fixes
    // the frame.
    Mandala (int type, int width, int height, float size, double time)
    {
        c.stopTimer();
        c.setSize (width, height);
        c.animType = type;
        c.size = size;
        c.setExternalLevels (0.0f, 0.0f);
        c.setTime (time);
    }

    juce::Image withMargin() { return paintWithMargin (c, margin); }

    GLBackground c;
};

/** Sum over the pixels of how far each one's brightest channel lies from the colour's. */
int64_t totalDifference (const juce::Image& image, juce::Colour colour)
{
    // For example, a pixel of (10, 20, 30) against black adds 30.
    int64_t total = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            total += std::max ({ std::abs ((int) p.getRed() - (int) colour.getRed()),
                                 std::abs ((int) p.getGreen() - (int) colour.getGreen()),
                                 std::abs ((int) p.getBlue() - (int) colour.getBlue()) });
        }
    return total;
}
} // namespace

// The component's centre lies at (650, 450) in the margined image. If the full-size figure's left
// edge is at 350, 300 px left of centre, the half-size edge must sit at 500, within 2 px. The same
// holds for each edge at both times.
TEST (GLBackgroundMandalas, EachFigureScalesWithTheSizeAlone)
{
    for (int type = firstMandala; type <= lastMandala; ++type)
        for (double t : { 0.0, 5.7 })
        {
            Mandala full (type, 1000, 600, 1.0f, t), half (type, 1000, 600, 0.5f, t);
            const auto a = boundsOfPixelsDifferentFrom (full.withMargin(), full.c.bg);
            const auto b = boundsOfPixelsDifferentFrom (half.withMargin(), half.c.bg);

            ASSERT_FALSE (b.isEmpty()) << nameOf (type);
            EXPECT_NEAR (b.getWidth(), 0.5 * a.getWidth(), 2.0) << nameOf (type) << " at time " << t;
            EXPECT_NEAR (b.getHeight(), 0.5 * a.getHeight(), 2.0) << nameOf (type) << " at time " << t;
            // Scaled about the component's centre: every edge comes half as far out.
            const double cx = margin + 500.0, cy = margin + 300.0;
            EXPECT_NEAR (b.getX() - cx, 0.5 * (a.getX() - cx), 2.0) << nameOf (type);
            EXPECT_NEAR (b.getRight() - cx, 0.5 * (a.getRight() - cx), 2.0) << nameOf (type);
            EXPECT_NEAR (b.getY() - cy, 0.5 * (a.getY() - cy), 2.0) << nameOf (type);
            EXPECT_NEAR (b.getBottom() - cy, 0.5 * (a.getBottom() - cy), 2.0) << nameOf (type);
        }
}

// At brightness 0.3 the corners still show the raw bg. The figure's total difference must stay
// above zero but fall below half that of the figure at full brightness.
TEST (GLBackgroundMandalas, DimmedFiguresOnTheUndimmedBackground)
{
    for (int type = firstMandala; type <= lastMandala; ++type)
    {
        Mandala bright (type, 400, 240, 1.0f, 2.0), dim (type, 400, 240, 1.0f, 2.0);
        dim.c.brightness = 0.3f;
        const auto brightImage = paintFrame (bright.c);
        const auto dimImage = paintFrame (dim.c);

        for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (399, 0), juce::Point<int> (0, 239), juce::Point<int> (399, 239) })
            EXPECT_EQ (dimImage.getPixelAt (p.x, p.y).getARGB(), dim.c.bg.getARGB()) << nameOf (type) << " at " << p.toString();

        const auto brightFigure = totalDifference (brightImage, bright.c.bg);
        const auto dimFigure = totalDifference (dimImage, dim.c.bg);
        EXPECT_GT (dimFigure, 0) << nameOf (type) << " still shows";
        EXPECT_LT (dimFigure, brightFigure / 2) << nameOf (type) << " dims";
    }
}

// At three times and two sizes, exactly 57 four-point paths are drawn.
TEST (GLBackgroundMandalas, MetatronCubeJoinsOnlyNeighbouringCentres)
{
    for (double t : { 0.0, 1.0, 33.3 })
        for (float size : { 1.0f, 0.4f })
        {
            Mandala m (metatronCube, 1000, 600, size, t);
            const auto report = paintChecked (m.c);
            ASSERT_TRUE (report.faults.empty());

            // A line arrives as a four-point path; circles, rings and the hexagon have more points.
            const auto lines = std::count (report.pathPointCounts.begin(), report.pathPointCounts.end(), 4);
            EXPECT_EQ (lines, 57) << "of the 78 pairs of 13 centres, at time " << t << ", size " << size;
        }
}

// With a 1200 by 400 component and m = 400, no drawn pixel may lie farther than 0.65 × 400 × size
// + 2 from the centre, which is 262 px at size 1. The toroid must also span at least 0.5 × 400 ×
// size, which is 200 px at size 1.
TEST (GLBackgroundMandalas, FiguresStayNearTheCentreAndTheToroidKeepsItsShape)
{
    constexpr int width = 1200, height = 400;
    constexpr double m = 400.0;

    for (int type = firstMandala; type <= lastMandala; ++type)
        for (float size : { 1.0f, 0.5f })
            for (double t : { 0.0, 1.3, 4.0, 9.1, 17.5 })
            {
                Mandala mandala (type, width, height, size, t);
                const auto image = mandala.withMargin();
                const double farthest = farthestPixelDifferentFrom (image, mandala.c.bg, margin + 0.5 * width, margin + 0.5 * height);

                EXPECT_LE (farthest, 0.65 * m * size + 2.0) << nameOf (type) << ", size " << size << ", time " << t;

                if (type == toroid)
                {
                    const auto drawn = boundsOfPixelsDifferentFrom (image, mandala.c.bg);
                    EXPECT_GE (std::max (drawn.getWidth(), drawn.getHeight()), 0.5 * m * size)
                        << "size " << size << ", time " << t;
                }
            }
}

// Zero, negative, small and large sizes, each at levels 0 and 1, must paint without faults.
TEST (GLBackgroundMandalas, ToroidStaysFiniteAtEveryLevelAndSize)
{
    for (float size : { 0.0f, 0.1f, 1.0f, 3.0f, -1.0f })
        for (float levels : { 0.0f, 1.0f })
        {
            Mandala m (toroid, 1000, 600, size, 3.0);
            m.c.setExternalLevels (levels, levels);
            const auto report = paintChecked (m.c);
            EXPECT_TRUE (report.faults.empty()) << "size " << size << ": " << report.faults.front();
        }
}
