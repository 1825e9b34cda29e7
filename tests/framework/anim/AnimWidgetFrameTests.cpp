// Which background each family lays, and the widget's rounded clip and border.
#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// Compares the packed ARGB values, so two colours match only when all four channels, alpha
// included, are equal.
bool sameColour (juce::Colour a, juce::Colour b)
{
    return a.getARGB() == b.getARGB();
}
} // namespace

// Each type runs 20 frames and is then painted. Its first full-size fill must be the raw
// background. The fills after that depend on where the type falls. For example, type 30 (19 or
// more, not 49 or 53, under 58) expects bg and then bg at 0.6 brightness. Types under 19 expect
// the single bg fill alone.
TEST (GLBackgroundGroups, EachFamilyLaysItsOwnBackground)
{
    const juce::Colour bg (0xff203040);
    const float B = 0.6f;
    // The refill that most types from 19 upward lay over the raw background: bg with its
    // brightness scaled by the same 0.6 set on the component.
    const auto dimmed = bg.withMultipliedBrightness (B);

    for (int type = 0; type < GLBackground::numAnimTypes; ++type)
    {
        GLBackground c;
        c.setSize (300, 180);
        c.animType = type;
        c.bg = bg;
        c.brightness = B;
        runFrames (c, 20);

        const auto report = paintChecked (c);
        ASSERT_FALSE (report.fullFills.empty());
        EXPECT_TRUE (sameColour (report.fullFills[0], bg)) << "type " << type;

        std::vector<juce::Colour> expected { bg };
        // The special types 49 and 53 are tested before the range checks, so they never fall into
        // the 58 or 19 branches. Type 53's second entry is a default-constructed Colour, compared
        // exactly like the others.
        if (type == 49)
            expected = { bg, dimmed.withAlpha (0.85f), bg.withAlpha (0.12f) };
        else if (type == 53)
            expected = { bg, juce::Colour() }; // its own water, a gradient
        else if (type >= 58)
            expected = { bg, bg };
        else if (type >= 19)
            expected = { bg, dimmed };

        // Asserting the count first keeps the loop below from indexing past the end of fullFills.
        ASSERT_EQ (report.fullFills.size(), expected.size()) << "type " << type;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE (sameColour (report.fullFills[i], expected[i]))
                << "type " << type << " fill " << i << ": " << report.fullFills[i].toDisplayString (true);
    }
}

TEST (AnimWidgetComponentFrame, BorderInFirstColourAndCornersClipped)
{
    AnimWidgetComponent w;
    w.setSize (200, 120);
    w.animType = 58; // a mandala: its figure stays in the middle, so the edges are predictable
    w.brightness = 0.8f;

    const auto image = paintFrame (w);
    // The border is colour1 scaled by the 0.8 brightness set above. The edge pixels must carry it
    // at about 0.7 alpha, with 3 levels of slack per channel for blending.
    const auto border = w.colour1.withMultipliedBrightness (0.8f);

    // The midpoints of the top, bottom, left and right edges of the 200 by 120 widget, where only
    // the border should be drawn.
    for (auto p : { juce::Point<int> (100, 0), juce::Point<int> (100, 119), juce::Point<int> (0, 60), juce::Point<int> (199, 60) })
    {
        const auto pixel = image.getPixelAt (p.x, p.y);
        EXPECT_NEAR (pixel.getFloatAlpha(), 0.7f, 0.02f) << p.toString();
        EXPECT_NEAR (pixel.getRed(), border.getRed(), 3) << p.toString();
        EXPECT_NEAR (pixel.getGreen(), border.getGreen(), 3) << p.toString();
        EXPECT_NEAR (pixel.getBlue(), border.getBlue(), 3) << p.toString();
    }

    // The rounded clip leaves the four corner pixels fully transparent.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (199, 0), juce::Point<int> (0, 119), juce::Point<int> (199, 119) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

    // Inside the border, beside the figure, the background shows at full opacity.
    EXPECT_EQ (image.getPixelAt (20, 60).getARGB(), w.bg.getARGB());
    // Three pixels in from the top edge is already past the border, so the border stays narrower
    // than that.
    EXPECT_EQ (image.getPixelAt (100, 3).getARGB(), w.bg.getARGB());
}

TEST (AnimWidgetComponentFrame, WithoutBorderTheCornersStayRounded)
{
    AnimWidgetComponent w;
    w.setSize (200, 120);
    w.animType = 58;
    w.showBorder = false;

    const auto image = paintFrame (w);

    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (199, 0), juce::Point<int> (0, 119), juce::Point<int> (199, 119) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

    // Unlike the bordered test, the edge midpoints here show the plain background, while the
    // corners are still clipped.
    EXPECT_EQ (image.getPixelAt (100, 0).getARGB(), w.bg.getARGB()) << "no border, the clip reaches the edge";
    EXPECT_EQ (image.getPixelAt (0, 60).getARGB(), w.bg.getARGB());
}

// Infinite, NaN and enormous settings are fed in together, and each of six types is ticked and
// painted five times. A paint may fail for reaching far outside, but never for a non-finite value.
TEST (AnimWidgetComponentFrame, OddSettingsFromALayoutStayFinite)
{
    AnimWidgetComponent w;
    w.setSize (200, 120);
    w.cornerRadius = std::numeric_limits<float>::infinity();
    w.brightness = std::numeric_limits<float>::quiet_NaN();
    w.speed = 1.0e30f;
    w.size = -1.0e30f;
    w.reactivity = std::numeric_limits<float>::quiet_NaN();

    for (int type : { 0, 10, 22, 30, 46, 49 })
    {
        w.animType = type;
        for (int i = 0; i < 5; ++i)
        {
            // Calling the timer callback directly advances the state one tick without a running
            // timer.
            w.timerCallback();
            // Huge figures may reach far outside; only non-finite values are faults here.
            for (const auto& fault : paintChecked (w).faults)
                ASSERT_EQ (fault.find ("non-finite"), std::string::npos) << "type " << type << ": " << fault;
        }
    }
}
