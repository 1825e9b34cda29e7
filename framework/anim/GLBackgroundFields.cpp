// Generative fields and scenes: pure functions of time, level, peak and the settings.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"
#include "framework/anim/HexCells.h"

#include <algorithm>
#include <cmath>

using namespace animdraw;

// Three layers of n ellipses drift over the frame. Each ellipse is filled with a glow that fades
// from a low alpha to transparent, and all of them are drawn through drawSoftLayer.
void GLBackground::drawClouds (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // n is elementCount / 5 held to 6..24. For example, elementCount 60 gives n = 12, which is 36
    // puffs in total.
    const int n = juce::jlimit (6, 24, elementCount / 5);
    const double e = f.V * f.T;
    const float k = (0.3f * L + 0.2f * P) * f.R + 1.0f;
    const double largest = 0.25 * f.m * f.S * std::abs (k); // the largest puff's size v

    // The area bound counts 3n puffs. Each is at most 2v half-wide and 1.1v half-tall, which gives
    // pi * 2 * 1.1 * v squared per puff.
    drawSoftLayer (g, f.W, f.H, 3.0 * n * pi * 2.0 * 1.1 * largest * largest, [&] (juce::Graphics& layer)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < n; ++j)
            {
                // Higher layer indices advance faster with e, so the three layers drift at
                // different speeds.
                const double l = (0.03 * i + 0.05) * e + 1.3 * j;
                const double r = (0.02 * i + 0.04) * e + 0.9 * j;
                const auto x = (float) ((std::sin (0.7 * l + 1.0) * 0.3 + std::sin (l) * 0.5 + 1.0) * 0.5 * f.W);
                const auto y = (float) ((std::sin (0.6 * r + 2.0) * 0.3 + std::sin (r) * 0.4 + 1.0) * 0.5 * f.H);
                const auto v = (float) (std::sin (0.1 * e + 2.3 * j) * 0.1 + 0.15) * f.m * f.S * k;
                const auto halfW = (float) (0.5 * std::sin (1.7 * j) + 1.5) * v;
                const auto halfH = (float) (0.3 * std::cos (2.1 * j) + 0.8) * v;
                // Puff alpha is held to 0.18 at most. At f.B = 1 it swings between 0.02 and 0.14.
                const auto alpha = juce::jlimit (0.0f, 0.18f, (float) (std::sin (0.07 * e + j) * 0.06 + 0.08) * f.B);

                // The glow radius equals halfW, so the fade reaches zero at the horizontal edges.
                // Vertically the ellipse cuts the fade off at halfH.
                setGlow (layer, getPaletteColour (j + i * n).withAlpha (alpha), x, y, halfW);
                layer.fillEllipse (x - halfW, y - halfH, 2.0f * halfW, 2.0f * halfH);
            }
        }
    });
}

// Eight wobbling rings are drawn first. Then n dots spiral from near the centre outward and fade
// as they go. Last comes a centre drawn in bg: a glow out to 3c and a solid disc of radius c.
void GLBackground::drawSingularity (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float r0 = 0.45f * f.m * f.S;
    const float k = (0.3f * P + 0.4f * L) * f.R + 1.0f;
    const int n = juce::jlimit (40, 120, elementCount);
    const float wobble = f.R * L * 0.12f;

    for (int i = 0; i < 8; ++i)
    {
        const float u = (float) i / 8.0f;
        const double v = f.V * f.T * (1.5 * u + 0.5);
        // 49 points over 48 steps make the last point coincide with the first, so the closed ring
        // has no seam.
        const auto ring = polyline (49, true, [&] (int j)
        {
            const double t = twoPi * j / 48.0;
            const double w = std::sin (3.0 * t + v) * 0.15 + 1.0 + std::sin (7.0 * t - 1.3 * v) * 0.08
                             + std::sin (5.0 * t + f.T) * wobble;
            return polar (f.cx, f.cy, t + 0.1 * v, (0.85 * u + 0.15) * r0 * k * w);
        });
        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.6f, (1.0f - 0.7f * u) * f.B)));
        stroke (g, ring, 1.5f * u + 1.5f);
    }

    for (int j = 0; j < n; ++j)
    {
        const double q = (double) j / n;
        // For example, with q = 0, a wrap value of 0.5 and k = 1, d = 0.55 r0. That gives z =
        // 0.45, alpha 0.405 f.B and radius max (1.8 f.B, 1).
        const double d = (0.9 * wrap (0.04 * f.V * f.T + q, 1.0) + 0.1) * r0 * k;
        const double a = (0.003 * j + 0.8) * f.V * f.T + twoPi * q;
        // When r0 is zero, z is set to 0 rather than dividing by it.
        const float z = r0 != 0.0f ? 1.0f - (float) d / r0 : 0.0f;
        const auto p = polar (f.cx, f.cy, a, d);
        g.setColour (pal (j).withAlpha (clamp01 (0.9f * z * f.B)));
        fillCircle (g, p.x, p.y, std::max (4.0f * z * f.B, 1.0f));
    }

    const float c = 0.08f * r0 * k;
    setGlow (g, bg.withAlpha (1.0f), f.cx, f.cy, 3.0f * c);
    fillCircle (g, f.cx, f.cy, 3.0f * c);
    g.setColour (bg);
    fillCircle (g, f.cx, f.cy, c);
}

