#pragma once

#include "framework/graphics/VoskThinStrokePen.h"

#include <juce_graphics/juce_graphics.h>

namespace vosk
{
/** Anti-aliased strokes of thin straight segments blended straight into an image's pixels,
    for pictures that draw thousands of them a frame, where building and filling an edge
    table per stroke would cost many times the ink.

    Each pixel gets the area of it the stroke covers, as an edge table would give: a segment
    owns the pixel columns (or rows, when it is steeper than 45 degrees) whose centres lie
    along its run, and each pixel of such a column gets the part of it that the band the
    segment draws across the column covers, as its pen has it worked out (to 1/32 of a pixel).
    Colours blend with JUCE's own 8-bit pixel arithmetic, so faint strokes keep the levels
    JUCE would give them. Ends are butt ends; where segments of a
    polyline meet, the next one simply continues, which for the small turns of a smooth curve
    is what a joint looks like. Coordinates are the image's pixels; nothing outside the image
    is touched.
*/
class ThinStroke
{
public:
    /** Draws into the given pixels, which must be RGB or ARGB (premultiplied), writable, with
        pens from the given set, which keeps them for the next strokes of the same widths. */
    ThinStroke (const juce::Image::BitmapData& destination, ThinStrokePens&);

    /** The colour (its alpha included) and width the next segments are drawn with. Widths
        are meant for thin strokes: they are held to 0 .. 64 pixels. */
    void setColour (juce::Colour) noexcept;
    void setWidth (float);

    void drawSegment (juce::Point<float> start, juce::Point<float> end) noexcept;

    /** Segments from each point to the next and from the last back to the first. */
    void drawClosedPolyline (const juce::Point<float>* points, int count) noexcept;

private:
    template <typename Pixel>
    void blendSegment (juce::Point<float> start, juce::Point<float> end) noexcept;

    const juce::Image::BitmapData& pixels;
    ThinStrokePens& pens;
    std::shared_ptr<const ThinStrokePen> pen;
    juce::PixelARGB colour;
};
} // namespace vosk
