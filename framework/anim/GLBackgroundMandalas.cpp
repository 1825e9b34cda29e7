// Mandalas: slowly turning symmetric figures centred on the component, drawn on the raw
// background colour so that brightness dims only the figure.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <cmath>

using namespace animdraw;

namespace
{
/** An ellipse `length` long along `angle` and `width` across, centred at `distance` from (cx, cy)
    in that direction. */
juce::Path petal (float cx, float cy, float angle, float distance, float length, float width)
{
    juce::Path p;
    // The ellipse is built centred on the origin, so the rotation turns it about its own middle
    // before it is moved out.
    p.addEllipse (-0.5f * length, -0.5f * width, length, width);
    const auto centre = polar (cx, cy, angle, distance);
    // Rotation comes before translation, so the long axis lies along `angle` and the centre lands
    // exactly on the polar point; the other order would swing the petal around the origin.
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    return p;
}

/** Breathing factor R L a + 1 + R P b of most mandalas. */
float breathing (float R, float L, float P, float a, float b) noexcept
{
    // Example: R = 1, L = 0.5, P = 0.25, a = 0.15, b = 0.08 gives 0.075 + 1 + 0.02 = 1.095. With R
    // = 0 the factor is exactly 1, so the figure keeps its base size.
    return R * L * a + 1.0f + R * P * b;
}
} // namespace

void GLBackground::drawPolygon (juce::Graphics& g, float centreX, float centreY, float radius, int sides,
                                float rotation, float thickness)
{
    // Zero or negative sides draw nothing. One side gives a single-point subpath, and two sides
    // give a doubled line.
    if (sides < 1)
        return;

    juce::Path p;
    for (int i = 0; i < sides; ++i)
    {
        // Vertices are evenly spaced from `rotation`. For sides = 6 they fall every 60 degrees.
        const auto pt = polar (centreX, centreY, twoPi * (double) i / sides + rotation, radius);
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    // Closing joins the last vertex back to the first, so the final edge is stroked like the
    // others.
    p.closeSubPath();
    stroke (g, p, thickness);
}

void GLBackground::drawMandalaLotus (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    // Every figure colour goes through this lambda: brightness is multiplied by f.B, and alpha is
    // clamped to 0..1. Summed or scaled alphas can therefore never leave the valid range.
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float l = 0.46f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.15f, 0.08f);
    const double vt = f.V * f.T;

    const float factors[] = { 0.26f, 0.5f, 0.74f };
    const float turning[] = { 0.28f, -0.18f, 0.12f };
    const int petals[] = { 8, 12, 16 };

    // There are three rings of petals. Ring 0 has radius 0.26 l k, 8 petals and turning rate 0.28.
    // Ring 2 has 0.74 l k, 16 petals and rate 0.12. The negative middle rate turns ring 1 against
    // the other two.
    for (int i = 0; i < 3; ++i)
    {
        const float v = l * factors[i] * k;
        const auto colour = lerp (colour1, colour2, 0.5f * (float) i);

        for (int j = 0; j < petals[i]; ++j)
        {
            // Example: with 8 petals, petal j = 2 sits a quarter turn from petal 0, plus the
            // shared time offset vt·0.28.
            const auto angle = (float) wrap (twoPi * j / petals[i] + vt * turning[i], twoPi);
            // The centre at 0.54v with length 0.92v makes each petal span from 0.08v to exactly
            // 1.0v. Its tip therefore touches the ring drawn at radius v.
            const auto p = petal (f.cx, f.cy, angle, 0.54f * v, 0.92f * v, 0.3f * v);
            // Fill alpha rises per ring (0.3, 0.36, 0.42) while outline alpha falls (0.75, 0.7,
            // 0.65).
            g.setColour (shade (colour, 0.06f * (float) i + 0.3f));
            g.fillPath (p);
            g.setColour (shade (colour, 0.75f - 0.05f * (float) i));
            stroke (g, p, 0.7f);
        }

        g.setColour (shade (colour, 0.18f));
        ring (g, f.cx, f.cy, v, 0.5f);
    }

    const float w = 0.08f * l * k;
    // A glowing disc of radius 2w is drawn first. The solid core of radius w is then painted on
    // top of it.
    setGlow (g, shade (colour3, 0.9f), f.cx, f.cy, 2.0f * w);
    fillCircle (g, f.cx, f.cy, 2.0f * w);
    g.setColour (shade (colour3, 0.95f));
    fillCircle (g, f.cx, f.cy, w);
}