void GLBackground::drawPortal (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float k = (0.35f * L + 0.25f * P) * f.R + 1.0f;
    const float radius = 0.38f * f.m * f.S * k;
    const double vt = f.V * f.T;

    setRadial (g, colour1.withAlpha (juce::jlimit (0.0f, 0.35f, 0.2f * f.B)), colour3.withAlpha (0.0f),
               f.cx, f.cy, 1.6f * radius);
    fillCircle (g, f.cx, f.cy, 1.6f * radius);

    // The ring radius is radius scaled by 1 plus three sine terms. It swings by up to about 10%
    // plus 8% per unit of f.R * L.
    const auto ringRadius = [&] (double e)
    {
        return (std::sin (4.0 * e + 1.2 * vt) * 0.06 + 1.0 + std::sin (9.0 * e - 0.7 * vt) * 0.04
                + std::sin (6.0 * e + f.T) * f.R * L * 0.08) * radius;
    };

    // The ring is built from 60 separate two-point segments so that each one can take its own
    // colour, alpha and thickness.
    for (int i = 0; i < 60; ++i)
    {
        const double e0 = twoPi * i / 60.0 + 0.4 * vt;
        const double e1 = twoPi * (i + 1) / 60.0 + 0.4 * vt;
        juce::Path segment;
        segment.startNewSubPath (polar (f.cx, f.cy, e0, ringRadius (e0)));
        segment.lineTo (polar (f.cx, f.cy, e1, ringRadius (e1)));

        // d is the angular distance of e0 + vt from the nearest multiple of two pi, in 0..pi. The
        // highlight peaks where d = 0. For example, d = 0.5 gives highlight 0.33 and thickness
        // about 2.17 f.B, while d = 0 gives thickness 4.5 f.B.
        const auto d = (float) std::abs (std::fmod (e0 + vt + pi, (double) twoPi) - pi);
        const auto colour = lerp (colour1, colour2, (float) i / 60.0f).withMultipliedBrightness (f.B);
        const float highlight = 1.5f * std::exp (-6.0f * d * d) * (f.R * P + 1.0f);
        g.setColour (colour.withAlpha (clamp01 ((highlight + 1.0f) * 0.85f * f.B)));
        roundStroke (g, segment, (3.0f * std::exp (-3.0f * d) + 1.5f) * f.B);
    }

    // A bg glow out to 0.72 of the radius darkens the middle of the portal over the inner edge of
    // the ring.
    setGlow (g, bg.withAlpha (1.0f), f.cx, f.cy, 0.72f * radius);
    fillCircle (g, f.cx, f.cy, 0.72f * radius);

    // n is elementCount / 8 held to 8..20. These dots orbit just outside the ring, at radius times
    // k times 0.85 to 1.15.
    const int n = juce::jlimit (8, 20, elementCount / 8);
    for (int j = 0; j < n; ++j)
    {
        const double a = vt * (0.04 * j + 0.6) + twoPi * j / n;
        const double dist = (std::sin (2.1 * j + vt) * 0.15 + 1.0) * radius * k;
        const auto p = polar (f.cx, f.cy, a, dist);
        g.setColour (pal (j).withAlpha (clamp01 (0.7f * f.B)));
        fillCircle (g, p.x, p.y, std::max ((f.R * L * 0.4f + 1.0f) * 3.0f * f.B, 1.5f));
    }
}

// hexcells::honeycomb lays out the cells and asks the callback for each cell's colour from its
// index and w, with alpha capped at 0.8. The finished cells are then drawn by one of two routes.
void GLBackground::drawHexGrid (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double vt = f.V * f.T;
    const hexcells::Shape shape { 0.06 * f.m * f.S, (0.3 * P + 0.4 * L) * f.R + 1.0, 0.2 * vt, f.B };

    const auto cells = hexcells::honeycomb (f.W, f.H, shape.h, vt, [&] (int index, double w)
    {
        return pal (index).withAlpha (juce::jlimit (0.0f, 0.8f, (float) (0.5 * w + 0.3) * f.B));
    });

    // hexcells::stampingPays picks the route from the cell count and the shape: stamped cells or
    // stroked cells.
    if (hexcells::stampingPays (cells.size(), shape))
        hexcells::stampCells (g, f.W, f.H, cells, shape);
    else
        hexcells::strokeCells (g, cells, shape);
}

// Seven concentric polygons are drawn, each with 8 to 13 sides from morphPolySides. Odd-indexed
// polygons turn the opposite way to even ones, and every vertex radius is modulated by a sine of
// its angle.
void GLBackground::drawMorphPoly (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float l = 0.42f * f.m * f.S;
    const float k = (0.4f * L + 0.25f * P) * f.R + 1.0f;
    const float thickness = 2.0f * f.R * P + 1.0f;
    const double vt = f.V * f.T;

    for (int i = 0; i < 7; ++i)
    {
        const double o = i / 7.0;
        const int sides = morphPolySides (i, vt);
        const float alpha = juce::jlimit (0.0f, 0.7f, (float) (0.3 * std::sin (3.0 * o + vt) + 0.4) * f.B);
        const double turn = (0.15 * o + 0.2) * vt * ((i % 2) != 0 ? -1.0 : 1.0);

        // sides + 1 points are generated, so the last vertex repeats the first at a full turn.
        const auto polygon = polyline (sides + 1, true, [&] (int q)
        {
            const double angle = twoPi * q / sides + turn;
            // The base radius runs from 0.2 l for the innermost polygon to about 0.886 l for the
            // outermost. The sine adds up to 10%, and 0.08 f.R L adds more.
            const double radius = (0.8 * o + 0.2) * l * k * (0.1 * std::sin (1.5 * vt + 3.0 * angle) + 1.0 + 0.08 * f.R * L);
            return polar (f.cx, f.cy, angle, radius);
        });

        g.setColour (pal (i).withAlpha (alpha));
        stroke (g, polygon, thickness);
    }
}

