#include "framework/graphics/VoskThinStroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Total ink of a white stroke on black, in pixels of full white (red channel).
double inkOf (const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getRed() / 255.0;
    return sum;
}

juce::Image blackImage (juce::Image::PixelFormat format, int w, int h)
{
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), juce::Colours::black);
    return image;
}

void drawWhiteSegment (juce::Image& image, float width, juce::Point<float> start, juce::Point<float> end)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    vosk::ThinStrokePens pens;
    vosk::ThinStroke stroke (pixels, pens);
    stroke.setColour (juce::Colours::white);
    stroke.setWidth (width);
    stroke.drawSegment (start, end);
}
} // namespace

// A stroke lays width x length of ink wherever it runs, as an edge table would, at any slope
// and sub-pixel position, in both pixel formats.
TEST (VoskThinStroke, LaysItsWidthOfInkAlongItsLengthAtAnySlope)
{
    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (float width : { 0.6f, 1.1f, 2.5f })
            for (float angle : { 0.0f, 0.3f, 0.785f, 1.1f, 1.5708f, 2.6f })
            {
                auto image = blackImage (format, 120, 120);
                const juce::Point<float> centre (60.3f, 59.8f), half (40.0f * std::cos (angle), 40.0f * std::sin (angle));
                drawWhiteSegment (image, width, centre - half, centre + half);

                EXPECT_NEAR (inkOf (image), 80.0 * width, 80.0 * width * 0.03) << width << " px at " << angle;
            }
}

TEST (VoskThinStroke, SitsWhereTheSegmentRunsAndFadesWithItsAlpha)
{
    auto image = blackImage (juce::Image::RGB, 40, 20);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        vosk::ThinStrokePens pens;
        vosk::ThinStroke stroke (pixels, pens);
        stroke.setWidth (1.0f);
        stroke.setColour (juce::Colours::white);
        stroke.drawSegment ({ 2.0f, 5.5f }, { 38.0f, 5.5f });   // exactly over row 5
        stroke.setColour (juce::Colours::white.withAlpha (0.5f));
        stroke.drawSegment ({ 2.0f, 12.0f }, { 38.0f, 12.0f }); // half over rows 11 and 12
    }

    EXPECT_EQ (image.getPixelAt (20, 5).getRed(), 255);
    EXPECT_EQ (image.getPixelAt (20, 4).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (20, 6).getRed(), 0);
    EXPECT_NEAR (image.getPixelAt (20, 11).getRed(), 64, 2);
    EXPECT_NEAR (image.getPixelAt (20, 12).getRed(), 64, 2);
    EXPECT_EQ (image.getPixelAt (1, 5).getRed(), 0);  // butt ends: nothing before the start
    EXPECT_EQ (image.getPixelAt (38, 5).getRed(), 0); // nor past the end
}

namespace
{
// The exact share of pixel (x, y) inside the infinite strip of the given width along the line
// through p at the given angle: the pixel cut into thin slices across the strip's run.
double stripAreaOfPixel (int x, int y, juce::Point<double> p, double angle, double width)
{
    const double nx = -std::sin (angle), ny = std::cos (angle);
    const bool acrossY = std::abs (ny) >= std::abs (nx);
    constexpr int slices = 2048;
    double area = 0.0;

    for (int k = 0; k < slices; ++k)
    {
        const double s = ((double) k + 0.5) / slices;

        // Where the strip's edges cross this slice, in the other coordinate.
        const double a = acrossY ? nx * ((double) x + s - p.x) : ny * ((double) y + s - p.y);
        const double n = acrossY ? ny : nx, origin = acrossY ? (double) y - p.y : (double) x - p.x;
        double lo = (-0.5 * width - a) / n, hi = (0.5 * width - a) / n;

        if (lo > hi)
            std::swap (lo, hi);

        area += juce::jlimit (0.0, 1.0, hi - origin) - juce::jlimit (0.0, 1.0, lo - origin);
    }

    return area / slices;
}
} // namespace

// Away from its ends, every pixel gets the area of it the stroke covers, within a few levels,
// at any width, slope and sub-pixel place: the worked-out covers sit where they belong.
TEST (VoskThinStroke, EveryPixelGetsTheAreaTheStrokeCoversWithinAFewLevels)
{
    for (float width : { 0.6f, 1.1f, 2.5f })
        for (float angle : { 0.0f, 0.013f, 0.2f, 0.61f, 0.785f, 0.9f, 1.37f, 1.5708f, 2.3f })
            for (float offset : { 0.0f, 0.23f, 0.5f, 0.77f })
            {
                auto image = blackImage (juce::Image::ARGB, 48, 48);
                const juce::Point<float> centre (24.0f + offset, 24.0f - 0.6f * offset);
                const juce::Point<float> half (60.0f * std::cos (angle), 60.0f * std::sin (angle));
                drawWhiteSegment (image, width, centre - half, centre + half);

                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 48; ++x)
                    {
                        const double area = stripAreaOfPixel (x, y, centre.toDouble(), angle, width);
                        const int error = std::abs (image.getPixelAt (x, y).getRed() - juce::roundToInt (255.0 * area));
                        ASSERT_LE (error, 6) << x << ", " << y << ": width " << width << " at " << angle << " + " << offset;
                    }
            }
}

