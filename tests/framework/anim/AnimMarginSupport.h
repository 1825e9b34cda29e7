#pragma once

// Paints a bare animation into an image larger than the component, so that anything drawn
// beyond its edges shows up in the margin.

#include "framework/anim/AnimTestSupport.h"

#include <cstdlib>

namespace animtest
{
/** The component painted with its origin moved in by `margin` on every side. The background
    fill covers the whole image, so figures outside the component stand out against it. */
inline juce::Image paintWithMargin (GLBackground& c, int margin)
{
    juce::Image image (juce::Image::ARGB, c.getWidth() + 2 * margin, c.getHeight() + 2 * margin, true);
    juce::Graphics g (image);
    g.setOrigin (margin, margin);
    c.paint (g);
    return image;
}

inline bool differs (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) > tolerance
           || std::abs ((int) a.getGreen() - (int) b.getGreen()) > tolerance
           || std::abs ((int) a.getBlue() - (int) b.getBlue()) > tolerance
           || std::abs ((int) a.getAlpha() - (int) b.getAlpha()) > tolerance;
}

/** Smallest rectangle holding every pixel that differs from the colour (empty when none does). */
inline juce::Rectangle<int> boundsOfPixelsDifferentFrom (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (differs (image.getPixelAt (x, y), colour, tolerance))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

/** Largest distance from (cx, cy) of a pixel that differs from the colour; -1 when none does. */
inline double farthestPixelDifferentFrom (const juce::Image& image, juce::Colour colour, double cx, double cy)
{
    double farthest = -1.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (differs (image.getPixelAt (x, y), colour, 0))
                farthest = std::max (farthest, std::hypot (x + 0.5 - cx, y + 0.5 - cy));
    return farthest;
}
} // namespace animtest
