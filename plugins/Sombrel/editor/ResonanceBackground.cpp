#include "editor/ResonanceBackground.h"

#include "framework/VoskScreenPresence.h"
#include "framework/graphics/VoskDevicePixels.h"
#include "framework/graphics/VoskThinStroke.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr int ringSegments = 72;
constexpr int bandRows = 64; // a band of a 2000-pixel-wide frame and its still picture stay within a core's cache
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

// One ring of a family: its alpha, stroke width and 72 corners (the 73rd closes it).
struct Ring
{
    float u = 0.0f, alpha = 0.0f, width = 0.0f;
    std::array<juce::Point<float>, ringSegments> corners;
};
} // namespace

struct ResonanceBackground::RingFamily
{
    float cx, cy, radius;
    juce::Colour colour;
    int count;
    float alpha, thickness;
    int lobes;
    float wobble, phase;

    /** Calls back with each ring that shows, innermost first. */
    template <typename Callback>
    void forEachRing (Callback&& callback) const
    {
        const auto& directions = ringDirections();
        Ring ring;

        for (int i = 1; i <= count; ++i)
        {
            ring.u = (float) i / (float) count;
            ring.alpha = juce::jlimit (0.0f, 1.0f, std::pow (1.0f - ring.u, 1.2f) * alpha);

            if (ring.alpha <= 0.0f)
                continue;

            ring.width = juce::jmax ((1.0f - 0.3f * ring.u) * thickness, 0.6f);
            const float offset = 0.02f * ring.u * radius + phase;

            for (int j = 0; j < ringSegments; ++j)
            {
                const float q = twoPi * (float) j / (float) ringSegments;
                const float r = ring.u * radius + wobble * std::sin (offset + (float) lobes * q);
                const auto [c, s] = directions[(size_t) j];
                ring.corners[(size_t) j] = { cx + r * c, cy + r * s };
            }

            callback (ring);
        }
    }
};

ResonanceBackground::ResonanceBackground()
    : startSeconds (juce::Time::getMillisecondCounterHiRes() / 1000.0)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    startFrames();
}

ResonanceBackground::~ResonanceBackground() = default;

double ResonanceBackground::secondsNow() const
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0 - startSeconds;
}

void ResonanceBackground::startFrames()
{
    pacer.restart();
    frames = juce::VBlankAttachment (this, [this] { refreshed(); });
    animating = true;
}

void ResonanceBackground::stopFrames()
{
    animating = false;

    // Called from the attachment's own callback, which must not be destroyed while it runs:
    // the attachment goes once that call has returned, unless a paint has wanted frames again.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ResonanceBackground> (this)]
    {
        if (safeThis != nullptr && ! safeThis->animating)
            safeThis->frames = juce::VBlankAttachment();
    });
}

void ResonanceBackground::refreshed()
{
    const auto now = secondsNow();

    if (! animating || ! pacer.isFrameDue (now))
        return;

    // Hidden, minimised or closed: no more frames until a paint shows it is seen again.
    if (vosk::isOutOfSight (*this))
    {
        stopFrames();
        return;
    }

    tickSeconds = now;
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
    const RingFamily family { cx, cy, radius, colour, count, alpha, thickness, lobes, wobble, phase };

    family.forEachRing ([&] (const Ring& ring)
    {
        juce::Path path;
        path.preallocateSpace (3 * ringSegments + 4);
        path.startNewSubPath (ring.corners[0]);

        for (size_t j = 1; j < ring.corners.size(); ++j)
            path.lineTo (ring.corners[j]);

        path.closeSubPath(); // the 73rd point is the first one again
        g.setColour (colour.withAlpha (ring.alpha));
        g.strokePath (path, juce::PathStrokeType (ring.width));
    });
}

void ResonanceBackground::updatePictures (float scale, juce::Image::PixelFormat format)
{
    if (pictures.size == getLocalBounds() && pictures.scale == scale && pictures.still.getFormat() == format)
        return;

    pictures.size = getLocalBounds();
    pictures.scale = scale;
    pictures.stretchSeconds = -1.0;
    pictures.pens.clear();

    const Geometry geo (getLocalBounds().toFloat());
    const auto device = (geo.bounds * scale).getSmallestIntegerContainer();
    const int width = juce::jmax (1, device.getWidth()), height = juce::jmax (1, device.getHeight());
    pictures.still = juce::Image (format, width, height, true);

    // A whole-pixel scale draws bands straight onto the device's pixels; any other scale is
    // resampled, so it takes the frame in one piece to keep seams out.
    const bool wholePixels = scale == std::floor (scale);
    pictures.band = juce::Image (format, width, wholePixels ? juce::jmin (height, bandRows) : height, false);

    juce::Graphics g (pictures.still);
    g.addTransform (juce::AffineTransform::scale (scale));
    fillFirstGlow (g, geo);
    fillSecondGlow (g, geo, geo.bounds);
    drawCore (g, geo.centre);
    fillVignette (g, geo);
}

