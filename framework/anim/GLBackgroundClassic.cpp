// Classic animations: particle clouds, waves, bars, rain, stars, fire, bubbles, ripples, smoke.
// They draw over the plain background that paint has laid; the timer moves their state.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <algorithm>
#include <cmath>

using namespace animdraw;

// Each particle is drawn as two concentric discs at its own position: a circle of three times the
// radius at alpha 0.12 * l under a core of radius e at alpha 0.85 * l, so the wider disc reads as
// a faint halo.
void GLBackground::drawParticles (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (size_t i = 0; i < particles.size(); ++i)
    {
        const auto& p = particles[i];
        const float e = p.dotSize * f.S * f.W;
        // The sine term alone spans 0.2 to 1.0, and L * f.R * 0.5 is added on top. With L = 0 and
        // the sine at -1, l = 0.2 and the core alpha is 0.17. The 0.7 * i phase keeps neighbouring
        // particles out of step.
        const float l = (float) std::sin (0.7 * (double) i + 2.0 * f.T) * 0.4f + 0.6f + L * f.R * 0.5f;
        const auto colour = pal (p.colourIndex);
        const float x = p.x * f.W, y = p.y * f.H;

        g.setColour (colour.withAlpha (0.12f * l));
        fillCircle (g, x, y, 3.0f * e);
        g.setColour (colour.withAlpha (0.85f * l));
        fillCircle (g, x, y, e);
    }

    // The outline ellipse appears only when P exceeds 0.2. For example, P = 0.5 with f.R = 1 gives
    // pulse = 30, an ellipse 60 wide and 36 tall centred on (f.cx, f.cy), drawn at alpha 0.15.
    if (P > 0.2f)
    {
        const float pulse = P * f.R * 60.0f;
        g.setColour (pal (0).withAlpha (0.3f * P));
        g.drawEllipse (centred (f.cx, f.cy, 2.0f * pulse, 1.2f * pulse), 1.5f);
    }
}

// Two traces are built, each sampled at every whole x from 0 to toInt (f.W) as a sum of two sines.
// The upper one hovers near 0.35 of f.H and the lower near 0.65. Each is then stroked twice, first
// wide and faint and then thin and bright.
void GLBackground::drawWaveform (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    const float wa = f.R * P * 0.1f + 0.06f;
    const float amp = (f.R * L * 0.15f + 0.12f) * f.S;
    // toInt returns 0 for NaN and clamps huge values, so the loop bound stays a valid int. A zero
    // bound still runs the loop once and yields a one-point path.
    const int lastX = toInt (f.W);

    juce::Path upper, lower;

    for (int x = 0; x <= lastX; ++x)
    {
        const double u = x / (double) f.W;
        const auto y1 = (float) ((std::sin (31.4 * u - 3.0 * f.T) * wa + std::sin (2.0 * f.T + 12.566 * u) * amp + 0.35) * f.H);
        const auto y2 = (float) ((0.65 - std::sin (2.0 * f.T + 12.566 * u + 1.5) * amp - std::sin (1.5 * f.T + 18.8 * u) * wa) * f.H);

        // The first sample opens each sub-path and every later sample extends it, so both traces
        // are single unbroken polylines.
        if (x == 0)
        {
            upper.startNewSubPath ((float) x, y1);
            lower.startNewSubPath ((float) x, y2);
        }
        else
        {
            upper.lineTo ((float) x, y1);
            lower.lineTo ((float) x, y2);
        }
    }

    // The glow stroke is 4 px thick at L = 0 and grows by 8 * f.R * L.
    const float wide = f.R * L * 8.0f + 4.0f;

    // Pairing each path with its palette index lets both traces share the same two-pass stroke.
    for (auto [path, colour] : { std::pair<const juce::Path*, juce::Colour> { &upper, pal (0) },
                                 std::pair<const juce::Path*, juce::Colour> { &lower, pal (1) } })
    {
        g.setColour (colour.withAlpha (0.25f));
        stroke (g, *path, wide);
        g.setColour (colour.withAlpha (0.9f));
        stroke (g, *path, 1.5f);
    }

    g.setColour (pal (2).withAlpha (0.4f * L + 0.3f));
    // The centre line's row is snapped to a whole pixel through toInt.
    const auto row = (float) toInt (f.H / 2.0f);
    g.drawLine (0.0f, row, f.W, row);
}

