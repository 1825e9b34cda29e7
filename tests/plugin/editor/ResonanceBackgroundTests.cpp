#include "editor/ResonanceBackground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
juce::Image renderAt (ResonanceBackground& background, double seconds, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) background.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) background.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    background.paintAt (g, seconds);
    return image;
}

int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }
} // namespace

TEST (ResonanceBackground, BreathesBetweenPointEightFiveAndOneOverTwelveAndAHalfSeconds)
{
    EXPECT_FLOAT_EQ (ResonanceBackground::breath (0.0), 0.85f);
    EXPECT_FLOAT_EQ (ResonanceBackground::breath (3.125), 1.0f);
    EXPECT_FLOAT_EQ (ResonanceBackground::breath (9.375), 0.7f);
    EXPECT_NEAR (ResonanceBackground::breath (12.5), 0.85f, 1e-6f);
}

TEST (ResonanceBackground, ARingFamilyFadesOutwardsAndNeverDrawsItsOutermostRing)
{
    // Nine plain circles 20 px apart on black; read each ring where it crosses the x axis.
    juce::Image image (juce::Image::RGB, 420, 420, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        ResonanceBackground::drawRings (g, 200.0f, 200.0f, 180.0f, juce::Colours::white, 9, 1.0f, 3.0f, 5, 0.0f, 0.0f);
    }

    auto ringAt = [&image] (int ring)
    {
        int peak = 0;
        for (int dx = -3; dx <= 3; ++dx)
            peak = juce::jmax (peak, brightness (image.getPixelAt (200 + 20 * ring + dx, 200)));
        return peak;
    };

    for (int ring = 1; ring < 8; ++ring)
        EXPECT_GT (ringAt (ring), ringAt (ring + 1)) << "ring " << ring;

    EXPECT_GT (ringAt (8), 0);
    EXPECT_EQ (ringAt (9), 0);
    EXPECT_EQ (brightness (image.getPixelAt (210, 200)), 0); // between rings 0 and 1
}

