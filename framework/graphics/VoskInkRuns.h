#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vosk
{
/** Where a kept ARGB picture holds ink, row by row: long runs of solid pixels, and spans of
    the rest of the ink, the clear space between them left out. Painting the picture then
    copies the solid runs and blends the spans straight into the context's pixels, as JUCE's
    image fill would but without visiting the clear space: for pictures that are mostly clear
    and drawn again every frame, such as controls and views over an animated background. */
class InkRuns
{
public:
    /** Reads the picture's runs; call again whenever its pixels change. */
    void find (const juce::Image& picture);

    /** Draws the picture at a place in the context's coordinates, at an opacity. False (and
        nothing drawn) where the context's pixels cannot be written directly: then draw the
        picture the usual way. The picture must be the one last given to find(). */
    bool paint (juce::Graphics&, const juce::Image& picture, juce::Point<int> position, float opacity) const;

private:
    static constexpr int solidRunMin = 16; // shorter solid stretches are blended with their neighbours
    static constexpr int joinGap = 8;      // spans closer than this are blended as one

    // A stretch of one row: copied when solid, blended otherwise.
    struct Piece
    {
        int start, end;
        bool solid;
    };

    static void findPieces (const juce::PixelARGB* row, int width, std::vector<Piece>&);

    struct Run
    {
        int y, x, length;
        bool solid;
        size_t first; // where its pixels start in inkPixels
    };

    std::vector<Run> runs;

    // The runs' pixels one after another: painting reads them in order instead of visiting a
    // new row of every picture for each short run, which left it waiting on memory.
    std::vector<juce::PixelARGB> inkPixels;
};
} // namespace vosk
