#pragma once

// Small drawing helpers shared by the renderer sources of GLBackground.

#include "framework/graphics/VoskDoubledImage.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace animdraw
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

inline float clamp01 (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

/** Linear blend with the proportion held to 0..1. */
inline juce::Colour lerp (juce::Colour a, juce::Colour b, float t) noexcept
{
    return a.interpolatedWith (b, clamp01 (t));
}

/** Conversion toward zero that never sees a value an int cannot hold. */
inline int toInt (double v) noexcept
{
    if (! (v == v))
        return 0;
    return (int) juce::jlimit (-2.0e9, 2.0e9, v);
}

/** Side count of Morph Poly's polygon at o = index / 7 and phase speed x time: 8 to 13. */
inline int morphPolySides (int polygon, double phase) noexcept
{
    return toInt (2.5 * std::sin (2.0 * polygon / 7.0 + 0.3 * phase) + 8.0) + 3;
}

/** A floating-point modulo that stays finite. */
inline double wrap (double v, double period) noexcept
{
    const auto r = std::fmod (v, period);
    return std::isfinite (r) ? r : 0.0;
}

inline void fillCircle (juce::Graphics& g, float x, float y, float r)
{
    g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
}

inline void ring (juce::Graphics& g, float x, float y, float r, float thickness)
{
    g.drawEllipse (x - r, y - r, 2.0f * r, 2.0f * r, thickness);
}

/** Ellipse w x h centred on (x, y). */
inline juce::Rectangle<float> centred (float x, float y, float w, float h) noexcept
{
    return { x - 0.5f * w, y - 0.5f * h, w, h };
}

inline void stroke (juce::Graphics& g, const juce::Path& p, float thickness)
{
    g.strokePath (p, juce::PathStrokeType (thickness));
}

inline void roundStroke (juce::Graphics& g, const juce::Path& p, float thickness)
{
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));
}

/** A radial fade from the colour at the centre to the same colour, transparent, at the radius. */
inline float gradientRadius (float radius) noexcept
{
    // A zero-length gradient divides by zero inside the renderer.
    return std::abs (radius) > 1.0e-3f ? radius : 1.0e-3f;
}

inline void setGlow (juce::Graphics& g, juce::Colour c, float x, float y, float radius)
{
    radius = gradientRadius (radius);
    g.setGradientFill (juce::ColourGradient (c, x, y, c.withAlpha (0.0f), x + radius, y, true));
}

inline void setRadial (juce::Graphics& g, juce::Colour inner, juce::Colour outer, float x, float y, float radius)
{
    radius = gradientRadius (radius);
    g.setGradientFill (juce::ColourGradient (inner, x, y, outer, x + radius, y, true));
}
/** Draws soft shapes (glows, clouds, puffs: nothing sharper than their gradients). When they
    cover the picture several times over (shapesArea, an upper bound of their summed area, is
    above three times width x height), they are drawn at half the device's resolution and
    laid over what is drawn, scaled up smoothly: they look the same for a quarter of the
    pixels, which keeps a frame of large ones in time. Smaller ones are drawn directly, where
    the scaling would cost more than it saves. */
template <typename Draw>
void drawSoftLayer (juce::Graphics& g, float width, float height, double shapesArea, Draw&& draw)
{
    if (! (shapesArea > 3.0 * (double) width * (double) height))
    {
        draw (g);
        return;
    }

    const float scale = 0.5f * std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Image layer (juce::Image::ARGB, std::max (1, (int) std::ceil (width * scale)), std::max (1, (int) std::ceil (height * scale)), true);
    {
        juce::Graphics layerGraphics (layer);
        layerGraphics.addTransform (juce::AffineTransform::scale (scale));
        draw (layerGraphics);
    }

    g.setOpacity (1.0f);
    if (scale == 0.5f) // the usual screen: doubling by hand and copying beats a scaled draw threefold
    {
        g.drawImageAt (vosk::doubledSmoothly (layer, (int) std::ceil (width), (int) std::ceil (height)), 0, 0);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));
}

/** The point at angle (radians) and radius from (cx, cy). */
inline juce::Point<float> polar (float cx, float cy, double angle, double radius)
{
    return { (float) (std::cos (angle) * radius + cx), (float) (std::sin (angle) * radius + cy) };
}

/** A path through the points, closed or open. */
template <typename PointAt>
juce::Path polyline (int count, bool closed, PointAt&& pointAt)
{
    juce::Path p;
    for (int i = 0; i < count; ++i)
    {
        const juce::Point<float> pt = pointAt (i);
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    if (closed)
        p.closeSubPath();
    return p;
}
} // namespace animdraw