// Fifteen lines of 21 points run across the frame and 21 lines of 15 points run down it. Every
// point is displaced by two moving sines whose size scales with k, which warps the lattice.
void GLBackground::drawWarpGrid (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double k = (0.3 * P + 0.5 * L) * f.R + 1.0;
    const double e = f.V * f.T;

    g.setColour (pal (0).withAlpha (0.35f * f.B));
    for (int i = 0; i <= 14; ++i)
    {
        const double l = i / 14.0;
        stroke (g, polyline (21, false, [&] (int j)
        {
            const double u = j / 20.0;
            // At k = 1 the horizontal offset stays within 0.065 of f.W, so neighbouring lines,
            // 1/14 apart, bend but stay apart.
            return juce::Point<float> ((float) ((std::sin (3.0 * pi * u + 0.7 * e) * 0.025 * k + std::sin (twoPi * l + e) * 0.04 * k + u) * f.W),
                                       (float) ((std::cos (twoPi * u + 0.8 * e) * 0.04 * k + std::cos (1.1 * e + 3.0 * pi * l) * 0.025 * k + l) * f.H));
        }), 0.8f);
    }

    g.setColour (pal (1).withAlpha (0.35f * f.B));
    for (int j = 0; j <= 20; ++j)
    {
        const double l = j / 20.0;
        stroke (g, polyline (15, false, [&] (int q)
        {
            const double u = q / 14.0;
            return juce::Point<float> ((float) ((std::sin (twoPi * u + e) * 0.04 * k + std::sin (0.7 * e + 3.0 * pi * l) * 0.025 * k + l) * f.W),
                                       (float) ((std::cos (3.0 * pi * u + 1.1 * e) * 0.025 * k + std::cos (0.8 * e + twoPi * l) * 0.04 * k + u) * f.H));
        }), 0.8f);
    }
}

// Three arms, a third of a turn apart, each make five full turns over 300 points. The radius
// follows 1.618 to the power -3o times (o + 0.05): it rises from 0.05 scale to a peak of about
// 0.274 scale near o = 0.64, then falls to about 0.248 scale.
void GLBackground::drawFibSpiral (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double scale = 0.46 * f.m * f.S * ((0.3 * L + 0.2 * P) * f.R + 1.0);
    const float alpha = juce::jlimit (0.0f, 0.8f, 0.6f * f.B);
    const double e = f.V * f.T;

    for (int i = 0; i < 3; ++i)
    {
        const auto spiral = polyline (300, false, [&] (int j)
        {
            const double o = j / 300.0;
            const double r = std::pow (1.618034, -3.0 * o) * scale * (o + 0.05);
            const double a = 10.0 * pi * o + twoPi * i / 3.0 + 0.3 * e;
            return juce::Point<float> ((float) ((std::sin (20.0 * o + e) * f.R * L * 0.1 + 1.0) * std::cos (a) * r + f.cx),
                                       (float) ((f.R * P * 0.1 * std::cos (20.0 * o + e) + 1.0) * std::sin (a) * r + f.cy));
        });
        g.setColour (pal (i).withAlpha (alpha));
        stroke (g, spiral, 1.2f);
    }
}

// Two sets of 29 concentric rings orbit their own moving centres. Where the sets overlap their
// ring spacing interferes, and the inner rings carry the higher alpha.
void GLBackground::drawMoire (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double k = (0.3 * L + 0.2 * P) * f.R + 1.0;
    const double e = f.V * f.T;

    for (int q = 0; q < 2; ++q)
    {
        const auto x = (float) (std::sin ((0.1 * q + 0.3) * e) * 0.12 * f.W * k + (0.2 * q + 0.4) * f.W);
        const auto y = (float) (std::cos ((0.15 * q + 0.2) * e) * 0.12 * f.H * k + f.cy);

        for (int i = 1; i <= 29; ++i)
        {
            g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.4f, (1.0f - (float) i / 30.0f) * 0.35f * f.B)));
            ring (g, x, y, 0.55f * f.m * f.S * (float) i / 30.0f, 1.0f);
        }
    }
}

// An arrow is drawn at the centre of each cell in a 28 by 18 grid. The arrow's angle is 2a, where
// a = sin times cos times pi lies within plus or minus pi, so the direction can cover two full
// turns across the field.
void GLBackground::drawFlowField (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float cw = f.W / 28.0f, ch = f.H / 18.0f;
    const float length = 0.4f * cw * f.S * ((0.4f * L + 0.2f * P) * f.R + 1.0f);
    const double vt = f.V * f.T;

    for (int i = 0; i < 18; ++i)
    {
        for (int j = 0; j < 28; ++j)
        {
            const float x = (float) j * cw + cw / 2.0f, y = (float) i * ch + ch / 2.0f;
            const auto a = (float) (std::sin (twoPi * j / 28.0 + vt) * std::cos (0.7 * vt + twoPi * i / 18.0) * pi);
            g.setColour (pal (i + j).withAlpha (juce::jlimit (0.0f, 0.7f, (std::abs (std::sin (2.0f * a)) * 0.4f + 0.3f) * f.B)));
            g.drawArrow ({ x, y, x + length * std::cos (2.0f * a), y + length * std::sin (2.0f * a) }, 0.5f, 0.18f * cw, 0.22f * ch);
        }
    }
}