void GLBackground::drawMandalaFlowerOfLife (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    // r is the radius of every circle in the pattern and also the spacing of the first ring of
    // centres.
    const float r = breathing (f.R, L, P, 0.1f, 0.06f) * 0.15f * f.m * f.S;
    const auto q = (float) wrap (0.12 * f.V * f.T, twoPi);

    struct Circle { juce::Point<float> centre; juce::Colour colour; float alpha; };
    std::vector<Circle> circles;
    // 19 = 1 centre + three rings of 6.
    circles.reserve (19);
    circles.push_back ({ { f.cx, f.cy }, colour1, 0.7f });
    for (int j = 0; j < 6; ++j)
        circles.push_back ({ polar (f.cx, f.cy, pi * j / 3.0 + q, r), colour2, 0.6f });
    for (int j = 0; j < 6; ++j)
        circles.push_back ({ polar (f.cx, f.cy, pi * j / 3.0 + q + pi / 6.0, std::sqrt (3.0) * r), colour3, 0.45f });
    for (int j = 0; j < 6; ++j)
        circles.push_back ({ polar (f.cx, f.cy, pi * j / 3.0 + q, 2.0 * r), lerp (colour1, colour2, 0.5f), 0.3f });

    // All fills are drawn in one pass before any outline. A single pass would let later
    // translucent fills tint over earlier rings.
    for (const auto& c : circles)
    {
        g.setColour (shade (c.colour, 0.12f * c.alpha));
        fillCircle (g, c.centre.x, c.centre.y, r);
    }
    for (const auto& c : circles)
    {
        g.setColour (shade (c.colour, c.alpha));
        ring (g, c.centre.x, c.centre.y, r, 0.8f);
    }

    g.setColour (shade (colour1, 0.5f));
    // The outermost circles reach 2r + r = 3r, so 2.95r sits just inside that edge.
    ring (g, f.cx, f.cy, 2.95f * r, 1.2f);
    g.setColour (shade (colour3, 0.4f));
    // The hexagon's radius is about 2.98r, and it turns with q, so its corners stay aligned with
    // the outer circles' directions.
    drawPolygon (g, f.cx, f.cy, 2.95f * r * 1.01f, 6, q, 0.8f);
}

void GLBackground::drawMandalaYantra (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.42f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.12f, 0.07f);
    const float span = k * gs;
    const auto q = (float) wrap (0.15 * f.V * f.T, twoPi);

    // Four rings are spaced span/4 apart. Their colour moves from colour1 to colour3 in steps of
    // 1/3.
    for (int i = 1; i <= 4; ++i)
    {
        g.setColour (shade (lerp (colour1, colour3, (float) (i - 1) / 3.0f), 0.35f));
        ring (g, f.cx, f.cy, (float) i * span / 4.0f, 0.7f);
    }

    const float scales[] = { 1.0f, 0.75f, 0.5f, 0.28f };
    const juce::Colour colours[] = { colour1, colour2, colour3, lerp (colour1, colour2, 0.5f) };

    for (int i = 0; i < 4; ++i)
    {
        // Each layer gets a fixed 0.3-radian offset, and odd layers subtract q. Example: layer 1
        // sits at 0.3 − q and turns against layers 0 and 2.
        const float e = 0.3f * (float) i + ((i % 2) != 0 ? -q : q);
        const float radius = span * scales[i];

        // The lambda reads `e` and `radius` of the current layer by reference, so it must be
        // called inside the same iteration.
        const auto triangle = [&] (float offset)
        {
            juce::Path p;
            for (int j = 0; j < 3; ++j)
            {
                const auto pt = polar (f.cx, f.cy, twoPi * j / 3.0 + e + offset, radius);
                if (j == 0)
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);
            }
            p.closeSubPath();
            return p;
        };

        // The offsets +π/2 and −π/2 differ by half a turn, so the two triangles interlock as a
        // six-pointed star.
        const auto up = triangle (0.5f * pi), down = triangle (-0.5f * pi);
        g.setColour (shade (colours[i], 0.55f));
        stroke (g, up, 1.0f);
        stroke (g, down, 1.0f);
        // The faint fill is painted after the outlines, so it tints over them as well as inside.
        g.setColour (shade (colours[i], 0.06f));
        g.fillPath (up);
        g.fillPath (down);
    }

    g.setColour (shade (colour3, 0.95f));
    fillCircle (g, f.cx, f.cy, 0.035f * gs * k);
}

