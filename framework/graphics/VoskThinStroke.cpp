#include "framework/graphics/VoskThinStroke.h"

#include <algorithm>
#include <cmath>

namespace vosk
{
namespace
{
inline float clamp01 (float v) noexcept { return std::min (std::max (v, 0.0f), 1.0f); }

// The integral of clamp01: how much of a pixel's unit span lies below a band edge at z, summed
// over the edge positions up to z. Averaging a band's cover over the run of its centre line
// across a column takes four of these. Without branches: edges fall anywhere.
inline float areaBelow (float z) noexcept
{
    const float inside = clamp01 (z);
    return 0.5f * inside * inside + std::max (z - 1.0f, 0.0f);
}

// floor for the coordinates a picture holds, without a library call.
inline int floorToInt (float v) noexcept
{
    const int i = (int) v;
    return (float) i > v ? i - 1 : i;
}

// JUCE's own pixel arithmetic, as its edge-table fills use: the colour premultiplied to 8
// bits, its coverage as a level of 256. Very faint strokes then keep the levels JUCE gives them.
template <typename Pixel>
inline void blendPixel (Pixel& p, juce::PixelARGB colour, int level) noexcept
{
    if (level >= 256)
        p.blend (colour);
    else
        p.blend (colour, (juce::uint32) level);
}
} // namespace

ThinStroke::ThinStroke (const juce::Image::BitmapData& destination) noexcept
    : pixels (destination)
{
    jassert (destination.pixelFormat == juce::Image::RGB || destination.pixelFormat == juce::Image::ARGB);
}

void ThinStroke::setColour (juce::Colour c) noexcept
{
    colour = c.getPixelARGB();
}

void ThinStroke::setWidth (float w) noexcept { width = juce::jmax (0.0f, w); }

void ThinStroke::drawSegment (juce::Point<float> start, juce::Point<float> end) noexcept
{
    if (pixels.pixelFormat == juce::Image::RGB)
        blendSegment<juce::PixelRGB> (start, end);
    else if (pixels.pixelFormat == juce::Image::ARGB)
        blendSegment<juce::PixelARGB> (start, end);
}

void ThinStroke::drawClosedPolyline (const juce::Point<float>* points, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        drawSegment (points[i], points[i + 1 < count ? i + 1 : 0]);
}

template <typename Pixel>
void ThinStroke::blendSegment (juce::Point<float> start, juce::Point<float> end) noexcept
{
    // Worked along the segment's major axis u (x, or y when steep) and across it on v.
    const float dx = end.x - start.x, dy = end.y - start.y;
    const bool steep = std::abs (dy) > std::abs (dx);
    const float u0 = steep ? start.y : start.x, v0 = steep ? start.x : start.y;
    const float du = steep ? dy : dx, dv = steep ? dx : dy;

    if (! (std::abs (du) > 0.0f) || ! std::isfinite (du + dv + u0 + v0) || colour.getAlpha() == 0)
        return;

    const int majorSize = steep ? pixels.height : pixels.width;
    const int minorSize = steep ? pixels.width : pixels.height;
    const float slope = dv / du;
    const float halfThickness = 0.5f * width * std::sqrt (du * du + dv * dv) / std::abs (du);

    // Across one column the centre line moves by the slope: a pixel's cover is the band's
    // covered share of it averaged over that run, which is exactly the area the band covers.
    const float run = std::abs (slope);
    const bool level = run < 1.0e-3f;
    const float inverseRun = level ? 0.0f : 1.0f / run;
    const float reach = 0.5f * run + halfThickness;

    // The columns whose centres lie in [lowest u, highest u): consecutive segments share none.
    const float uLow = juce::jmin (u0, u0 + du), uHigh = juce::jmax (u0, u0 + du);
    int first = juce::jmax (0, (int) std::ceil (uLow - 0.5f));
    int last = juce::jmin (majorSize, (int) std::ceil (uHigh - 0.5f));

    // Only the columns where the band can reach the pixels' rows: a long segment that merely
    // passes a narrow strip of pixels (a band of a frame) costs the columns it crosses there.
    const float vLow = -reach - 1.0f, vHigh = (float) minorSize + reach + 1.0f;

    if (std::abs (slope) > 1.0e-6f)
    {
        const auto within = [majorSize] (float u) { return juce::jlimit (-2.0f, (float) majorSize + 2.0f, u); };
        const float ua = within (u0 + (vLow - v0) / slope - 0.5f), ub = within (u0 + (vHigh - v0) / slope - 0.5f);
        first = juce::jmax (first, floorToInt (juce::jmin (ua, ub)));
        last = juce::jmin (last, floorToInt (juce::jmax (ua, ub)) + 2);
    }
    else if (v0 < vLow || v0 > vHigh)
    {
        return;
    }
    const auto majorStride = steep ? pixels.lineStride : pixels.pixelStride;
    const auto minorStride = steep ? pixels.pixelStride : pixels.lineStride;

    for (int i = first; i < last; ++i)
    {
        const float centre = v0 + slope * ((float) i + 0.5f - u0);
        const int j0 = juce::jmax (0, floorToInt (centre - reach));
        const int j1 = juce::jmin (minorSize - 1, floorToInt (centre + reach));
        auto* line = pixels.data + (size_t) i * (size_t) majorStride;

        for (int j = j0; j <= j1; ++j)
        {
            const float c = centre - (float) j;
            const float cover = level ? clamp01 (c + halfThickness) - clamp01 (c - halfThickness)
                                      : (areaBelow (c + 0.5f * run + halfThickness) - areaBelow (c - 0.5f * run + halfThickness)
                                         - areaBelow (c + 0.5f * run - halfThickness) + areaBelow (c - 0.5f * run - halfThickness))
                                            * inverseRun;

            // No test for an empty cover: a zero level leaves the pixel as it is anyway.
            blendPixel (*reinterpret_cast<Pixel*> (line + (size_t) j * (size_t) minorStride), colour, (int) (cover * 256.0f + 0.5f));
        }
    }
}
} // namespace vosk