// Three sources drift on small loops, and each one emits 17 rings. Each ring's pulse c depends on
// 2 f.V f.T - 0.6 j, so a given brightness moves to larger j as time grows and the rings appear to
// travel outward.
void GLBackground::drawWaveInterference (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double e = f.V * f.T;
    const juce::Point<float> sources[3] = {
        { (float) ((0.1 * std::sin (0.4 * e) + 0.3) * f.W), (float) ((0.1 * std::cos (0.3 * e) + 0.35) * f.H) },
        { (float) ((0.1 * std::cos (0.35 * e) + 0.7) * f.W), (float) ((0.1 * std::sin (0.45 * e) + 0.35) * f.H) },
        { (float) ((0.05 * std::sin (0.5 * e) + 0.5) * f.W), (float) ((0.1 * std::cos (0.25 * e) + 0.7) * f.H) },
    };
    const float k = (0.3f * P + 0.5f * L) * f.R + 1.0f;

    for (int i = 0; i < 3; ++i)
    {
        for (int j = 1; j <= 17; ++j)
        {
            const double u = 2.0 * f.V * f.T - 0.6 * j;
            const auto c = (float) (std::cos (0.7 * u) * std::sin (u) * 0.5 + 0.5);
            // The ring-index falloff is capped at 0.45 first. The pulse then scales it by 0.5 to
            // 1.
            const float alpha = (0.5f * c + 0.5f) * juce::jlimit (0.0f, 0.45f, (1.0f - (float) j / 18.0f) * 0.4f * f.B * k);
            g.setColour (pal (i).withAlpha (alpha));
            ring (g, sources[i].x, sources[i].y, 0.06f * f.m * (float) j * f.S * k, 2.0f * c * f.B + 0.5f);
        }
    }
}

// Five strings span the full width, each bending in mode 1 + 0.7 i. The sin (pi t) envelope is
// zero at t = 0 and t = 1, so both ends stay on the string's baseline of (0.7 q + 0.15) f.H. For
// string 4 that baseline is 0.71 f.H.
void GLBackground::drawVibratingString (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double amp = 0.12 * f.H;
    const double k = (0.3 * P + 0.5 * L) * f.R + 1.0;
    const float thickness = 2.0f * f.R * P + 1.0f;

    for (int i = 0; i < 5; ++i)
    {
        const double q = i / 5.0;
        const auto string = polyline (121, false, [&] (int j)
        {
            const double t = j / 120.0;
            const double y = std::sin (f.V * f.T * (0.3 * q + 1.0)) * std::sin (twoPi * t * (0.7 * i + 1.0))
                             * (0.5 * q + 0.5) * amp * f.S * k * std::sin (pi * t) + (0.7 * q + 0.15) * f.H;
            return juce::Point<float> ((float) (t * f.W), (float) y);
        });
        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.8f, (float) (0.3 * std::sin (3.0 * q) + 0.5) * f.B)));
        stroke (g, string, thickness);
    }
}

// Sixty-four spokes run from an inner ring at 0.8 h out to (0.8 u f.S + 1) h. The u value comes
// from two moving sines plus terms in P and L. The spoke ends are also gathered into the two
// closed rings that are stroked at the end.
void GLBackground::drawRadialFFT (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double h = 0.2 * f.m * f.S;
    const double vt = f.V * f.T;
    juce::Path outerRing, innerRing;

    for (int i = 0; i < 64; ++i)
    {
        const double o = i / 64.0;
        const double t = pi * o;
        const double u = std::abs (std::sin (2.0 * vt + 8.0 * t)) * 0.5 + std::abs (std::sin (3.0 * t + 1.3 * vt)) * 0.3
                         + (std::abs (std::sin (2.0 * t)) * 0.4 * P + 0.3 * L) * f.R;
        const double angle = twoPi * o;
        const auto outer = polar (f.cx, f.cy, angle, (0.8 * u * f.S + 1.0) * h);
        const auto inner = polar (f.cx, f.cy, angle, 0.8 * h);

        g.setColour (pal (i).withAlpha (0.5f * f.B * (float) u));
        g.drawLine ({ inner, outer }, 2.0f * (float) u * f.B + 1.0f);

        // Both rings are built point by point inside the spoke loop, so they pass exactly through
        // the spoke ends.
        if (i == 0)
        {
            outerRing.startNewSubPath (outer);
            innerRing.startNewSubPath (inner);
        }
        else
        {
            outerRing.lineTo (outer);
            innerRing.lineTo (inner);
        }
    }

    outerRing.closeSubPath();
    innerRing.closeSubPath();
    g.setColour (pal (0).withAlpha (0.6f * f.B));
    stroke (g, outerRing, 1.0f);
    g.setColour (pal (1).withAlpha (0.4f * f.B));
    stroke (g, innerRing, 1.0f);
}