void GLBackground::drawMandalaStar (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.44f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.14f, 0.09f);
    const float M = k * gs;
    const double q = 0.2 * f.V * f.T;

    struct StarShape { int points; float outer, inner, turning; juce::Colour colour; float alpha; };
    const StarShape shapes[] = {
        { 12, 1.0f, 0.7f, 0.8f, colour1, 0.6f },
        { 8, 0.8f, 0.52f, -1.0f, colour2, 0.65f },
        { 6, 0.6f, 0.35f, 1.3f, colour3, 0.7f },
        { 12, 0.42f, 0.28f, -0.7f, lerp (colour1, colour3, 0.5f), 0.75f },
        { 5, 0.25f, 0.12f, 2.0f, lerp (colour2, colour1, 0.3f), 0.8f },
    };

    for (const auto& s : shapes)
    {
        // Corners alternate between outer and inner radius: even i is outer, odd i is inner.
        // Example: 5 points give 10 corners 36 degrees apart.
        const int corners = 2 * s.points;
        // Each shape's phase is its own multiple of q, so signed rates make neighbouring shapes
        // counter-rotate at different speeds.
        const double turn = wrap (q * s.turning, twoPi);
        juce::Path p;
        for (int i = 0; i < corners; ++i)
        {
            const auto pt = polar (f.cx, f.cy, twoPi * i / corners + turn, M * ((i % 2) != 0 ? s.inner : s.outer));
            if (i == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }
        p.closeSubPath();

        // The fill uses 12% of the shape's outline alpha, so the lines dominate.
        g.setColour (shade (s.colour, 0.12f * s.alpha));
        g.fillPath (p);
        g.setColour (shade (s.colour, s.alpha));
        stroke (g, p, 0.9f);
    }

    // Three rings are spaced M/3 apart and drawn over the stars.
    for (int i = 1; i <= 3; ++i)
    {
        g.setColour (shade (lerp (colour1, colour2, 0.5f * (float) (i - 1)), 0.2f));
        ring (g, f.cx, f.cy, (float) i * M / 3.0f, 0.5f);
    }

    const float u = 0.04f * gs * k;
    setGlow (g, shade (colour3, 0.9f), f.cx, f.cy, 3.0f * u);
    fillCircle (g, f.cx, f.cy, 3.0f * u);
}

