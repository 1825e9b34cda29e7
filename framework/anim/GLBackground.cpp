/*
 * Keeps the state of many small animations, advances the one animType selects on a 30 Hz timer,
 * and paints it through the renderers table of drawing methods. initState sizes and seeds every
 * simulation from elementCount, and reset reruns it. Levels come from a built-in sweep while
 * selfDriven is set, otherwise from what setExternalLevels stored. Settings pass through
 * saneSetting, mostly via makeFrame, and only types 0, 3, 4, 5, 9, 10, 11, 15, 17 and 18 change
 * state in the timer.
 */
#include "framework/anim/GLBackground.h"

#include "framework/anim/GLBackgroundDrawing.h"

#include <algorithm>
#include <cmath>

using namespace animdraw;

namespace
{
// Settings are written unchecked from layout files; drawing holds them to a range far beyond
// anything the inspector offers, so no setting can push a coordinate to infinity.
constexpr float kSettingLimit = 20.0f;

// Non-finite values become 0 and the rest are held to plus or minus 20: a speed of 1e9 steps as
// 20, a NaN as 0.
float saneSetting (float v) noexcept
{
    return std::isfinite (v) ? juce::jlimit (-kSettingLimit, kSettingLimit, v) : 0.0f;
}

// A NaN or infinite level becomes 0 before clamp01 sees it.
float saneLevel (float v) noexcept
{
    return std::isfinite (v) ? clamp01 (v) : 0.0f;
}
} // namespace

// Indexed by animType, so this order is the numbering the timer's switch cases and the numeric
// tests in paint and drawGroupBackground rely on; paint falls back to entry 0 for any type outside
// the table.
const std::array<GLBackground::Renderer, GLBackground::numAnimTypes> GLBackground::renderers {
    &GLBackground::drawParticles, &GLBackground::drawWaveform, &GLBackground::drawGrid,
    &GLBackground::drawNebula, &GLBackground::drawRain, &GLBackground::drawSpectrum,
    &GLBackground::drawLissajous, &GLBackground::drawAurora, &GLBackground::drawRings,
    &GLBackground::drawStarfield, &GLBackground::drawFire, &GLBackground::drawBubbles,
    &GLBackground::drawTunnel, &GLBackground::drawKaleidoscope, &GLBackground::drawOscilloscope,
    &GLBackground::drawRadialSpectrum, &GLBackground::drawDNA, &GLBackground::drawRipples,
    &GLBackground::drawSmoke,
    &GLBackground::drawClouds,          // 19
    &GLBackground::drawSingularity,     // 20
    &GLBackground::drawPortal,          // 21
    &GLBackground::drawHexGrid,         // 22
    &GLBackground::drawSierpinski,      // 23
    &GLBackground::drawMorphPoly,       // 24
    &GLBackground::drawWarpGrid,        // 25
    &GLBackground::drawFibSpiral,       // 26
    &GLBackground::drawMoire,           // 27
    &GLBackground::drawNeuralNet,       // 28
    &GLBackground::drawBoids,           // 29
    &GLBackground::drawLorenz,          // 30
    &GLBackground::drawFlowField,       // 31
    &GLBackground::drawFireworks,       // 32
    &GLBackground::drawMeteors,         // 33
    &GLBackground::drawConstellation,   // 34
    &GLBackground::drawWaveInterference, // 35
    &GLBackground::drawVibratingString, // 36
    &GLBackground::drawRadialFFT,       // 37
    &GLBackground::drawSoundBurst,      // 38
    &GLBackground::drawECG,             // 39
    &GLBackground::drawMitosis,         // 40
    &GLBackground::drawTree,            // 41
    &GLBackground::drawJellyfish,       // 42
    &GLBackground::drawPlankton,        // 43
    &GLBackground::drawMycelium,        // 44
    &GLBackground::drawHypnoSpinner,    // 45
    &GLBackground::drawDoublePendulum,  // 46
    &GLBackground::drawGameOfLife,      // 47
    &GLBackground::drawMaze,            // 48
    &GLBackground::drawMatrix,          // 49
    &GLBackground::drawLiquidCrystal,   // 50
    &GLBackground::drawPlasmaWeb,       // 51
    &GLBackground::drawCubeField,       // 52
    &GLBackground::drawAbyssMarine,     // 53
    &GLBackground::drawGalaxy,          // 54
    &GLBackground::drawBanachTarski,    // 55
    &GLBackground::drawBTSphere,        // 56
    &GLBackground::drawBTScatter,       // 57
    &GLBackground::drawMandalaLotus,    // 58
    &GLBackground::drawMandalaFlowerOfLife, // 59
    &GLBackground::drawMandalaYantra,   // 60
    &GLBackground::drawMandalaStar,     // 61
    &GLBackground::drawMandalaWave,     // 62
    &GLBackground::drawMandalaSpiral,   // 63
    &GLBackground::drawMandalaBudista,  // 64
    &GLBackground::drawMandalaSacredGeometry, // 65
    &GLBackground::drawMandalaMetatronCube, // 66
    &GLBackground::drawMandalaCompassRose, // 67
    &GLBackground::drawMandalaToroid,   // 68
};