// Thirteen vertical lines sit at twelfths of f.W and each sways sideways by up to P * f.R * 12 px.
// Ten horizontal lines lie below a horizon at 0.45 f.H, and a two-layer ellipse is centred on that
// horizon.
void GLBackground::drawGrid (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    g.setColour (pal (0).withAlpha (L * f.R * 0.35f + 0.25f));
    for (int i = 0; i <= 12; ++i)
    {
        const auto x = (float) toInt (i * f.W / 12.0f + std::sin (4.0 * f.T + 8.0 * i / 12.0) * P * f.R * 12.0);
        g.drawLine (x, 0.0f, x, f.H);
    }

    const float horizon = 0.45f * f.H;
    const auto c2 = pal (1);
    for (int i = 1; i <= 10; ++i)
    {
        const float q = (float) i / 10.0f;
        const float y = (f.H - horizon) * q * q + horizon;
        g.setColour (c2.withAlpha ((L * f.R * 0.4f + 0.5f) * q));
        g.drawLine (0.0f, y, f.W, y);
    }

    // At P = 0, b is 40, which makes the inner ellipse 80 by 40 and its faint outer layer 160 by
    // 80.
    const float b = P * f.R * 20.0f + 40.0f;
    const auto c3 = pal (2);
    g.setColour (c3.withAlpha (0.7f));
    g.fillEllipse (centred (f.cx, horizon, 2.0f * b, b));
    g.setColour (c3.withAlpha (0.15f));
    g.fillEllipse (centred (f.cx, horizon, 4.0f * b, 2.0f * b));
}

// Each particle becomes a disc with a radial gradient that falls toward transparent, and all the
// discs are drawn through drawSoftLayer. After that come 80 small white dots whose positions are
// fixed and whose alpha twinkles.
void GLBackground::drawNebula (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    // This is the radius a particle with dotSize 0.007 would get. Multiplied out by particle count
    // and pi, it becomes the area figure drawSoftLayer compares against three times the frame area
    // when choosing direct drawing or the half-resolution layer.
    const double largest = (0.007 * 10.0 + 0.08) * f.S * 0.3 * f.W * std::abs (L * f.R * 0.5f + 1.0f);

    drawSoftLayer (g, f.W, f.H, (double) particles.size() * pi * largest * largest, [&] (juce::Graphics& layer)
    {
        for (const auto& p : particles)
        {
            const float x = p.x * f.W, y = p.y * f.H;
            const float r = (p.dotSize * 10.0f + 0.08f) * f.S * 0.3f * f.W * (L * f.R * 0.5f + 1.0f);
            const auto colour = pal (p.colourIndex);
            // d keeps the gradient radius away from zero, the same guard that gradientRadius
            // applies. JUCE takes the radius as the distance between the two gradient points, here
            // d times root 2, so about 29% of the centre alpha is still present at the disc edge.
            const float d = std::abs (r) > 1.0e-3f ? r : 1.0e-3f;

            layer.setGradientFill (juce::ColourGradient (colour.withAlpha (P * f.R * 0.03f + 0.08f), x, y,
                                                         colour.withAlpha (0.0f), x + d, y + d, true));
            fillCircle (layer, x, y, r);
        }
    });

    // Positions come from (137 k mod 1000) / 1000 and (251 k mod 1000) / 1000, so the dots stay
    // put from frame to frame. For k = 8 the dot lands at 0.096 f.W and 0.008 f.H. Alpha runs from
    // 0.15 up to 0.5.
    for (int k = 0; k < 80; ++k)
    {
        const float a = 0.5f * (float) (std::abs (std::sin ((0.1 * k + 0.5) * f.T)) * 0.7 + 0.3);
        g.setColour (juce::Colours::white.withAlpha (a));
        g.fillEllipse ((float) ((137 * k) % 1000) / 1000.0f * f.W - 1.0f,
                       (float) ((251 * k) % 1000) / 1000.0f * f.H - 1.0f, 2.0f, 2.0f);
    }
}