void GLBackground::drawMandalaWave (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.44f * f.m * f.S;
    // This factor does not use breathing(). It weights L by 0.2 and P by 0.12 and equals 1 when
    // f.R is 0.
    const float k = f.R * P * 0.12f + f.R * L * 0.2f + 1.0f;
    // o is the wave amplitude. It grows with L but not with P.
    const float o = (0.8f * f.R * L + 1.0f) * 0.06f * gs;
    const float M = k * gs;
    const double vt = f.V * f.T;

    for (int i = 0; i < 6; ++i)
    {
        // w runs 0, 0.2, … 1 across the six layers and drives amplitude, colour, alpha and radius.
        const double w = i / 5.0;
        // Amplitude shrinks from o on the innermost layer to 0.6o on the outermost.
        const double A = (1.0 - 0.4 * w) * o;
        // The first three layers blend toward colour2, the last three toward colour3.
        const auto colour = lerp (colour1, i < 3 ? colour2 : colour3, (float) w);
        const auto z = (float) (0.3 * w + 0.55);
        // Even layers advance at rate 1.2, odd layers run backward at 0.9, and each layer is
        // offset by 0.4. The period 20·2π is a whole number of turns for both D and 1.3D (20 and
        // 26).
        const double D = wrap (vt * ((i % 2) != 0 ? -0.9 : 1.2) + 0.4 * i, 20.0 * 6.283185307179586);
        // The base radius runs from 0.18M to M.
        const double base = (0.82 * w + 0.18) * M;

        juce::Path p;
        // j runs 0..360 inclusive, giving 361 points. The last point repeats angle 2π, i.e. the
        // start.
        for (int j = 0; j <= 360; ++j)
        {
            const double a = 6.283185307179586 * j / 360.0;
            // 8a restarts every eighth of the circle, and multiplying by 2i + 3 (3, 5, … 13) fits
            // a whole number of sine cycles into each eighth. Both sines therefore meet at the
            // restart without a jump.
            const double s = std::fmod (8.0 * a, 6.283185307179586) * (2 * i + 3);
            // The radius swings at most 1.5A either side of base.
            const double r = std::sin (2.0 * s - 1.3 * D) * A / 2.0 + std::sin (s + D) * A + base;
            const auto pt = polar (f.cx, f.cy, a, r);
            if (j == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }
        p.closeSubPath();

        g.setColour (shade (colour, 0.1f * z));
        g.fillPath (p);
        g.setColour (shade (colour, z));
        stroke (g, p, 0.8f);
    }

    g.setColour (shade (colour1, 0.12f));
    for (int j = 0; j < 8; ++j)
    {
        // The eight spokes are 45 degrees apart. Their length gs is not scaled by k, so the spokes
        // do not breathe.
        const auto end = polar (f.cx, f.cy, pi * j / 4.0, gs);
        g.drawLine (f.cx, f.cy, end.x, end.y, 0.5f);
    }

    g.setColour (shade (colour3, 0.9f));
    fillCircle (g, f.cx, f.cy, 0.04f * gs * k);
}

void GLBackground::drawMandalaSpiral (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.46f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.1f, 0.06f);
    const double q = wrap (0.18 * f.V * f.T, twoPi);
    // 5.5 full turns from the centre to the outer end.
    const double turns = twoPi * 5.5;

    for (int i = 0; i < 3; ++i)
    {
        const double u = twoPi * i / 3.0 + q;
        juce::Path spiral, counter;

        // j starts at 1, so the first point is already 1/250 of the way out rather than at the
        // centre.
        for (int j = 1; j <= 250; ++j)
        {
            const double fraction = j / 250.0;
            // The main arm's angle and radius both grow linearly with fraction, ending at gs·k.
            const auto a = polar (f.cx, f.cy, turns * fraction + u, gs * k * fraction);
            // The counter-arm turns the other way at 0.6 times the rate (3.3 turns). It reaches
            // only 0.55 of the radius and starts a sixth of a turn ahead.
            const auto b = polar (f.cx, f.cy, u - 0.6 * turns * fraction + pi / 3.0, 0.55 * gs * k * fraction);
            if (j == 1)
            {
                spiral.startNewSubPath (a);
                counter.startNewSubPath (b);
            }
            else
            {
                spiral.lineTo (a);
                counter.lineTo (b);
            }
        }

        // The three arms get brighter in order: main alpha 0.55, 0.675, 0.8 and counter alpha
        // 0.38, 0.455, 0.53.
        g.setColour (shade (lerp (colour1, colour2, 0.5f * (float) i), 0.125f * (float) i + 0.55f));
        stroke (g, spiral, 1.2f);
        g.setColour (shade (lerp (colour3, colour2, 0.5f * (float) i), 0.075f * (float) i + 0.38f));
        stroke (g, counter, 0.8f);
    }

    g.setColour (shade (colour3, 0.95f));
    fillCircle (g, f.cx, f.cy, 0.035f * gs * k);
}

