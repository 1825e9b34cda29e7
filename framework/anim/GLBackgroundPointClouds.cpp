// The sphere-point clouds: every paint eases each point towards the arrangement of the type
// shown, so switching between them glides instead of jumping.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <cmath>

using namespace animdraw;

namespace
{
using Point3 = GLBackground::Point3;

// Three sphere-point animations share the persistent spherePoints list. Each paint moves every
// point's current position a fixed fraction towards a target built from its stored sphere, scatter
// and split arrangements, adds a small time-based jitter that is never stored, rotates it by
// slowly turning angles and projects it with mild perspective onto the component. Because current
// survives between paints and between the three draw methods, switching method or stage makes
// points glide instead of jumping. drawBanachTarski calls stepBanachTarskiClock before choosing
// targets, since the shared btStage and btProgress decide both the target arrangement and the
// colour.
Point3 operator+ (Point3 a, Point3 b) noexcept { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Point3 operator- (Point3 a, Point3 b) noexcept { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Point3 operator* (Point3 a, float s) noexcept { return { a.x * s, a.y * s, a.z * s }; }

// Moves current by the fraction rate of the remaining gap, so repeated calls close in
// geometrically without ever landing exactly: at rate 0.1 from 0 towards 1 it goes 0.1, 0.19,
// 0.271, and about 65% of the gap is gone after ten paints.
void easeTowards (Point3& current, Point3 target, float rate) noexcept
{
    current = current + (target - current) * rate;
}

/** Paints advance the stage timer by about the speed; a morph takes this many such units. */
constexpr float kMorphLength = 150.0f;
// A stage runs for two and a half morphs, so the arrangement holds still for one and a half more
// after the morph ends: at speed 1 with no peak boost that is 150 paints of motion and about 225
// of rest.
constexpr float kStageLength = 2.5f * kMorphLength;
} // namespace

// A stage outside 0 to 3 is clamped to the nearest caption instead of indexing past the array.
juce::String GLBackground::getBanachTarskiCaption (int stage)
{
    static const char* const captions[] = { "Stage 0: Primordial Unity", "Stage 1: p-adic Fragmentation",
                                            "Stage 2: Paradoxical Re-assembly", "Stage 3: Evolutionary Bifurcation" };
    return captions[juce::jlimit (0, 3, stage)];
}

// Advances the shared timer by the speed, boosted by up to 30% of R*P, and moves to the next of
// the four stages once the timer passes the stage length divided by the speed. btProgress is then
// a smoothstep of how far the timer is into the morph: p = 0.25 gives 0.15625, p = 0.5 gives 0.5,
// and anything from 1 on gives 1.
void GLBackground::stepBanachTarskiClock (const Frame& f, float P) noexcept
{
    // A stopped or reversed clock would divide by zero or flip the stage on every paint.
    if (! (f.V > 0.0f))
    {
        // Progress drops to zero while timer and stage are left as they are, so a stopped clock
        // shows each stage's starting target.
        btProgress = 0.0f;
        return;
    }

    btTimer += (1.0f + 0.3f * f.R * P) * f.V;
    if (btTimer > kStageLength / f.V)
    {
        // The modulo wraps stage 3 back to 0; resetting the timer also restarts btProgress at 0
        // for the new stage.
        btStage = (btStage + 1) % 4;
        btTimer = 0.0f;
    }

    const float p = clamp01 (btTimer / (kMorphLength / f.V));
    btProgress = (3.0f - 2.0f * p) * p * p;
}

void GLBackground::drawBanachTarski (juce::Graphics& g, float L, float P)
{
    // The background is refilled before the empty check, so an empty point list still leaves a
    // cleared frame.
    refill (g);
    if (spherePoints.empty())
        return;

    const auto f = makeFrame();
    // The clock moves before colour and targets are chosen so both see this paint's stage and
    // progress.
    stepBanachTarskiClock (f, P);

    const double t = f.V * f.T;
    // breathing stays near 1, a 2% pulse plus up to 5% of R*L; it scales the target, not the drawn
    // position.
    const auto breathing = (float) (0.02 * std::sin (3.0 * t)) + 1.0f + 0.05f * f.R * L;
    // Slow rotation angles whose sines and cosines are taken once per paint and reused for every
    // point.
    const auto a = 0.002 * t, b = 0.003 * t, c = 0.005 * t;
    const auto sa = (float) std::sin (a), ca = (float) std::cos (a);
    const auto sb = (float) std::sin (b), cb = (float) std::cos (b);
    const auto sc = (float) std::sin (c), cc = (float) std::cos (c);
    const float w = 0.28f * f.m * f.S * (0.15f * f.R * L + 1.0f);

    juce::Colour colour;
    float alpha = 0.75f;
    // Stage 1 blends colour1 towards colour2 and stage 2 colour2 towards colour3 with the same
    // eased progress as the points; stage 3 and any other value fall to a fixed blend with a
    // slightly higher alpha.
    switch (btStage)
    {
        case 0:  colour = colour1; break;
        case 1:  colour = lerp (colour1, colour2, btProgress); break;
        case 2:  colour = lerp (colour2, colour3, btProgress); break;
        default: colour = lerp (juce::Colour (0xffffd700), colour3, 0.3f); alpha = 0.8f; break;
    }
    const auto dotColour = colour.withMultipliedBrightness (f.B).withAlpha (juce::jlimit (0.3f, 0.95f, alpha * f.B));
    // Only points whose index modulo 333 equals this value get a sparkle line this paint, and the
    // value advances with time so the sparkle moves through the cloud.
    const int sparklePhase = toInt (wrap (std::trunc (60.0 * f.V * f.T), 333.0));

    for (size_t n = 0; n < spherePoints.size(); ++n)
    {
        auto& sp = spherePoints[n];
        const auto i = (double) n;

        // Each stage begins at the arrangement the previous one ended on (sphere, then scatter,
        // then split), so progress restarting at 0 causes no jump; only the return from stage 3 to
        // 0 switches the target from split to sphere at once, and the easing below softens that.
        Point3 target = sp.sphere;
        if (btStage == 1)
            target = sp.sphere + (sp.scatter - sp.sphere) * btProgress;
        else if (btStage == 2)
            target = sp.scatter + (sp.split - sp.scatter) * btProgress;
        else if (btStage == 3)
            target = sp.split;

        easeTowards (sp.current, target * breathing, 0.1f);

        // J lies between 0.01 and 0.03: the absolute sine in 0..1 becomes 0.25..0.75 and is scaled
        // by 0.04. It is added only to the drawn position, so current keeps following the target
        // undisturbed.
        const auto J = (float) (std::abs (std::sin (0.6 * t + 1.2345 * i)) * 0.5 + 0.25) * 0.04f;
        const float px = sp.current.x + (float) std::sin (2.1 * i + t) * J;
        const float py = sp.current.y + (float) std::cos (1.7 * i + 1.3 * t) * J;
        const float pz = sp.current.z + (float) std::sin (0.9 * i + 0.7 * t) * J;

        const float Q = sa * px + ca * py;
        const float M = ca * px - sa * py;
        const float N = Q * sb + cb * pz;
        // fp is the perspective factor: depth 0 gives 1 and depth 1 gives 4/4.4, about 0.91; a
        // depth of -10 makes the denominator zero, which the finiteness check below catches.
        const float fp = 4.0f / ((N * cc - M * sc) * 0.4f + 4.0f);
        const float sx = (N * sc + M * cc) * w * fp + f.cx;
        const float sy = (Q * cb - sb * pz) * w * fp * 0.8f + f.cy;

        if (! (std::isfinite (sx) && std::isfinite (sy)))
            continue;

        // Radius shrinks as z grows, 2.3 at z = 1 and 2.7 at z = -1 before B and S, then is
        // clamped to 0.5..4.
        const float radius = juce::jlimit (0.5f, 4.0f, (2.5f - 0.2f * sp.current.z) * f.B * f.S);
        g.setColour (dotColour);
        fillCircle (g, sx, sy, radius);

        // The sparkle is a fainter line eight radii long, at an angle that differs from point to
        // point.
        if ((int) (n % 333) == sparklePhase)
        {
            const auto angle = 2.39996 * i;
            g.setColour (dotColour.withMultipliedAlpha (0.6f));
            g.drawLine (sx, sy, sx + (float) std::cos (angle) * 8.0f * radius,
                        sy + (float) std::sin (angle) * 8.0f * radius, 0.5f);
        }
    }

    // The caption's alpha follows brightness at half strength, clamped to 0..1.
    g.setColour (juce::Colours::white.withAlpha (clamp01 (0.5f * f.B)));
    g.setFont (juce::Font (12.0f));
    g.drawText (getBanachTarskiCaption (btStage), 10, 10, toInt (f.W) - 20, 20, juce::Justification::topLeft, false);
}

// Eases every point towards its sphere position scaled by u at 0.08 per paint, so a scattered or
// split cloud gathers back into a sphere.
void GLBackground::drawBTSphere (juce::Graphics& g, float L, float P)
{
    refill (g);
    if (spherePoints.empty())
        return;

    const auto f = makeFrame();
    const double t = f.V * f.T;
    const float RL = f.R * L, RP = f.R * P;
    // u pulses by 4% with time and swells by 12% of R*L.
    const auto u = (float) (0.04 * std::sin (2.0 * t)) + 1.0f + 0.12f * RL;
    const auto a1 = 0.002 * t, a2 = 0.003 * t, a3 = 0.005 * t + 0.02 * RL;
    const auto s1 = (float) std::sin (a1), c1 = (float) std::cos (a1);
    const auto s2 = (float) std::sin (a2), c2 = (float) std::cos (a2);
    const auto s3 = (float) std::sin (a3), c3 = (float) std::cos (a3);
    const float h = 0.3f * f.m * f.S * (0.35f * RP + 1.0f);
    // Jitter is the same amplitude for every point here, 0.008 growing to 0.012 at R*L = 1.
    const float J = (0.5f * RL + 1.0f) * 0.008f;

    for (size_t n = 0; n < spherePoints.size(); ++n)
    {
        auto& sp = spherePoints[n];
        const auto i = (double) n;
        easeTowards (sp.current, sp.sphere * u, 0.08f);

        const float px = sp.current.x + (float) std::sin (1.5 * t + 2.1 * i) * J;
        const float py = sp.current.y + (float) std::cos (1.7 * i + 1.2 * t) * J;
        const float pz = sp.current.z + (float) std::sin (0.9 * i + 0.8 * t) * J;

        const float U = s1 * px + c1 * py;
        const float O = c2 * pz + s2 * U;
        const float M = c1 * px - s1 * py;
        const float fp = 4.0f / ((c3 * O - s3 * M) * 0.4f + 4.0f);
        const float sx = (s3 * O + c3 * M) * h * fp + f.cx;
        const float sy = (c2 * U - s2 * pz) * h * fp * 0.8f + f.cy;

        if (! (std::isfinite (sx) && std::isfinite (sy)))
            continue;

        const float radius = juce::jlimit (0.4f, 3.5f, (0.4f * sp.current.z + 1.8f) * f.B * f.S * (0.2f * RL + 1.0f));
        // Colour follows the fixed sphere y, not the eased position, so the colour1 to colour2
        // gradient stays attached to each point; clamp01 keeps the blend in 0..1 for y beyond ±1.
        g.setColour (lerp (colour1, colour2, clamp01 (0.5f * sp.sphere.y + 0.5f)).withMultipliedBrightness (f.B)
                         .withAlpha (juce::jlimit (0.3f, 0.9f, (0.3f * sp.current.z + 1.0f) * f.B)));
        fillCircle (g, sx, sy, radius);
    }

    // The glow appears only for peaks above 0.15; its 2r by 1.6r ellipse matches the 0.8 vertical
    // squash of the points.
    if (P > 0.15f)
    {
        const float r = (0.4f * RP + 1.0f) * 1.1f * h;
        setGlow (g, colour1.withMultipliedBrightness (f.B).withAlpha (clamp01 (0.2f * RP * f.B)), f.cx, f.cy, r);
        g.fillEllipse (centred (f.cx, f.cy, 2.0f * r, 1.6f * r));
    }
}

// Eases every point towards its scatter position scaled by its piece's pulse, at 0.06 per paint,
// and joins nearby points of the same piece with faint lines.
void GLBackground::drawBTScatter (juce::Graphics& g, float L, float P)
{
    refill (g);
    if (spherePoints.empty())
        return;

    const auto f = makeFrame();
    const double t = f.V * f.T;
    const float RL = f.R * L;

    std::array<juce::Colour, 7> pieceColours;
    std::array<float, 7> pieceScales;
    // Seven pieces take colours evenly along colour1, colour2, colour3: k = 0 gives colour1, k = 3
    // (q = 0.5) colour2 and k = 6 colour3. Each piece's scale pulses at its own rate 1 + 0.18k, so
    // the pieces swell out of step.
    for (int k = 0; k < 7; ++k)
    {
        const float q = (float) k / 6.0f;
        pieceColours[(size_t) k] = (q < 0.5f ? lerp (colour1, colour2, 2.0f * q) : lerp (colour2, colour3, 2.0f * q - 1.0f))
                                       .withMultipliedBrightness (f.B);
        const double rate = 0.18 * k + 1.0;
        pieceScales[(size_t) k] = (float) (0.1 * RL * std::sin (2.0 * t * rate + k) + 0.06 * std::sin (t * rate)) + 1.0f;
    }

    const auto a1 = 0.002 * t, a2 = 0.004 * t;
    const auto s1 = (float) std::sin (a1), c1 = (float) std::cos (a1);
    const auto s2 = (float) std::sin (a2), c2 = (float) std::cos (a2);
    const float d = 0.22f * f.m * f.S * (0.4f * f.R * P + 1.0f);
    const float v = (0.8f * RL + 1.0f) * 0.015f;

    // Rotates about two axes with a weaker perspective than the other clouds: depth 1 gives 5/5.3,
    // about 0.94.
    const auto project = [&] (float px, float py, float pz)
    {
        const float G = c1 * px - s1 * py;
        const float fp = 5.0f / ((c2 * pz - s2 * G) * 0.3f + 5.0f);
        return juce::Point<float> ((s2 * pz + c2 * G) * d * fp + f.cx, (s1 * px + c1 * py) * d * fp + f.cy);
    };

    // Piece numbers outside 0..6 map to the nearest end, keeping lookups inside the seven-entry
    // arrays.
    const auto pieceOf = [] (const SpherePoint& sp) { return (size_t) juce::jlimit (0, 6, sp.piece); };

    for (size_t n = 0; n < spherePoints.size(); ++n)
    {
        auto& sp = spherePoints[n];
        const auto i = (double) n;
        const float s = pieceScales[pieceOf (sp)];
        easeTowards (sp.current, sp.scatter * s, 0.06f);

        const auto pt = project (sp.current.x + (float) std::sin (2.0 * t + 1.9 * i) * v,
                                 sp.current.y + (float) std::cos (2.3 * i + 1.7 * t) * v,
                                 sp.current.z + (float) std::sin (1.1 * i + 1.1 * t) * v);

        // Also skips a point whose projection is not finite.
        if (! (pt.x >= -50.0f && pt.x <= f.W + 50.0f && pt.y >= -50.0f && pt.y <= f.H + 50.0f))
            continue;

        g.setColour (pieceColours[pieceOf (sp)].withAlpha (
            juce::jlimit (0.25f, 0.88f, (float) (0.35 * std::sin (0.07 * i + t) + 0.5) * f.B)));
        fillCircle (g, pt.x, pt.y, juce::jlimit (0.4f, 3.0f, 1.5f * f.B * f.S * s));
    }

    const size_t count = spherePoints.size();
    const float reach = 0.25f * d;

    // Links use every sixth point, each compared with at most nine later sampled points (i+6 to
    // i+54), so the pair count grows about linearly with the list. Only same-piece pairs whose
    // projections are closer than reach are joined, fading linearly to zero alpha at reach.
    for (size_t i = 0; i < count; i += 6)
    {
        for (size_t j = i + 6; j < std::min (count, i + 60); j += 6)
        {
            const auto& a = spherePoints[i];
            const auto& b = spherePoints[j];
            if (a.piece != b.piece)
                continue;

            const auto pa = project (a.current.x, a.current.y, a.current.z);
            const auto pb = project (b.current.x, b.current.y, b.current.z);
            const float e = pa.getDistanceFrom (pb);

            if (e < reach && std::isfinite (pa.x + pa.y + pb.x + pb.y))
            {
                g.setColour (pieceColours[pieceOf (a)].withAlpha (juce::jlimit (0.0f, 0.3f, (1.0f - e / reach) * 0.25f * f.B)));
                g.drawLine (pa.x, pa.y, pb.x, pb.y, 0.5f);
            }
        }
    }
}