// Forty-eight rays start at 0.15 h and turn slowly with 0.2 vt. Their length, alpha and width all
// follow the same u. A glow of radius 0.25 h sits over the centre.
void GLBackground::drawSoundBurst (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double h = 0.45 * f.m * f.S;
    const double k = (0.6 * L + 0.5 * P) * f.R + 1.0;
    const double vt = f.V * f.T;

    for (int i = 0; i < 48; ++i)
    {
        const double t = i / 48.0;
        const double u = std::abs (std::sin (6.0 * pi * t + 3.0 * vt)) * 0.6 + (std::abs (std::sin (pi * t)) * 0.4 * P + 0.3 * L) * f.R;
        const double angle = 0.2 * vt + twoPi * t;
        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.9f, 0.8f * (float) u * f.B)));
        g.drawLine ({ polar (f.cx, f.cy, angle, 0.15 * h), polar (f.cx, f.cy, angle, (0.8 * u + 0.2) * h * k) },
                    3.0f * (float) u * f.B + 1.0f);
    }

    setGlow (g, pal (0).withAlpha (0.6f * f.B * (float) k), f.cx, f.cy, 0.25f * (float) h);
    fillCircle (g, f.cx, f.cy, 0.25f * (float) h);
}

// n cells travel around a loop. A cell's q rises from 0 to 1 as its wrapped phase goes from 0.5 to
// 0.75, and stays at 1 until the wrap resets. While q > 0 the cell is drawn as two daughters that
// move apart by 1.6 q w and shrink to 0.8 w.
void GLBackground::drawMitosis (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const int n = juce::jlimit (3, 12, elementCount / 15);
    const float k = (0.3f * L + 0.2f * P) * f.R + 1.0f;
    const float fade = 0.5f * f.B;
    const double e = f.V * f.T;

    const auto drawCell = [&] (int i, float x, float y, float radius, float ringWidth, float nucleus)
    {
        setRadial (g, pal (i).withAlpha (fade), pal (i + 1).withAlpha (0.0f), x, y, radius);
        fillCircle (g, x, y, radius);
        g.setColour (pal (i).withAlpha (fade + 0.2f));
        ring (g, x, y, radius, ringWidth);
        g.setColour (pal (i + 2).withAlpha (fade + 0.3f));
        fillCircle (g, x, y, nucleus * radius);
    };

    for (int i = 0; i < n; ++i)
    {
        const double a = twoPi * i / n;
        const auto x = (float) ((std::cos (0.15 * e + a) * 0.3 + 0.5) * f.W);
        const auto y = (float) ((std::sin (1.3 * a + 0.1 * e) * 0.25 + 0.5) * f.H);
        const float w = 0.08f * f.m * f.S * k;
        // For example, a wrapped phase of 0.6 gives q = 0.4, which puts the daughters at plus or
        // minus 0.32 w, each with radius 0.92 w.
        const float q = juce::jlimit (0.0f, 1.0f, (float) (wrap (0.37 * i + 0.2 * e, 1.0) - 0.5) * 4.0f);

        if (q > 0.0f)
        {
            const float daughter = (1.0f - 0.2f * q) * w;
            drawCell (i, x - 0.8f * q * w, y, daughter, 1.0f, 0.35f);
            drawCell (i, x + 0.8f * q * w, y, daughter, 1.0f, 0.35f);
        }
        else
        {
            drawCell (i, x, y, w, 1.5f, 0.3f);
        }
    }
}

// Each jellyfish is a closed dome over half a turn that bulges above y0, filled with a vertical
// gradient and outlined. Below it hang eight tentacles of 20 segments each.
void GLBackground::drawJellyfish (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const int n = juce::jlimit (2, 5, elementCount / 30);
    const float k = (0.3f * L + 0.2f * P) * f.R + 1.0f;
    const float w = 0.12f * f.m;
    const float fade = 0.3f * f.B;
    const double e = f.V * f.T;

    for (int i = 0; i < n; ++i)
    {
        const double a = twoPi * i / n;
        const auto x = (float) (std::sin (0.3 * e + a) * 0.06 * f.W + (0.6 * i / n + 0.2) * f.W);
        const auto y0 = (float) ((0.2 * std::sin (0.4 * e + a) + 0.3) * f.H);
        const auto D = (float) (0.2 * std::sin (1.5 * e + a) + 0.8) * w * f.S * k;

        const auto bell = polyline (33, true, [&] (int q)
        {
            const double b = pi * q / 32.0;
            return juce::Point<float> ((float) ((std::sin (e + 6.0 * b) * 0.1 + 1.0) * std::cos (b) * D + x),
                                       (float) (y0 - 0.7 * std::sin (b) * D));
        });

        // Normally the gradient runs 0.8 D, from y0 - 0.5 D down to y0 + 0.3 D. When that length
        // is tiny, the end point is placed 0.001 below the start instead, so the gradient never
        // has zero length.
        const float gradientEnd = std::abs (0.8f * D) > 1.0e-3f ? y0 + 0.3f * D : y0 - 0.5f * D + 1.0e-3f;
        g.setGradientFill (juce::ColourGradient (pal (i).withAlpha (fade), x, y0 - D / 2.0f,
                                                 pal (i + 1).withAlpha (0.0f), x, gradientEnd, false));
        g.fillPath (bell);
        g.setColour (pal (i).withAlpha (fade + 0.2f));
        stroke (g, bell, 1.0f);

        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.5f, fade)));
        for (int q = 0; q < 8; ++q)
        {
            // Roots are placed at cos (pi q / 8) times 0.8 D: tentacle 0 sits at +0.8 D and
            // tentacle 7 near -0.74 D.
            const auto sx = (float) (std::cos (pi * q / 8.0) * 0.8 * D + x);
            juce::Path tentacle;
            tentacle.startNewSubPath (sx, y0);
            for (int l = 1; l <= 20; ++l)
                tentacle.lineTo ((float) (sx + std::sin (3.0 * pi * l / 20.0 + 2.0 * e + q) * 0.2 * D),
                                 (float) (y0 + (std::sin (q + i) * 0.5 + 1.0) * D * l / 20.0));
            stroke (g, tentacle, 0.8f);
        }
    }
}

