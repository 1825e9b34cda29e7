// Stamped honeycomb cells must look like the cells stroked one path at a time.
#include "framework/anim/AnimTestSupport.h"
#include "framework/anim/HexCells.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace animtest;

namespace
{
struct Difference
{
    double mean = 0.0;      // levels of 255 per channel over the whole picture
    double worstBlock = 0.0; // the same over the worst 8 x 8 block: a moved or missing cell shows here
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    constexpr int block = 8;
    Difference result;
    double total = 0.0;

    for (int by = 0; by < a.getHeight(); by += block)
        for (int bx = 0; bx < a.getWidth(); bx += block)
        {
            double sum = 0.0;
            int count = 0;
            for (int y = by; y < std::min (by + block, a.getHeight()); ++y)
                for (int x = bx; x < std::min (bx + block, a.getWidth()); ++x, ++count)
                {
                    const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                    sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                           + std::abs (p.getBlue() - q.getBlue());
                }
            total += sum;
            result.worstBlock = std::max (result.worstBlock, sum / (3.0 * count));
        }

    result.mean = total / (3.0 * a.getWidth() * a.getHeight());
    return result;
}

juce::Image picture (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    draw (g);
    return image;
}
} // namespace

TEST (HexCells, StampedCellsLookLikeStrokedOnes)
{
    struct Case { int width, height; float size; double vt, k; float brightness; };
    const Case cases[] = {
        { 1000, 600, 0.1f, 0.0, 1.0, 1.0f },  // the smallest cells, 3.6 pixels
        { 1000, 600, 0.25f, 7.3, 1.3, 1.0f }, // turned, swollen by the level
        { 2000, 1200, 0.1f, 2.1, 1.0, 1.6f }, // bright: thicker, more opaque strokes
    };

    GLBackground palette;
    const auto background = juce::Colour (0xff0a0d14);

    for (const auto& test : cases)
    {
        const float m = (float) std::min (test.width, test.height);
        const hexcells::Shape shape { 0.06 * m * test.size, test.k, 0.2 * test.vt, test.brightness };
        const auto cells = hexcells::honeycomb ((float) test.width, (float) test.height, shape.h, test.vt, [&] (int index, double w)
        {
            return palette.getPaletteColour (index).withMultipliedBrightness (test.brightness)
                .withAlpha (juce::jlimit (0.0f, 0.8f, (float) (0.5 * w + 0.3) * test.brightness));
        });
        ASSERT_TRUE (hexcells::stampingPays (cells.size(), shape)) << cells.size() << " cells";

        const auto stroked = picture (test.width, test.height, background, [&] (juce::Graphics& g) { hexcells::strokeCells (g, cells, shape); });
        const auto stamped = picture (test.width, test.height, background, [&] (juce::Graphics& g)
        {
            hexcells::stampCells (g, (float) test.width, (float) test.height, cells, shape);
        });
        const auto empty = picture (test.width, test.height, background, [] (juce::Graphics&) {});

        const auto difference = compare (stroked, stamped);
        const auto drawn = compare (stroked, empty);
        // The cells' edges move by up to an eighth of a pixel and their strokes' thickness by a
        // fiftieth of a pixel: a few levels on average where nearly every pixel is an edge, at 40 drawn.
        EXPECT_LE (difference.mean, 3.5) << test.width << " at Size " << test.size;
        EXPECT_LE (difference.worstBlock, 0.15 * drawn.worstBlock) << test.width << " at Size " << test.size;
        EXPECT_GT (drawn.mean, 10.0 * difference.mean) << "the cells themselves must show";
    }
}

TEST (HexCells, HexGridKeepsItsCellSizeAtTheSmallestSize)
{
    // About 18 000 cells of 3.6 pixels at Size 0.1: drawn as they are, not enlarged to fewer.
    GLBackground c;
    c.setSize (1000, 600);
    c.animType = 22;
    c.size = 0.1f;
    const auto frame = paintFrame (c);

    const auto reference = picture (1000, 600, juce::Colours::black, [&] (juce::Graphics& g)
    {
        g.fillAll (c.bg);
        g.fillAll (c.bg.withMultipliedBrightness (c.brightness));
        const hexcells::Shape shape { 0.06 * 600 * 0.1, 1.0, 0.0, c.brightness };
        hexcells::strokeCells (g, hexcells::honeycomb (1000.0f, 600.0f, shape.h, 0.0, [&] (int index, double w)
        {
            return c.getPaletteColour (index).withMultipliedBrightness (c.brightness)
                .withAlpha (juce::jlimit (0.0f, 0.8f, (float) (0.5 * w + 0.3) * c.brightness));
        }), shape);
    });

    const auto difference = compare (reference, frame);
    EXPECT_LE (difference.mean, 3.5);
    EXPECT_LE (difference.worstBlock, 12.0); // a moved, missing or enlarged cell shows in its block
}
