#include "editor/ResonanceBackground.h"

#include <array>
#include <cmath>

namespace
{
constexpr int ringSegments = 72;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

struct Geometry
{
    explicit Geometry (juce::Rectangle<float> b)
        : bounds (b), centre (b.getX() + 0.5f * b.getWidth(), b.getY() + 0.46f * b.getHeight())
    {
        float farthest = 0.0f;

        for (auto corner : { b.getTopLeft(), b.getTopRight(), b.getBottomLeft(), b.getBottomRight() })
            farthest = juce::jmax (farthest, centre.getDistanceFrom (corner));

        radius = 1.04f * farthest;
    }

    juce::Rectangle<float> bounds;
    juce::Point<float> centre;
    float radius = 0.0f;
};

juce::ColourGradient radialGradient (juce::Point<float> centre, float radius, juce::Colour inner, juce::Colour outer)
{
    return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
}

void fillFirstGlow (juce::Graphics& g, const Geometry& geo)
{
    g.setColour (juce::Colour (0xff070b0e));
    g.fillRect (geo.bounds);

    auto glow = radialGradient (geo.centre, geo.radius, juce::Colour (0xe616323d), juce::Colour (0x00070b0e));
    glow.addColour (0.42, juce::Colour (0x8c0c1c22));
    g.setGradientFill (glow);
    g.fillRect (geo.bounds);
}

juce::Point<float> secondGlowCentre (const Geometry& geo)
{
    return geo.centre.translated (0.0f, -0.03f * geo.bounds.getHeight());
}

void fillSecondGlow (juce::Graphics& g, const Geometry& geo, juce::Rectangle<float> area)
{
    auto glow = radialGradient (secondGlowCentre (geo), 0.46f * geo.radius, juce::Colour (0x332dd4bf), juce::Colour (0x002dd4bf));
    glow.addColour (0.55, juce::Colour (0x0d2dd4bf));
    g.setGradientFill (glow);
    g.fillRect (area);
}

void fillVignette (juce::Graphics& g, const Geometry& geo)
{
    auto vignette = radialGradient (geo.centre, geo.radius, juce::Colours::transparentBlack, juce::Colour (0x9e000000));
    vignette.addColour (0.5, juce::Colours::transparentBlack);
    vignette.addColour (0.82, juce::Colour (0x38000000));
    g.setGradientFill (vignette);
    g.fillRect (geo.bounds);
}

void drawCore (juce::Graphics& g, juce::Point<float> centre)
{
    g.setColour (juce::Colour (0x282dd4bf));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre));
    g.setColour (juce::Colour (0x8ccffdf6));
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre));
}

const std::array<std::pair<float, float>, ringSegments>& ringDirections()
{
    static const auto table = []
    {
        std::array<std::pair<float, float>, ringSegments> t {};

        for (int j = 0; j < ringSegments; ++j)
        {
            const float q = twoPi * (float) j / (float) ringSegments;
            t[(size_t) j] = { std::cos (q), std::sin (q) };
        }

        return t;
    }();

    return table;
}
} // namespace

ResonanceBackground::ResonanceBackground()
    : startSeconds (juce::Time::getMillisecondCounterHiRes() / 1000.0)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    startTimerHz (60);
}

ResonanceBackground::~ResonanceBackground()
{
    stopTimer();
}

void ResonanceBackground::timerCallback()
{
    repaint();
}

float ResonanceBackground::breath (double seconds)
{
    return 0.85f + 0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * 0.08 * seconds);
}

void ResonanceBackground::drawRings (juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour,
                                     int count, float alpha, float thickness, int lobes, float wobble, float phase)
{
    const auto& directions = ringDirections();

    for (int i = 1; i <= count; ++i)
    {
        const float u = (float) i / (float) count;
        const float a = juce::jlimit (0.0f, 1.0f, std::pow (1.0f - u, 1.2f) * alpha);

        if (a <= 0.0f)
            continue;

        juce::Path ring;
        ring.preallocateSpace (3 * ringSegments + 4);
        const float offset = 0.02f * u * radius + phase;

        for (int j = 0; j < ringSegments; ++j)
        {
            const float q = twoPi * (float) j / (float) ringSegments;
            const float r = u * radius + wobble * std::sin (offset + (float) lobes * q);
            const auto [c, s] = directions[(size_t) j];

            if (j == 0)
                ring.startNewSubPath (cx + r * c, cy + r * s);
            else
                ring.lineTo (cx + r * c, cy + r * s);
        }

        ring.closeSubPath(); // the 73rd point is the first one again

        g.setColour (colour.withAlpha (a));
        g.strokePath (ring, juce::PathStrokeType (juce::jmax ((1.0f - 0.3f * u) * thickness, 0.6f)));
    }
}

void ResonanceBackground::updateStillLayers (float scale)
{
    if (still.size == getLocalBounds() && still.scale == scale)
        return;

    still = {};
    still.size = getLocalBounds();
    still.scale = scale;

    const Geometry geo (getLocalBounds().toFloat());
    auto makeLayer = [scale] (juce::Image::PixelFormat format, juce::Rectangle<float> area, auto&& draw)
    {
        const auto device = (area * scale).getSmallestIntegerContainer();
        juce::Image image (format, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));
        draw (g);
        return image;
    };

    still.base = makeLayer (juce::Image::RGB, geo.bounds, [&] (juce::Graphics& g) { fillFirstGlow (g, geo); });

    // The second glow is transparent beyond its radius, so only its square is kept.
    const float glowRadius = 0.46f * geo.radius;
    still.glowArea = juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius)
                         .withCentre (secondGlowCentre (geo))
                         .getIntersection (geo.bounds)
                         .getSmallestIntegerContainer()
                         .toFloat();

    if (! still.glowArea.isEmpty())
        still.glow = makeLayer (juce::Image::ARGB, still.glowArea,
                                [&] (juce::Graphics& g) { fillSecondGlow (g, geo, still.glowArea); });

    still.vignette = makeLayer (juce::Image::ARGB, geo.bounds, [&] (juce::Graphics& g) { fillVignette (g, geo); });
}

void ResonanceBackground::drawLayer (juce::Graphics& g, const juce::Image& layer, juce::Rectangle<float> area) const
{
    if (! layer.isValid())
        return;

    if (still.scale == 1.0f)
        g.drawImageAt (layer, (int) area.getX(), (int) area.getY());
    else
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / still.scale).translated (area.getX(), area.getY()));
}

void ResonanceBackground::paint (juce::Graphics& g)
{
    paintAt (g, juce::Time::getMillisecondCounterHiRes() / 1000.0 - startSeconds);
}

void ResonanceBackground::paintAt (juce::Graphics& g, double seconds)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const Geometry geo (getLocalBounds().toFloat());
    const float w = geo.bounds.getWidth(), h = geo.bounds.getHeight();
    const float R = geo.radius, t = (float) seconds, m = breath (seconds);
    const auto [cx, cy] = std::pair (geo.centre.x, geo.centre.y);

    updateStillLayers (juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor()));

    drawLayer (g, still.base, geo.bounds);
    drawRings (g, cx - 0.06f * w, cy + 0.07f * h, 0.95f * R, juce::Colour (0xff2bd0c0), 9, 0.06f, 0.8f, 7, 0.03f * R * m, -0.22f * t);
    drawLayer (g, still.glow, still.glowArea);
    drawRings (g, cx, cy, R, juce::Colour (0xff43e3d0), 13, 0.2f, 1.1f, 5, 0.04f * R * m, 0.3f * t);
    drawCore (g, geo.centre);
    drawLayer (g, still.vignette, geo.bounds);
}
