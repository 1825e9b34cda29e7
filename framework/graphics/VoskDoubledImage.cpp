/*
 * Scales an ARGB image to about twice its size with a separable 3:1 filter: each output row blends
 * two source rows into a 16-bit buffer, then each output pixel blends two buffered pixels, and the
 * combined weight of 16 is divided out with rounding.
 */
#include "framework/graphics/VoskDoubledImage.h"

#include <algorithm>
#include <vector>

namespace vosk
{
namespace
{
/** The two source indices for output index i: the nearer (weighing 3 of 4) and the other. */
struct Taps
{
    int first, second;
};

// For i = 5, centre 2 and other 3; for i = 4, centre 2 and other 1; at i = 0 the other tap is -1,
// clamped to 0, so edges repeat.
Taps tapsFor (int i, int sourceSize) noexcept
{
    const int centre = i / 2;
    const int other = (i % 2 == 0) ? centre - 1 : centre + 1;
    return { std::clamp (centre, 0, sourceSize - 1), std::clamp (other, 0, sourceSize - 1) };
}
} // namespace

juce::Image doubledSmoothly (const juce::Image& source, int width, int height)
{
    jassert (source.getFormat() == juce::Image::ARGB);
    // A zero or negative size still yields a 1x1 image.
    juce::Image result (juce::Image::ARGB, std::max (1, width), std::max (1, height), false);

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const int sourceWidth = in.width, sourceHeight = in.height;

    // A source row blended vertically, four channels a pixel, weights summing to 4.
    std::vector<juce::uint16> column ((size_t) sourceWidth * 4);

    for (int y = 0; y < out.height; ++y)
    {
        const auto rows = tapsFor (y, sourceHeight);
        const auto* near = in.getLinePointer (rows.first);
        const auto* far = in.getLinePointer (rows.second);

        for (int i = 0; i < sourceWidth * 4; ++i)
            column[(size_t) i] = (juce::uint16) (3 * near[i] + far[i]);

        auto* line = out.getLinePointer (y);
        for (int x = 0; x < out.width; ++x)
        {
            const auto cols = tapsFor (x, sourceWidth);
            const auto* a = &column[(size_t) cols.first * 4];
            const auto* b = &column[(size_t) cols.second * 4];
            for (int c = 0; c < 4; ++c)
                line[4 * x + c] = (juce::uint8) ((3 * a[c] + b[c] + 8) >> 4);
        }
    }

    return result;
}
} // namespace vosk
