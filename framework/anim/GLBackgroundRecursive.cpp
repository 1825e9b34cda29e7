// Recursive figures: self-similar shapes drawn afresh every frame from time, level and peak.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <cmath>
#include <functional>

using namespace animdraw;

// Three fractal figures are drawn by recursive std::function lambdas that capture the frame by
// reference and call themselves with a smaller size and one less depth until either runs out.
// Nothing is kept between paints: rotation, sway and branch spread come from speed-scaled time,
// while level and peak only enlarge the figure. Each method refills the background and then makes
// the top-level calls.
void GLBackground::drawSierpinski (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const auto rot = (float) wrap (0.15 * f.V * f.T, twoPi);

    std::function<void (float, float, float, int)> triangle;
    triangle = [&] (float x, float y, float s, int d)
    {
        // Also stops a negative size, which would otherwise recurse with ever smaller negatives.
        if (d <= 0 || ! (s >= 2.0f))
            return;

        // w is the centre-to-vertex distance of an equilateral triangle of side s (s/√3), with
        // vertices at rot − 90°, rot + 30° and rot + 150°. Starting at depth 5 draws at most 1 + 3
        // + 9 + 27 + 81 = 121 triangles, the deepest being the least opaque.
        const float w = 0.577f * s;
        const juce::Point<float> apex (x + w * std::cos (rot - 0.5f * pi), y + w * std::sin (rot - 0.5f * pi));
        const juce::Point<float> right (x + w * std::cos (rot + pi / 6.0f), y + w * std::sin (rot + pi / 6.0f));
        const juce::Point<float> left (x + w * std::cos (rot + 5.0f * pi / 6.0f), y + w * std::sin (rot + 5.0f * pi / 6.0f));

        juce::Path p;
        p.startNewSubPath (apex);
        p.lineTo (right);
        p.lineTo (left);
        p.closeSubPath();
        g.setColour (pal (d).withAlpha (juce::jlimit (0.0f, 0.85f, 0.7f * f.B * (float) d / 6.0f)));
        stroke (g, p, 1.0f);

        const auto mid = [] (juce::Point<float> a, juce::Point<float> b) { return (a + b) * 0.5f; };
        const auto ar = mid (apex, right), rl = mid (right, left), al = mid (apex, left);
        triangle (ar.x, ar.y, 0.5f * s, d - 1);
        triangle (rl.x, rl.y, 0.5f * s, d - 1);
        triangle (al.x, al.y, 0.5f * s, d - 1);
    };

    triangle (f.cx, f.cy, ((0.3f * L + 0.2f * P) * f.R + 1.0f) * 0.45f * f.m * f.S, 5);
}

void GLBackground::drawTree (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double vt = f.V * f.T;
    const auto sway = (float) std::sin (0.4 * vt) * 0.12f * (f.R * L * 0.5f + 1.0f);

    std::function<void (float, float, float, float, int, float)> branch;
    // Screen y points down, so subtracting sin(a) makes a = π/2 grow straight up. Each level keeps
    // 0.67 of the length and 0.65 of the thickness and splits in two, up to 127 segments from
    // depth 7; lean grows towards the tips because it scales with 8 − d.
    branch = [&] (float x, float y, float len, float a, int d, float th)
    {
        if (d <= 0 || ! (len >= 2.0f))
            return;

        const float ex = x + std::cos (a) * len;
        const float ey = y - std::sin (a) * len;
        g.setColour (pal (8 - d).withAlpha (juce::jlimit (0.0f, 0.9f, 0.1f * (float) d * f.B)));
        g.drawLine (x, y, ex, ey, th);

        const auto spread = (float) std::sin (vt + d) * 0.1f + 0.35f;
        const float lean = (float) (8 - d) * sway * 0.3f;
        branch (ex, ey, 0.67f * len, a + spread + lean, d - 1, 0.65f * th);
        branch (ex, ey, 0.67f * len, a - spread + lean, d - 1, 0.65f * th);
    };

    // The trunk starts near the bottom at 95% of the height, pointing straight up, 22% of the
    // height long before the peak boost.
    branch (f.cx, 0.95f * f.H, 0.22f * f.H * f.S * (P * f.R * 0.2f + 1.0f), 0.5f * pi, 7, 4.0f * f.B);
}

void GLBackground::drawMycelium (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const double vt = f.V * f.T;
    const float k = (0.3f * L + 0.2f * P) * f.R + 1.0f;

    std::function<void (float, float, float, float, int)> hypha;
    // Every segment is stretched by the level and peak factor k while len shrinks by 0.72 per
    // level; from depth 4 up a third, straight shoot is added two levels shallower.
    hypha = [&] (float x, float y, float a, float len, int d)
    {
        if (d < 1 || ! (len >= 1.5f))
            return;

        const float ex = x + std::cos (a) * len * k;
        const float ey = y + std::sin (a) * len * k;
        g.setColour (pal (d).withAlpha (juce::jlimit (0.0f, 0.6f, 0.55f * f.B * (float) d / 7.0f)));
        g.drawLine (x, y, ex, ey, 0.2f * (float) d + 0.5f);

        const auto spread = (float) std::sin (0.3 * vt + d + 0.01 * x) * 0.15f + 0.3f;
        hypha (ex, ey, a + spread, 0.72f * len, d - 1);
        hypha (ex, ey, a - spread, 0.72f * len, d - 1);
        if (d >= 4)
            hypha (ex, ey, a, 0.6f * len, d - 2);
    };

    // Six strands start 60° apart from the centre, and the whole figure turns slowly.
    const auto turn = (float) wrap (0.05 * vt, twoPi);
    for (int r = 0; r < 6; ++r)
        hypha (f.cx, f.cy, twoPi * (float) r / 6.0f + turn, 0.08f * f.m * f.S, 7);
}
