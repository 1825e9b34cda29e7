// The contact sheet that sombrel-animations writes.
#include "AnimationSheet.h"

#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

using namespace sombrel::animations;

namespace
{
// Cuts one type's cell out of the sheet with the same layout rule the renderer uses, so the
// caption strip stays out of the comparison.
juce::Image cellOf (const juce::Image& sheet, const SheetOptions& options, int type)
{
    return sheet.getClippedImage (sheetCellBounds (options, type));
}

// The colour a cell shows wherever its animation draws nothing: the default bg darkened by the
// default brightness for types 19 to 57 inclusive, and plain for every other type.
juce::Colour groupBackground (int type)
{
    GLBackground defaults;
    if (type >= 19 && type <= 57)
        return defaults.bg.withMultipliedBrightness (defaults.brightness);
    return defaults.bg;
}
} // namespace

TEST (AnimationSheet, HoldsACellPerTypeAndEachDrawsSomethingOfItsOwn)
{
    SheetOptions options;
    options.cellWidth = 120;
    options.cellHeight = 72;

    const auto sheet = renderAnimationSheet (options);
    ASSERT_TRUE (sheet.isValid());
    // With the default 10 columns and 69 types, rows come to (69 + 9) / 10 = 7, each 72 pixels
    // plus the caption strip.
    EXPECT_EQ (sheet.getWidth(), 10 * 120);
    EXPECT_EQ (sheet.getHeight(), 7 * (72 + captionHeight));

    std::map<juce::uint64, int> seen;

    for (int type = 0; type < GLBackground::numAnimTypes; ++type)
    {
        ASSERT_TRUE (sheet.getBounds().contains (sheetCellBounds (options, type))) << type;
        const auto cell = cellOf (sheet, options, type);
        EXPECT_GT (animtest::countPixelsDifferentFrom (cell, groupBackground (type)), 0) << "type " << type;

        // createCopy gives the clipped cell pixels of its own before hashing. Two equal hashes
        // mean two types drew identical cells.
        const auto hash = animtest::imageHash (cell.createCopy());
        EXPECT_EQ (seen.count (hash), 0u) << "type " << type << " looks like type " << seen[hash];
        seen[hash] = type;
    }

    EXPECT_EQ (seen.size(), 69u);
}

TEST (AnimationSheet, RefusesOptionsThatCannotMakeASheet)
{
    // Each case breaks one limit: zero width, negative height, a side over 2000, or negative
    // frames.
    for (auto [w, h, frames] : { std::tuple { 0, 72, 10 }, { 120, -1, 10 }, { 5000, 72, 10 }, { 120, 72, -1 } })
    {
        SheetOptions options;
        options.cellWidth = w;
        options.cellHeight = h;
        options.frames = frames;
        EXPECT_FALSE (renderAnimationSheet (options).isValid()) << w << "x" << h << ", " << frames;
    }
}