TEST (ResonanceBackground, WobbleBendsTheRingsWithTheirLobesAndPhase)
{
    auto crossing = [] (float phase)
    {
        juce::Image image (juce::Image::RGB, 420, 420, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        ResonanceBackground::drawRings (g, 200.0f, 200.0f, 180.0f, juce::Colours::white, 2, 1.0f, 2.0f, 3, 10.0f, phase);

        // Ring 1 on the x axis sits at 90 + 10 sin(1.8 + phase).
        int brightest = 0, at = 0;
        for (int x = 270; x < 320; ++x)
            if (brightness (image.getPixelAt (x, 200)) > brightest)
                brightest = brightness (image.getPixelAt (x, 200)), at = x - 200;
        return at;
    };

    EXPECT_NEAR (crossing (0.0f), 90.0f + 10.0f * std::sin (1.8f), 1.5f);
    EXPECT_NEAR (crossing (-1.8f + juce::MathConstants<float>::halfPi), 100.0f, 1.5f);
    EXPECT_NEAR (crossing (-1.8f - juce::MathConstants<float>::halfPi), 80.0f, 1.5f);
}

TEST (ResonanceBackground, PaintsADarkFieldWithABrightCoreAndDarkerCorners)
{
    ResonanceBackground background;
    background.setSize (1000, 540);
    const auto image = renderAt (background, 0.0);

    const auto core = image.getPixelAt (500, (int) (0.46f * 540.0f));
    const auto corner = image.getPixelAt (1, 1);
    EXPECT_EQ (corner.getAlpha(), 255);
    EXPECT_GT (brightness (core), 300);
    EXPECT_LT (brightness (corner), brightness (juce::Colour (0xff070b0e)));

    // The glow lifts the field between the core and the corner.
    const auto field = image.getPixelAt (300, 120);
    EXPECT_GT (brightness (field), brightness (corner));
    EXPECT_GT (field.getGreen(), field.getRed()); // teal, not grey
}

TEST (ResonanceBackground, TheRingsTurnWithTime)
{
    ResonanceBackground background;
    background.setSize (600, 400);
    const auto early = renderAt (background, 0.0);
    const auto later = renderAt (background, 1.7);

    int moved = 0;
    for (int x = 300; x < 600; ++x)
        moved += early.getPixelAt (x, 184) != later.getPixelAt (x, 184) ? 1 : 0;
    EXPECT_GT (moved, 10);
}

TEST (ResonanceBackground, DrawsTheSamePictureOnADenserDisplay)
{
    ResonanceBackground background;
    background.setSize (300, 200);
    const auto plain = renderAt (background, 2.0);
    const auto dense = renderAt (background, 2.0, 2.0f);

    const juce::Point<int> samples[] = { { 150, 92 }, { 2, 2 }, { 297, 197 }, { 60, 150 }, { 240, 40 }, { 150, 10 } };

    for (auto p : samples)
    {
        const auto a = plain.getPixelAt (p.x, p.y), b = dense.getPixelAt (2 * p.x, 2 * p.y);
        EXPECT_NEAR (brightness (a), brightness (b), 30) << p.x << ", " << p.y;
        EXPECT_EQ (b.getAlpha(), 255);
    }
}

TEST (ResonanceBackground, ZeroAndTinySizesPaintWithoutFailing)
{
    ResonanceBackground background;

    for (auto size : { juce::Point<int> (0, 0), { 0, 50 }, { 50, 0 }, { 1, 1 }, { 3, 2 } })
    {
        background.setSize (size.x, size.y);
        const auto image = renderAt (background, 5.0);
        EXPECT_TRUE (image.isValid());

        juce::Image direct (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (direct);
        background.paint (g);
    }
}

TEST (ResonanceBackground, IsOpaqueAndLetsClicksThrough)
{
    ResonanceBackground background;
    EXPECT_TRUE (background.isOpaque());

    bool self = true, children = true;
    background.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

namespace
{
// The picture as the layers give it, one over another, each ring family stroked as paths
// (drawRings): what the frames must look like however they are drawn.
juce::Image layeredReference (juce::Point<int> size, double t, bool withRings)
{
    juce::Image image (juce::Image::ARGB, size.x, size.y, true);
    juce::Graphics g (image);
    const float w = (float) size.x, h = (float) size.y;
    const juce::Point<float> c (0.5f * w, 0.46f * h);
    const float R = 1.04f * c.getDistanceFrom ({ 0.0f, h });
    const float m = ResonanceBackground::breath (t), tf = (float) t;
    auto radial = [&] (juce::Point<float> centre, float radius, juce::uint32 inner, juce::uint32 outer)
    { return juce::ColourGradient (juce::Colour (inner), centre, juce::Colour (outer), centre.translated (radius, 0.0f), true); };

    g.fillAll (juce::Colour (0xff070b0e));
    auto glow1 = radial (c, R, 0xe616323d, 0x00070b0e);
    glow1.addColour (0.42, juce::Colour (0x8c0c1c22));
    g.setGradientFill (glow1);
    g.fillAll();

    if (withRings)
        ResonanceBackground::drawRings (g, c.x - 0.06f * w, c.y + 0.07f * h, 0.95f * R, juce::Colour (0xff2bd0c0), 9, 0.06f, 0.8f, 7,
                                        0.03f * R * m, -0.22f * tf);

    auto glow2 = radial (c.translated (0.0f, -0.03f * h), 0.46f * R, 0x332dd4bf, 0x002dd4bf);
    glow2.addColour (0.55, juce::Colour (0x0d2dd4bf));
    g.setGradientFill (glow2);
    g.fillAll();

    if (withRings)
        ResonanceBackground::drawRings (g, c.x, c.y, R, juce::Colour (0xff43e3d0), 13, 0.2f, 1.1f, 5, 0.04f * R * m, 0.3f * tf);

    g.setColour (juce::Colour (0x282dd4bf));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (c));
    g.setColour (juce::Colour (0x8ccffdf6));
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (c));
    auto vignette = radial (c, R, 0x00000000, 0x9e000000);
    vignette.addColour (0.5, juce::Colours::transparentBlack);
    vignette.addColour (0.82, juce::Colour (0x38000000));
    g.setGradientFill (vignette);
    g.fillAll();
    return image;
}

// How much the rings lift a pixel over the picture without them, in levels.
int ringLift (const juce::Image& picture, const juce::Image& plain, juce::Point<int> p)
{
    if (! picture.getBounds().contains (p))
        return 0;

    return brightness (picture.getPixelAt (p.x, p.y)) - brightness (plain.getPixelAt (p.x, p.y));
}

// Where rings cross a ray from the centre: the pixels where their lift peaks, with the lift.
std::vector<std::pair<juce::Point<int>, int>> ringCrossings (const juce::Image& picture, const juce::Image& plain,
                                                             juce::Point<float> from, float angle, int minimumLevel)
{
    std::vector<std::pair<juce::Point<int>, int>> samples, peaks;
    const juce::Point<float> step (std::cos (angle), std::sin (angle));

    for (float d = 0.0f; picture.getBounds().contains ((from + step * d).roundToInt()); d += 1.0f)
    {
        const auto p = (from + step * d).roundToInt();
        samples.emplace_back (p, ringLift (picture, plain, p));
    }

    for (size_t i = 1; i + 1 < samples.size(); ++i)
        if (samples[i].second >= minimumLevel && samples[i].second >= samples[i - 1].second && samples[i].second > samples[i + 1].second)
            peaks.push_back (samples[i]);

    return peaks;
}

// The strongest lift of the rings within a pixel of a point (rings crossing a ray at a
// shallow angle peak far along it for a small shift across it).
int liftNear (const juce::Image& picture, const juce::Image& plain, juce::Point<int> p)
{
    int strongest = 0;

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            strongest = juce::jmax (strongest, ringLift (picture, plain, p.translated (dx, dy)));

    return strongest;
}
} // namespace

// The frames draw their rings their own way; side by side with the layers drawn one over
// another with path-stroked rings, they must look the same: close on average, and every ring
// where it belongs (a ring lost, added or moved by a pixel would not change the mean much).
TEST (ResonanceBackground, FramesLookLikeTheLayersWithPathStrokedRings)
{
    for (auto size : { juce::Point<int> (1000, 540), { 2000, 1080 } })
    {
        for (double t : { 0.0, 4.2, 11.7 })
        {
            ResonanceBackground background;
            background.setSize (size.x, size.y);
            const auto frame = renderAt (background, t);
            const auto reference = layeredReference (size, t, true);
            const auto plain = layeredReference (size, t, false);

            double total = 0.0;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                {
                    const auto a = frame.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                    total += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
                }

            const double meanLevels = total / (3.0 * size.x * size.y);
            EXPECT_LE (meanLevels, 1.0) << size.x << " x " << size.y << " at " << t << " s";

            // Along rays from the centre, every clear ring crossing of one picture has one in
            // the other within a pixel and a half, both ways.
            const juce::Point<float> centre (0.5f * (float) size.x, 0.46f * (float) size.y);
            int crossings = 0;

            for (int ray = 0; ray < 24; ++ray)
            {
                const float angle = juce::MathConstants<float>::twoPi * ((float) ray + 0.37f) / 24.0f;

                // Every clear ring crossing of one picture has the ring in the other within a
                // pixel, at least half as bright there: no ring missing, moved or added.
                for (auto [at, level] : ringCrossings (reference, plain, centre, angle, 6))
                {
                    EXPECT_GE (liftNear (frame, plain, at), level / 2)
                        << "ring missing or moved at " << at.toString() << ", " << size.x << " x " << size.y << " at " << t << " s";
                    ++crossings;
                }

                for (auto [at, level] : ringCrossings (frame, plain, centre, angle, 6))
                    EXPECT_GE (liftNear (reference, plain, at), level / 2)
                        << "ring that should not be there at " << at.toString() << ", " << size.x << " x " << size.y << " at " << t << " s";
            }

            EXPECT_GT (crossings, 24 * 8) << "the rays must cross most rings";
        }
    }
}

// Partial repaints (a control over the background changing) show the same moment as the
// frame around them, and a paint clipped to a few rows gives exactly those rows.
TEST (ResonanceBackground, APartOfTheFrameIsThatPartOfTheWholeFrame)
{
    ResonanceBackground background;
    background.setSize (640, 400);
    const auto whole = renderAt (background, 3.3);

    juce::Image part (juce::Image::ARGB, 640, 400, true);
    {
        juce::Graphics g (part);
        g.reduceClipRegion ({ 100, 150, 200, 70 });
        background.paintAt (g, 3.3);
    }

    for (int y = 150; y < 220; ++y)
        for (int x = 100; x < 300; ++x)
            ASSERT_EQ (part.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << ", " << y;

    EXPECT_EQ (part.getPixelAt (50, 50).getAlpha(), 0); // nothing outside the clip
}

// Several controls repainting at once clip the paint to several rectangles: each of them gets
// exactly the whole frame's pixels, whatever its height against the rows drawn together, and
// nothing outside them is touched.
TEST (ResonanceBackground, EveryRectangleOfAClipRegionGetsTheWholeFramesPixels)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Rectangle<int>> rectangles;
    };

    const std::vector<Case> cases {
        { "side by side", { { 10, 40, 120, 90 }, { 400, 40, 200, 90 } } },
        { "stacked, odd heights", { { 0, 0, 640, 3 }, { 50, 31, 300, 33 }, { 20, 200, 600, 65 } } },
        { "down to the bottom edge", { { 300, 330, 340, 70 }, { 0, 399, 640, 1 } } },
    };

    ResonanceBackground background;
    background.setSize (640, 400);
    const auto whole = renderAt (background, 7.9);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::RectangleList<int> region;

        for (const auto& r : c.rectangles)
            region.addWithoutMerging (r);

        juce::Image part (juce::Image::ARGB, 640, 400, true);
        {
            juce::Graphics g (part);
            g.reduceClipRegion (region);
            background.paintAt (g, 7.9);
        }

        int differing = 0, outsideTouched = 0;

        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
            {
                if (region.containsPoint ({ x, y }))
                    differing += part.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;
                else
                    outsideTouched += part.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
            }

        EXPECT_EQ (differing, 0);
        EXPECT_EQ (outsideTouched, 0);
    }
}
