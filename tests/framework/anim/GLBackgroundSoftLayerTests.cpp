// Soft shapes drawn at half resolution and scaled up must look as if drawn directly.
#include "framework/anim/GLBackgroundDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (GLBackgroundSoftLayer, GlowsLookAsIfDrawnDirectly)
{
    // Overlapping glows of every size the soft animations use, clipped ellipses included.
    const auto glows = [] (juce::Graphics& g)
    {
        for (int i = 0; i < 24; ++i)
        {
            const float x = 40.0f + 37.0f * (float) i, y = 300.0f + 180.0f * std::sin ((float) i), r = 12.0f + 20.0f * (float) (i % 9);
            const auto colour = juce::Colour::fromHSV ((float) i / 24.0f, 0.7f, 0.9f, 1.0f);
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.15f), x, y, colour.withAlpha (0.0f), x + r, y, true));
            g.fillEllipse (x - r, y - 0.7f * r, 2.0f * r, 1.4f * r);
        }
    };

    juce::Image direct (juce::Image::ARGB, 1000, 600, true), layered (juce::Image::ARGB, 1000, 600, true),
        small (juce::Image::ARGB, 1000, 600, true);
    for (auto* image : { &direct, &layered, &small })
        image->clear (image->getBounds(), juce::Colour (0xff050810));

    {
        juce::Graphics g (direct);
        glows (g);
    }
    {
        juce::Graphics g (layered);
        animdraw::drawSoftLayer (g, 1000.0f, 600.0f, 1.0e7, glows); // covering the picture many times
    }
    {
        juce::Graphics g (small);
        animdraw::drawSoftLayer (g, 1000.0f, 600.0f, 1.0e5, glows); // drawn directly
    }

    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 1000; x += 3)
            ASSERT_EQ (small.getPixelAt (x, y), direct.getPixelAt (x, y));

    double total = 0.0;
    int worst = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            const auto a = direct.getPixelAt (x, y), b = layered.getPixelAt (x, y);
            const int d = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            total += d;
            worst = juce::jmax (worst, d);
        }

    EXPECT_LE (total / (3.0 * 1000.0 * 600.0), 0.5);
    EXPECT_LE (worst, 3 * 12); // only at the cut edges of the ellipses, softened by a pixel
}
