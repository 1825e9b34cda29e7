// Simulations: each advances its state once per paint, so a hidden widget pauses them.
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <algorithm>
#include <cmath>

using namespace animdraw;

namespace
{
// Most draw methods here move their own persistent member state one step, scaled by the speed f.V,
// and then paint it, so state advances only when a paint happens. Positions are mostly fractions
// of the component, multiplied by W and H when drawn; the nodes list is shared by drawNeuralNet,
// which only reads it, and drawConstellation, which moves it. The Lorenz and double-pendulum
// integrators reset to a fixed start and clear their trails when they run away, and fireworks drop
// sparks and rockets that die or leave onStage.
void moveAndBounce (std::vector<GLBackground::Node>& list, float V) noexcept
{
    for (auto& n : list)
    {
        // A node past an edge is not pulled back; only its velocity flips, so at a positive speed
        // it spends a step outside and then heads back.
        n.x += n.vx * V;
        n.y += n.vy * V;
        if (n.x < 0.0f || n.x > 1.0f)
            n.vx = -n.vx;
        if (n.y < 0.0f || n.y > 1.0f)
            n.vy = -n.vy;
    }
}

/** Inside the component with half its size to spare on every side (fractions). */
bool onStage (float x, float y) noexcept
{
    return x >= -0.5f && x <= 1.5f && y >= -0.5f && y <= 1.5f;
}

bool finite3 (float a, float b, float c) noexcept
{
    return std::isfinite (a) && std::isfinite (b) && std::isfinite (c);
}
} // namespace

void GLBackground::drawNeuralNet (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // Range is in pixels here, since pair distances are measured after scaling by W and H; it
    // grows with peak and level.
    const float range = ((0.3f * P + 0.4f * L) * f.R + 1.0f) * f.m * 0.28f * f.S;

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (size_t j = i + 1; j < nodes.size(); ++j)
        {
            const float dx = (nodes[j].x - nodes[i].x) * f.W, dy = (nodes[j].y - nodes[i].y) * f.H;
            const float u = std::sqrt (dx * dx + dy * dy);

            if (! (u < range))
                continue;

            // pulse stays between 0.5 and 1, and its phase shifts with link length, so links of
            // different lengths brighten at different times.
            const float pulse = (float) ((std::sin (2.0 * f.V * f.T + 0.1 * u) * 0.5 + 0.5) * 0.5 + 0.5);
            const float alpha = juce::jlimit (0.0f, 0.5f, (1.0f - u / range) * 0.4f * f.B) * pulse * (f.R * L * 0.3f + 1.0f);
            g.setColour (pal (nodes[i].colourIndex).withAlpha (alpha));
            g.drawLine (nodes[i].x * f.W, nodes[i].y * f.H, nodes[j].x * f.W, nodes[j].y * f.H, 0.8f);
        }
    }

    const float t = f.S * 3.0f * f.B * (f.R * L * 0.5f + 1.0f);
    for (const auto& n : nodes)
    {
        const float x = n.x * f.W, y = n.y * f.H;
        const auto a = (float) (0.3 * std::sin (f.V * f.T + 10.0 * n.x) + 0.7) * f.B;
        // The glow reaches twice the dot radius t, which grows with R*L.
        setGlow (g, pal (n.colourIndex).withAlpha (a), x, y, 2.0f * t);
        fillCircle (g, x, y, t);
    }
}

