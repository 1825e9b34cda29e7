#include "framework/graphics/VoskInkRuns.h"

#include "framework/graphics/VoskDevicePixels.h"
#include "framework/graphics/VoskPixelLanes.h"

#include <algorithm>
#include <cstring>


namespace vosk
{
namespace
{
#if VOSK_PIXEL_LANES
// Four premultiplied pixels over four others as JUCE's image fill blends them: the source
// scaled by the opacity (not at full opacity, where JUCE blends it as it is).
inline __m128i blendFour (__m128i source, __m128i pixels, juce::uint32 opacity) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto scale = _mm_set1_epi16 ((short) opacity);
    const auto half = [&] (__m128i s, __m128i d)
    {
        return pixellanes::overPair (opacity != 255 ? pixellanes::scaled (s, scale) : s, d);
    };

    return _mm_packus_epi16 (half (_mm_unpacklo_epi8 (source, zero), _mm_unpacklo_epi8 (pixels, zero)),
                             half (_mm_unpackhi_epi8 (source, zero), _mm_unpackhi_epi8 (pixels, zero)));
}
#endif
} // namespace

void InkRuns::find (const juce::Image& picture)
{
    runs.clear();
    inkPixels.clear();

    if (picture.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    const auto kindAt = [&pixels] (int x, int y)
    {
        const auto alpha = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha();
        return alpha == 0 ? 0 : (alpha == 255 ? 2 : 1);
    };

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width;)
        {
            const int kind = kindAt (x, y);
            int end = x + 1;

            while (end < pixels.width && kindAt (end, y) == kind)
                ++end;

            if (kind != 0)
            {
                runs.push_back ({ y, x, end - x, kind == 2, inkPixels.size() });
                const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                inkPixels.insert (inkPixels.end(), row, row + (end - x));
            }

            x = end;
        }
    }
}

bool InkRuns::paint (juce::Graphics& g, const juce::Image& picture, juce::Point<int> position, float opacity) const
{
    if (picture.getFormat() != juce::Image::ARGB)
        return false;

    auto device = findDevicePixels (g);

    if (! device.has_value())
        return false;

    const auto area = picture.getBounds() + position + device->origin;
    auto clip = device->clip;
    clip.clipTo (area);

    const juce::Image::BitmapData target (device->image, juce::Image::BitmapData::readWrite);
    const auto alpha = (juce::uint32) juce::jlimit (0, 255, juce::roundToInt (opacity * 255.0f));
    const bool argb = target.pixelFormat == juce::Image::ARGB;

    for (const auto& rect : clip)
    {
        // Runs are in row order: start at the first row the rectangle holds.
        const int firstRow = rect.getY() - area.getY(), endRow = rect.getBottom() - area.getY();
        const int left = rect.getX() - area.getX(), right = rect.getRight() - area.getX();
        auto run = std::lower_bound (runs.begin(), runs.end(), firstRow, [] (const Run& r, int row) { return r.y < row; });

        for (; run != runs.end() && run->y < endRow; ++run)
        {
            const int from = juce::jmax (run->x, left), to = juce::jmin (run->x + run->length, right);

            if (from >= to)
                continue;

            const auto* src = inkPixels.data() + run->first + (size_t) (from - run->x);
            auto* dst = target.getPixelPointer (area.getX() + from, area.getY() + run->y);

            if (argb && run->solid && alpha == 255)
            {
                std::memcpy (dst, src, (size_t) (to - from) * sizeof (juce::PixelARGB));
                continue;
            }

            int x = from;

           #if VOSK_PIXEL_LANES
            if (argb)
            {
                for (; x + 4 <= to; x += 4, src += 4, dst += 4 * target.pixelStride)
                {
                    const auto blended = blendFour (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (src)),
                                                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dst)), alpha);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst), blended);
                }
            }
           #endif

            // The same pixel arithmetic JUCE's image fill uses.
            for (; x < to; ++x, ++src, dst += target.pixelStride)
            {
                if (argb)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (dst);
                    alpha == 255 ? p->blend (*src) : p->blend (*src, alpha);
                }
                else
                {
                    auto* p = reinterpret_cast<juce::PixelRGB*> (dst);
                    alpha == 255 ? p->blend (*src) : p->blend (*src, alpha);
                }
            }
        }
    }

    return true;
}
} // namespace vosk