// n plankton are drawn, each as a radial-filled disc with six lines. Each line runs from the rim
// at v to a tip between 0.2 v and 1.8 v, so a line can point inward or outward as it pulses.
void GLBackground::drawPlankton (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // n is elementCount / 3 held to 15..60.
    const int n = juce::jlimit (15, 60, elementCount / 3);
    const float k = (0.3f * P + 0.4f * L) * f.R + 1.0f;
    const float h = 0.018f * f.m;
    const double e = f.V * f.T;

    for (int i = 0; i < n; ++i)
    {
        const double a = twoPi * i / n;
        const auto x = (float) ((std::sin ((0.001 * i + 0.08) * e + 2.3 * a) * 0.45 + 0.5) * f.W);
        const auto y = (float) ((std::cos ((0.0008 * i + 0.06) * e + 1.7 * a) * 0.4 + 0.5) * f.H);
        const auto v = (float) (std::sin (1.3 * i + e) * 0.5 + 0.5) * h * f.S * k;
        const float b = juce::jlimit (0.0f, 0.8f, (float) (0.4 * std::sin (0.5 * e + i) + 0.4) * f.B);

        setRadial (g, pal (i).withAlpha (b), pal (i + 1).withAlpha (0.0f), x, y, v);
        fillCircle (g, x, y, v);

        for (int q = 0; q < 6; ++q)
        {
            const double angle = twoPi * q / 6.0;
            const double tip = v + std::sin (3.0 * f.V * f.T + angle + i) * 0.8 * v;
            g.setColour (pal (i + q).withAlpha (0.6f * b));
            g.drawLine ({ polar (x, y, angle, v), polar (x, y, angle, tip) }, 0.7f);
        }
    }
}

// Twelve rings have radius A from 0.1 R0 to 0.925 R0. Their centres wander around (f.cx, f.cy) by
// amounts that grow with the ring index. Line width and alpha rise with q.
void GLBackground::drawHypnoSpinner (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double R0 = ((0.3 * L + 0.2 * P) * f.R + 1.0) * 0.46 * f.m * f.S;
    const double e = f.V * f.T;

    for (int i = 0; i < 12; ++i)
    {
        const double q = i / 12.0;
        const double A = (0.9 * q + 0.1) * R0;
        const auto x = (float) (f.cx + std::sin ((0.5 * q + 1.0) * e + pi * q) * A * (0.3 * q + 0.3));
        const auto y = (float) (f.cy + std::cos ((0.3 * q + 0.7) * e + 2.0 * q) * A * (0.3 * q + 0.2));
        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.65f, (float) (0.25 * std::sin (6.0 * q + e) + 0.4) * f.B)));
        ring (g, x, y, (float) A, 2.0f * (float) q * f.B + 1.0f);
    }
}

// A 24 by 16 grid draws a bottom wall and a right wall for each cell. Whether each wall appears
// depends only on its cell indices, so the layout is the same in every frame. A marker then glides
// over the maze.
void GLBackground::drawMaze (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float k = (0.3f * L + 0.2f * P) * f.R + 1.0f;
    const float cw = f.W / 24.0f, ch = f.H / 16.0f;
    const double vt = f.V * f.T;

    for (int i = 0; i < 16; ++i)
    {
        for (int j = 0; j < 24; ++j)
        {
            const double d = std::hypot (j / 24.0 - 0.5, i / 16.0 - 0.5);
            const auto w = (float) std::sin (6.0 * d - 1.5 * vt);
            // Alpha follows a sine of the distance from the centre minus 1.5 vt, so bands of
            // brightness move outward across the walls.
            g.setColour (pal (i + j).withAlpha (juce::jlimit (0.0f, 0.6f, (0.5f * w + 0.5f) * 0.5f * f.B)));

            const float x0 = (float) j * cw, x1 = (float) (j + 1) * cw;
            const float y0 = (float) i * ch, y1 = (float) (i + 1) * ch;

            // This wall appears wherever sin (3.7 j + 2.3 i) exceeds 0.1.
            if (0.5 * std::sin (3.7 * j + 2.3 * i) + 0.5 > 0.55)
                g.drawLine (x0, y1, x1, y1, 1.0f);
            if (0.5 * std::cos (2.9 * j + 4.1 * i) + 0.5 > 0.55)
                g.drawLine (x1, y0, x1, y1, 1.0f);
        }
    }

    // p sweeps 0..pi and then repeats, carrying the marker along a path kept within 0.1 to 0.9 of
    // each dimension.
    const double p = wrap (0.15 * vt, 1.0) * pi;
    const auto x = (float) ((std::abs (std::sin (4.0 * p)) * 0.8 + 0.1) * f.W);
    const auto y = (float) ((std::abs (std::cos (3.0 * p)) * 0.8 + 0.1) * f.H);
    // The glow is set for twice the disc's radius, so only the inner half of the fade is drawn.
    setGlow (g, pal (0).withAlpha (0.9f * f.B), x, y, 0.8f * cw * k);
    fillCircle (g, x, y, 0.4f * cw * k);
}

