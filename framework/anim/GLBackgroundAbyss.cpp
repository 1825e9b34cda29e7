// The deep-sea scene: its own water, light rays and drifting snow, creatures that come and go
// on their own cycles, bubbles, sonar on strong peaks and seaweed. Nothing is kept between frames.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <cmath>

using namespace animdraw;

namespace
{
// Pale cyan shared by the fish-school highlights and the rising bubbles.
const juce::Colour lightCyan (0xffe0ffff);
} // namespace

// Indexed by AbyssCreature, so the rows must stay in the enum's order. In every row fallStart plus
// fallLength is 1, so each fade-out reaches zero exactly at the end of the cycle, where the phase
// wraps back to the start of the fade-in. The offsets stagger the creatures so they do not all
// arrive together.
const std::array<GLBackground::AppearanceCycle, 5> GLBackground::abyssCycles { {
    { 12.0, 0.0, 0.1, 0.7, 0.3 },    // anglerfish
    { 18.0, 0.5, 0.08, 0.75, 0.25 }, // manta ray
    { 9.0, 0.25, 0.12, 0.8, 0.2 },   // fish school
    { 22.0, 0.7, 0.06, 0.55, 0.45 }, // eels
    { 15.0, 0.13, 0.1, 0.65, 0.35 }, // sea serpent
} };

// Each jellyfish gets a longer period and a later offset than the one before it. For index 2 this
// gives a period of 5.4 and an offset of 0.74. The fade-in lasts 0.15 of the cycle and the
// fade-out the last 0.15, again ending at 1.
GLBackground::AppearanceCycle GLBackground::abyssJellyfishCycle (int index) noexcept
{
    return { 0.7 * index + 4.0, 0.37 * index, 0.15, 0.85, 0.15 };
}

double GLBackground::appearancePhase (const AppearanceCycle& cycle, double e) noexcept
{
    // Scene time counts in periods and is shifted by the offset. It is then wrapped into one unit
    // cycle, which both appearance and the creature paths read as their progress.
    return wrap (e / cycle.period + cycle.offset, 1.0);
}

float GLBackground::appearance (const AppearanceCycle& cycle, double e) noexcept
{
    // A trapezoid envelope: it rises from 0 to 1 over the first `rise` of the phase, holds at 1,
    // then falls back to 0 from fallStart. For the anglerfish a phase of 0.05 gives 0.05/0.1 =
    // 0.5, and a phase of 0.85 gives (1 - 0.85)/0.3 = 0.5.
    const double v = appearancePhase (cycle, e);
    double env = 1.0;
    if (v < cycle.rise)
        env = v / cycle.rise;
    else if (v > cycle.fallStart)
        env = (1.0 - v) / cycle.fallLength;
    // A negative phase makes v/rise negative, and this clamp holds it at 0, so the creature stays
    // hidden.
    return clamp01 ((float) env);
}