void GLBackground::drawBoids (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // A negative speed would make the limit negative and flip every boid each paint.
    const float vmax = std::max (0.0f, (f.R * L * 0.5f + 1.0f) * 0.004f * f.V);

    // Boids are updated in place, so later boids in the loop react to earlier ones' new positions
    // and velocities from this same paint.
    for (size_t i = 0; i < boids.size(); ++i)
    {
        auto& b = boids[i];
        int k = 0;
        float sumVx = 0, sumVy = 0, sumX = 0, sumY = 0, sepX = 0, sepY = 0;

        for (size_t j = 0; j < boids.size(); ++j)
        {
            if (j == i)
                continue;

            const auto& o = boids[j];
            const float dx = o.x - b.x, dy = o.y - b.y;
            const float d = std::sqrt (dx * dx + dy * dy);

            // Neighbours are boids within 0.12 of the component's size; d > 0 leaves out
            // coincident boids, which would divide by zero in the push below. Each one closer than
            // 0.03 adds a push of 0.0002 directly away.
            if (d > 0.0f && d < 0.12f)
            {
                ++k;
                sumVx += o.vx;
                sumVy += o.vy;
                sumX += o.x;
                sumY += o.y;

                if (d < 0.03f)
                {
                    sepX += -dx / d * 0.0002f;
                    sepY += -dy / d * 0.0002f;
                }
            }
        }

        if (k > 0)
        {
            const auto fk = (float) k;
            // Alignment moves velocity 1% of the way towards the neighbours' mean velocity, and
            // cohesion adds 0.0005 times the offset to their mean position.
            b.vx += (sumVx / fk - b.vx) * 0.01f + (sumX / fk - b.x) * 0.0005f;
            b.vy += (sumVy / fk - b.vy) * 0.01f + (sumY / fk - b.y) * 0.0005f;
        }

        b.vx += sepX;
        b.vy += sepY;

        // Speed above vmax is rescaled to vmax keeping its direction; a zero velocity is left
        // alone.
        const float v = std::sqrt (b.vx * b.vx + b.vy * b.vy);
        if (v > vmax && v > 0.0f)
        {
            b.vx = b.vx / v * vmax;
            b.vy = b.vy / v * vmax;
        }

        // Adding 1 before wrapping keeps the argument positive for a position in 0..1 and a step
        // smaller than 1, so a boid leaving one edge reappears at the opposite one.
        b.x = (float) wrap (b.x + b.vx + 1.0f, 1.0);
        b.y = (float) wrap (b.y + b.vy + 1.0f, 1.0);

        // fmod of a value just below 1 can round up to exactly 1 in float.
        if (b.x >= 1.0f || b.x < 0.0f) b.x = 0.0f;
        if (b.y >= 1.0f || b.y < 0.0f) b.y = 0.0f;
    }

    const float boidSize = f.S * 5.0f * f.B * (f.R * P * 0.4f + 1.0f);

    for (const auto& b : boids)
    {
        // The triangle points along the velocity: its nose is two sizes ahead and its back corners
        // one size away at ±2.4 radians from the heading.
        const float a = std::atan2 (b.vy, b.vx);
        const float x = b.x * f.W, y = b.y * f.H;
        juce::Path triangle;
        triangle.addTriangle (x + 2.0f * boidSize * std::cos (a), y + 2.0f * boidSize * std::sin (a),
                              x + boidSize * std::cos (a + 2.4f), y + boidSize * std::sin (a + 2.4f),
                              x + boidSize * std::cos (a - 2.4f), y + boidSize * std::sin (a - 2.4f));
        g.setColour (pal (b.colourIndex).withAlpha (0.75f * f.B));
        g.fillPath (triangle);
    }
}