// Each drop is a 2 px wide rectangle reaching upward by streak, filled with a vertical gradient
// from alpha m at the drop to transparent at the top, and capped by a brighter 2 px dot at the
// drop itself.
void GLBackground::drawRain (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (size_t i = 0; i < rainDrops.size(); ++i)
    {
        const auto& d = rainDrops[i];
        const float x = d.x * f.W, y = d.y * f.H;
        const float m = (f.R * P * 0.5f + 0.5f) * d.alpha;
        const float streak = (f.R * L * 0.5f + 1.0f) * f.H * d.length;
        // The colour is picked by vector index, so a drop keeps its colour only while the order of
        // rainDrops stays the same.
        const auto colour = pal ((int) i);

        // A streak near zero would give the gradient coincident end points, so in that case only
        // the dot is drawn.
        if (std::abs (streak) > 1.0e-3f)
        {
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (m), x, y,
                                                     colour.withAlpha (0.0f), x, y - streak, false));
            g.fillRect (x - 1.0f, y - streak, 2.0f, streak);
        }

        g.setColour (colour.brighter (0.5f).withAlpha (m));
        fillCircle (g, x, y, 2.0f);
    }
}

// The second parameter is unused. The 32 bars are each f.W / 32 wide and stand on the bottom edge.
// Each bar draws three layers: a faint backing 4 px taller, a solid bar inset by one pixel on each
// side, and a 2 px white cap.
void GLBackground::drawSpectrum (juce::Graphics& g, float, float P)
{
    const auto f = makeFrame();
    const float w = f.W / 32.0f;

    for (int i = 0; i < 32; ++i)
    {
        // Indices 0 to 31 are read, so spectrumBars must hold at least 32 entries. Values outside
        // 0..1 are clamped.
        const float bar = clamp01 (spectrumBars[(size_t) i]);
        const float h = bar * f.H * 0.85f * (P * f.R * 0.3f + 1.0f) * f.S;
        // Colour runs from colour1 toward colour3 and reaches 31/32 of the way at the last bar.
        const auto colour = lerp (colour1, colour3, (float) i / 32.0f).withMultipliedBrightness (f.B);
        const float x = (float) i * w;

        g.setColour (colour.withAlpha (0.15f));
        g.fillRect (x, f.H - h - 4.0f, w - 1.0f, h + 4.0f);
        g.setColour (colour.withAlpha (0.9f));
        g.fillRect (x + 1.0f, f.H - h, w - 2.0f, h);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillRect (x + 1.0f, f.H - h, w - 2.0f, 2.0f);
    }
}

