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

float ResonanceBackground::vignetteAlpha (float fraction)
{
    // The vignette gradient's stops: clear to half the radius, then 0x38 at 0.82 and 0x9e at 1.
    constexpr float middle = (float) 0x38 / 255.0f, outer = (float) 0x9e / 255.0f;

    if (fraction <= 0.5f)
        return 0.0f;

    if (fraction <= 0.82f)
        return middle * (fraction - 0.5f) / 0.32f;

    if (fraction <= 1.0f)
        return middle + (outer - middle) * (fraction - 0.82f) / 0.18f;

    return outer;
}

void ResonanceBackground::drawRings (juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour,
                                     int count, float alpha, float thickness, int lobes, float wobble, float phase)
{
    strokeRings (g, cx, cy, radius, colour, count, alpha, thickness, lobes, wobble, phase, 0.0f);
}

void ResonanceBackground::strokeRings (juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour,
                                       int count, float alpha, float thickness, int lobes, float wobble, float phase,
                                       float vignetteRadius)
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

        // Black at alpha v over the ring is the ring's colour scaled by 1 - v, drawn over the
        // already darkened field: the same pixels as the vignette laid on top.
        auto shade = colour;

        if (vignetteRadius > 0.0f)
            shade = colour.interpolatedWith (juce::Colours::black, vignetteAlpha (u * radius / vignetteRadius));

        g.setColour (shade.withAlpha (a));
        g.strokePath (ring, juce::PathStrokeType (juce::jmax ((1.0f - 0.3f * u) * thickness, 0.6f)));
    }
}

void ResonanceBackground::updateStillPicture (float scale)
{
    if (still.size == getLocalBounds() && still.scale == scale)
        return;

    still.size = getLocalBounds();
    still.scale = scale;

    const Geometry geo (getLocalBounds().toFloat());
    const auto device = (geo.bounds * scale).getSmallestIntegerContainer();
    still.image = juce::Image (juce::Image::RGB, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);

    juce::Graphics g (still.image);
    g.addTransform (juce::AffineTransform::scale (scale));
    fillFirstGlow (g, geo);
    fillSecondGlow (g, geo, geo.bounds);
    drawCore (g, geo.centre);
    fillVignette (g, geo);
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
    const float cx = geo.centre.x, cy = geo.centre.y;

    updateStillPicture (juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor()));

    if (still.scale == 1.0f)
        g.drawImageAt (still.image, 0, 0);
    else
        g.drawImageTransformed (still.image, juce::AffineTransform::scale (1.0f / still.scale));

    // The second glow belongs between the two families, but its colour is the first family's
    // own (2dd4bf against 2bd0c0), so that family drawn over it gives the same pixels within a
    // level or two. The first family's centre is off the vignette's, so its shade is the one
    // at its ring's radius, which its faint rings show no difference from either.
    strokeRings (g, cx - 0.06f * w, cy + 0.07f * h, 0.95f * R, juce::Colour (0xff2bd0c0), 9, 0.06f, 0.8f, 7, 0.03f * R * m, -0.22f * t, R);
    strokeRings (g, cx, cy, R, juce::Colour (0xff43e3d0), 13, 0.2f, 1.1f, 5, 0.04f * R * m, 0.3f * t, R);
}
