/*
 * Finds where an ARGB picture holds ink and paints that ink straight into a context's pixels,
 * skipping the clear space. find() splits each row's non-clear pixels into solid pieces, which are
 * later copied, and blended pieces. It stores them as runs in row order and packs their pixels
 * into one contiguous buffer. paint() gets the context's device pixels and clips them to the
 * placed picture. For each clip rectangle it binary-searches the runs by row, then copies or
 * blends each visible slice. paint() relies on runs and inkPixels from a find() of that same
 * picture.
 */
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
    // Each half holds two pixels widened to 16-bit lanes; the source is scaled only below full
    // opacity, and _mm_packus_epi16 clamps the sums back to bytes.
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
    // Both are emptied first, so a picture that is not ARGB leaves no runs at all.
    runs.clear();
    inkPixels.clear();

    if (picture.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    std::vector<Piece> pieces;

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        findPieces (row, pixels.width, pieces);

        for (const auto& piece : pieces)
        {
            // first is taken before the insert, so a run's pixels sit at [first, first + length)
            // in inkPixels; rows are visited in increasing y, which keeps runs sorted for paint's
            // lower_bound.
            runs.push_back ({ y, piece.start, piece.end - piece.start, piece.solid, inkPixels.size() });
            inkPixels.insert (inkPixels.end(), row + piece.start, row + piece.end);
        }
    }
}

void InkRuns::findPieces (const juce::PixelARGB* row, int width, std::vector<Piece>& pieces)
{
    pieces.clear();
    // Clear means all four channels are zero: a premultiplied transparent pixel, which blending
    // leaves unchanged.
    const auto clear = [row] (int x) { return row[x].getNativeARGB() == 0; };
    const auto solid = [row] (int x) { return row[x].getAlpha() == 255; };

    // Blended pieces join across narrow clear gaps: a clear pixel blended is left as it was,
    // and one piece costs less than several short ones.
    const auto addBlended = [&pieces] (int start, int end)
    {
        // Only a blended piece extends a blended piece. If the last piece ends at 10 and the next
        // starts at 15, the gap is 5, which is less than 8, so the last piece stretches to the new
        // end and covers the clear pixels 10..14.
        if (! pieces.empty() && ! pieces.back().solid && start - pieces.back().end < joinGap)
            pieces.back().end = end;
        else
            pieces.push_back ({ start, end, false });
    };

    for (int x = 0; x < width;)
    {
        if (clear (x))
        {
            ++x;
            continue;
        }

        int end = x;

        while (end < width && ! clear (end))
            ++end;

        // Long solid stretches are copied outright; the rest of the ink is blended.
        int blendFrom = x;

        for (int i = x; i < end;)
        {
            if (! solid (i))
            {
                ++i;
                continue;
            }

            int j = i;

            while (j < end && solid (j))
                ++j;

            // If pixels 0..39 are ink and 5..24 are solid (20 pixels), this gives blended [0,5),
            // solid [5,25) and blended [25,40); a solid stretch shorter than 16 stays inside the
            // blended range.
            if (j - i >= solidRunMin)
            {
                if (i > blendFrom)
                    addBlended (blendFrom, i);

                pieces.push_back ({ i, j, true });
                blendFrom = j;
            }

            i = j;
        }

        if (blendFrom < end)
            addBlended (blendFrom, end);

        x = end;
    }

    // Blended pieces widened over clear pixels to whole groups of four, so they are blended
    // four at a time throughout; never over another piece's pixels.
    for (size_t k = 0; k < pieces.size(); ++k)
    {
        auto& piece = pieces[k];

        if (piece.solid)
            continue;

        // A length of 6 needs 2 more pixels and a length of 8 needs none. The pixels between
        // pieces are clear. Where both limits are hit, the piece can stay ragged, and paint's
        // one-pixel loop takes the remainder.
        int missing = (4 - (piece.end - piece.start) % 4) % 4;
        const int rightLimit = k + 1 < pieces.size() ? pieces[k + 1].start : width;
        const int leftLimit = k > 0 ? pieces[k - 1].end : 0;
        const int right = juce::jmin (missing, rightLimit - piece.end);
        piece.end += right;
        missing -= right;
        piece.start -= juce::jmin (missing, piece.start - leftLimit);
    }
}

bool InkRuns::paint (juce::Graphics& g, const juce::Image& picture, juce::Point<int> position, float opacity) const
{
    if (picture.getFormat() != juce::Image::ARGB)
        return false;

    auto device = findDevicePixels (g);

    if (! device.has_value())
        return false;

    // The picture's rectangle in device pixels: its bounds moved by the drawing position and the
    // device origin.
    const auto area = picture.getBounds() + position + device->origin;
    auto clip = device->clip;
    clip.clipTo (area);

    const juce::Image::BitmapData target (device->image, juce::Image::BitmapData::readWrite);
    // An opacity of 0.5 gives roundToInt (127.5) = 128; values outside 0..1 are held to 0..255.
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
            // Keeps only the part of the run inside the clip rectangle's columns; runs wholly
            // outside are skipped.
            const int from = juce::jmax (run->x, left), to = juce::jmin (run->x + run->length, right);

            if (from >= to)
                continue;

            const auto* src = inkPixels.data() + run->first + (size_t) (from - run->x);
            auto* dst = target.getPixelPointer (area.getX() + from, area.getY() + run->y);

            // Solid pixels have alpha 255, so at full opacity blending would simply replace the
            // target; copying gives the same bytes.
            if (argb && run->solid && alpha == 255)
            {
                std::memcpy (dst, src, (size_t) (to - from) * sizeof (juce::PixelARGB));
                continue;
            }

            int x = from;

           #if VOSK_PIXEL_LANES
            if (argb)
            {
                // Four ARGB pixels per step with unaligned loads and stores; the scalar loop below
                // takes any remainder.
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
                // The target may be ARGB or RGB; each uses its own blend with the source as an
                // ARGB pixel.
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

    // True even when no run fell inside the clip: the picture was handled without a fallback.
    return true;
}
} // namespace vosk
