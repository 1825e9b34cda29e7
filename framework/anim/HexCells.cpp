/*
 * Draws a frame's honeycomb cells either by stroking each hexagon or by stamping them. honeycomb
 * lays out a grid whose pulse w follows a sine wave spreading from the centre. strokeCells draws
 * each cell's hexagon with its own colour. stampCells first renders every rounded pulse step at
 * every quarter-pixel offset into one coverage image for the frame. It then blends each cell's
 * colour through the matching stamp into a device-resolution layer and draws that layer once.
 * stampingPays decides between the two paths.
 */
#include "framework/anim/HexCells.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <algorithm>
#include <cmath>

namespace hexcells
{
namespace
{
constexpr int kPulseSteps = 24; // pulse rounded to 1/23: the radius moves by under 1 % of h
constexpr int kSubSteps = 4;    // position rounded to a quarter pixel
// stampingPays needs at least this many cells before it favours stamps.
constexpr size_t kFewestStampedCells = 500;
constexpr int kLargestStamp = 160; // device pixels; larger cells are few and stroked

double radiusAt (const Shape& s, double w) noexcept { return (0.4 * w + 0.6) * s.h * s.k; }
float thicknessAt (const Shape& s, double w) noexcept { return (float) w * s.brightness + 1.0f; }

juce::Path hexagon (float x, float y, double radius, double angle)
{
    return animdraw::polyline (6, true, [&] (int q)
    {
        return animdraw::polar (x, y, animdraw::twoPi * q / 6.0 + angle, radius);
    });
}

/** Half the side of a stamp, in device pixels: the largest radius plus the mitred corners'
    reach (half the thickness over sin 60 degrees), a pixel of anti-aliasing and one of
    sub-pixel offset. */
int stampHalfSide (const Shape& s, float scale) noexcept
{
    // For example h 10, k 1 and brightness 1 give a reach of 10 + 0.6 × 2 = 11.2; at scale 2 that
    // is ceil (22.4) + 2 = 25 pixels.
    const double reach = std::abs (s.h * s.k) + 0.6 * std::max (1.0, std::abs (s.brightness + 1.0));
    const double half = std::ceil (reach * scale) + 2.0;
    // Clamping to kLargestStamp marks the stamp as too big, and stampCells then strokes instead.
    return half < (double) kLargestStamp ? (int) half : kLargestStamp;
}

float deviceScale (juce::Graphics& g)
{
    // Kept at 1 or above, so stamps and the layer are never coarser than logical pixels.
    return std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

std::vector<Cell> honeycomb (float width, float height, double h, double vt,
                             const std::function<juce::Colour (int, double)>& colourAt)
{
    std::vector<Cell> cells;

    // Written as a negation so that a NaN h also yields no cells.
    if (! (h >= 1.0))
        return cells;

    // Columns sit 1.5 h apart, so this many cover the width with one to spare.
    const int lastCol = animdraw::toInt (width / (1.5 * h)) + 1;
    const int lastRow = animdraw::toInt (height / (std::sqrt (3.0) * h)) + 1;
    const double step = std::sqrt (3.0) * h;
    const double cx = 0.5 * width, cy = 0.5 * height;
    cells.reserve ((size_t) (lastCol + 1) * (size_t) (lastRow + 1));

    for (int c = 0; c <= lastCol; ++c)
    {
        for (int r = 0; r <= lastRow; ++r)
        {
            const double x = 1.5 * h * c;
            // Odd columns drop by half a row so the hexagons interlock.
            const double y = step * r + ((c % 2) != 0 ? step / 2.0 : 0.0);
            const double d = std::hypot (x - cx, y - cy);
            // w stays in 0..1; at the centre with vt 0 it is sin 0 × 0.5 + 0.5 = 0.5.
            const double w = std::sin (0.04 * d - 3.0 * vt) * 0.5 + 0.5;
            cells.push_back ({ (float) x, (float) y, w, colourAt (r + c, w) });
        }
    }

    return cells;
}

void strokeCells (juce::Graphics& g, const std::vector<Cell>& cells, const Shape& shape)
{
    for (const auto& cell : cells)
    {
        g.setColour (cell.colour);
        animdraw::stroke (g, hexagon (cell.x, cell.y, radiusAt (shape, cell.w), shape.angle), thicknessAt (shape, cell.w));
    }
}

bool stampingPays (size_t cellCount, const Shape& shape) noexcept
{
    // The stamp size must stay under a fifth of kLargestStamp, so |h k| must be below 32.
    return cellCount >= kFewestStampedCells && std::abs (shape.h * shape.k) < 0.2 * kLargestStamp;
}

void stampCells (juce::Graphics& g, float width, float height, const std::vector<Cell>& cells, const Shape& shape)
{
    const float scale = deviceScale (g);
    const int half = stampHalfSide (shape, scale);

    // A half side equal to kLargestStamp means it was clamped and a stamp could not hold the
    // hexagon.
    if (cells.empty() || half >= kLargestStamp)
    {
        strokeCells (g, cells, shape);
        return;
    }

    // Every pulse step at every sub-pixel position, in one picture of coverage: rows are the
    // pulse, columns the position.
    const int side = 2 * half + 2;
    // Passing true clears the image, so the coverage outside each stroke starts at zero.
    juce::Image stamps (juce::Image::SingleChannel, side * kSubSteps * kSubSteps, side * kPulseSteps, true);
    {
        juce::Graphics s (stamps);
        s.setColour (juce::Colours::white);
        for (int p = 0; p < kPulseSteps; ++p)
        {
            // One stroke for the whole row: its hexagons lie apart, so this fills each as alone.
            const double w = (double) p / (kPulseSteps - 1);
            juce::Path row;
            for (int q = 0; q < kSubSteps * kSubSteps; ++q)
            {
                // Stamp q is centred at half within its square, offset by (q / 4) / 4 in x and (q
                // % 4) / 4 in y, so q = qx × 4 + qy.
                const auto x = (float) (q * side + half) + (float) (q / kSubSteps) / kSubSteps;
                const auto y = (float) (p * side + half) + (float) (q % kSubSteps) / kSubSteps;
                row.addPath (hexagon (x, y, radiusAt (shape, w) * scale, shape.angle));
            }
            s.strokePath (row, juce::PathStrokeType (thicknessAt (shape, w) * scale));
        }
    }

    // The layer is at device resolution and at least one pixel each way, so a zero width still
    // yields a valid image.
    juce::Image layer (juce::Image::ARGB, std::max (1, (int) std::ceil (width * scale)),
                       std::max (1, (int) std::ceil (height * scale)), true);
    {
        const juce::Image::BitmapData coverage (stamps, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);

        // Each stamp's inked part: a cell then visits only the pixels its hexagon can reach.
        std::vector<juce::Rectangle<int>> inked ((size_t) (kPulseSteps * kSubSteps * kSubSteps));
        for (int p = 0; p < kPulseSteps; ++p)
            for (int q = 0; q < kSubSteps * kSubSteps; ++q)
            {
                int left = side, right = 0, top = side, bottom = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        if (*coverage.getPixelPointer (q * side + x, p * side + y) != 0)
                        {
                            left = std::min (left, x);
                            right = std::max (right, x + 1);
                            top = std::min (top, y);
                            bottom = std::max (bottom, y + 1);
                        }
                // A stamp with no ink keeps an empty rectangle, which later makes x0 ≥ x1 and
                // skips the cell.
                if (left < right)
                    inked[(size_t) (p * kSubSteps * kSubSteps + q)] = { left, top, right - left, bottom - top };
            }

        for (const auto& cell : cells)
        {
            const auto colour = cell.colour.getPixelARGB(); // premultiplied, as JUCE fills with it
            if (colour.getAlpha() == 0)
                continue;

            const auto place = [] (float v, int& whole)
            {
                const float below = std::floor (v);
                // For example v 12.9 gives step lround (3.6) = 4; that step carries into whole,
                // giving 13 and step 0.
                int step = (int) std::lround ((v - below) * kSubSteps);
                whole = (int) below;
                if (step == kSubSteps)
                {
                    ++whole;
                    step = 0;
                }
                return step;
            };

            const float x = cell.x * scale, y = cell.y * scale;
            // The negated test also drops NaN, and the bound keeps the int conversions in range.
            if (! (std::abs (x) < 1.0e6f && std::abs (y) < 1.0e6f))
                continue;

            int ix = 0, iy = 0;
            const int qx = place (x, ix), qy = place (y, iy);
            // A pulse of 0.5 picks row lround (11.5) = 12.
            const int p = (int) std::lround (juce::jlimit (0.0, 1.0, cell.w) * (kPulseSteps - 1));
            // The stamp's centre sits half pixels in, so shifting by half lines it up with the
            // cell's centre pixel.
            const int left = ix - half, top = iy - half;
            const auto& ink = inked[(size_t) (p * kSubSteps * kSubSteps + qx * kSubSteps + qy)];
            const int x0 = std::max (0, left + ink.getX()), x1 = std::min (pixels.width, left + ink.getRight());
            const int y0 = std::max (0, top + ink.getY()), y1 = std::min (pixels.height, top + ink.getBottom());
            // Adding these to a layer coordinate gives the matching coverage pixel inside the
            // chosen stamp.
            const int stampX = (qx * kSubSteps + qy) * side - left, stampY = p * side - top;

            for (int row = y0; row < y1; ++row)
            {
                const auto* cover = coverage.getPixelPointer (stampX + x0, stampY + row);
                auto* out = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x0, row));

                for (int i = 0; i < x1 - x0; ++i)
                {
                    // The coverage byte is read with the image's pixel stride, and full coverage
                    // blends without scaling.
                    const auto a = (juce::uint32) cover[i * coverage.pixelStride];
                    if (a == 0)
                        continue;
                    if (a >= 255)
                        out[i].blend (colour);
                    else
                        out[i].blend (colour, a);
                }
            }
        }
    }

    // Cell colours already carry their alpha, so the layer is drawn at full opacity.
    g.setOpacity (1.0f);
    // Otherwise the device-resolution layer is shrunk back to logical coordinates.
    if (scale == 1.0f)
        g.drawImageAt (layer, 0, 0);
    else
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));
}
} // namespace hexcells