// Three curves of 513 samples each are drawn. For i = 0, 1 and 2 the x frequency is 2, 2.5 and 3,
// and the y frequency is 3, 3.3 and 3.6. Only the x phase advances with f.V * f.T, so the figures
// slowly change shape.
void GLBackground::drawLissajous (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (int i = 0; i < 3; ++i)
    {
        juce::Path curve;

        for (int j = 0; j <= 512; ++j)
        {
            // 6.2831 is just under two pi, so the final sample falls slightly short of the first
            // and the path is left open.
            const double o = 6.2831 * j / 512.0;
            const auto x = (float) ((f.R * L * 0.2f + 1.0f) * 0.35f * f.W * f.S
                                    * std::sin (o * (0.5 * i + 2.0) + f.V * f.T + 0.4 * i) + f.cx);
            const auto y = (float) ((f.R * P * 0.2f + 1.0f) * 0.35f * f.H * f.S
                                    * std::sin (o * (0.3 * i + 3.0) + 0.4 * i) + f.cy);

            if (j == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }

        // k takes the values 0.4, 0.3 and 0.2, so each later curve is fainter, for both its glow
        // and its line.
        const float k = 0.4f - 0.1f * (float) i;
        const auto colour = pal (i);
        g.setColour (colour.withAlpha (0.3f * k));
        stroke (g, curve, L * f.R * 4.0f + 3.0f);
        g.setColour (colour.withAlpha (k));
        stroke (g, curve, 1.2f);
    }
}

// Six bands are drawn, each with a wavy edge of 81 samples across the full width. A filled region
// sits under each edge, with alpha rising from 0.07 on the top band to about 0.10 on the lowest.
void GLBackground::drawAurora (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (int i = 0; i < 6; ++i)
    {
        const float q = (float) i / 6.0f;
        const double freq = 0.7 * i + 1.5;
        // base moves down with q: 0.1 f.H for band 0 and about 0.52 f.H for band 5 (q = 5/6).
        const float base = (0.5f * q + 0.1f) * f.H;
        const float depth = (0.08f * q + 0.05f) * f.H;
        const float a = ((L + P) * f.R * 0.4f + 1.0f) * depth * f.S;

        juce::Path edge, fill;
        // The fill starts at bottom-left, follows the edge, and ends at bottom-right, so closing
        // it encloses everything beneath the edge.
        fill.startNewSubPath (0.0f, f.H);

        for (int j = 0; j <= 80; ++j)
        {
            const double u = j / 80.0;
            const auto x = (float) (u * f.W);
            const auto y = (float) (std::sin ((q + 0.5) * f.T + 6.2831 * u * freq + 0.8 * i) * a + base
                                    + std::sin (12.566 * u * freq - 0.8 * f.T) * a * 0.5);
            if (j == 0)
                edge.startNewSubPath (x, y);
            else
                edge.lineTo (x, y);
            fill.lineTo (x, y);
        }

        fill.lineTo (f.W, f.H);
        fill.closeSubPath();

        const auto colour = lerp (colour1, colour2, q).withMultipliedBrightness (f.B);
        g.setColour (colour.withAlpha (0.04f * q + 0.07f));
        g.fillPath (fill);
        g.setColour (colour.withAlpha (0.4f));
        stroke (g, edge, 1.5f);
    }
}

// Twelve concentric ellipse pairs share the centre (f.cx, f.cy). Each pair is a wider, thicker
// faint outline plus a sharper one, and the pairs are 2r by 1.6r in size.
void GLBackground::drawRings (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (int i = 0; i < 12; ++i)
    {
        const float q = (float) i / 12.0f;
        const double phase = f.V * f.T * (0.5 * q + 0.3);
        const auto h = (float) std::sin (3.0 * q + phase);
        const auto k = (float) (std::sin (2.0 * phase + 6.28 * q) * 0.5 + 0.5);
        const auto colour = lerp (colour1, colour2, q).withMultipliedBrightness (f.B);
        const float o = (0.5f * k + 0.2f) * (1.0f - 0.5f * q) + f.R * L * 0.2f;
        // The base radius grows with q from 0.02 to 0.4325 of f.m * f.S. The h term then swings
        // each ring by up to 15% per unit of f.R * P.
        const float r = (h * f.R * P * 0.15f + 1.0f) * (0.45f * q + 0.02f) * f.m * f.S;
        const float th = 2.0f * k + 0.5f + f.R * P * 2.0f;

        g.setColour (colour.withAlpha (0.3f * o));
        g.drawEllipse (centred (f.cx, f.cy, 2.2f * r, 1.8f * r), th + 3.0f);
        g.setColour (colour.withAlpha (o));
        g.drawEllipse (centred (f.cx, f.cy, 2.0f * r, 1.6f * r), th);
    }
}

// Each star is projected by dividing x and y by z and scaling around (f.cx, f.cy). A short trail
// is drawn first, then a coloured dot.
void GLBackground::drawStarfield (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (const auto& s : stars)
    {
        // Stars at or below z = 0.001 are skipped, which keeps the division finite and keeps
        // points from behind flipping onto the screen.
        if (s.z <= 0.001f)
            continue;

        const float sx = s.x / s.z * f.cx + f.cx;
        const float sy = s.y / s.z * f.cy + f.cy;

        // The test is written as a negated range check so that NaN coordinates also fail and get
        // skipped.
        if (! (sx >= 0.0f && sx < f.W && sy >= 0.0f && sy < f.H))
            continue;

        // Stars with smaller z get larger dots, clamped to 0.5..5. For example, z = 0.5 with f.S =
        // 1 and L = 0 gives v = 2, a dot of radius 1.
        const float v = juce::jlimit (0.5f, 5.0f, (1.0f - s.z) * 4.0f * f.S * (f.R * L * 0.3f + 1.0f));
        const float b = clamp01 (1.0f - s.z + f.R * P * 0.3f);

        g.setColour (juce::Colours::white.withAlpha (0.3f * b));
        // The trail ends at the point projected with z + 0.05, which lies nearer the centre, so
        // each trail points back toward (f.cx, f.cy).
        g.drawLine (sx, sy, s.x / (s.z + 0.05f) * f.cx + f.cx, s.y / (s.z + 0.05f) * f.cy + f.cy, 0.8f);
        g.setColour (pal (toInt (10.0f * s.x)).withAlpha (b));
        fillCircle (g, sx, sy, 0.5f * v);
    }
}

void GLBackground::drawFire (juce::Graphics& g, float, float)
{
    // The grid must match the current bounds: after a resize it waits for the next tick
    // to restart rather than stretch the old one.
    const int cols = std::max (1, getWidth() / 4);
    const int rows = std::max (1, getHeight() / 4);

    // The size comparison also stops reads past the end when fireHeat has not been sized for this
    // grid.
    if (cols != fireCols || rows != fireRows || fireHeat.size() != (size_t) cols * (size_t) rows)
        return;

    const auto f = makeFrame();
    const float cellW = f.W / (float) cols, cellH = f.H / (float) rows;

    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < cols; ++j)
        {
            const float h = fireHeat[(size_t) (i * cols + j)] * f.B;

            // The check is negated so that NaN heat is skipped too. Cells with heat below 0.01
            // draw nothing.
            if (! (h >= 0.01f))
                continue;

            juce::Colour c;
            // For example, h = 0.6 falls in the middle band: a blend 0.4 of the way from colour1
            // to colour2, drawn at alpha min (0.9, 1) = 0.9.
            if (h < 0.5f)
                c = lerp (juce::Colours::black, colour1, 2.0f * h);
            else if (h < 0.75f)
                c = lerp (colour1, colour2, 4.0f * (h - 0.5f));
            else
                c = lerp (colour2, juce::Colours::white, 4.0f * (h - 0.75f));

            g.setColour (c.withAlpha (std::min (1.5f * h, 1.0f)));
            // Each rectangle is one pixel larger than its cell, so neighbouring cells overlap and
            // fractional cell edges leave no gaps.
            g.fillRect ((float) j * f.W / (float) cols, (float) i * f.H / (float) rows, cellW + 1.0f, cellH + 1.0f);
        }
    }
}

