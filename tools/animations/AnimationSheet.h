#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sombrel::animations
{
struct SheetOptions
{
    int cellWidth = 300;
    int cellHeight = 180;
    int frames = 90;   // timer ticks, each followed by a paint, before a cell is taken
    int columns = 10;
};

/** Height of the caption strip under each cell, in pixels. */
constexpr int captionHeight = 18;

/** Where the cell of an animation type lies on the sheet (caption excluded). */
juce::Rectangle<int> sheetCellBounds (const SheetOptions&, int animType);

/** Every animation type at its default settings, self-driven, after the given number of
    frames, in a grid of cells captioned "N Name". Returns an invalid image when the
    options cannot make a sheet (cells or frames out of range). */
juce::Image renderAnimationSheet (const SheetOptions&);
} // namespace sombrel::animations