void GLBackground::drawLorenz (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // Three explicit Euler steps per paint, each 0.003 times the speed, with the Lorenz parameters
    // 10 and 2.667 and rho 28 raised by up to 15% of R*L.
    const float dt = 0.003f * f.V;
    const float rho = 28.0f * (f.R * L * 0.15f + 1.0f);

    for (int step = 0; step < 3; ++step)
    {
        const float x = lorenzX, y = lorenzY, z = lorenzZ;
        lorenzX = x + 10.0f * (y - x) * dt;
        lorenzY = y + (x * (rho - z) - y) * dt;
        lorenzZ = z + (x * y - 2.667f * z) * dt;

        // Large or negative steps make the explicit integration run away; the attractor itself
        // stays within about rho of the origin, so anything well beyond that starts over.
        const float xyLimit = 3.0f * std::abs (rho) + 20.0f, zLimit = 4.0f * std::abs (rho) + 20.0f;
        // At rho = 28 the limits are 104 on x and y and 132 on z.
        if (! finite3 (lorenzX, lorenzY, lorenzZ)
            || std::abs (lorenzX) > xyLimit || std::abs (lorenzY) > xyLimit || std::abs (lorenzZ) > zLimit)
        {
            // Clearing the trail keeps a line from joining the old path to the restart; continue
            // skips storing this step.
            lorenzX = 0.1f;
            lorenzY = lorenzZ = 0.0f;
            lorenzTrail.clear();
            continue;
        }

        lorenzTrail.push_back ({ lorenzX, lorenzY, lorenzZ });
    }

    // Only the newest 600 points are kept, erased from the front.
    constexpr size_t maxTrail = 600;
    if (lorenzTrail.size() > maxTrail)
        lorenzTrail.erase (lorenzTrail.begin(), lorenzTrail.begin() + (std::ptrdiff_t) (lorenzTrail.size() - maxTrail));

    const size_t n = lorenzTrail.size();
    if (n < 2)
        return;

    // The view turns with plain time, not speed-scaled time, so it keeps turning while a zero
    // speed holds the simulation still.
    const double theta = 0.05 * f.T;
    const auto ct = (float) std::cos (theta), st = (float) std::sin (theta);
    const auto project = [&] (const Point3& p)
    {
        // z is drawn upwards and shifted by 25 so the attractor's height sits around cy.
        return juce::Point<float> ((p.x * ct - p.y * st) * 0.013f * f.W * f.S + f.cx,
                                   (p.x * st + p.y * ct - p.z + 25.0f) * 0.012f * f.H * f.S + f.cy);
    };

    auto previous = project (lorenzTrail[0]);
    for (size_t i = 1; i < n; ++i)
    {
        const auto point = project (lorenzTrail[i]);
        // q runs from 1/n to nearly 1, so older segments are thinner and fainter and the newest
        // the boldest.
        const float q = (float) i / (float) n;
        g.setColour (pal ((int) i).withAlpha (juce::jlimit (0.0f, 0.8f, 0.7f * q * f.B)));
        g.drawLine ({ previous, point }, q * f.B * (f.R * P + 1.0f) + 1.0f);
        previous = point;
    }
}

void GLBackground::drawFireworks (juce::Graphics& g, float, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float gravityStep = f.V / 60.0f;
    // Up to elementCount / 20 rockets, clamped to 2..6; for example 100 elements allow 5.
    const auto maxFireworks = (size_t) juce::jlimit (2, 6, elementCount / 20);

    // A rocket launches when rand() falls below (R*P + 1) * 0.03, so stronger peaks raise the
    // launch chance on each paint.
    if (fireworks.size() < maxFireworks && (f.R * P + 1.0f) * 0.03f > rand())
    {
        Firework fw;
        fw.x = rand() * 0.6f + 0.2f;
        fw.y = 1.0f;
        fw.vy = -(rand() * 0.008f + 0.008f) * f.V;
        // The fuse burns V/60 per paint, so at speed 1 a fuse of 0.3 to 0.6 lasts 18 to 36 paints.
        fw.fuse = rand() * 0.3f + 0.3f;
        fw.exploded = false;
        fw.colourIndex = (int) (rand() * 3.0f);
        fireworks.push_back (std::move (fw));
    }

    for (auto& fw : fireworks)
    {
        if (fw.exploded)
            continue;

        fw.y += fw.vy;
        fw.fuse -= gravityStep;
        g.setColour (pal (fw.colourIndex).withAlpha (0.8f * f.B));
        fillCircle (g, fw.x * f.W, fw.y * f.H, 2.0f);

        if (fw.fuse <= 0.0f)
        {
            fw.exploded = true;
            // A burst holds 40 sparks plus up to 60 more with R*P; max keeps the reserve size from
            // going negative.
            const int count = 40 + toInt (60.0f * f.R * P);
            fw.sparks.reserve ((size_t) std::max (0, count));

            for (int s = 0; s < count; ++s)
            {
                // Each spark gets a random direction in radians and a speed of 0.003 to 0.01 of
                // the component per unit of speed.
                const float a = rand() * twoPi;
                const float sp = rand() * 0.007f + 0.003f;
                fw.sparks.push_back ({ fw.x, fw.y, sp * std::cos (a), sp * std::sin (a), 1.0f, 0.9f, fw.colourIndex });
            }
        }
    }

    for (auto& fw : fireworks)
    {
        if (! fw.exploded)
            continue;

        const auto colour = pal (fw.colourIndex);
        for (auto& s : fw.sparks)
        {
            s.x += f.V * s.vx;
            s.y += f.V * s.vy;
            // Gravity adds 0.0001 times the speed to the downward velocity each paint; life falls
            // by 0.8·V/60, so at speed 1 a spark lasts 75 paints.
            s.vy += f.V * 0.0001f;
            s.life -= 0.8f * gravityStep;
            s.alpha = clamp01 (0.9f * s.life * f.B);
            g.setColour (colour.withAlpha (s.alpha));
            fillCircle (g, s.x * f.W, s.y * f.H, std::max (3.0f * s.life, 1.0f));
        }

        // At a negative speed sparks gain life and drift off for good, so they also go once
        // they are well outside.
        fw.sparks.erase (std::remove_if (fw.sparks.begin(), fw.sparks.end(),
                                         [] (const Spark& s) { return s.life <= 0.0f || ! onStage (s.x, s.y); }),
                         fw.sparks.end());
    }

    // A rocket sinking at a negative speed never explodes; it goes once it has left the stage.
    fireworks.erase (std::remove_if (fireworks.begin(), fireworks.end(),
                                     [] (const Firework& fw)
                                     {
                                         // An exploded firework goes once its last spark is gone;
                                         // an unexploded one only once it has left the stage.
                                         return (fw.exploded && fw.sparks.empty()) || (! fw.exploded && ! onStage (fw.x, fw.y));
                                     }),
                     fireworks.end());
}