void ResonanceBackground::placeRings (double seconds)
{
    const Geometry geo (pictures.size.toFloat());
    const float w = geo.bounds.getWidth(), h = geo.bounds.getHeight();
    const float R = geo.radius, t = (float) seconds, m = breath (seconds);
    const float cx = geo.centre.x, cy = geo.centre.y, scale = pictures.scale;

    // The second glow belongs between the two families, but its colour is the first family's
    // own (2dd4bf against 2bd0c0), so that family drawn over it gives the same pixels within a
    // level. The vignette lies over everything: black at alpha v over a ring is the ring's
    // colour scaled by 1 - v over the already darkened field, so each stretch of ring takes
    // the vignette's shade at its middle.
    const RingFamily families[] = {
        { cx - 0.06f * w, cy + 0.07f * h, 0.95f * R, juce::Colour (0xff2bd0c0), 9, 0.06f, 0.8f, 7, 0.03f * R * m, -0.22f * t },
        { cx, cy, R, juce::Colour (0xff43e3d0), 13, 0.2f, 1.1f, 5, 0.04f * R * m, 0.3f * t }
    };

    const juce::Point<float> vignetteCentre (cx * scale, cy * scale);
    const float vignetteRadius = R * scale;
    pictures.stretches.clear();

    for (const auto& family : families)
    {
        family.forEachRing ([&] (const Ring& ring)
        {
            const float width = ring.width * scale;

            for (size_t j = 0; j < ring.corners.size(); ++j)
            {
                const auto a = ring.corners[j] * scale, b = ring.corners[(j + 1) % ring.corners.size()] * scale;
                const float shade = vignetteAlpha (((a + b) * 0.5f).getDistanceFrom (vignetteCentre) / vignetteRadius);
                const float reach = width + 2.0f; // generous: a band only needs to know it may be touched
                pictures.stretches.push_back ({ a, b, width, juce::jmin (a.y, b.y) - reach, juce::jmax (a.y, b.y) + reach,
                                                family.colour.interpolatedWith (juce::Colours::black, shade).withAlpha (ring.alpha) });
            }
        });
    }

    pictures.stretchSeconds = seconds;
}

void ResonanceBackground::drawRingsOver (const juce::Image::BitmapData& pixels, juce::Point<int> topLeft)
{
    // The still picture under the area, then every stretch of ring that may reach it.
    const juce::Image::BitmapData still (pictures.still, topLeft.x, topLeft.y, pixels.width, pixels.height,
                                         juce::Image::BitmapData::readOnly);
    jassert (still.pixelFormat == pixels.pixelFormat);

    for (int y = 0; y < pixels.height; ++y)
        std::memcpy (pixels.getLinePointer (y), still.getLinePointer (y), (size_t) (pixels.width * pixels.pixelStride));

    vosk::ThinStroke stroke (pixels, pictures.pens);
    const float top = (float) topLeft.y, bottom = (float) (topLeft.y + pixels.height);
    const auto shift = -topLeft.toFloat();

    for (const auto& stretch : pictures.stretches)
    {
        if (stretch.bottom < top || stretch.top > bottom)
            continue;

        stroke.setWidth (stretch.width);
        stroke.setColour (stretch.colour);
        stroke.drawSegment (stretch.start + shift, stretch.end + shift);
    }
}

void ResonanceBackground::paint (juce::Graphics& g)
{
    // A paint while no frames are taken means the background is being seen again (or for the
    // first time): its first frame shows the present, and the frames go on from there.
    if (! animating && ! vosk::isOutOfSight (*this))
    {
        tickSeconds = secondsNow();
        startFrames();
    }

    paintAt (g, tickSeconds);
}

void ResonanceBackground::paintAt (juce::Graphics& g, double seconds)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto device = vosk::findDevicePixels (g);

    if (device.has_value())
        updatePictures (1.0f, device->image.getFormat());
    else
        updatePictures (juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor()), pictures.still.isValid()
                                                                                                  ? pictures.still.getFormat()
                                                                                                  : juce::Image::RGB);

    if (pictures.stretchSeconds != seconds)
        placeRings (seconds);

    if (! device.has_value())
    {
        paintBands (g);
        return;
    }

    // Straight into the pixels the context would have copied a picture to, band by band.
    // Bottom up: the window's own clear has just gone down the image, so its last rows are
    // still in the cache and the first bands written find them there.
    auto areas = device->clip;
    areas.clipTo (getLocalBounds() + device->origin);

    for (auto area = areas.end(); area != areas.begin();)
    {
        --area;

        // The bands keep their places counted from the top: each band's arithmetic is the same.
        for (int top = area->getY() + (area->getHeight() - 1) / bandRows * bandRows; top >= area->getY(); top -= bandRows)
        {
            const juce::Image::BitmapData pixels (device->image, area->getX(), top, area->getWidth(),
                                                  juce::jmin (bandRows, area->getBottom() - top),
                                                  juce::Image::BitmapData::readWrite);
            drawRingsOver (pixels, juce::Point<int> (area->getX(), top) - device->origin);
        }
    }
}

void ResonanceBackground::paintBands (juce::Graphics& g)
{
    // Through a picture of each band that the context copies: only the bands the paint needs.
    const auto clip = (g.getClipBounds().toFloat() * pictures.scale).getSmallestIntegerContainer();
    const int rows = pictures.band.getHeight(), height = pictures.still.getHeight();

    for (int top = juce::jmax (0, clip.getY() / rows * rows); top < juce::jmin (height, clip.getBottom()); top += rows)
    {
        const int bandHeight = juce::jmin (rows, height - top);
        drawRingsOver (juce::Image::BitmapData (pictures.band, 0, 0, pictures.band.getWidth(), bandHeight,
                                                juce::Image::BitmapData::readWrite),
                       { 0, top });

        if (pictures.scale == 1.0f)
            g.drawImage (pictures.band, 0, top, pictures.band.getWidth(), bandHeight, 0, 0, pictures.band.getWidth(), bandHeight);
        else
            g.drawImageTransformed (pictures.band.getClippedImage ({ 0, 0, pictures.band.getWidth(), bandHeight }),
                                    juce::AffineTransform::translation (0.0f, (float) top).scaled (1.0f / pictures.scale));
    }
}