// Each bubble is drawn in three parts: a faint filled disc, a 1.5 px ring whose alpha rises with
// L, and a small white ellipse toward its upper-left.
void GLBackground::drawBubbles (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (size_t i = 0; i < bubbles.size(); ++i)
    {
        const auto& b = bubbles[i];
        const float r = f.m * b.radius * f.S * (P * f.R * 0.3f + 1.0f);
        // x sways by up to 2% of f.W. b.phase offsets the sway so the bubbles move out of step.
        const auto x = (float) (b.x * f.W + std::sin (b.phase + f.T) * 0.02 * f.W);
        const float y = b.y * f.H;
        const auto colour = pal ((int) i);

        g.setColour (colour.withAlpha (0.15f * b.alpha));
        fillCircle (g, x, y, r);
        g.setColour (colour.withAlpha ((L * f.R * 0.3f + 0.4f) * b.alpha));
        ring (g, x, y, r, 1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.5f * b.alpha));
        // The highlight's top-left corner sits at (-0.35 r, -0.55 r) from the centre and measures
        // 0.3 r by 0.2 r.
        g.fillEllipse (x - 0.35f * r, y - 0.55f * r, 0.3f * r, 0.2f * r);
    }
}

// Sixteen hexagons have a scale e that cycles through 0..1. As e grows, the radius grows and k
// shrinks by (1 - e), so each hexagon fades out near full size and reappears small.
void GLBackground::drawTunnel (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    for (int i = 0; i < 16; ++i)
    {
        // For example, with f.T * f.V = 2, ring 12 gets 0.3 + 0.75 = 1.05, which wraps to 0.05, so
        // it has just restarted.
        const auto e = (float) wrap (0.15 * f.T * f.V + i / 16.0, 1.0);
        const float r = e * f.m * 0.55f * f.S * (f.R * P * 0.2f + 1.0f);

        juce::Path hexagon;
        // Seven vertices are generated so that the last one repeats the first. closeSubPath then
        // joins the outline.
        for (int j = 0; j <= 6; ++j)
        {
            const double a = 0.3 * f.T * f.V + 0.2 * i + 6.2831 * j / 6.0;
            const auto x = (float) (std::cos (a) * r + f.cx);
            // Scaling y by 0.7 flattens each hexagon vertically.
            const auto y = (float) (std::sin (a) * r * 0.7 + f.cy);
            if (j == 0)
                hexagon.startNewSubPath (x, y);
            else
                hexagon.lineTo (x, y);
        }
        hexagon.closeSubPath();

        const auto colour = lerp (colour1, colour2, e).withMultipliedBrightness (f.B);
        const float k = (f.R * L * 0.4f + 0.4f) * (1.0f - e);
        g.setColour (colour.withAlpha (0.3f * k));
        stroke (g, hexagon, 2.5f);
        g.setColour (colour.withAlpha (k));
        stroke (g, hexagon, 1.0f);
    }
}