// Each seed gets a closed polygon through the midpoints between itself and its nearest other
// seeds, taken in order of distance. The polygon is filled, then outlined in the next palette
// colour.
void GLBackground::drawLiquidCrystal (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    constexpr int maxSeeds = 30;
    // n is held to 8..maxSeeds, so the fixed arrays seeds and order always have room.
    const int n = juce::jlimit (8, maxSeeds, elementCount / 8);
    const double vt = f.V * f.T;

    std::array<juce::Point<float>, maxSeeds> seeds;
    for (int i = 0; i < n; ++i)
        seeds[(size_t) i] = { (float) ((std::sin ((0.002 * i + 0.08) * vt + 2.3 * i) * 0.5 + 0.5) * f.W),
                              (float) ((std::cos ((0.002 * i + 0.06) * vt + 1.7 * i) * 0.5 + 0.5) * f.H) };

    const float q = juce::jlimit (0.0f, 0.5f, 0.35f * f.B * ((0.3f * P + 0.4f * L) * f.R + 1.0f));
    // Since n is at least 8 there are at least 7 other seeds, so neighbours is always 5.
    const int neighbours = std::min (n - 1, 5);
    std::array<int, maxSeeds> order {};

    for (int i = 0; i < n; ++i)
    {
        const auto seed = seeds[(size_t) i];
        int count = 0;
        for (int j = 0; j < n; ++j)
            if (j != i)
                order[(size_t) count++] = j;

        // Only the first count entries are sorted, and they hold the n - 1 other seed indices for
        // this i.
        std::sort (order.begin(), order.begin() + count, [&] (int a, int b)
        {
            return seed.getDistanceFrom (seeds[(size_t) a]) < seed.getDistanceFrom (seeds[(size_t) b]);
        });

        const auto cell = polyline (neighbours, true, [&] (int m)
        {
            return (seed + seeds[(size_t) order[(size_t) m]]) * 0.5f;
        });

        g.setColour (pal (i).withAlpha (q));
        g.fillPath (cell);
        g.setColour (pal (i + 1).withAlpha (q + 0.15f));
        stroke (g, cell, 0.8f);
    }
}

void GLBackground::drawCubeField (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // o is the edge size of each box. h and t are the horizontal and vertical legs of an edge at
    // 30 degrees: about 0.866 o and 0.5 o.
    const float o = 0.045f * f.m * f.S;
    const float h = std::cos (pi / 6.0f) * o, t = std::sin (pi / 6.0f) * o;
    const double e = f.V * f.T;

    const auto face = [&] (juce::Colour fill, juce::Colour edge, const std::array<juce::Point<float>, 4>& corners)
    {
        const auto p = polyline (4, true, [&] (int i) { return corners[(size_t) i]; });
        g.setColour (fill);
        g.fillPath (p);
        g.setColour (edge);
        stroke (g, p, 0.4f);
    };

    for (int i = 0; i <= 9; ++i)
    {
        // Each of the 10 rows holds 14 boxes, with c running from 22 - i down to 9 - i.
        for (int c = 22 - i; c >= 9 - i; --c)
        {
            const float x = (float) (2 * i + c - 18) * h + f.cx;
            const float y = 0.55f * f.H + 0.5f * (float) c * t;
            const double D = std::hypot ((double) (i + c - 16), (double) (4 - i));
            // F is the box height. Two sines of the distance D from grid position (16, 4) move
            // waves through it. At f.R = 0 it ranges from 0.54 o to 0.99 o.
            const auto F = (float) (((1.2 * P * (0.5 * std::sin (0.3 * D - 4.0 * e) + 0.5) + 0.6 * L) * f.R + 1.0)
                                    * ((0.5 * std::sin (0.5 * D - 2.0 * e) + 0.5) * 0.5 + 0.3) * 1.8 * o);
            const auto base = pal (c);
            const auto top = base.brighter (0.4f).withAlpha (0.85f * f.B);
            const auto left = base.darker (0.3f).withAlpha (0.75f * f.B);
            const auto right = base.darker (0.55f).withAlpha (0.7f * f.B);

            // The top face is the diamond lifted by F. The left and right faces hang from it down
            // to the base at y, and the right face is the darkest.
            face (top, top.darker (0.3f), {{ { x, y - F }, { x + h, y - F + t }, { x, y - F + 2 * t }, { x - h, y - F + t } }});
            face (left, left.darker (0.2f), {{ { x - h, y - F + t }, { x, y - F + 2 * t }, { x, y + 2 * t }, { x - h, y + t } }});
            face (right, right.darker (0.2f), {{ { x, y - F + 2 * t }, { x + h, y - F + t }, { x + h, y + t }, { x, y + 2 * t } }});
        }
    }
}