void GLBackground::drawMeteors (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    // Life falls 0.005 times the speed per paint, so at speed 1 a meteor's life of 0.7 to 1.0
    // lasts 140 to 200 paints.
    const float h = 0.005f * f.V;
    const float k = (0.3f * P + 0.4f * L) * f.R + 1.0f;

    for (auto& m : meteors)
    {
        m.life -= h;
        m.x += f.V * m.vx * k;
        m.y += f.V * m.vy * k;

        // A negative speed runs the meteors backwards; they restart once well off the left or top.
        if (m.life <= 0.0f || m.x > 1.2f || m.y > 1.2f || m.x < -0.5f || m.y < -0.5f)
        {
            // For rand() in 0..1 a respawned meteor starts just off the left edge at x from -0.3
            // to -0.1, inside the -0.5 limit so it is not reset again at once, in the upper 60% of
            // the height.
            m.x = -0.1f - rand() * 0.2f;
            m.y = rand() * 0.6f;
            m.life = rand() * 0.3f + 0.7f;
        }

        const auto colour = pal (m.colourIndex);
        // The tail is 20 circles stepping back along the velocity by the trail length, each
        // fainter and smaller: circle i has alpha (1 − i/20)·life·0.8·B.
        for (int i = 0; i < 20; ++i)
        {
            const float q = (float) i / 20.0f;
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 0.9f, (1.0f - q) * m.life * 0.8f * f.B)));
            fillCircle (g, (m.x - f.V * m.vx * m.trail * q * 15.0f) * f.W,
                        (m.y - f.V * m.vy * m.trail * q * 15.0f) * f.H,
                        std::max ((1.0f - q) * 3.0f * f.B * f.S, 0.5f));
        }
    }
}

void GLBackground::drawConstellation (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    moveAndBounce (nodes, f.V);

    // Unlike drawNeuralNet, range here is a fraction of the component, 0.32 at scale 1, compared
    // with unscaled fractional distances.
    const float range = ((0.3f * L + 0.2f * P) * f.R + 1.0f) * 0.32f * f.S;

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (size_t j = i + 1; j < nodes.size(); ++j)
        {
            const float dx = nodes[j].x - nodes[i].x, dy = nodes[j].y - nodes[i].y;
            const float d = std::sqrt (dx * dx + dy * dy);

            if (! (d < range))
                continue;

            g.setColour (pal (nodes[i].colourIndex).withAlpha (juce::jlimit (0.0f, 0.4f, (1.0f - d / range) * 0.35f * f.B)));
            g.drawLine (nodes[i].x * f.W, nodes[i].y * f.H, nodes[j].x * f.W, nodes[j].y * f.H, 0.7f);
        }
    }

    const float u = f.S * 2.5f * f.B * (f.R * L * 0.4f + 1.0f);
    for (const auto& n : nodes)
    {
        const float x = n.x * f.W, y = n.y * f.H;
        const auto a = (float) (0.3 * std::sin (2.0 * f.V * f.T + 20.0 * n.x) + 0.7) * 0.9f * f.B;
        g.setColour (pal (n.colourIndex).withAlpha (a));
        fillCircle (g, x, y, u);
        g.drawLine (x - 2.0f * u, y, x + 2.0f * u, y, 0.5f);
        g.drawLine (x, y - 2.0f * u, x, y + 2.0f * u, 0.5f);
    }
}