// State is seeded before the timer starts, so the first tick finds its vectors sized; the per-tick
// constants in timerCallback divide by 30 to match this rate.
GLBackground::GLBackground()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    initState();
    startTimerHz (30);
}

GLBackground::~GLBackground()
{
    stopTimer();
}

// The shift keeps 24 bits and the factor is 2 to the -24, so for a 32-bit generator value the
// result lies in [0, 1); staying below 1 keeps (int) (rand() * 3.0f) to 0, 1 or 2.
float GLBackground::rand() noexcept
{
    return (float) (rng() >> 8) * (1.0f / 16777216.0f);
}

juce::Colour GLBackground::getPaletteColour (int index) const noexcept
{
    const int r = index % 3; // truncates toward zero, so negative indices give colour1 or colour3
    return r == 0 ? colour1 : (r == 1 ? colour2 : colour3);
}

// Brightness may reach 20, so a colour can be brightened far past its palette value; a non-finite
// brightness gives black.
juce::Colour GLBackground::pal (int index) const noexcept
{
    return getPaletteColour (index).withMultipliedBrightness (saneSetting (brightness));
}

// Stored in atomics that both paint and the timer read; the first call turns the built-in sweep
// off.
void GLBackground::setExternalLevels (float newLevel, float newPeak) noexcept
{
    externalLevel.store (saneLevel (newLevel));
    externalPeak.store (saneLevel (newPeak));

    if (selfDriven)
        selfDriven = false;
}

void GLBackground::reset()
{
    initState();
    repaint();
}

