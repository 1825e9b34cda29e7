/*
 * Supports skin rendering tests: it swaps the process-wide skin image provider for one scope,
 * paints a component offscreen, builds synthetic film strips whose frames can be read back from
 * pixel colour, and counts or compares pixels. A test can install a provider that serves a
 * makeStrip image, render the component, then use frameIndexOf at a pixel to learn which frame was
 * drawn.
 */
#pragma once

#include "framework/skin/VoskSkin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace testsupport
{
// Sets the process-wide skin provider for one test and puts the previous one back after.
class ScopedSkinProvider
{
public:
    // The current provider is copied before it is overwritten, and the destructor assigns it back,
    // so nested scopes unwind in reverse order.
    explicit ScopedSkinProvider (vosk::SkinImageResolver resolver)
        : previous (vosk::skinImageProvider())
    {
        vosk::skinImageProvider() = std::move (resolver);
    }

    ~ScopedSkinProvider() { vosk::skinImageProvider() = previous; }

private:
    vosk::SkinImageResolver previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedSkinProvider)
};

// Paints the component and its children into a fresh transparent image of its size.
inline juce::Image render (juce::Component& component)
{
    // jmax(1, ...) keeps a zero-sized component from giving an invalid image, and clearImage true
    // starts it fully transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    // true ignores the component's own alpha level while painting.
    component.paintEntireComponent (g, true);
    return image;
}

// Synthetic strips: every frame is one flat colour that names its index.
inline juce::Colour frameColour (int index)
{
    // Red carries the index as 10 + 3 * index, so frame 5 is red 25. Indexes 0..81 fit in a byte;
    // at 82 the uint8 cast wraps to 0.
    return juce::Colour ((juce::uint8) (10 + 3 * index), (juce::uint8) 40, (juce::uint8) 200);
}

inline int frameIndexOf (juce::Colour colour)
{
    // A pixel that is not opaque, or does not have the strip's green and blue, gives -1, so
    // background and blended edges read as no frame.
    if (colour.getAlpha() != 255 || colour.getGreen() != 40 || colour.getBlue() != 200 || colour.getRed() < 10)
        return -1;

    // This uses integer division: red 25 gives 5, and a red between steps, such as 26, also gives
    // 5.
    return (colour.getRed() - 10) / 3;
}

inline juce::Image makeStrip (int width, int height, int frames)
{
    juce::Image strip (juce::Image::ARGB, width, height, true);
    juce::Graphics g (strip);
    // A strip taller than it is wide is stacked vertically; a square strip is laid out
    // horizontally.
    const bool vertical = width < height;

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));

        // Each rectangle is one pixel longer than size/frames, so rounding leaves no transparent
        // seam, and the next frame overdraws the extra pixel. For a height of 100 and 3 frames
        // this gives rows 0-33, 33-66 and 66-99.
        if (vertical)
            g.fillRect (0, i * height / frames, width, height / frames + 1);
        else
            g.fillRect (i * width / frames, 0, width / frames + 1, height);
    }

    return strip;
}

// Any alpha above zero counts, so antialiased edges are included.
inline int countVisiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++count;

    return count;
}

inline int countVisiblePixels (const juce::Image& image)
{
    return countVisiblePixels (image, image.getBounds());
}

// Largest difference of any channel between two images of the same size.
inline int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    // The sizes are taken to be equal: b is read at a's coordinates.
    int worst = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()));
            worst = juce::jmax (worst, std::abs (p.getAlpha() - q.getAlpha()));
        }

    return worst;
}

// The same pixel format, size, "originalImageHadAlpha" and bytes in every line: an image read
// another way that is this exactly.
inline ::testing::AssertionResult sameImage (const juce::Image& actual, const juce::Image& expected)
{
    // Validity, format and bounds are compared before any pixel is read, so the two BitmapData
    // objects below have the same dimensions.
    if (actual.isValid() != expected.isValid() || actual.getFormat() != expected.getFormat()
        || actual.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "format or size differ";

    // Two invalid images count as the same.
    if (! actual.isValid())
        return ::testing::AssertionSuccess();

    // A property that neither image has reads as void on both sides and counts as equal.
    if (actual.getProperties()->getWithDefault ("originalImageHadAlpha", {})
        != expected.getProperties()->getWithDefault ("originalImageHadAlpha", {}))
        return ::testing::AssertionFailure() << "originalImageHadAlpha differs";

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);

    // Only width * pixelStride bytes of each line are compared, so any padding up to lineStride is
    // ignored.
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0)
            return ::testing::AssertionFailure() << "line " << y << " differs";

    return ::testing::AssertionSuccess();
}
} // namespace testsupport