void GLBackground::drawMandalaBudista (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.44f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.12f, 0.07f);
    const float M = k * gs;
    // The period 10·2π times each rate used below (0.3, 0.7, 1.2) is a whole number of turns (3,
    // 7, 12).
    const double q = wrap (0.1 * f.V * f.T, 10.0 * twoPi);

    for (int i = 0; i < 18; ++i)
    {
        // The 18 beads sit at 0.88M. Their size 0.045gs is not scaled by k, so only their orbit
        // breathes.
        const auto c = polar (f.cx, f.cy, twoPi * i / 18.0 + 0.3 * q, 0.88 * M);
        g.setColour (shade ((i % 2) == 0 ? colour1 : colour2, 0.65f));
        fillCircle (g, c.x, c.y, 0.045f * gs);
    }

    for (int i = 0; i < 4; ++i)
    {
        g.setColour (shade (lerp (colour1, colour3, (float) i / 3.0f), 0.28f));
        // Four rings sit at 0.76, 0.61, 0.46 and 0.31 of M.
        ring (g, f.cx, f.cy, (0.76f - 0.15f * (float) i) * M, 0.7f);
    }

    for (int i = 0; i < 12; ++i)
    {
        const auto angle = (float) (twoPi * i / 12.0 - 0.7 * q);
        // 0.3844 = 0.62 × 0.62. With length 0.4712M the petal spans 0.1488M to 0.62M from the
        // centre. The rate −0.7 turns this ring against the beads.
        const auto p = petal (f.cx, f.cy, angle, 0.3844f * M, 0.76f * 0.62f * M, 0.24f * 0.62f * M);
        const auto colour = lerp (colour2, colour3, (float) i / 12.0f);
        g.setColour (shade (colour, 0.18f));
        g.fillPath (p);
        g.setColour (shade (colour, 0.55f));
        stroke (g, p, 0.7f);
    }

    // A scales the inner eight petals.
    const float A = 0.38f * M;
    for (int j = 0; j < 8; ++j)
    {
        const auto angle = (float) (pi * j / 4.0 + 1.2 * q);
        // Centre 0.48A and length 1.04A span −0.04A to 1.0A, so each petal reaches slightly past
        // the middle.
        const auto p = petal (f.cx, f.cy, angle, 0.48f * A, 1.04f * A, 0.32f * A);
        const auto colour = lerp (colour1, colour2, (float) j / 8.0f);
        g.setColour (shade (colour, 0.22f));
        g.fillPath (p);
        g.setColour (shade (colour, 0.7f));
        stroke (g, p, 0.8f);
    }

    // The glowing 2.5cr disc is drawn first and the solid cr core on top.
    const float cr = 0.06f * gs * k;
    setGlow (g, shade (colour2, 0.95f), f.cx, f.cy, 2.5f * cr);
    fillCircle (g, f.cx, f.cy, 2.5f * cr);
    g.setColour (shade (colour3, 0.9f));
    fillCircle (g, f.cx, f.cy, cr);
}

void GLBackground::drawMandalaSacredGeometry (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float gs = 0.44f * f.m * f.S;
    const float k = breathing (f.R, L, P, 0.1f, 0.05f);
    const float G = k * gs;
    // Each of the six circles has radius o = G/2 and centre o from the middle. Each passes through
    // the centre and reaches G, the radius of the final ring.
    const float o = 0.5f * G;
    // The period 2·2π is a whole turn for both q and the 0.5q used by the hexagons.
    const auto q = (float) wrap (0.08 * f.V * f.T, 2.0 * twoPi);

    for (int i = 0; i < 6; ++i)
    {
        const auto c = polar (f.cx, f.cy, pi * i / 3.0 + q, o);
        g.setColour (shade (colour1, 0.18f));
        fillCircle (g, c.x, c.y, o);
        g.setColour (shade (colour2, 0.5f));
        ring (g, c.x, c.y, o, 0.6f);
    }

    g.setColour (shade (colour1, 0.2f));
    fillCircle (g, f.cx, f.cy, o);
    g.setColour (shade (colour3, 0.6f));
    ring (g, f.cx, f.cy, o, 0.8f);

    for (int j = 1; j <= 3; ++j)
    {
        g.setColour (shade (lerp (colour1, colour3, 0.5f * (float) (j - 1)), 0.35f));
        // Hexagons sit at G/3, 2G/3 and G and turn at half the rate of the circles.
        drawPolygon (g, f.cx, f.cy, (float) j * G / 3.0f, 6, 0.5f * q, 0.7f);
    }

    for (int i = 0; i < 3; ++i)
    {
        const float radius = (0.8f - 0.2f * (float) i) * G;
        g.setColour (shade (lerp (colour2, colour1, 0.5f * (float) i), 0.5f));
        // Each pair is two triangles half a turn apart, forming a hexagram. Radii are 0.8, 0.6 and
        // 0.4 of G.
        drawPolygon (g, f.cx, f.cy, radius, 3, q + 0.5f * pi, 1.0f);
        g.setColour (shade (lerp (colour3, colour2, 0.5f * (float) i), 0.5f));
        drawPolygon (g, f.cx, f.cy, radius, 3, q - 0.5f * pi, 1.0f);
    }

    g.setColour (shade (colour1, 0.5f));
    ring (g, f.cx, f.cy, G, 1.2f);

    const float F = 0.04f * gs * k;
    g.setColour (shade (colour3, 0.95f));
    fillCircle (g, f.cx, f.cy, F);
    // Here the core is filled first and the 3F glow disc is painted over it.
    setGlow (g, shade (colour3, 0.5f), f.cx, f.cy, 3.0f * F);
    fillCircle (g, f.cx, f.cy, 3.0f * F);
}