void GLBackground::drawECG (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    constexpr int ringSize = 200;

    // One new sample per paint goes into the 200-entry ring; the index moves first so it always
    // points at the newest sample.
    ecgIndex = (ecgIndex + 1) % ringSize;
    // e is the beat phase in 0..1; the beat is three Gaussian bumps at phases 0.1, 0.3 and 0.6,
    // the one at 0.3 the tallest (1.5) and narrowest.
    const double e = wrap (0.8 * f.V * f.T, 1.0);
    const auto beat = 0.25 * std::exp (-40.0 * (e - 0.6) * (e - 0.6))
                      + 1.5 * std::exp (-200.0 * (e - 0.3) * (e - 0.3))
                      + 0.12 * std::exp (-80.0 * (e - 0.1) * (e - 0.1));
    ecgTrace[(size_t) ecgIndex] = (float) beat * ((0.6f * L + 0.4f * P) * f.R + 1.0f);

    for (int i = 0; i < 3; ++i)
    {
        // The traces read the ring at offsets 0, 66 and 133, showing the same history shifted in
        // time on baselines at a quarter, half and three quarters of the height.
        const int offset = ringSize * i / 3;
        const float base = (0.25f * (float) i + 0.25f) * f.H;
        juce::Path trace;

        for (int j = 0; j < ringSize; ++j)
        {
            const float x = (float) j / (float) (ringSize - 1) * f.W;
            // The + 1 makes j = 0 the oldest sample and j = 199 the newest for the first trace, so
            // the beat enters at the right and scrolls left.
            const float y = base - 0.12f * f.H * f.S * f.B * ecgTrace[(size_t) ((ecgIndex + offset + j + 1) % ringSize)];
            if (j == 0)
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
        }

        g.setColour (pal (i).withAlpha (juce::jlimit (0.0f, 0.9f, 0.7f * f.B)));
        stroke (g, trace, 1.5f);
    }

    g.setColour (pal (0).withAlpha (0.3f * f.B));
    // The sweep line crosses the width 0.8 times per unit of speed-scaled time, snapped to whole
    // pixels.
    const auto sweep = (float) toInt (wrap (0.8 * f.V * f.T * f.W, f.W));
    g.drawLine (sweep, 0.0f, sweep, f.H);
}

void GLBackground::drawDoublePendulum (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    const float gravity = ((0.2f * L + 0.4f * P) * f.R + 1.0f) * 9.8f;
    const float dt = 0.016f * f.V;

    const float a1 = pendulumAngle1, a2 = pendulumAngle2;
    float w1 = pendulumVelocity1, w2 = pendulumVelocity2;
    const float d = a1 - a2;
    // D = 3 − cos(2d) stays between 2 and 4, so the divisions below never hit zero.
    const float D = 3.0f - std::cos (2.0f * d);

    // Both velocities are updated from the old angles, then each angle advances with its new
    // velocity, a semi-implicit Euler step.
    w1 += dt * (-2.0f * gravity * std::sin (a1) - gravity * std::sin (a1 - 2.0f * a2)
                - 2.0f * std::sin (d) * w2 * w2 * (1.0f + std::cos (d)) - w1 * w1 * std::sin (d)) / D;
    w2 += dt * 2.0f * std::sin (d) * (2.0f * w1 * w1 + gravity * std::cos (a1) + w2 * w2 * std::cos (d)) / D;

    pendulumVelocity1 = w1;
    pendulumVelocity2 = w2;
    pendulumAngle1 = a1 + w1 * dt;
    pendulumAngle2 = a2 + w2 * dt;

    // Large steps can pump energy in without bound; a runaway pendulum starts over.
    if (! finite3 (pendulumAngle1, pendulumAngle2, pendulumVelocity1 + pendulumVelocity2)
        || std::abs (pendulumVelocity1) > 1000.0f || std::abs (pendulumVelocity2) > 1000.0f)
    {
        pendulumAngle1 = 1.5f;
        pendulumVelocity1 = 0.0f;
        pendulumAngle2 = 2.5f;
        pendulumVelocity2 = 0.0f;
        pendulumTrail.clear();
    }

    const float arm = 0.2f * f.m * f.S;
    const juce::Point<float> pivot (f.cx, 0.3f * f.H);
    // Angles are measured from straight down: x uses sin and y uses cos with screen y growing
    // downward. Both arms are 0.2·m·S long, hanging from a pivot at 30% of the height.
    const auto bob1 = pivot + juce::Point<float> (std::sin (pendulumAngle1), std::cos (pendulumAngle1)) * arm;
    const auto bob2 = bob1 + juce::Point<float> (std::sin (pendulumAngle2), std::cos (pendulumAngle2)) * arm;

    pendulumTrail.push_back (bob2);
    // Only the newest 300 positions of the outer bob are kept.
    constexpr size_t maxTrail = 300;
    if (pendulumTrail.size() > maxTrail)
        pendulumTrail.erase (pendulumTrail.begin(), pendulumTrail.begin() + (std::ptrdiff_t) (pendulumTrail.size() - maxTrail));

    const size_t n = pendulumTrail.size();
    for (size_t i = 1; i < n; ++i)
    {
        const float q = (float) i / (float) n;
        g.setColour (pal ((int) i).withAlpha (juce::jlimit (0.0f, 0.7f, 0.65f * q * f.B)));
        g.drawLine ({ pendulumTrail[i - 1], pendulumTrail[i] }, q * f.B + 1.0f);
    }

    g.setColour (pal (0).withAlpha (0.7f * f.B));
    g.drawLine ({ pivot, bob1 }, 2.0f);
    g.drawLine ({ bob1, bob2 }, 2.0f);
    fillCircle (g, pivot.x, pivot.y, 4.0f);
    fillCircle (g, bob1.x, bob1.y, 5.0f);
    g.setColour (pal (1).withAlpha (0.9f * f.B));
    fillCircle (g, bob2.x, bob2.y, 6.0f);
}

