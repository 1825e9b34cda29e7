// The generative fields: pure functions of time, level, peak and the settings.
#include "framework/anim/AnimTestSupport.h"
#include "framework/anim/GLBackgroundDrawing.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// The field types checked for independence from whatever ran before.
const int fieldTypes[] = { 19, 20, 21, 22, 24, 25, 26, 27, 31, 35, 36, 37, 38, 40, 42, 43, 45, 48, 50, 52, 54 };

// The background scaled by the brightness setting, which is the refill these fields lay over the
// raw background.
juce::Colour refillColour (const GLBackground& c)
{
    return c.bg.withMultipliedBrightness (c.brightness);
}
} // namespace

// Seven polygons over phases from −50 to 50 in steps of 0.01, about 10000 samples each. Every
// sample must have 8 to 13 sides.
TEST (GLBackgroundFields, MorphPolyKeepsEightToThirteenSides)
{
    for (int polygon = 0; polygon < 7; ++polygon)
        for (double phase = -50.0; phase < 50.0; phase += 0.01)
        {
            const int sides = animdraw::morphPolySides (polygon, phase);
            ASSERT_GE (sides, 8) << polygon << " at " << phase;
            ASSERT_LE (sides, 13) << polygon << " at " << phase;
        }
}

// Paths alternate fill then stroke, so even indices are the eight fills. Each fill must have
// exactly 5 points at all three times.
TEST (GLBackgroundFields, LiquidCrystalFillsEightCellsOfFiveMidpoints)
{
    GLBackground c;
    c.setSize (1000, 600);
    c.animType = 50;

    for (double t : { 0.0, 3.0, 40.0 })
    {
        c.setTime (t);
        const auto report = paintChecked (c);
        ASSERT_EQ (report.pathPointCounts.size(), 16u) << "a fill and a stroke per cell";
        for (size_t i = 0; i < 16; i += 2)
            EXPECT_EQ (report.pathPointCounts[i], 5) << "cell " << i / 2 << " at time " << t;
    }
}

// The rightmost tenth must have more changed pixels than its height. At 1000 by 600, that means
// more than 600 pixels in columns 900 to 999.
TEST (GLBackgroundFields, HexGridCoversTheRightEdge)
{
    for (auto size : { juce::Point<int> (1000, 600), juce::Point<int> (2000, 1200), juce::Point<int> (600, 1000) })
    {
        GLBackground c;
        c.setSize (size.x, size.y);
        c.animType = 22;

        const auto image = paintFrame (c);
        const juce::Rectangle<int> rightTenth (size.x * 9 / 10, 0, size.x / 10, size.y);
        EXPECT_GT (countPixelsDifferentFrom (image, refillColour (c), rightTenth), rightTenth.getHeight())
            << size.toString();
    }
}

// A zero size, a zero-area component and a negative size each leave no cells. Only the two full
// fills are painted.
TEST (GLBackgroundFields, HexGridWithoutCellsGivesOnlyTheBackground)
{
    struct Case { int width, height; float size; };
    for (const auto& test : { Case { 1000, 600, 0.0f }, Case { 0, 0, 1.0f }, Case { 1000, 600, -1.0f } })
    {
        GLBackground c;
        c.setSize (test.width, test.height);
        c.animType = 22;
        c.size = test.size;

        const auto report = paintChecked (c);
        EXPECT_EQ (report.primitives, 2) << "the fill and the refill, for size " << test.size;
        EXPECT_EQ (report.fullFills.size(), 2u);
    }
}

// used first runs 60 frames of type 29. Both components then get the same type, levels and time
// and must paint identical frames. Painting a second time must not change them.
TEST (GLBackgroundFields, SameTimeLevelsAndSettingsGiveTheSameFrameWhateverCameBefore)
{
    for (int type : fieldTypes)
    {
        GLBackground fresh, used;
        for (auto* c : { &fresh, &used })
        {
            c->setSize (240, 150);
            c->speed = 1.3f;
            c->size = 0.8f;
        }

        used.animType = 29;
        runFrames (used, 60);

        for (auto* c : { &fresh, &used })
        {
            c->animType = type;
            c->setExternalLevels (0.4f, 0.7f);
            c->setTime (12.5);
        }

        EXPECT_TRUE (sameImage (paintFrame (fresh), paintFrame (used))) << "type " << type;
        EXPECT_TRUE (sameImage (paintFrame (fresh), paintFrame (used))) << "type " << type << ", painted twice";
    }
}