// Eight petals are drawn, each sweeping one eighth of a turn; a larger P widens the sweep. The
// radius is modulated by sines and held between 0 and e. Each petal gets a faint fill and a
// brighter outline.
void GLBackground::drawKaleidoscope (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    const double phase = f.T * f.V;
    const float e = 0.95f * std::min (f.cx, f.cy) * f.S;
    // Ordering the bounds keeps lo <= hi for jlimit even if e comes out negative.
    const float lo = std::min (0.0f, e), hi = std::max (0.0f, e);

    for (int i = 0; i < 8; ++i)
    {
        juce::Path petal;

        for (int j = 0; j < 48; ++j)
        {
            const double l = j / 48.0;
            const auto o = juce::jlimit (lo, hi, (float) ((std::abs (std::sin (12.566 * l + phase)) * 0.4 + 0.3
                                                           + std::sin (18.85 * l + 1.3 * phase) * 0.15
                                                           + f.R * L * 0.15 * j / 48.0) * e));
            // Petal i starts at i / 8 of a turn. At P = 0 its 48 samples stop just short of the
            // next petal's start, and P * f.R * 0.1 stretches each sweep past that point.
            const double a = (f.R * P * 0.1 + 1.0) * (6.2831 * l / 8.0) + 6.2831 * i / 8.0;
            const auto x = (float) (std::cos (a) * o + f.cx);
            const auto y = (float) (std::sin (a) * o + f.cy);
            if (j == 0)
                petal.startNewSubPath (x, y);
            else
                petal.lineTo (x, y);
        }

        const auto colour = pal (i);
        g.setColour (colour.withAlpha (0.08f));
        g.fillPath (petal);
        g.setColour (colour.withAlpha (0.6f));
        stroke (g, petal, 1.2f);
    }
}