void GLBackground::drawMandalaMetatronCube (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float R0 = breathing (f.R, L, P, 0.09f, 0.05f) * 0.42f * f.m * f.S;
    const auto q = (float) wrap (0.07 * f.V * f.T, twoPi);
    // With centres 2o apart on the first ring, neighbouring circles of radius o just touch.
    const float o = 0.33f * R0;

    std::array<juce::Point<float>, 13> centres;
    centres[0] = { f.cx, f.cy };
    for (int j = 0; j < 6; ++j)
        centres[(size_t) (1 + j)] = polar (f.cx, f.cy, pi * j / 3.0 + q, 2.0 * o);
    for (int j = 0; j < 6; ++j)
        centres[(size_t) (7 + j)] = polar (f.cx, f.cy, q + pi / 6.0 + pi * j / 3.0, 2.0 * std::sqrt (3.0) * o);

    // Only neighbours are joined: within five circle radii.
    const float reach = 5.0f * o;
    // Starting s at p + 1 visits each unordered pair once, so no line is drawn twice.
    for (size_t p = 0; p < centres.size(); ++p)
        for (size_t s = p + 1; s < centres.size(); ++s)
        {
            const float d = centres[p].getDistanceFrom (centres[s]);
            if (d < reach)
            {
                // Alpha fades linearly to 0 at reach. Example: centre to a first-ring circle is d
                // = 2o, giving (1 − 0.4)·0.35 = 0.21.
                g.setColour (shade (lerp (colour1, colour2, (float) p / 13.0f), (1.0f - d / reach) * 0.35f));
                g.drawLine ({ centres[p], centres[s] }, 0.6f);
            }
        }

    // Circles are drawn after the lines, so their faint fills sit on top of the joins.
    for (size_t c = 0; c < centres.size(); ++c)
    {
        const auto colour = lerp (colour1, colour3, (float) c / 13.0f);
        g.setColour (shade (colour, 0.12f));
        fillCircle (g, centres[c].x, centres[c].y, o);
        g.setColour (shade (colour, 0.6f));
        ring (g, centres[c].x, centres[c].y, o, 0.7f);
    }

    g.setColour (shade (colour2, 0.4f));
    drawPolygon (g, f.cx, f.cy, R0, 6, q, 0.9f);
    g.setColour (shade (colour1, 0.3f));
    ring (g, f.cx, f.cy, R0, 0.7f);
}

void GLBackground::drawMandalaCompassRose (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float G = 0.44f * f.m * f.S * breathing (f.R, L, P, 0.13f, 0.08f);
    const auto q = (float) wrap (0.12 * f.V * f.T, twoPi);

    for (int i = 1; i <= 4; ++i)
    {
        g.setColour (shade (lerp (colour1, colour2, (float) (i - 1) / 3.0f), 0.2f));
        ring (g, f.cx, f.cy, (float) i * G / 4.0f, 0.5f);
    }

    const auto drawPetal = [&] (float angle, float tip, float base, float width, juce::Colour colour, float alpha)
    {
        juce::Path p;
        p.startNewSubPath (f.cx, f.cy);
        p.lineTo (polar (f.cx, f.cy, angle - 0.5f * width, base));
        p.lineTo (polar (f.cx, f.cy, angle, tip));
        p.lineTo (polar (f.cx, f.cy, angle + 0.5f * width, base));
        p.closeSubPath();
        g.setColour (shade (colour, 0.35f * alpha));
        g.fillPath (p);
        g.setColour (shade (colour, alpha));
        stroke (g, p, 0.7f);
    };

    for (int i = 0; i < 4; ++i)
    {
        const float a = 0.5f * pi * (float) i + q;
        drawPetal (a, G, 0.08f * G, 0.14f, colour1, 0.8f);
        drawPetal (a + 0.01f, 0.85f * G, 0.1f * G, 0.06f, colour3, 0.6f);
    }
    for (int i = 0; i < 4; ++i)
        drawPetal (q + 0.25f * pi + 0.5f * pi * (float) i, 0.72f * G, 0.08f * G, 0.13f, colour2, 0.75f);
    for (int i = 0; i < 8; ++i)
        drawPetal (q + pi / 8.0f + 0.25f * pi * (float) i, 0.48f * G, 0.07f * G, 0.1f, lerp (colour1, colour3, 0.5f), 0.55f);

    g.setColour (shade (colour2, 0.5f));
    ring (g, f.cx, f.cy, 0.12f * G, 1.2f);
    g.setColour (shade (colour3, 0.3f));
    fillCircle (g, f.cx, f.cy, 0.12f * G);
    g.setColour (shade (colour1, 0.95f));
    fillCircle (g, f.cx, f.cy, 0.03f * G);
}