// Layers are painted in order: a tilted backdrop glow, six soft blobs, four spiral arms, a
// two-layer core, 60 fixed background stars, and a flare when P is above 0.3.
void GLBackground::drawGalaxy (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float s = 0.46f * f.m * f.S;
    const double q = 0.08 * f.V * f.T;
    const float k = (0.2f * P + 0.25f * L) * f.R + 1.0f;
    const double vt = f.V * f.T;

    setGlow (g, colour3.withAlpha (0.12f * f.B), f.cx, f.cy, 1.3f * s);
    // The glow radius is 1.3 s, so the fade spans the ellipse's full half-width. Vertically the
    // ellipse ends at 0.5 s, before the glow has faded.
    g.fillEllipse (centred (f.cx, f.cy, 2.6f * s, s));

    for (int t = 0; t < 6; ++t)
    {
        const double angle = twoPi * t / 6.0 + 0.3 * q;
        const double dist = (t / 12.0 + 0.2) * s;
        const auto x = (float) (f.cx + std::cos (angle) * dist * k);
        const auto y = (float) (f.cy + std::sin (angle) * dist * 0.45 * k);
        const auto b = (float) (0.1 * std::sin (1.7 * t) + 0.15) * s;
        const float a = juce::jlimit (0.0f, 0.2f, (float) (0.08 * std::sin (0.2 * vt + t) + 0.1) * f.B);
        setRadial (g, pal (t).withAlpha (a), pal (t + 1).withAlpha (0.0f), x, y, b);
        g.fillEllipse (centred (x, y, 2.0f * b, b));
    }

    for (int i = 0; i < 4; ++i)
    {
        const bool even = (i % 2) == 0;
        // Even arms have 180 points and a wider scatter; odd arms have 80 points with lower alpha.
        const int count = even ? 180 : 80;
        const double spread = even ? 0.06 : 0.04;
        const float scale = even ? 0.7f : 0.4f;

        for (int j = 0; j < count; ++j)
        {
            const double E = (double) j / count;
            // Each arm winds two full turns as E goes from 0 to 1, and the arms start a quarter
            // turn apart.
            const double a = 4.0 * pi * E + pi * i / 2.0 + q;
            // d pushes each point sideways to the arm's direction by a fixed pseudo-random amount,
            // and that amount shrinks toward the arm's tip.
            const double d = (0.5 * std::sin (0.73 * j) + 0.5) * (1.0 - E) * spread * s;
            const auto x = (float) (std::cos (a) * E * s * k + f.cx + std::cos (a + pi / 2.0) * d);
            const auto y = (float) (std::sin (a) * E * s * k * 0.45 + f.cy + std::sin (a + pi / 2.0) * d * 0.45);
            const float N = juce::jlimit (0.0f, 0.9f, (float) ((1.0 - 0.5 * E) * scale * (0.3 * std::sin (2.0 * vt + 0.4 * j + pi * i / 2.0) + 0.7)) * f.B);
            const auto colour = lerp (colour1, colour2, (float) E).withAlpha (N).withMultipliedBrightness (f.B);
            // Dot radius shrinks from 2.2 f.B f.S at the core toward the tip, with a floor of 0.3.
            const float r = std::max ((float) (1.0 - 0.7 * E) * 2.2f * f.B * f.S, 0.3f);

            g.setColour (colour);
            fillCircle (g, x, y, r);

            // Every 15th point of an even arm also gets a glow of radius 4r, which makes 12 glows
            // per even arm.
            if (even && j % 15 == 0)
            {
                setGlow (g, colour.withAlpha (0.4f * N), x, y, 4.0f * r);
                fillCircle (g, x, y, 4.0f * r);
            }
        }
    }

    const float u = (f.R * P * 0.4f + 1.0f) * 0.08f * s;
    setRadial (g, juce::Colours::white.withAlpha (0.95f * f.B), pal (0).withAlpha (0.0f), f.cx, f.cy, 3.0f * u);
    g.fillEllipse (centred (f.cx, f.cy, 6.0f * u, 2.6f * u));
    setRadial (g, juce::Colours::white.withAlpha (f.B), pal (1).withAlpha (0.3f * f.B), f.cx, f.cy, u);
    g.fillEllipse (centred (f.cx, f.cy, 2.0f * u, 0.9f * u));

    for (int i = 0; i < 60; ++i)
    {
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 0.6f, (float) (0.4 * std::sin (0.3 * vt + 2.3 * i) + 0.2) * f.B)));
        // Star positions come from wrap (0.137 i) and wrap (0.291 i), so they stay fixed from
        // frame to frame. The radius swings between 0 and 0.8.
        fillCircle (g, (float) wrap (0.137 * i, 1.0) * f.W, (float) wrap (0.291 * i, 1.0) * f.H,
                    (float) (0.4 * std::sin (0.5 * vt + 1.9 * i) + 0.4));
    }

    if (P > 0.3f)
    {
        // F reaches 3 u only when P * f.R is 1. The flare is 2 F wide and 0.9 F tall.
        const float F = 3.0f * u * P * f.R;
        setRadial (g, pal (0).withAlpha (juce::jlimit (0.0f, 0.4f, 0.35f * P * f.B)), pal (0).withAlpha (0.0f), f.cx, f.cy, F);
        g.fillEllipse (centred (f.cx, f.cy, 2.0f * F, 0.9f * F));
    }
}
