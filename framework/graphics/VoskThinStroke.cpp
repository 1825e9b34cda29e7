#include "framework/graphics/VoskThinStroke.h"

#include "framework/graphics/VoskPixelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>


namespace vosk
{
namespace
{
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
    else if (level > 0)
        p.blend (colour, (juce::uint32) level);
}

// Asks for the pen's levels of one slope ahead of the walk across the columns: a frame's
// strokes use many pens and every slope, so these are rarely still in the cache, and fetched
// one place at a time the walk would wait for each in turn.
inline void prefetchSlope (const ThinStrokePen& pen, int slopeIndex) noexcept
{
   #if VOSK_PIXEL_LANES
    const auto* first = reinterpret_cast<const char*> (pen.levels (slopeIndex, 0));
    const auto* last = reinterpret_cast<const char*> (pen.levels (slopeIndex, ThinStrokePen::placeSteps + 1));

    for (auto* line = first; line < last; line += 64)
        _mm_prefetch (line, _MM_HINT_T0);
   #else
    juce::ignoreUnused (pen, slopeIndex);
   #endif
}

#if VOSK_PIXEL_LANES
// Four pixels of one column at once, with JUCE's blend per channel ((level x colour) >> 8
// over (pixel x (256 - alpha)) >> 8, saturated), so they get what the one-pixel path gives.
struct ColumnBlender
{
    explicit ColumnBlender (juce::PixelARGB c) noexcept
        : colour (_mm_unpacklo_epi8 (_mm_set1_epi32 ((int) c.getNativeARGB()), _mm_setzero_si128()))
    {
    }

    // Two pixels (as 16-bit channels) blended with the colour at their two levels.
    __m128i blendPair (__m128i pixels, __m128i levelPair) const noexcept
    {
        return pixellanes::overPair (pixellanes::scaled (colour, levelPair), pixels);
    }

    // Four packed pixels at four levels (the low four 16-bit lanes of level).
    __m128i blendFour (__m128i packed, __m128i level) const noexcept
    {
        const auto doubled = _mm_unpacklo_epi16 (level, level); // l0 l0 l1 l1 l2 l2 l3 l3
        const auto low = blendPair (_mm_unpacklo_epi8 (packed, _mm_setzero_si128()), _mm_unpacklo_epi32 (doubled, doubled));
        const auto high = blendPair (_mm_unpackhi_epi8 (packed, _mm_setzero_si128()), _mm_unpackhi_epi32 (doubled, doubled));
        return _mm_packus_epi16 (low, high);
    }

    /** Four side-by-side pixels. */
    void blendRun (juce::uint8* first, const juce::int16* levels) const noexcept
    {
        auto* p = reinterpret_cast<__m128i*> (first);
        const auto level = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (levels));
        _mm_storeu_si128 (p, blendFour (_mm_loadu_si128 (p), level));
    }

    /** Up to four pixels stride bytes apart, loaded and stored lane by lane (a wide load of
        narrow stores would stall on them); lanes past count are left alone. */
    void blendStrided (juce::uint8* first, size_t stride, const juce::int16* levels, int count) const noexcept
    {
        const auto pixelAt = [first, stride, count] (int k)
        {
            juce::uint32 p = 0;

            if (k < count)
                std::memcpy (&p, first + (size_t) k * stride, sizeof (p));

            return _mm_cvtsi32_si128 ((int) p);
        };

        const auto packed = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (pixelAt (0), pixelAt (1)),
                                                _mm_unpacklo_epi32 (pixelAt (2), pixelAt (3)));
        auto result = blendFour (packed, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (levels)));

        for (int k = 0; k < count; ++k, result = _mm_srli_si128 (result, 4))
        {
            const auto p = (juce::uint32) _mm_cvtsi128_si32 (result);
            std::memcpy (first + (size_t) k * stride, &p, sizeof (p));
        }
    }

    const __m128i colour;
};
#endif
} // namespace

ThinStroke::ThinStroke (const juce::Image::BitmapData& destination, ThinStrokePens& penSet)
    : pixels (destination), pens (penSet), pen (pens.forWidth (1.0f))
{
    jassert (destination.pixelFormat == juce::Image::RGB || destination.pixelFormat == juce::Image::ARGB);
}

void ThinStroke::setColour (juce::Colour c) noexcept
{
    colour = c.getPixelARGB();
}