void GLBackground::drawGameOfLife (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    constexpr int cols = lifeColumns, rows = lifeRows;

    // At speed 1 with no level boost the timer gains 1/60 per paint, so a generation steps every 8
    // paints (0.12 × 60 = 7.2, rounded up).
    lifeTimer += (f.R * L * 0.5f + 1.0f) * f.V / 60.0f;

    if (lifeTimer >= 0.12f)
    {
        lifeTimer = 0.0f;

        for (int i = 0; i < rows; ++i)
        {
            for (int j = 0; j < cols; ++j)
            {
                int neighbours = 0;
                // Adding rows or cols before the modulo wraps the grid into a torus, so edge cells
                // count neighbours from the opposite edge.
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj)
                        if (di != 0 || dj != 0)
                            neighbours += lifeGrid[(size_t) (((i + di + rows) % rows) * cols + (j + dj + cols) % cols)];

                const bool alive = lifeGrid[(size_t) (i * cols + j)] != 0;
                // Birth on exactly three neighbours, survival on two or three; results go to
                // lifeNext so every cell is judged from the same previous generation.
                lifeNext[(size_t) (i * cols + j)] = (neighbours == 3 || (alive && neighbours == 2)) ? 1 : 0;
            }
        }

        lifeGrid = lifeNext;

        // Strong peaks seed five random cells after each step; a seed landing on a live cell adds
        // nothing.
        if (P > 0.5f)
        {
            std::uniform_int_distribution<int> rowDist (0, rows - 1), colDist (0, cols - 1);
            for (int s = 0; s < 5; ++s)
            {
                const int row = rowDist (rng);
                const int col = colDist (rng);
                lifeGrid[(size_t) (row * cols + col)] = 1;
            }
        }
    }

    const float cellW = f.W / (float) cols, cellH = f.H / (float) rows;
    const float alpha = juce::jlimit (0.0f, 0.85f, 0.7f * f.B);
    const juce::Colour colours[3] = { pal (0).withAlpha (alpha), pal (1).withAlpha (alpha), pal (2).withAlpha (alpha) };

    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (lifeGrid[(size_t) (i * cols + j)] != 0)
            {
                // Colours alternate along diagonals by (i + j) mod 3; the half-pixel inset on each
                // side leaves a one-pixel gap between cells.
                g.setColour (colours[(i + j) % 3]);
                g.fillRect ((float) j * cellW + 0.5f, (float) i * cellH + 0.5f, cellW - 1.0f, cellH - 1.0f);
            }
}