// The grid is drawn first, with faint lines at the quarters and a brighter centre line. Three
// traces sampled every 2 px are then stroked, first with a glow and then with a sharp line.
void GLBackground::drawOscilloscope (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    const auto c1 = pal (0);

    g.setColour (c1.withAlpha (0.08f));
    for (int i = 1; i <= 3; ++i)
    {
        const auto y = (float) toInt (i * f.H / 4.0f);
        g.drawLine (0.0f, y, f.W, y);
    }
    g.setColour (c1.withAlpha (0.2f));
    const auto mid = (float) toInt (f.H / 2.0f);
    g.drawLine (0.0f, mid, f.W, mid);

    const int lastX = toInt (f.W);

    for (int i = 0; i < 3; ++i)
    {
        // Amplitude is a fraction of f.cy and grows by 10% with each trace index.
        const float a = (L * f.R * 0.35f + 0.3f) * f.cy * (0.1f * (float) i + 1.0f) * f.S;
        juce::Path trace;

        for (int x = 0; x <= lastX; x += 2)
        {
            const double u = x / (double) f.W;
            // u is stretched by 1, 2.5 and 4 for the three traces, so the later traces show more
            // cycles.
            const double t = u * (1.5 * i + 1.0);
            const auto y = (float) ((std::sin (12.5662 * t + 2.0 * f.T * f.V) + 0.3 * std::sin (18.85 * t - f.T * f.V)
                                     + std::sin (37.7 * u + f.T) * P * f.R * 0.2) * a + f.cy);
            if (x == 0)
                trace.startNewSubPath ((float) x, y);
            else
                trace.lineTo ((float) x, y);
        }

        const float k = 0.7f - 0.15f * (float) i;
        const auto colour = pal (i);
        g.setColour (colour.withAlpha (0.25f * k));
        stroke (g, trace, L * f.R * 4.0f + 4.0f);
        g.setColour (colour.withAlpha (k));
        stroke (g, trace, 1.5f);
    }
}

// Sixty-four spokes start at inner = 0.15 f.m and point outward. Two neighbouring spokes share
// each entry of spectrumBars, because s / 2 reads indices 0..31.
void GLBackground::drawRadialSpectrum (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    const float inner = 0.15f * f.m, span = 0.3f * f.m;

    for (int s = 0; s < 64; ++s)
    {
        const float bar = clamp01 (spectrumBars[(size_t) (s / 2)]);
        // Subtracting 1.5708 starts spoke 0 pointing straight up on screen.
        const float a = 6.2831f * (float) s / 64.0f - 1.5708f;
        // For example, bar = 0.5 with P = 0 and f.S = 1 gives outer = 0.15 f.m + 0.15 f.m = 0.3
        // f.m.
        const float outer = inner + bar * span * (P * f.R * 0.3f + 1.0f) * f.S;
        const auto colour = lerp (colour1, colour3, (float) s / 64.0f).withMultipliedBrightness (f.B);
        const float ca = std::cos (a), sa = std::sin (a);
        const juce::Line<float> spoke (ca * inner + f.cx, sa * inner + f.cy, ca * outer + f.cx, sa * outer + f.cy);

        g.setColour (colour.withAlpha (0.2f));
        g.drawLine (spoke, 3.5f);
        g.setColour (colour.withAlpha (0.9f));
        g.drawLine (spoke, 1.5f);
    }

    g.setColour (pal (0).withAlpha (L * f.R * 0.4f + 0.2f));
    fillCircle (g, f.cx, f.cy, inner);
    g.setColour (pal (1).withAlpha (0.8f));
    ring (g, f.cx, f.cy, inner, 1.5f);
}

// Two strands mirrored about f.cx are built from 121 samples down the full height. A rung with end
// dots is drawn at every fifth sample, giving 25 rungs.
void GLBackground::drawDNA (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    const float a = 0.15f * f.W * f.S * (L * f.R * 0.2f + 1.0f);

    juce::Path strand1, strand2;
    // wave caches each sample's sine so the rungs land exactly on the strand points without
    // recomputing them.
    std::array<float, 121> wave {};

    for (int i = 0; i <= 120; ++i)
    {
        wave[(size_t) i] = (float) std::sin (12.566 * i / 120.0 + f.T * f.V);
        const float y = (float) i * f.H / 120.0f;
        const float x1 = f.cx + wave[(size_t) i] * a, x2 = f.cx - wave[(size_t) i] * a;

        if (i == 0)
        {
            strand1.startNewSubPath (x1, y);
            strand2.startNewSubPath (x2, y);
        }
        else
        {
            strand1.lineTo (x1, y);
            strand2.lineTo (x2, y);
        }
    }

    g.setColour (pal (0).withAlpha (0.8f));
    stroke (g, strand1, 2.5f);
    g.setColour (pal (1).withAlpha (0.8f));
    stroke (g, strand2, 2.5f);

    const auto c3 = pal (2);
    for (int i = 0; i <= 120; i += 5)
    {
        const float s = wave[(size_t) i];
        // Rungs are most opaque where the strands are farthest apart. Alpha starts at 0.3 and
        // rises with |s| * P * f.R * 0.4.
        const float o = std::abs (s) * P * f.R * 0.4f + 0.3f;
        const float y = (float) i * f.H / 120.0f;
        const float x1 = f.cx + s * a, x2 = f.cx - s * a;

        g.setColour (c3.withAlpha (o));
        g.drawLine (x1, y, x2, y, 1.5f);
        g.setColour (c3.withAlpha (0.4f * o));
        fillCircle (g, x1, y, 3.0f);
        fillCircle (g, x2, y, 3.0f);
    }
}