void GLBackground::drawAbyssMarine (juce::Graphics& g, float L, float P)
{
    // Each layer is painted over the previous one, from the water at the back to the seaweed in
    // front.
    const auto f = makeFrame();
    // Scene time that every cycle and motion reads, so the speed setting scales all of them
    // together.
    const double e = f.V * f.T;
    // Pulse factor for sizes: it is 1 with no signal and reaches 1.75 when level, peak and
    // reactivity are all 1.
    const float k = (0.35f * P + 0.4f * L) * f.R + 1.0f;
    // Reactivity-scaled level that adds sway to the tentacles, eels and seaweed.
    const float RL = f.R * L;
    const auto sinE = [&] (double a) { return (float) std::sin (a); };
    const auto cosE = [&] (double a) { return (float) std::cos (a); };

    // 1. Water
    g.setGradientFill (juce::ColourGradient (lerp (bg, juce::Colour (0xff000308), 0.8f), 0.0f, 0.0f,
                                             lerp (bg, juce::Colour (0xff001020), 0.5f), 0.0f, f.H, false));
    // Fills the whole component with the vertical gradient, which hides whatever was painted
    // before.
    g.fillAll();

    // 2. Light rays
    for (int i = 0; i < 3; ++i)
    {
        // With t at 0, 0.3 and 0.6, the three rays centre near 0.2, 0.5 and 0.8 of the width, each
        // wandering by 5 percent.
        const double t = 0.3 * i;
        const float x = (float) (0.05 * std::sin (0.1 * e + t) + t + 0.2) * f.W;
        juce::Path ray;
        // A trapezoid that is 0.08 W wide at the top and widens to 0.24 W at 0.7 H.
        ray.startNewSubPath (x - 0.04f * f.W, 0.0f);
        ray.lineTo (x + 0.04f * f.W, 0.0f);
        ray.lineTo (x + 0.12f * f.W, 0.7f * f.H);
        ray.lineTo (x - 0.12f * f.W, 0.7f * f.H);
        ray.closeSubPath();
        // Capped at 0.06 so that brightness above 1 cannot turn the rays into solid bars.
        const float alpha = juce::jlimit (0.0f, 0.06f, (0.02f * sinE (0.3 * e + t) + 0.04f) * f.B);
        // The gradient end is kept at least 1e-3 below its start, so a zero height never gives
        // both ends the same point.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff003366).withAlpha (alpha), 0.0f, 0.0f,
                                                 juce::Colour (0xff001122).withAlpha (0.0f), 0.0f,
                                                 std::max (0.7f * f.H, 1.0e-3f), false));
        g.fillPath (ray);
    }

    // 3. Marine snow
    const int specks = juce::jlimit (20, 80, elementCount / 2);
    for (int j = 0; j < specks; ++j)
    {
        // A per-speck phase offset, so neighbouring specks do not sway in step.
        const double gj = 2.3987 * j;
        // Each speck drifts right and down at a rate that grows with its index. The fractional
        // part keeps it on screen, and the sine adds a small wobble.
        const float x = (float) wrap ((0.00015 * j + 0.008) * e + 0.127 * j, 1.0) * f.W + 0.025f * f.W * sinE (0.5 * e + gj);
        const float y = (float) wrap ((0.0001 * j + 0.006) * e + 0.317 * j, 1.0) * f.H + 0.015f * f.H * cosE (0.4 * e + 1.3 * gj);
        // Pseudo-depth between 0.2 and 1 that scales both the alpha and the size of each speck.
        const float z = 0.4f * sinE (1.2 * e + gj) + 0.6f;
        const float q = juce::jlimit (0.0f, 0.75f, 0.6f * z * f.B);
        // Radius is at least 0.6 pixel, so specks never vanish even at tiny size or brightness.
        // The glow spans five radii around a solid core.
        const float r = std::max ((1.2f * sinE (gj) + 0.8f) * f.S * f.B * z, 0.6f);
        setGlow (g, pal (j).withAlpha (q), x, y, 5.0f * r);
        fillCircle (g, x, y, 5.0f * r);
        g.setColour (pal (j).withAlpha (clamp01 (1.3f * q)));
        fillCircle (g, x, y, r);
    }

    // 4. Jellyfish
    const int jellyfish = juce::jlimit (3, 8, elementCount / 20);
    for (int j = 0; j < jellyfish; ++j)
    {
        const auto cycle = abyssJellyfishCycle (j);
        const float env = appearance (cycle, e);
        // Fully faded jellyfish are skipped before any path is built.
        if (env <= 0.01f)
            continue;

        const double v = appearancePhase (cycle, e);
        // The wrap into 0..0.8 plus 0.1 keeps each bell's centre between 10 and 90 percent of the
        // width.
        const float x = (float) (wrap ((0.1 * j + 1.0) * 0.006 * e + 0.19 * j, 0.8) + 0.1) * f.W;
        // Depth swings between 0.15 H and 0.7 H.
        const float d = (0.55f * std::abs (sinE (1.1 * j + 0.12 * e)) + 0.15f) * f.H;
        // Bell radius breathes with the cycle phase, grows slightly with the index and is scaled
        // by size and the pulse factor k.
        const float w = (0.18f * sinE (twoPi * v + 1.618 * j + (0.08 * j + 0.6) * e) + 0.82f)
                        * f.m * (0.008f * (float) j + 0.055f) * f.S * k;
        const float s = 0.22f * f.B * env;
        const auto colour = pal (j);

        juce::Path bell;
        // A half circle of 33 points from angle 0 to pi, flattened to 0.65 height, forms a dome
        // above depth d. Its rim ripples by 6 percent.
        for (int q = 0; q <= 32; ++q)
        {
            const double b = pi * q / 32.0;
            const float r = (0.06f * sinE (0.5 * e + 6.0 * b) + 1.0f) * w;
            const juce::Point<float> pt (x + cosE (b) * r, d - 0.65f * sinE (b) * r);
            if (q == 0)
                bell.startNewSubPath (pt);
            else
                bell.lineTo (pt);
        }
        bell.closeSubPath();

        const float fadeTop = d - 0.4f * w;
        // When the bell is almost zero wide, the bottom stop is moved just below the top, so the
        // gradient never gets two coincident ends.
        const float fadeBottom = std::abs (0.7f * w) > 1.0e-3f ? d + 0.3f * w : fadeTop + 1.0e-3f;
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (clamp01 (s + 0.08f)), 0.0f, fadeTop,
                                                 colour.withAlpha (0.0f), 0.0f, fadeBottom, false));
        g.fillPath (bell);
        g.setColour (colour.brighter (0.6f).withAlpha (clamp01 (s + 0.18f)));
        stroke (g, bell, 0.9f);

        g.setColour (colour.brighter (0.4f).withAlpha (clamp01 (0.5f * s)));
        // Four ribs fan from the bell's centre at 0.2 pi to 0.8 pi.
        for (int q = 0; q < 4; ++q)
        {
            const double b = (0.2 * q + 0.2) * pi;
            g.drawLine (x, d, x + 0.7f * w * cosE (b), d - 0.45f * w * sinE (b), 0.5f);
        }

        // Jellyfish 0, 1 and 2 get 6, 7 and 8 tentacles.
        const int tentacles = (j % 3) + 6;
        g.setColour (colour.withAlpha (clamp01 (0.7f * s)));
        for (int l = 0; l < tentacles; ++l)
        {
            // Tentacle roots spread along the rim, from 0.75 w on the right towards the left edge.
            const float startX = x + 0.75f * w * cosE (pi * l / (double) tentacles);
            // 25 points, each hanging a further 1/24 of the tentacle length below the bell. The
            // tentacle waves sideways, and its swing grows with the reacting level.
            const auto tentacle = polyline (25, false, [&] (int q)
            {
                if (q == 0)
                    return juce::Point<float> (startX, d);
                return juce::Point<float> (startX + 0.2f * w * (RL * 0.3f + 1.0f) * sinE (1.8 * e + 4.0 * pi * q / 24.0 + 0.7 * l),
                                           d + (0.4f * (float) j + 1.8f) * w * (float) q / 24.0f);
            });
            roundStroke (g, tentacle, 0.6f);
        }
    }

    // 5. Anglerfish, swimming from right to left
    {
        const auto& cycle = abyssCycles[anglerfish];
        const float Z = appearance (cycle, e);
        if (Z > 0.01f)
        {
            const auto v = (float) appearancePhase (cycle, e);
            // As the phase goes from 0 to 1, x moves from 1.1 W to -0.3 W, so the fish enters
            // beyond the right edge and leaves past the left one.
            const float x = (1.1f - 1.4f * v) * f.W;
            const float y = (0.1f * sinE (0.3 * e) + 0.6f) * f.H;
            const float w = 0.12f * f.W * f.S;
            const float z = 0.35f * f.B * Z;
            const juce::Colour body (0xff0a1520);

            juce::Path fish;
            // Two mirrored cubic curves between nose and tail joint form the body; the nose is at
            // -0.5 w and the tail on the +0.5 w side.
            fish.startNewSubPath (x + 0.5f * w, y);
            fish.cubicTo (x + 0.3f * w, y - 0.225f * w, x - 0.4f * w, y - 0.18f * w, x - 0.5f * w, y);
            fish.cubicTo (x - 0.4f * w, y + 0.18f * w, x + 0.3f * w, y + 0.225f * w, x + 0.5f * w, y);
            fish.closeSubPath();
            g.setColour (body.withAlpha (clamp01 (z + 0.3f)));
            g.fillPath (fish);
            g.setColour (pal (0).withAlpha (clamp01 (0.4f * z)));
            stroke (g, fish, 1.0f);

            juce::Path tail;
            tail.addTriangle (x + 0.5f * w, y, x + 0.9f * w, y - 0.18f * w, x + 0.9f * w, y + 0.18f * w);
            g.setColour (body.withAlpha (clamp01 (z + 0.2f)));
            g.fillPath (tail);

            // The lure bobs on two different frequencies at the end of a line from the head. A
            // flickering glow and a fixed 2-pixel white core mark it.
            const float fx = x - 0.45f * w + 0.08f * w * sinE (2.0 * e);
            const float fy = y - 0.36f * w + 0.045f * w * cosE (1.5 * e);
            g.setColour (pal (1).withAlpha (clamp01 (0.6f * z)));
            g.drawLine (x - 0.4f * w, y - 0.135f * w, fx, fy, 0.8f);

            const float flicker = 0.4f * sinE (3.0 * e) + 0.6f;
            setGlow (g, pal (1).withAlpha (clamp01 (flicker * f.B * Z)), fx, fy, 0.15f * w);
            fillCircle (g, fx, fy, 0.12f * w);
            g.setColour (juce::Colours::white.withAlpha (clamp01 (0.9f * flicker * f.B * Z)));
            fillCircle (g, fx, fy, 2.0f);

            g.setColour (juce::Colours::white.withAlpha (clamp01 (z + 0.3f)));
            fillCircle (g, x - 0.28f * w, y - 0.036f * w, 3.0f);
            g.setColour (juce::Colours::black.withAlpha (clamp01 (z + 0.4f)));
            fillCircle (g, x - 0.28f * w, y - 0.036f * w, 1.5f);
        }
    }

    // 6. Manta ray, left to right
    {
        const auto& cycle = abyssCycles[mantaRay];
        const float env = appearance (cycle, e);
        if (env > 0.01f)
        {
            const auto v = (float) appearancePhase (cycle, e);
            // Travels from -0.1 W to 1.2 W, the opposite way to the anglerfish. It arcs from 0.3 H
            // down to 0.5 H at mid-cycle and back up.
            const float x = (1.3f * v - 0.1f) * f.W;
            const float y = (0.2f * std::sin (pi * v) + 0.3f) * f.H;
            const float b = 0.22f * f.W * f.S;
            const float z = 0.28f * f.B * env;
            // Wing flap offset; the left and right wing curves each add it to their control points
            // with opposite signs.
            const float flap = 0.15f * b * sinE (1.2 * e);
            const juce::Colour body (0xff0d1f30);

            juce::Path left, right;
            left.startNewSubPath (x, y);
            left.cubicTo (x - 0.4f * b, y - 0.1f * b + flap, x - 0.8f * b, y + 0.2f * b + 1.5f * flap, x - b, y + 0.05f * b);
            left.cubicTo (x - 0.6f * b, y + 0.35f * b, x - 0.2f * b, y + 0.25f * b, x, y);
            left.closeSubPath();
            right.startNewSubPath (x, y);
            right.cubicTo (x + 0.4f * b, y - 0.1f * b - flap, x + 0.8f * b, y + 0.2f * b - 1.5f * flap, x + b, y + 0.05f * b);
            right.cubicTo (x + 0.6f * b, y + 0.35f * b, x + 0.2f * b, y + 0.25f * b, x, y);
            right.closeSubPath();

            g.setColour (body.withAlpha (clamp01 (z + 0.2f)));
            g.fillPath (left);
            g.fillPath (right);
            g.setColour (pal (0).withAlpha (clamp01 (0.3f * z)));
            stroke (g, left, 0.8f);
            stroke (g, right, 0.8f);

            // A 21-point tail hanging 0.8 b below the body, with a travelling sine wave.
            const auto tail = polyline (21, false, [&] (int q)
            {
                if (q == 0)
                    return juce::Point<float> (x, y + 0.05f * b);
                return juce::Point<float> (x + 0.08f * b * sinE (3.0 * pi * q / 20.0 - 1.5 * e),
                                           y + 0.05f * b + 0.8f * b * (float) q / 20.0f);
            });
            g.setColour (body.withAlpha (clamp01 (z + 0.15f)));
            roundStroke (g, tail, 2.5f);
        }
    }

    // 7. Fish school, facing left
    {
        const auto& cycle = abyssCycles[fishSchool];
        const float env = appearance (cycle, e);
        if (env > 0.01f)
        {
            const auto v = (float) appearancePhase (cycle, e);
            // The school's centre crosses from 1.1 W to -0.2 W while bobbing through one and a
            // half sine periods.
            const float x0 = (1.1f - 1.3f * v) * f.W;
            const float y0 = (0.2f * std::sin (3.0f * pi * v) + 0.4f) * f.H;
            const float z = 0.45f * f.B * env;
            // The default elementCount of 60 gives 60/30 + 20 = 22 fish, held between 12 and 30.
            const int n = juce::jlimit (12, 30, elementCount / 30 + 20);
            const float s = 0.012f * f.m * f.S;

            for (int q = 0; q < n; ++q)
            {
                const double a = twoPi * q / (double) n;
                // The fish sit on an ellipse around the centre, 0.08 W wide and 0.04 H tall. Each
                // fish's own radial scale comes from a sine of its index, plus a small individual
                // drift.
                const float fx = (0.5f * sinE (1.3 * q) + 0.5f) * 0.08f * f.W * cosE (a) + 0.01f * f.W * sinE (0.8 * e + q) + x0;
                const float fy = 0.01f * f.H * cosE (0.6 * e + q) + 0.04f * f.H * sinE (a) + y0;

                juce::Path fish;
                // The first triangle is the body, pointing left; the second is the tail behind it.
                fish.addTriangle (fx - s, fy, fx + 0.5f * s, fy - 0.4f * s, fx + 0.5f * s, fy + 0.4f * s);
                fish.addTriangle (fx + 0.5f * s, fy, fx + 1.1f * s, fy - 0.5f * s, fx + 1.1f * s, fy + 0.5f * s);
                const float alpha = clamp01 ((0.4f * sinE (e + 0.8 * q) + 0.6f) * z);
                g.setColour (pal (q).withAlpha (alpha));
                g.fillPath (fish);
                g.setColour (lightCyan.withAlpha (clamp01 (0.4f * alpha)));
                g.fillEllipse (fx - 0.1f * s, fy - 0.15f * s, 0.3f * s, 0.3f * s);
            }
        }
    }

    // 8. Eels
    {
        const auto& cycle = abyssCycles[eels];
        const float env = appearance (cycle, e);
        if (env > 0.01f)
        {
            const auto v = (float) appearancePhase (cycle, e);
            // The eels sink from 0.3 H to 0.7 H over the cycle while their thickness t0 shrinks
            // from 4 to 2.
            const float y1 = (0.4f * v + 0.3f) * f.H;
            const float t0 = (1.0f - 0.5f * v) * 4.0f;
            const float z = 0.3f * f.B * env;

            for (int q = 0; q < 3; ++q)
            {
                // Eels 0 and 2 swim rightwards from just off the left edge; eel 1 swims leftwards
                // from just off the right edge.
                const bool rightwards = (q % 2) == 0;
                const float start = rightwards ? -0.05f * f.W : 1.05f * f.W;
                const float direction = rightwards ? 1.0f : -1.0f;
                const float length = (0.03f * (float) q + 0.35f) * f.W;
                const float y2 = 0.03f * (float) q * f.H + y1;

                // Maps a body position u in 0..1 to a point on a travelling wave, whose amplitude
                // tapers by 30 percent towards the tail end.
                const auto bodyAt = [&] (double u)
                {
                    return juce::Point<float> (start + direction * (float) u * length,
                                               y2 + 0.06f * f.H * (1.0f - 0.3f * (float) u) * (RL * 0.3f + 1.0f)
                                                        * sinE (4.0 * pi * u - 2.0 * e + 0.2 * q));
                };

                const auto body = polyline (31, false, [&] (int l) { return bodyAt (l / 30.0); });
                g.setColour (juce::Colour (0xff0a1a2a).withAlpha (clamp01 (z + 0.2f)));
                // A dark outer stroke with a thinner coloured stroke on top gives the body a lit
                // core.
                roundStroke (g, body, t0 * f.S + 2.0f);
                g.setColour (pal (0).withAlpha (clamp01 (0.5f * z)));
                roundStroke (g, body, 0.3f * t0 * f.S);

                g.setColour (pal (1).withAlpha (clamp01 (0.6f * z)));
                // Seven spots, at u = 2/30 up to 26/30 in steps of 4/30.
                for (int spot = 2; spot <= 26; spot += 4)
                {
                    const auto pt = bodyAt (spot / 30.0);
                    fillCircle (g, pt.x, pt.y, 0.35f * t0 * f.S);
                }
            }
        }
    }

    // 9. Sea serpent
    {
        const auto& cycle = abyssCycles[seaSerpent];
        const float env = appearance (cycle, e);
        if (env > 0.01f)
        {
            const auto v = (float) appearancePhase (cycle, e);
            // The head at x0 moves from -0.5 W to 0.8 W, with the body trailing 0.8 W to its
            // right.
            const float x0 = (1.3f * v - 0.1f) * f.W - 0.4f * f.W;
            const float y0 = (0.15f * std::sin (twoPi * v) + 0.5f) * f.H;
            const float z = 0.32f * f.B * env;
            const juce::Colour body (0xff081520);

            const auto spine = polyline (51, false, [&] (int q)
            {
                const double u = q / 50.0;
                // The spine adds two travelling sines of different wavelength and speed.
                return juce::Point<float> (x0 + 0.8f * f.W * (float) u,
                                           y0 + 0.08f * f.H * sinE (6.0 * pi * u - 2.5 * e) + 0.04f * f.H * sinE (3.0 * pi * u - 1.2 * e));
            });
            g.setColour (body.withAlpha (clamp01 (z + 0.3f)));
            roundStroke (g, spine, 7.0f * f.S);
            g.setColour (pal (2).withAlpha (clamp01 (0.6f * z)));
            roundStroke (g, spine, 1.5f);

            // Equals the spine's point at u = 0, so the head stays on the end of the body.
            const float yh = y0 + 0.08f * f.H * sinE (-2.5 * e) + 0.04f * f.H * sinE (-1.2 * e);
            g.setColour (body.withAlpha (clamp01 (z + 0.4f)));
            g.fillEllipse (centred (x0, yh, 20.0f, 16.0f));
            g.setColour (juce::Colours::white.withAlpha (clamp01 (z + 0.4f)));
            g.fillEllipse (x0 - 5.0f, yh - 3.0f, 5.0f, 5.0f);
            g.fillEllipse (x0 + 1.0f, yh - 3.0f, 5.0f, 5.0f);
        }
    }

    // 10. Bubbles, rising and wrapping to the bottom
    g.setColour (lightCyan.withAlpha (juce::jlimit (0.0f, 0.3f, 0.22f * f.B)));
    for (int q = 0; q < 20; ++q)
    {
        // Each bubble keeps a fixed column. Its height rises from the bottom and wraps back once
        // the fractional part rolls over.
        const float x = (float) wrap (0.213 * q, 1.0) * f.W;
        const float y = (1.0f - (float) wrap ((0.0002 * q + 0.004) * e + 0.173 * q, 1.0)) * f.H;
        // Radii range from 0.3 to 2.7 pixels, fixed per bubble.
        ring (g, x, y, 1.2f * sinE (1.7 * q) + 1.5f, 0.6f);
    }

    // 11. Sonar on strong peaks
    if (P > 0.2f)
    {
        // Four flattened ellipses near the bottom centre, each 25 percent wider than the last and
        // fading by a quarter per step. The line gets thicker with the peak.
        for (int q = 0; q < 4; ++q)
        {
            const float c = 0.07f * f.m * (0.25f * (float) q + 1.0f) * k;
            g.setColour (pal (0).withAlpha (juce::jlimit (0.0f, 0.3f, (1.0f - 0.25f * (float) q) * 0.22f * P * f.B)));
            g.drawEllipse (centred (f.cx, 0.88f * f.H, 2.0f * c, 0.6f * c), 2.0f * P + 1.0f);
        }
    }

    // 12. Seaweed
    for (int q = 0; q < 10; ++q)
    {
        // Roots run from 0.04 W to about 0.87 W.
        const float rootX = (0.092f * (float) q + 0.04f) * f.W;
        // Heights vary per strand between 0.08 H and 0.26 H before size scaling.
        const float h = (0.18f * std::abs (sinE (1.3 * q)) + 0.08f) * f.H * f.S;
        const float swayAmount = sinE (0.5 * e + q) * 0.18f * h * (RL * 0.3f + 1.0f);
        const auto strand = polyline (15, false, [&] (int n)
        {
            const float u = (float) n / 14.0f;
            // The sideways offset is multiplied by u, so each root stays fixed while the tip sways
            // most.
            return juce::Point<float> (rootX + swayAmount * sinE (0.7 * e + twoPi * u + q) * u, f.H - h * u);
        });
        g.setColour (pal (q).withAlpha (juce::jlimit (0.0f, 0.6f, 0.45f * f.B)));
        // Stroke widths vary per strand between 1.5 and 2.5 pixels.
        roundStroke (g, strand, std::abs (sinE (q)) + 1.5f);
    }
}
