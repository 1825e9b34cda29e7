// Sierpinski, Tree and Mycelium: self-similar figures counted through the checking context.
#include "framework/anim/AnimMarginSupport.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// animType values that select the three figures; each test assigns one of them directly to the
// component.
constexpr int sierpinski = 23, tree = 41, mycelium = 44;

/** Primitives of one paint beyond the background fills. */
int figuresDrawn (GLBackground& c)
{
    // One paint through the checking context; the report gives the faults found, the primitive
    // count and the fills that covered the whole component.
    const auto report = paintChecked (c);
    // The message after << is only built when the expectation fails, so front() is read only when
    // faults is non-empty.
    EXPECT_TRUE (report.faults.empty()) << report.faults.front();
    // Taking away the whole-component fills leaves only the figure's own primitives, so a figure
    // that is left out counts 0 even though the background is still painted.
    return report.primitives - (int) report.fullFills.size();
}
} // namespace

TEST (GLBackgroundRecursive, DrawsEveryBranchOfTheFullDepth)
{
    struct Case { int type; int expected; const char* what; };
    // 121 is five levels of threefold splitting, 127 is 2^7 − 1, and 1554 is 6 × 259.
    for (const auto& test : { Case { sierpinski, 121, "triangles, 1 + 3 + 9 + 27 + 81" },
                              Case { tree, 127, "branches of a depth-7 binary tree" },
                              Case { mycelium, 1554, "hyphae, 259 per root with the straight third child from depth 4" } })
    {
        // The same count is expected at two times, so motion may move the branches but never adds
        // or removes any.
        for (double t : { 0.0, 7.3 })
        {
            GLBackground c;
            c.setSize (1000, 600);
            c.animType = test.type;
            c.setTime (t);
            // External levels stop the internal generator, so the level cannot change the figure
            // between runs.
            c.setExternalLevels (0.0f, 0.0f);
            EXPECT_EQ (figuresDrawn (c), test.expected) << test.what << " at time " << t;
        }
    }
}

TEST (GLBackgroundRecursive, FiguresTooSmallToDrawAreLeftOut)
{
    struct Case { int type; int width, height; float size; int expected; };
    for (const auto& test : {
             // From the comments, the cutoff is 2 px. Sierpinski's first triangle is 0.45 of the
             // height (4 → 1.8, 5 → 2.25) and its halves of 1.125 px fall below it. The trunk is
             // 0.22 of the height (9 → 1.98). A zero or negative size must draw nothing.
             Case { sierpinski, 100, 4, 1.0f, 0 },  // first triangle 1.8 px: below 2
             Case { sierpinski, 100, 5, 1.0f, 1 },  // 2.25 px: drawn, its halves are not
             Case { sierpinski, 1000, 600, 0.0f, 0 },
             Case { sierpinski, 1000, 600, -1.0f, 0 },
             Case { tree, 1000, 0, 1.0f, 0 },       // a tree of height 0
             Case { tree, 1000, 9, 1.0f, 0 },       // trunk 1.98 px
             Case { tree, 1000, 600, 0.0f, 0 },
             Case { tree, 1000, 600, -2.0f, 0 },
             Case { mycelium, 1000, 600, 0.0f, 0 },
             Case { mycelium, 1000, 600, -1.0f, 0 } })
    {
        GLBackground c;
        c.setSize (test.width, test.height);
        c.animType = test.type;
        c.size = test.size;
        c.setExternalLevels (0.0f, 0.0f);
        EXPECT_EQ (figuresDrawn (c), test.expected)
            << "type " << test.type << " at " << test.width << "x" << test.height << ", size " << test.size;
    }
}

TEST (GLBackgroundRecursive, StayInsideTheComponentAtFullSizeAndFullLevels)
{
    // The image has 100 spare pixels on every side, so drawing that spills past the component
    // shows up as changed pixels in that border.
    constexpr int margin = 100;

    // The tree grows with the height, so only wide or square components hold it whole.
    for (int type : { sierpinski, tree, mycelium })
        for (auto bounds : { juce::Point<int> (1000, 600), juce::Point<int> (2000, 1200), juce::Point<int> (300, 300) })
            for (float levels : { 0.0f, 1.0f })
                for (double t : { 0.0, 2.0, 11.0, 40.0 })
                {
                    GLBackground c;
                    c.setSize (bounds.x, bounds.y);
                    c.animType = type;
                    c.setExternalLevels (levels, levels);
                    c.setTime (t);

                    const auto image = paintWithMargin (c, margin);
                    const auto refill = c.bg.withMultipliedBrightness (c.brightness);
                    // Pixels equal to the background at the component's brightness count as
                    // undrawn; the bounding box of all the others is what was drawn.
                    const auto drawn = boundsOfPixelsDifferentFrom (image, refill);
                    const juce::Rectangle<int> component (margin, margin, bounds.x, bounds.y);

                    // An empty box would pass the containment check without proving anything, so
                    // the figure must draw something.
                    ASSERT_FALSE (drawn.isEmpty()) << type;
                    // The component rectangle sits at the margin offset; the message shifts the
                    // drawn box back into component coordinates.
                    EXPECT_TRUE (component.contains (drawn))
                        << "type " << type << " at " << bounds.toString() << ", levels " << levels << ", time " << t
                        << ": drawn over " << drawn.translated (-margin, -margin).toString();
                }
}

TEST (GLBackgroundRecursive, ATreeSwaysAndAMyceliumTurnsWithTime)
{
    for (int type : { sierpinski, tree, mycelium })
    {
        GLBackground c;
        c.setSize (400, 300);
        c.animType = type;
        c.setExternalLevels (0.0f, 0.0f);
        c.setTime (1.0);
        const auto before = paintFrame (c);
        c.setTime (3.0);
        // Even Sierpinski must change between times 1 and 3.
        EXPECT_FALSE (sameImage (before, paintFrame (c))) << type;

        // Nothing is kept between frames: the same time draws the same figure.
        c.setTime (1.0);
        EXPECT_TRUE (sameImage (before, paintFrame (c))) << type;
    }
}