// Five faint guide lines are drawn each way at sixths of the frame. Then each ripple becomes a
// pair of ellipses, one 4 px faint and one 1 px bright.
void GLBackground::drawRipples (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();

    g.setColour (pal (0).withAlpha (0.05f));
    for (int i = 1; i <= 5; ++i)
    {
        const auto y = (float) toInt (i * f.H / 6.0f);
        const auto x = (float) toInt (i * f.W / 6.0f);
        g.drawLine (0.0f, y, f.W, y);
        g.drawLine (x, 0.0f, x, f.H);
    }

    for (const auto& r : ripples)
    {
        // The colour blends by twice the radius, so a ripple reaches colour3 at radius 0.5.
        const auto colour = lerp (colour1, colour3, 2.0f * r.radius).withMultipliedBrightness (f.B);
        const float e = (L * f.R * 0.5f + 0.5f) * r.life;
        // Width scales with f.W and height with f.H, at 2 and 1.6 times the radius.
        const auto area = centred (r.x * f.W, r.y * f.H, r.radius * 2.0f * f.W * f.S, r.radius * 1.6f * f.H * f.S);

        g.setColour (colour.withAlpha (0.15f * e));
        g.drawEllipse (area, 4.0f);
        g.setColour (colour.withAlpha (e));
        g.drawEllipse (area, 1.0f);
    }

    // A filled ellipse appears only when P is above 0.5. For example, P = 0.75 with f.R = 1 gives
    // q = 60, an ellipse 120 by 72 at alpha 0.09.
    if (P > 0.5f)
    {
        const float q = P * f.R * 80.0f;
        g.setColour (pal (1).withAlpha (0.12f * P));
        g.fillEllipse (centred (f.cx, f.cy, 2.0f * q, 1.2f * q));
    }
}

void GLBackground::drawSmoke (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    double area = 0.0;

    // This uses the same radius formula as r below, so the figure handed to drawSoftLayer is the
    // exact summed disc area.
    for (const auto& s : smokePuffs)
        area += pi * juce::square ((double) (f.m * s.size * f.S * (f.R * L * 0.3f + 1.0f)));

    drawSoftLayer (g, f.W, f.H, area, [&] (juce::Graphics& layer)
    {
        for (const auto& s : smokePuffs)
        {
            // Each puff's centre alpha is capped at 0.5.
            const float q = juce::jlimit (0.0f, 0.5f, (f.R * P * 0.3f + 0.5f) * s.life);
            const float r = f.m * s.size * f.S * (f.R * L * 0.3f + 1.0f);
            const float x = s.x * f.W, y = s.y * f.H;
            const auto colour = pal (s.colourIndex);
            const float d = std::abs (r) > 1.0e-3f ? r : 1.0e-3f;

            // The gradient end point is offset up and to the right by (d, -d). Its length, d times
            // root 2, sets the fade radius, which is wider than the disc.
            layer.setGradientFill (juce::ColourGradient (colour.withAlpha (q), x, y, colour.withAlpha (0.0f), x + d, y - d, true));
            fillCircle (layer, x, y, r);
        }
    });
}
