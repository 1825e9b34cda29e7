#pragma once

// The honeycomb's cells and the two ways of drawing them: one stroked path a cell, or small
// pictures of the cell drawn once a frame and stamped, when the cells are many and small.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace hexcells
{
/** One cell: its centre, its pulse w (0..1) and its colour, alpha included. */
struct Cell
{
    float x, y;
    double w;
    juce::Colour colour;
};

/** What all cells of a frame share: a hexagon of radius (0.4 w + 0.6) h k with corners at
    angle + 2 pi q / 6, stroked (mitred joints) with thickness w brightness + 1. */
struct Shape
{
    double h = 1.0, k = 1.0, angle = 0.0;
    float brightness = 1.0f;
};

/** The honeycomb of cell radius h over width x height with one spare row and column, pulsing
    in a wave from the centre at phase vt; colourAt (row + column, w) gives each cell's colour. */
std::vector<Cell> honeycomb (float width, float height, double h, double vt,
                             const std::function<juce::Colour (int, double)>& colourAt);

/** Strokes every cell as its own path. */
void strokeCells (juce::Graphics&, const std::vector<Cell>&, const Shape&);

/** Draws the same cells from pictures made for this frame (pulse and sub-pixel position
    rounded to a few steps), blended into a layer that is then laid over the picture once. */
void stampCells (juce::Graphics&, float width, float height, const std::vector<Cell>&, const Shape&);

/** Whether stamping pays: many cells, each small. */
bool stampingPays (size_t cellCount, const Shape&) noexcept;
} // namespace hexcells