void ThinStroke::setWidth (float w)
{
    w = std::isfinite (w) ? juce::jlimit (0.0f, 64.0f, w) : 0.0f;

    if (w != pen->getWidth())
        pen = pens.forWidth (w);
}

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

    if (! (std::abs (du) > 0.0f) || ! std::isfinite (du + dv + u0 + v0) || colour.getAlpha() == 0 || pen->getWidth() <= 0.0f)
        return;

    const int majorSize = steep ? pixels.height : pixels.width;
    const int minorSize = steep ? pixels.width : pixels.height;
    const float slope = dv / du;

    // Across one column the centre line moves by the slope; the pen has the covers worked out
    // for the nearest of its slopes, from the first pixel the band can reach.
    const int slopeIndex = ThinStrokePen::slopeIndex (juce::jmin (1.0f, std::abs (slope)));
    const float reach = pen->reach (slopeIndex);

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

    if (first >= last)
        return;

    prefetchSlope (*pen, slopeIndex);
    const auto majorStride = (size_t) (steep ? pixels.lineStride : pixels.pixelStride);
    const auto minorStride = (size_t) (steep ? pixels.pixelStride : pixels.lineStride);

   #if VOSK_PIXEL_LANES
    const ColumnBlender blender (colour);
    constexpr bool lanes = std::is_same_v<Pixel, juce::PixelARGB>;
   #endif

    // Where the band starts across each column, stepped in fixed point (2^-20 of a pixel):
    // its whole pixels and the place past them come out without a float conversion.
    constexpr int fractionBits = 20;
    constexpr juce::int64 one = (juce::int64) 1 << fractionBits;
    const auto fixed = [] (double v) { return (juce::int64) std::floor (v * (double) one + 0.5); };
    auto from = fixed ((double) v0 + (double) slope * ((double) first + 0.5 - (double) u0) - (double) reach);
    const auto step = fixed ((double) slope);

    // Held here: the pixels' stores could alias anything reached through the pen or pixels.
    auto* const data = pixels.data;
    const auto* const slopeLevels = pen->levels (slopeIndex, 0);
    const auto placeLevels = (size_t) (pen->levels (slopeIndex, 1) - slopeLevels);

   #if VOSK_PIXEL_LANES
    // A column whose pen levels all fall on the pixels needs no edge checks, and blends every
    // lane the pen keeps for the slope: a level of 0 leaves its pixel as it is. Most columns
    // are such.
    const int penLanes = pen->lanes (slopeIndex);
    const int lastInside = minorSize - penLanes;
   #endif

    for (int i = first; i < last; ++i, from += step)
    {
        const int j0 = (int) (from >> fractionBits);
        const int place = (int) (((from & (one - 1)) * ThinStrokePen::placeSteps + one / 2) >> fractionBits);
        const auto* levels = slopeLevels + (size_t) place * placeLevels;
        auto* line = data + (size_t) i * majorStride;

       #if VOSK_PIXEL_LANES
        if constexpr (lanes)
        {
            if (j0 >= 0 && j0 <= lastInside)
            {
                auto* pixel = line + (size_t) j0 * minorStride;

                for (int k = 0; k < penLanes; k += 4, pixel += 4 * minorStride)
                {
                    if (minorStride == sizeof (juce::uint32))
                        blender.blendRun (pixel, levels + k);
                    else
                        blender.blendStrided (pixel, minorStride, levels + k, 4);
                }

                continue;
            }
        }
       #endif

        const int count = pen->touched (slopeIndex, place);

        for (int k = 0; k < count; k += 4)
        {
            const int j = j0 + k, lanesHere = juce::jmin (4, count - k);

           #if VOSK_PIXEL_LANES
            if constexpr (lanes)
            {
                if (j >= 0 && j + 4 <= minorSize)
                {
                    if (minorStride == sizeof (juce::uint32))
                        blender.blendRun (line + (size_t) j * minorStride, levels + k);
                    else
                        blender.blendStrided (line + (size_t) j * minorStride, minorStride, levels + k, lanesHere);

                    continue;
                }
            }
           #endif

            // At the pixels' edges (and for RGB pixels) one pixel at a time, none outside.
            for (int p = juce::jmax (0, -j); p < lanesHere && j + p < minorSize; ++p)
                blendPixel (*reinterpret_cast<Pixel*> (line + (size_t) (j + p) * minorStride), colour, levels[k + p]);
        }
    }
}
} // namespace vosk
