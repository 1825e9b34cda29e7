// Doubling an image by hand must give what a smooth scaled draw gives.
#include "framework/graphics/VoskDoubledImage.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (VoskDoubledImage, MatchesASmoothScaledDraw)
{
    // Soft translucent blobs, as the soft layers hold, with hard steps between them.
    juce::Image half (juce::Image::ARGB, 61, 37, true);
    {
        juce::Graphics g (half);
        for (int i = 0; i < 12; ++i)
        {
            const auto colour = juce::Colour::fromHSV ((float) i / 12.0f, 0.8f, 0.9f, 0.1f + 0.07f * (float) i);
            g.setColour (colour);
            g.fillEllipse (5.0f * (float) i - 4.0f, 3.0f * (float) (i % 7), 14.0f, 11.0f);
        }
    }

    juce::Image scaled (juce::Image::ARGB, 122, 74, true);
    {
        juce::Graphics g (scaled);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (half, juce::AffineTransform::scale (2.0f));
    }
    const auto doubled = vosk::doubledSmoothly (half, 122, 74);
    ASSERT_EQ (doubled.getWidth(), 122);
    ASSERT_EQ (doubled.getHeight(), 74);

    // The outermost ring of pixels is left out: a scaled draw fades there, the doubling holds the edge.
    double total = 0.0;
    int worst = 0, count = 0;
    for (int y = 1; y < 73; ++y)
        for (int x = 1; x < 121; ++x, ++count)
        {
            const auto a = scaled.getPixelAt (x, y), b = doubled.getPixelAt (x, y);
            for (const int d : { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue(), a.getAlpha() - b.getAlpha() })
            {
                total += std::abs (d);
                worst = std::max (worst, std::abs (d));
            }
        }

    // The same weights (9, 3, 3, 1 of 16) and the same rounding: the same pixels.
    EXPECT_EQ (total, 0.0);
    EXPECT_EQ (worst, 0);
}

TEST (VoskDoubledImage, HoldsTheEdgesAndWeighsThreeToOne)
{
    juce::Image half (juce::Image::ARGB, 2, 1, true);
    half.setPixelAt (1, 0, juce::Colours::white);

    const auto doubled = vosk::doubledSmoothly (half, 4, 2);
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_EQ (doubled.getPixelAt (0, y).getAlpha(), 0);
        EXPECT_EQ (doubled.getPixelAt (1, y).getAlpha(), 64);
        EXPECT_EQ (doubled.getPixelAt (2, y).getAlpha(), 191);
        EXPECT_EQ (doubled.getPixelAt (3, y).getAlpha(), 255);
    }
}