// Segments leaving the pixels, degenerate ones and ones made of non-numbers touch nothing
// outside and do not fail; a polyline's joints neither gap nor pile up ink.
TEST (VoskThinStroke, StaysInsideItsPixelsAndJoinsPolylinesSmoothly)
{
    juce::Image big (juce::Image::ARGB, 60, 60, true);
    {
        const juce::Image::BitmapData inner (big, 20, 20, 20, 20, juce::Image::BitmapData::readWrite);
        vosk::ThinStrokePens pens;
        vosk::ThinStroke stroke (inner, pens);
        stroke.setColour (juce::Colours::white);
        stroke.setWidth (3.0f);
        stroke.drawSegment ({ -50.0f, 10.0f }, { 70.0f, 10.0f });
        stroke.drawSegment ({ 10.0f, -50.0f }, { 10.0f, 70.0f });
        stroke.drawSegment ({ 5.0f, 5.0f }, { 5.0f, 5.0f });
        stroke.drawSegment ({ std::nanf (""), 1.0f }, { 3.0f, 4.0f });
        stroke.drawSegment ({ -1.0e30f, 1.0f }, { 1.0e30f, 4.0f });
    }

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (! juce::Rectangle<int> (20, 20, 20, 20).contains (x, y))
                ASSERT_EQ (big.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    EXPECT_EQ (big.getPixelAt (30, 30).getAlpha(), 255);

    // A 72-corner circle: its ink is its perimeter times the width.
    auto image = blackImage (juce::Image::RGB, 100, 100);
    std::array<juce::Point<float>, 72> corners;
    for (size_t j = 0; j < corners.size(); ++j)
    {
        const float q = juce::MathConstants<float>::twoPi * (float) j / 72.0f;
        corners[j] = { 50.2f + 40.0f * std::cos (q), 49.7f + 40.0f * std::sin (q) };
    }
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        vosk::ThinStrokePens pens;
        vosk::ThinStroke stroke (pixels, pens);
        stroke.setColour (juce::Colours::white);
        stroke.setWidth (1.0f);
        stroke.drawClosedPolyline (corners.data(), (int) corners.size());
    }

    const double perimeter = 72.0 * corners[0].getDistanceFrom (corners[1]);
    EXPECT_NEAR (inkOf (image), perimeter, perimeter * 0.03);
}

// A set keeps the pens of the widths last asked for; a stroke goes on drawing with its own pen
// after the set has moved on to many other widths.
TEST (VoskThinStroke, AStrokeKeepsItsPenWhileTheSetMovesOnToOtherWidths)
{
    auto fresh = blackImage (juce::Image::ARGB, 64, 64), kept = fresh;
    kept.duplicateIfShared();
    drawWhiteSegment (fresh, 1.3f, { 2.0f, 10.3f }, { 60.0f, 50.7f });

    vosk::ThinStrokePens pens;
    const juce::Image::BitmapData pixels (kept, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData others (blackImage (juce::Image::ARGB, 8, 8), juce::Image::BitmapData::readWrite);
    vosk::ThinStroke stroke (pixels, pens), other (others, pens);
    stroke.setColour (juce::Colours::white);
    stroke.setWidth (1.3f);

    for (size_t i = 0; i < 2 * vosk::ThinStrokePens::maxPens; ++i)
        other.setWidth (0.5f + 0.01f * (float) i);

    stroke.drawSegment ({ 2.0f, 10.3f }, { 60.0f, 50.7f });

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (kept.getPixelAt (x, y).getARGB(), fresh.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

// Window pixels are ARGB and take a faster path four pixels at a time; it must give exactly
// what the plain per-pixel path gives RGB pixels, over a varied ground, at every width, slope,
// sub-pixel place and alpha, and where strokes run off the pixels' edges.
TEST (VoskThinStroke, ArgbPixelsGetExactlyWhatRgbPixelsGet)
{
    struct Case { float width; juce::uint32 colour; };
    const Case cases[] = { { 0.6f, 0xff2bd0c0 }, { 0.88f, 0x4043e3d0 }, { 1.1f, 0x0d43e3d0 }, { 2.2f, 0x80ffffff }, { 4.5f, 0xff804020 } };

    for (const auto& c : cases)
    {
        juce::Image argb (juce::Image::ARGB, 97, 61, false), rgb (juce::Image::RGB, 97, 61, false);

        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
            {
                const auto ground = juce::Colour ((juce::uint8) (x * 2), (juce::uint8) (y * 4), (juce::uint8) ((x * y) % 256));
                argb.setPixelAt (x, y, ground);
                rgb.setPixelAt (x, y, ground);
            }

        for (auto* image : { &argb, &rgb })
        {
            const juce::Image::BitmapData pixels (*image, juce::Image::BitmapData::readWrite);
            vosk::ThinStrokePens pens;
            vosk::ThinStroke stroke (pixels, pens);
            stroke.setWidth (c.width);
            stroke.setColour (juce::Colour (c.colour));

            for (int k = 0; k < 40; ++k)
            {
                const float angle = 0.157f * (float) k, offset = 0.13f * (float) k;
                const juce::Point<float> centre (48.3f + offset, 30.6f - offset * 0.5f);
                const juce::Point<float> reach (60.0f * std::cos (angle), 45.0f * std::sin (angle)); // past the edges
                stroke.drawSegment (centre - reach, centre + reach);
            }
        }

        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
                ASSERT_EQ (argb.getPixelAt (x, y).getARGB(), rgb.getPixelAt (x, y).getARGB())
                    << x << ", " << y << " at width " << c.width;
    }
}