void GLBackground::initState()
{
    // Particles and smoke puffs number elementCount; other lists clamp it: at 60 there are 60
    // boids, 7 meteors, 10 nodes, 10 plasma nodes and 900 sphere points, at 4 there are 20, 5, 8,
    // 8 and 400.
    const int n = elementCount;

    particles.resize ((size_t) n);
    for (auto& p : particles)
    {
        // Positions are fractions of the component's size around a centre of 0.5; orbits of 0.15
        // to 0.45 are squashed to 0.6 vertically.
        p.angle = rand() * 6.2831f;
        p.orbitRadius = rand() * 0.3f + 0.15f;
        p.dotSize = rand() * 0.004f + 0.003f;
        p.colourIndex = (int) (rand() * 3.0f);
        p.x = std::cos (p.angle) * p.orbitRadius + 0.5f;
        p.y = std::sin (p.angle) * p.orbitRadius * 0.6f + 0.5f;
    }

    rainDrops.resize (80);
    for (auto& d : rainDrops)
    {
        d.x = rand();
        d.y = rand();
        d.fallSpeed = rand() * 0.008f + 0.003f;
        d.length = rand() * 0.08f + 0.03f;
        d.alpha = rand() * 0.7f + 0.3f;
    }

    bubbles.resize (40);
    for (auto& b : bubbles)
    {
        b.x = rand();
        // Bubbles start at or up to one height below the bottom edge and rise into view.
        b.y = rand() + 1.0f;
        b.radius = rand() * 0.03f + 0.01f;
        b.riseSpeed = rand() * 0.003f + 0.001f;
        b.phase = rand() * 6.2831f;
        b.alpha = rand() * 0.6f + 0.2f;
    }

    smokePuffs.resize ((size_t) n);
    for (auto& s : smokePuffs)
    {
        s.x = rand() * 0.4f + 0.3f;
        s.y = rand() * 0.1f + 0.9f;
        s.vx = (2.0f * rand() - 1.0f) * 0.002f;
        s.vy = -(rand() * 0.003f + 0.001f);
        s.size = rand() * 0.04f + 0.02f;
        s.life = rand() * 0.4f + 0.3f;
        s.colourIndex = (int) (rand() * 3.0f);
    }

    stars.resize (200);
    for (auto& s : stars)
    {
        // x and y span -1 to 1 around the centre; z is a depth that the timer counts down to 0
        // before respawning the star at 1.
        s.x = 2.0f * rand() - 1.0f;
        s.y = 2.0f * rand() - 1.0f;
        s.z = rand();
    }

    ripples.clear();
    rippleTimer = 0.0f;
    spectrumBars.fill (0.0f);
    fireHeat.clear();
    // Zero size makes the next fire tick rebuild the grid for the current bounds.
    fireCols = fireRows = 0;

    const auto makeNodes = [this] (std::vector<Node>& list, int count, float velocityScale)
    {
        list.resize ((size_t) count);
        for (auto& b : list)
        {
            b.x = rand();
            b.y = rand();
            b.vx = (2.0f * rand() - 1.0f) * velocityScale;
            b.vy = (2.0f * rand() - 1.0f) * velocityScale;
            b.colourIndex = (int) (rand() * 3.0f);
        }
    };

    makeNodes (boids, juce::jlimit (20, 80, n), 0.003f);

    lorenzTrail.clear();
    lorenzTrail.reserve (800);
    lorenzX = 0.1f;
    lorenzY = lorenzZ = 0.0f;

    fireworks.clear();

    meteors.resize ((size_t) juce::jlimit (5, 20, n / 8));
    for (auto& m : meteors)
    {
        m.x = rand();
        m.y = rand() * 0.5f;
        m.vx = rand() * 0.006f + 0.003f;
        m.vy = rand() * 0.006f + 0.003f;
        m.life = rand();
        m.trail = rand() * 0.1f + 0.05f;
        m.colourIndex = (int) (rand() * 3.0f);
    }

    makeNodes (nodes, juce::jlimit (8, 30, n / 6), 0.002f);

    ecgTrace.assign (200, 0.0f);
    ecgIndex = 0;

    // Each cell starts alive with a chance of about 35 percent.
    for (auto& cell : lifeGrid)
        cell = rand() > 0.65f ? 1 : 0;
    lifeTimer = 0.0f;

    matrixStreams.resize (60);
    for (auto& s : matrixStreams)
    {
        s.head = (float) (int) (rand() * 45.0f);
        s.speed = rand() * 0.7f + 0.3f;
        s.brightness = rand() * 0.6f + 0.4f;
        s.glyph = (std::uint8_t) (33 + (int) (rand() * 90.0f));
        s.colourIndex = (int) (rand() * 3.0f);
    }

    pendulumAngle1 = 1.5f;
    pendulumVelocity1 = 0.0f;
    pendulumAngle2 = 2.5f;
    pendulumVelocity2 = 0.0f;
    pendulumTrail.clear();

    makeNodes (plasmaNodes, juce::jlimit (8, 25, n / 6), 0.002f);

    // Spreads the points evenly over a unit sphere along one spiral: acos steps the height evenly
    // from pole to pole while the longitude winds thetaStep times faster, about 53 for 900 points.
    const int numSpherePoints = juce::jlimit (400, 1800, 15 * n);
    spherePoints.resize ((size_t) numSpherePoints);
    const float thetaStep = std::sqrt ((float) numSpherePoints * pi);

    for (int j = 0; j < numSpherePoints; ++j)
    {
        auto& s = spherePoints[(size_t) j];
        const float phi = std::acos (1.0f - 2.0f * (float) j / (float) numSpherePoints);
        s.sphere = { std::cos (thetaStep * phi) * std::sin (phi),
                     std::sin (thetaStep * phi) * std::sin (phi),
                     std::cos (phi) };
        // 0.8975979 is 2 pi / 7, so each of the seven pieces scatters around its own seventh of
        // the circle; split moves odd points 1.5 one way and even points 1.5 the other.
        s.piece = j % 7;
        const float a = rand() * 2.0f + (float) s.piece * 0.8975979f;
        s.scatter = { std::cos (a) * 2.5f, std::sin (a) * 2.5f, std::sin (0.2f * (float) j) * 1.8f };
        s.split = { s.sphere.x + ((j % 2) != 0 ? 1.5f : -1.5f), s.sphere.y, s.sphere.z };
        s.current = s.sphere;
    }

    btStage = 0;
    btTimer = 0.0f;
    btProgress = 0.0f;
}