void GLBackground::drawMatrix (juce::Graphics& g, float L, float P)
{
    const auto f = makeFrame();
    // No refill here: the background, dimmed by B, is painted at 0.85 alpha and then again at
    // 0.12.
    g.fillAll (bg.withMultipliedBrightness (f.B).withAlpha (0.85f));
    g.fillAll (bg.withAlpha (0.12f));

    // The text grid is 60 columns by 45 rows, and stream i sits in column i.
    const float cw = f.W / 60.0f;
    const float rowH = f.H / 45.0f;
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 0.9f * cw, juce::Font::plain));
    const float m = (0.3f * L + 0.2f * P) * f.R + 1.0f;

    for (size_t i = 0; i < matrixStreams.size(); ++i)
    {
        auto& s = matrixStreams[i];
        s.head += f.V * s.speed * m * 0.5f;

        if (s.head > 50.0f || ! std::isfinite (s.head))
        {
            s.head = 0.0f;
            // A reset derives the stream's next glyph from its old one.
            s.glyph = (std::uint8_t) (toInt (std::fmod (7.0f * (float) s.glyph, 90.0f)) + 33);
        }

        const auto colour = pal (s.colourIndex);
        for (int j = 0; j < 12; ++j)
        {
            // Rows above the top or below the bottom are skipped, which also hides a trail until
            // its head has come in.
            const float y = (s.head - (float) j) * rowH;
            if (y < 0.0f || y > f.H)
                continue;

            const float alpha = juce::jlimit (0.0f, 0.9f, (1.0f - (float) j / 12.0f) * s.brightness * f.B);
            g.setColour (j == 0 ? juce::Colours::white.withAlpha (alpha) : colour.withAlpha (0.7f * alpha));
            // Each row of a trail shows a different code, stepping 13 per row within 33 to 122;
            // row 0 is the head, drawn in white.
            const auto code = (juce::juce_wchar) ((s.glyph + 13 * j) % 90 + 33);
            g.drawText (juce::String::charToString (code), toInt ((float) i * cw), toInt (y), toInt (cw), toInt (rowH),
                        juce::Justification::centred, false);
        }
    }
}

void GLBackground::drawPlasmaWeb (juce::Graphics& g, float L, float P)
{
    refill (g);
    const auto f = makeFrame();
    moveAndBounce (plasmaNodes, f.V);

    // k grows with peak and level and scales both the link range and the node size.
    const float k = (0.4f * P + 0.5f * L) * f.R + 1.0f;
    const float range = f.m * 0.35f * f.S * k;

    for (size_t i = 0; i < plasmaNodes.size(); ++i)
    {
        for (size_t j = i + 1; j < plasmaNodes.size(); ++j)
        {
            const float dx = (plasmaNodes[j].x - plasmaNodes[i].x) * f.W, dy = (plasmaNodes[j].y - plasmaNodes[i].y) * f.H;
            const float t = std::sqrt (dx * dx + dy * dy);

            if (! (t < range))
                continue;

            // v is a wave travelling along the links: its phase depends on link length and time,
            // so brightness and the colour1 to colour2 blend ripple through the web.
            const auto v = (float) (std::sin (0.05 * t - 2.0 * f.V * f.T) * 0.5 + 0.5);
            // Alpha falls with the square of q and width linearly: at half range q = 0.5 gives a
            // quarter of the near-range alpha and a width of B + 0.5.
            const float q = 1.0f - t / range;
            const auto colour = lerp (colour1, colour2, v).withMultipliedBrightness (f.B);
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 0.6f, q * q * 0.55f * f.B * (0.5f * v + 0.5f))));
            g.drawLine (plasmaNodes[i].x * f.W, plasmaNodes[i].y * f.H, plasmaNodes[j].x * f.W, plasmaNodes[j].y * f.H,
                        2.0f * q * f.B + 0.5f);
        }
    }

    const float r = f.S * 4.0f * f.B * k;
    for (const auto& n : plasmaNodes)
    {
        const float x = n.x * f.W, y = n.y * f.H;
        const auto a = (float) (0.3 * std::sin (f.V * f.T + 15.0 * n.x) + 0.7) * f.B;
        setGlow (g, pal (n.colourIndex).withAlpha (a), x, y, 2.0f * r);
        fillCircle (g, x, y, r);
    }
}