void GLBackground::drawMandalaToroid (juce::Graphics& g, float L, float P)
{
    g.fillAll (bg);
    const auto f = makeFrame();
    const auto shade = [&] (juce::Colour c, float a) { return c.withMultipliedBrightness (f.B).withAlpha (clamp01 (a)); };
    const float fs = 0.38f * f.m * f.S;
    const float A = breathing (f.R, L, P, 0.12f, 0.08f) * fs;
    // Rm is the distance from the torus centre to the tube centre, and rm is the tube radius.
    const float Rm = 0.62f * A, rm = 0.32f * A;
    const double e = f.V * f.T;
    const auto h = (float) std::cos (0.35 * e), s = (float) std::sin (0.35 * e);
    const float b = 0.15f * f.R * P + 0.52f;
    const float cb = std::cos (b), sb = std::sin (b);
    const auto c = 0.18 * e;
    const auto cc = (float) std::cos (c), sc = (float) std::sin (c);

    const auto project = [&] (double phi, double theta)
    {
        // This is a point on the torus surface: phi goes around the main loop, theta around the
        // tube.
        const auto v = (float) std::cos (theta) * rm + Rm;
        const auto X = (float) std::cos (phi) * v, Y = (float) std::sin (phi) * v, Z = (float) std::sin (theta) * rm;
        // Spin about one axis by angle 0.35e.
        const float D = s * Z + h * X;
        const float E1 = h * Z - s * X;
        // Tilt by the fixed angle b, which grows with f.R·P.
        const float E = cb * Y - sb * E1;
        const float depth = cb * E1 + sb * Y;
        // Perspective from the depth relative to the torus size: in pixels it would cross the
        // eye at a few pixels and fling points across the component.
        const float relativeDepth = A != 0.0f ? depth / A : 0.0f;
        // Example: relativeDepth 0 gives fp = 1, and 0.94 gives 4.5 / 4.876 ≈ 0.92. Depth never
        // exceeds (Rm + rm)/A = 0.94 in size, so the denominator stays near 4.5 and never reaches
        // 0.
        const float fp = 4.5f / (0.4f * relativeDepth + 4.5f);
        // A final in-plane rotation by c = 0.18e, then the centre offset.
        return juce::Point<float> ((cc * D - sc * E) * fp + f.cx, (cc * E + sc * D) * fp + f.cy);
    };

    const auto closedPath = [&] (int points, auto&& pointAt)
    {
        juce::Path p;
        for (int i = 0; i < points; ++i)
        {
            if (i == 0)
                p.startNewSubPath (pointAt (i));
            else
                p.lineTo (pointAt (i));
        }
        p.closeSubPath();
        return p;
    };

    for (int k = 0; k < 16; ++k)
    {
        const double phi = twoPi * k / 16.0;
        // 33 points for i = 0..32. The last point is at theta = 2π, the same as the first.
        const auto meridian = closedPath (33, [&] (int i) { return project (phi, twoPi * i / 32.0); });
        g.setColour (shade (lerp (colour1, colour2, (float) k / 16.0f), 0.5f));
        stroke (g, meridian, 0.7f);
    }

    for (int k = 0; k < 8; ++k)
    {
        const double theta = twoPi * k / 8.0;
        // 65 points, with the last at phi = 2π repeating the first.
        const auto parallel = closedPath (65, [&] (int i) { return project (twoPi * i / 64.0, theta); });
        g.setColour (shade (lerp (colour3, colour2, (float) k / 8.0f), 0.4f));
        stroke (g, parallel, 0.6f);
    }

    // shade clamps the glow alpha, so large L + P saturates at 1 instead of overflowing.
    setGlow (g, shade (colour1, (L + P) * f.R * 0.3f), f.cx, f.cy, 0.5f * fs);
    fillCircle (g, f.cx, f.cy, 0.5f * fs);
}
