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

#if VOSK_PIXEL_LANES
// Four pixels of one column at once, with the same float steps per pixel as the scalar loop
// below and JUCE's blend per channel ((level x colour) >> 8 over (pixel x (256 - alpha)) >> 8,
// saturated), so both give the same pixels; most of a ring's columns are four pixels or fewer.
struct ColumnBlender
{
    ColumnBlender (juce::PixelARGB c, float run, float halfThickness, float inverseRun, bool level) noexcept
        : isLevel (level),
          colour (_mm_unpacklo_epi8 (_mm_set1_epi32 ((int) c.getNativeARGB()), _mm_setzero_si128())),
          halfRun (_mm_set1_ps (0.5f * run)), half (_mm_set1_ps (halfThickness)), inverse (_mm_set1_ps (inverseRun))
    {
    }

    static __m128 clamp01 (__m128 v) noexcept { return _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (1.0f)); }

    static __m128 areaBelow (__m128 z) noexcept
    {
        const auto inside = clamp01 (z);
        return _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), inside), inside),
                           _mm_max_ps (_mm_sub_ps (z, _mm_set1_ps (1.0f)), _mm_setzero_ps()));
    }

    // Levels of 256 for pixels j .. j + 3 of a column whose centre line lies at centre, as
    // 16-bit lanes (twice over). Pixels past the band's reach get 0.
    __m128i levels (float centre, int j) const noexcept
    {
        const auto c = _mm_sub_ps (_mm_set1_ps (centre), _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (j), _mm_setr_epi32 (0, 1, 2, 3))));
        __m128 cover;

        if (isLevel)
        {
            cover = _mm_sub_ps (clamp01 (_mm_add_ps (c, half)), clamp01 (_mm_sub_ps (c, half)));
        }
        else
        {
            const auto up = _mm_add_ps (c, halfRun), down = _mm_sub_ps (c, halfRun);
            cover = _mm_add_ps (_mm_sub_ps (_mm_sub_ps (areaBelow (_mm_add_ps (up, half)), areaBelow (_mm_add_ps (down, half))),
                                            areaBelow (_mm_sub_ps (up, half))),
                                areaBelow (_mm_sub_ps (down, half)));
            cover = _mm_mul_ps (cover, inverse);
        }

        const auto level = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (cover, _mm_set1_ps (256.0f)), _mm_set1_ps (0.5f)));
        const auto pairs = _mm_packs_epi32 (level, level);
        return _mm_min_epi16 (_mm_max_epi16 (pairs, _mm_setzero_si128()), _mm_set1_epi16 (256)); // 256: the full colour
    }

    // Two pixels (as 16-bit channels) blended with the colour at their two levels.
    __m128i blendPair (__m128i pixels, __m128i levelPair) const noexcept
    {
        return pixellanes::overPair (pixellanes::scaled (colour, levelPair), pixels);
    }

    __m128i blendFour (__m128i packed, __m128i level) const noexcept
    {
        const auto doubled = _mm_unpacklo_epi16 (level, level); // l0 l0 l1 l1 l2 l2 l3 l3
        const auto low = blendPair (_mm_unpacklo_epi8 (packed, _mm_setzero_si128()), _mm_unpacklo_epi32 (doubled, doubled));
        const auto high = blendPair (_mm_unpackhi_epi8 (packed, _mm_setzero_si128()), _mm_unpackhi_epi32 (doubled, doubled));
        return _mm_packus_epi16 (low, high);
    }

    /** Pixels j .. j + 3 of a column, stride bytes apart; available says how many pixels the
        column still has from j on, so none past its end is touched. */
    void blend (juce::uint8* line, size_t stride, float centre, int j, int available) const noexcept
    {
        const auto level = levels (centre, j);

        if (_mm_movemask_epi8 (_mm_cmpeq_epi16 (level, _mm_setzero_si128())) == 0xffff)
            return;

        auto* first = line + (size_t) j * stride;

        if (available >= 4 && stride == sizeof (juce::uint32))
        {
            auto* p = reinterpret_cast<__m128i*> (first);
            _mm_storeu_si128 (p, blendFour (_mm_loadu_si128 (p), level));
            return;
        }

        // Loaded and stored lane by lane: a wide load of narrow stores would stall on them.
        // Lanes past the pixels' end are left out; those past the band's reach blend with 0.
        const int count = juce::jmin (4, available);
        const auto pixelAt = [first, stride, count] (int k)
        {
            juce::uint32 p = 0;

            if (k < count)
                std::memcpy (&p, first + (size_t) k * stride, sizeof (p));

            return _mm_cvtsi32_si128 ((int) p);
        };

        const auto packed = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (pixelAt (0), pixelAt (1)),
                                                _mm_unpacklo_epi32 (pixelAt (2), pixelAt (3)));
        auto result = blendFour (packed, level);

        for (int k = 0; k < count; ++k, result = _mm_srli_si128 (result, 4))
        {
            const auto p = (juce::uint32) _mm_cvtsi128_si32 (result);
            std::memcpy (first + (size_t) k * stride, &p, sizeof (p));
        }
    }

    const bool isLevel;
    const __m128i colour;
    const __m128 halfRun, half, inverse;
};
#endif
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

   #if VOSK_PIXEL_LANES
    if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
    {
        const ColumnBlender blender (colour, run, halfThickness, inverseRun, level);

        for (int i = first; i < last; ++i)
        {
            const float centre = v0 + slope * ((float) i + 0.5f - u0);
            const int j0 = juce::jmax (0, floorToInt (centre - reach));
            const int j1 = juce::jmin (minorSize - 1, floorToInt (centre + reach));
            auto* line = pixels.data + (size_t) i * (size_t) majorStride;

            for (int j = j0; j <= j1; j += 4)
                blender.blend (line, (size_t) minorStride, centre, j, minorSize - j);
        }

        return;
    }
   #endif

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