// Rebuilt each tick, so every step sees the same sanitised settings; m is the smaller side and a
// non-finite time reads as 0.
GLBackground::Frame GLBackground::makeFrame() const noexcept
{
    Frame f;
    f.W = (float) getWidth();
    f.H = (float) getHeight();
    f.cx = 0.5f * f.W;
    f.cy = 0.5f * f.H;
    f.m = std::min (f.W, f.H);
    f.T = std::isfinite (time) ? time : 0.0;
    f.V = saneSetting (speed);
    f.S = saneSetting (size);
    f.R = saneSetting (reactivity);
    f.B = saneSetting (brightness);
    return f;
}

void GLBackground::timerCallback()
{
    const auto f = makeFrame();
    // At speed 1 time gains one unit per second of ticks; a negative speed runs it backwards.
    time += (double) f.V / 30.0;

    float L, P;

    if (selfDriven)
    {
        // With levelDirection at 1, level climbs about 0.013 a tick; the step that leaves 0 to 0.8
        // is kept (say 0.807, clamped only to 0 to 1) and reverses the direction, while peak
        // follows at 0.25 per second held by clamping alone.
        const float s = levelDirection / 30.0f;
        const float next = level + 0.4f * s;

        if (next > 0.8f || next < 0.0f)
            levelDirection = -levelDirection;

        level = juce::jlimit (0.0f, 1.0f, next);
        peak = juce::jlimit (0.0f, 1.0f, peak + 0.25f * s);
        L = level;
        P = peak;
    }
    else
    {
        L = externalLevel.load();
        P = externalPeak.load();
    }

    const auto T = time;

    switch (animType)
    {
        case 0:
        case 3:
            stepParticles (f, L, P);
            break;

        case 4:
            for (auto& d : rainDrops)
            {
                d.y += d.fallSpeed * f.V;
                if (d.y > d.length + 1.0f)
                {
                    d.y = -d.length;
                    d.x = rand();
                }
                else if (d.y < -d.length - 0.5f) // a negative speed lifts the drops off the top
                {
                    d.y = d.length + 1.0f;
                    d.x = rand();
                }
            }
            break;

        case 5:
        case 15:
            // Each bar eases a quarter of the way to its target, the first eight lifted more by
            // the peak: from 0 toward 0.8 it reads 0.2, 0.35, then about 0.46.
            for (int i = 0; i < 32; ++i)
            {
                const float target = (float) (std::abs (std::sin (2.0 * T + 0.4 * i)) * 0.7 + 0.3) * L
                                     + (i <= 7 ? 0.5f : 0.1f) * P;
                spectrumBars[(size_t) i] += (target - spectrumBars[(size_t) i]) * 0.25f;
            }
            break;

        case 9:
            for (auto& s : stars)
            {
                // Loudness times reactivity speeds the approach; a star reaching depth 0 respawns
                // at depth 1.
                s.z -= (L * f.R * 0.5f + 1.0f) * f.V * 0.01f;
                if (s.z <= 0.0f)
                {
                    s.x = 2.0f * rand() - 1.0f;
                    s.y = 2.0f * rand() - 1.0f;
                    s.z = 1.0f;
                }
            }
            break;

        case 10:
        {
            // One cell per 4 pixels, at least one: 200 by 100 pixels give 50 by 25 cells, rebuilt
            // cold only when that count changes.
            const int cols = std::max (1, getWidth() / 4);
            const int rows = std::max (1, getHeight() / 4);

            if (cols != fireCols || rows != fireRows)
            {
                fireCols = cols;
                fireRows = rows;
                fireHeat.assign ((size_t) cols * (size_t) rows, 0.0f);
            }

            updateFire (L, P);
            break;
        }

        case 11:
            for (auto& b : bubbles)
            {
                // At 1/15 radian a tick the phase turns 2 radians a second, wrapped to one turn.
                b.phase = (float) wrap (b.phase + 1.0f / 15.0f, twoPi);
                b.y -= (L * f.R * 0.5f + 1.0f) * b.riseSpeed * f.V;
                if (b.y < -0.1f)
                {
                    b.y = 1.1f;
                    b.x = rand();
                }
                else if (b.y > 2.5f) // sinking at a negative speed
                {
                    b.y = -0.1f;
                    b.x = rand();
                }
            }
            break;

        case 17:
        {
            rippleTimer += 1.0f / 30.0f;
            // The gap is 0.8 s divided by 1 + 3 * L * R: at level 0.5 and reactivity 1 a ripple
            // starts every 0.32 s, and each lives 40 ticks.
            if (rippleTimer >= 0.8f / (L * f.R * 3.0f + 1.0f))
            {
                rippleTimer = 0.0f;
                Ripple r;
                r.x = rand() * 0.6f + 0.2f;
                r.y = rand() * 0.6f + 0.2f;
                r.radius = 0.0f;
                r.life = 0.8f;
                ripples.push_back (r);
            }

            for (auto& r : ripples)
            {
                r.radius += f.V * 0.004f;
                r.life -= 0.02f;
            }

            ripples.erase (std::remove_if (ripples.begin(), ripples.end(),
                                           [] (const Ripple& r) { return r.life <= 0.0f; }),
                           ripples.end());
            break;
        }

        case 18:
            for (auto& s : smokePuffs)
            {
                s.x += s.vx * f.V;
                s.y += s.vy * f.V;
                s.size += 0.005f / 30.0f;
                // Growth and fading ignore speed; a puff that has faded or risen above the top
                // restarts near the bottom centre.
                s.life -= 0.08f / 30.0f;

                if (s.life <= 0.0f || s.y < -0.1f)
                {
                    s.x = rand() * 0.4f + 0.3f;
                    s.y = rand() * 0.1f + 0.85f;
                    s.vx = (2.0f * rand() - 1.0f) * 0.002f;
                    s.vy = -(rand() * 0.003f + 0.001f);
                    s.size = rand() * 0.04f + 0.02f;
                    s.life = rand() * 0.4f + 0.3f;
                }
            }
            break;

        default:
            break;
    }

    if (isVisible())
        repaint();
}

void GLBackground::stepParticles (const Frame& f, float L, float P) noexcept
{
    // Angular speed rises with the index from 0.3 to just under 1.0 of the base rate; the radius
    // swells with level and wobbles with peak, both scaled by reactivity.
    const auto n = (float) particles.size();

    for (size_t i = 0; i < particles.size(); ++i)
    {
        auto& p = particles[i];
        const auto fi = (float) i;
        // Wrapped to one turn so a long session does not lose the angle's precision.
        p.angle = (float) wrap (p.angle + (f.V / 30.0f) * (0.7f * fi / n + 0.3f) * 0.8f, twoPi);
        const float r = p.orbitRadius + f.R * L * 0.12f
                        + (float) std::sin (3.0 * f.T + fi) * f.R * P * 0.06f;
        p.x = std::cos (p.angle) * r + 0.5f;
        p.y = std::sin (p.angle) * r * 0.6f + 0.5f;
    }
}

void GLBackground::updateFire (float L, float P) noexcept
{
    // fireHeat is row-major with row 0 at the top; the timer sizes it before this runs.
    const int cols = fireCols, rows = fireRows;
    const float R = saneSetting (reactivity);
    auto* heat = fireHeat.data();

    // The bottom row is reseeded each tick at 0.6 to 1.0 plus (L + P) * R * 0.4; only the rows
    // above are clamped.
    for (int j = 0; j < cols; ++j)
        heat[(rows - 1) * cols + j] = (L + P) * R * 0.4f + 0.6f + rand() * 0.4f;

    // Rows go top-down, each reading the row below before that row is rewritten, so heat climbs
    // one row per tick: 25 rows take 24 ticks. Each cell copies one of the three cells below and
    // cools by up to 0.07.
    for (int i = 0; i < rows - 1; ++i)
    {
        const float* below = heat + (i + 1) * cols;
        float* row = heat + i * cols;

        for (int j = 0; j < cols; ++j)
        {
            const int d = (int) (rand() * 3.0f) - 1;
            const int c = juce::jlimit (0, cols - 1, j + d);
            row[j] = juce::jlimit (0.0f, 1.0f, below[c] - rand() * 0.07f);
        }
    }
}

void GLBackground::paint (juce::Graphics& g)
{
    g.fillAll (bg);

    const float L = selfDriven ? level : externalLevel.load();
    const float P = selfDriven ? peak : externalPeak.load();

    // Any animType outside the table draws as type 0.
    const bool known = animType >= 0 && animType < numAnimTypes;

    // Empty bounds show only the background; the simulations keep their state until they are seen.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        // Types 19 and up still get their group background when the component has no area.
        if (known && animType >= 19)
            drawGroupBackground (g, L, P);
        return;
    }

    (this->*renderers[(size_t) (known ? animType : 0)]) (g, L, P);
}

void GLBackground::refill (juce::Graphics& g) const
{
    // Brightness-scaled background laid over the raw fill from paint.
    g.fillAll (bg.withMultipliedBrightness (saneSetting (brightness)));
}

void GLBackground::drawGroupBackground (juce::Graphics& g, float, float)
{
    // The mandalas (58 and up) draw on the raw background that paint has already laid.
    if (animType < 58)
        refill (g);
}
