#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

/** Display names of the animation types, indexed by `GLBackground::animType`. */
inline constexpr std::array<const char*, 69> animTypeNames {
    "Particles", "Waveform", "Grid", "Nebula", "Rain", "Spectrum", "Lissajous", "Aurora", "Rings",
    "Starfield", "Fire", "Bubbles", "Tunnel", "Kaleidoscope", "Oscilloscope", "Radial Spectrum", "DNA",
    "Ripples", "Smoke", "Clouds", "Singularity", "Portal", "Hex Grid", "Sierpinski", "Morph Poly",
    "Warp Grid", "Fib Spiral", "Moire", "Neural Net", "Boids", "Lorenz", "Flow Field", "Fireworks",
    "Meteors", "Constellation", "Wave Interference", "Vibrating String", "Radial FFT", "Sound Burst",
    "ECG", "Mitosis", "Tree", "Jellyfish", "Plankton", "Mycelium", "Hypno Spinner", "Double Pendulum",
    "Game of Life", "Maze", "Matrix", "Liquid Crystal", "Plasma Web", "Cube Field", "Abyss Marine",
    "Galaxy", "Banach-Tarski", "BT Sphere", "BT Scatter", "Mandala Lotus", "Flower of Life", "Yantra",
    "Star Mandala", "Wave Mandala", "Spiral Mandala", "Mandala Budista", "Sacred Geometry",
    "Metatron Cube", "Compass Rose", "Toroid"
};

/** An animated background: one of 69 procedural animations drawn with plain 2-D graphics,
    stepped by its own 30 Hz timer. Level and peak come from a slow internal triangle wave
    unless something outside feeds them through setExternalLevels().

    The settings are public fields that the layout code and the animation inspector write
    directly; callers run initState() after changing them. Everything runs on the message
    thread except the external level and peak, which any thread may store. */
class GLBackground : public juce::Component,
                     public juce::Timer
{
public:
    static constexpr int numAnimTypes = (int) animTypeNames.size();

    struct Particle  { float x, y, angle, orbitRadius, dotSize; int colourIndex; };
    struct RainDrop  { float x, y, fallSpeed, length, alpha; };
    struct Bubble    { float x, y, radius, riseSpeed, phase, alpha; };
    struct SmokePuff { float x, y, vx, vy, size, life; int colourIndex; };
    struct Star      { float x, y, z; };
    struct Ripple    { float x, y, radius, life; };
    struct Node      { float x, y, vx, vy; int colourIndex; };
    struct Meteor    { float x, y, vx, vy, life, trail; int colourIndex; };
    struct Spark     { float x, y, vx, vy, life, alpha; int colourIndex; };
    struct Firework  { float x, y, vy, fuse; bool exploded; int colourIndex; std::vector<Spark> sparks; };
    struct MatrixStream { float head, speed, brightness; std::uint8_t glyph; int colourIndex; };
    struct Point3    { float x, y, z; };
    struct SpherePoint { Point3 sphere, scatter, split, current; int piece; };

    static constexpr int lifeColumns = 80;
    static constexpr int lifeRows = 45;
    using LifeGrid = std::array<std::uint8_t, lifeColumns * lifeRows>;

    GLBackground();
    ~GLBackground() override;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override;

    /** Rebuilds the state of every animation at once; the random sequence continues. */
    void initState();
    void reset();

    juce::Colour getPaletteColour (int index) const noexcept;

    /** Feeds level and peak from outside and stops the internal generator. The first call
        clears selfDriven and so belongs on the message thread; later calls only store the two
        atomics and may come from any thread. Values are clamped to 0..1; non-finite ones count as 0. */
    void setExternalLevels (float newLevel, float newPeak) noexcept;

    double getTime() const noexcept { return time; }
    void setTime (double newTime) noexcept { time = newTime; }

    bool isSelfDriven() const noexcept { return selfDriven; }
    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }
    float getLevelDirection() const noexcept { return levelDirection; }

    // Read-only views of the animation state, for inspection.
    const std::vector<Particle>& getParticles() const noexcept { return particles; }
    const std::vector<RainDrop>& getRainDrops() const noexcept { return rainDrops; }
    const std::vector<Bubble>& getBubbles() const noexcept { return bubbles; }
    const std::vector<SmokePuff>& getSmokePuffs() const noexcept { return smokePuffs; }
    const std::vector<Star>& getStars() const noexcept { return stars; }
    const std::vector<Ripple>& getRipples() const noexcept { return ripples; }
    const std::vector<float>& getFireHeat() const noexcept { return fireHeat; }
    int getFireColumns() const noexcept { return fireCols; }
    int getFireRows() const noexcept { return fireRows; }
    const std::array<float, 32>& getSpectrumBars() const noexcept { return spectrumBars; }
    const std::vector<Node>& getBoids() const noexcept { return boids; }
    const std::vector<Point3>& getLorenzTrail() const noexcept { return lorenzTrail; }
    Point3 getLorenzState() const noexcept { return { lorenzX, lorenzY, lorenzZ }; }
    const std::vector<Firework>& getFireworks() const noexcept { return fireworks; }
    const std::vector<Meteor>& getMeteors() const noexcept { return meteors; }
    const std::vector<Node>& getNodes() const noexcept { return nodes; }
    const std::vector<float>& getEcgTrace() const noexcept { return ecgTrace; }
    const LifeGrid& getLifeGrid() const noexcept { return lifeGrid; }
    void setLifeGrid (const LifeGrid& cells) noexcept { lifeGrid = cells; }
    const std::vector<MatrixStream>& getMatrixStreams() const noexcept { return matrixStreams; }
    const std::vector<juce::Point<float>>& getPendulumTrail() const noexcept { return pendulumTrail; }
    const std::vector<Node>& getPlasmaNodes() const noexcept { return plasmaNodes; }
    const std::vector<SpherePoint>& getSpherePoints() const noexcept { return spherePoints; }

    std::atomic<float> externalLevel { 0.0f };
    std::atomic<float> externalPeak { 0.0f };
    const int elementCount = 60;

    float speed = 1.0f;
    float size = 1.0f;
    float reactivity = 1.0f;
    float brightness = 1.0f;
    int animType = 0;
    juce::Colour bg { 0xff050810 };
    juce::Colour colour1 { 0xff0096ff };
    juce::Colour colour2 { 0xff7700ff };
    juce::Colour colour3 { 0xff00e5cc };
    bool selfDriven = true;

private:
    /** What every renderer reads at the start of a paint: the component size and the
        settings, the latter held to a finite range so no coordinate can become non-finite. */
    struct Frame
    {
        float W, H, cx, cy, m;
        double T;
        float V, S, R, B;
    };

    Frame makeFrame() const noexcept;
    float rand() noexcept;
    juce::Colour pal (int index) const noexcept;

    void stepParticles (const Frame&, float L, float P) noexcept;
    void updateFire (float L, float P) noexcept;
    void refill (juce::Graphics&) const;

    // Classic animations
    void drawParticles (juce::Graphics&, float L, float P);
    void drawWaveform (juce::Graphics&, float L, float P);
    void drawGrid (juce::Graphics&, float L, float P);
    void drawNebula (juce::Graphics&, float L, float P);
    void drawRain (juce::Graphics&, float L, float P);
    void drawSpectrum (juce::Graphics&, float L, float P);
    void drawLissajous (juce::Graphics&, float L, float P);
    void drawAurora (juce::Graphics&, float L, float P);
    void drawRings (juce::Graphics&, float L, float P);
    void drawStarfield (juce::Graphics&, float L, float P);
    void drawFire (juce::Graphics&, float L, float P);
    void drawBubbles (juce::Graphics&, float L, float P);
    void drawTunnel (juce::Graphics&, float L, float P);
    void drawKaleidoscope (juce::Graphics&, float L, float P);
    void drawOscilloscope (juce::Graphics&, float L, float P);
    void drawRadialSpectrum (juce::Graphics&, float L, float P);
    void drawDNA (juce::Graphics&, float L, float P);
    void drawRipples (juce::Graphics&, float L, float P);
    void drawSmoke (juce::Graphics&, float L, float P);

    // Simulations, stepped once per paint
    void drawNeuralNet (juce::Graphics&, float L, float P);
    void drawBoids (juce::Graphics&, float L, float P);
    void drawLorenz (juce::Graphics&, float L, float P);
    void drawFireworks (juce::Graphics&, float L, float P);
    void drawMeteors (juce::Graphics&, float L, float P);
    void drawConstellation (juce::Graphics&, float L, float P);
    void drawECG (juce::Graphics&, float L, float P);
    void drawDoublePendulum (juce::Graphics&, float L, float P);
    void drawGameOfLife (juce::Graphics&, float L, float P);
    void drawMatrix (juce::Graphics&, float L, float P);
    void drawPlasmaWeb (juce::Graphics&, float L, float P);

    // Generative fields and scenes
    void drawClouds (juce::Graphics&, float L, float P);
    void drawSingularity (juce::Graphics&, float L, float P);
    void drawPortal (juce::Graphics&, float L, float P);
    void drawHexGrid (juce::Graphics&, float L, float P);
    void drawMorphPoly (juce::Graphics&, float L, float P);
    void drawWarpGrid (juce::Graphics&, float L, float P);
    void drawFibSpiral (juce::Graphics&, float L, float P);
    void drawMoire (juce::Graphics&, float L, float P);
    void drawFlowField (juce::Graphics&, float L, float P);
    void drawWaveInterference (juce::Graphics&, float L, float P);
    void drawVibratingString (juce::Graphics&, float L, float P);
    void drawRadialFFT (juce::Graphics&, float L, float P);
    void drawSoundBurst (juce::Graphics&, float L, float P);
    void drawMitosis (juce::Graphics&, float L, float P);
    void drawJellyfish (juce::Graphics&, float L, float P);
    void drawPlankton (juce::Graphics&, float L, float P);
    void drawHypnoSpinner (juce::Graphics&, float L, float P);
    void drawMaze (juce::Graphics&, float L, float P);
    void drawLiquidCrystal (juce::Graphics&, float L, float P);
    void drawCubeField (juce::Graphics&, float L, float P);
    void drawGalaxy (juce::Graphics&, float L, float P);

public:
    // Banach-Tarski's stage clock, and the appearance cycles of the Abyss Marine scene.
    int getBanachTarskiStage() const noexcept { return btStage; }
    float getBanachTarskiTimer() const noexcept { return btTimer; }
    float getBanachTarskiProgress() const noexcept { return btProgress; }
    static juce::String getBanachTarskiCaption (int stage);

    /** When and how a sea creature shows: it fades in over the first `rise` of its cycle and
        out from `fallStart` over `fallLength`. */
    struct AppearanceCycle { double period, offset, rise, fallStart, fallLength; };
    enum AbyssCreature { anglerfish, mantaRay, fishSchool, eels, seaSerpent };
    static const std::array<AppearanceCycle, 5> abyssCycles;
    static AppearanceCycle abyssJellyfishCycle (int index) noexcept;
    /** Visibility 0..1 of a creature at the scene time e = speed x time. */
    static float appearance (const AppearanceCycle&, double e) noexcept;
    /** Phase of the creature's cycle at the scene time e: 0..1, negative while the scene runs backwards. */
    static double appearancePhase (const AppearanceCycle&, double e) noexcept;

private:
    // Recursive figures
    void drawSierpinski (juce::Graphics&, float L, float P);
    void drawTree (juce::Graphics&, float L, float P);
    void drawMycelium (juce::Graphics&, float L, float P);

    // Point clouds over the sphere points, eased towards each type's arrangement
    void drawBanachTarski (juce::Graphics&, float L, float P);
    void drawBTSphere (juce::Graphics&, float L, float P);
    void drawBTScatter (juce::Graphics&, float L, float P);
    void stepBanachTarskiClock (const Frame&, float P) noexcept;

    // Mandalas, on the raw background
    void drawMandalaLotus (juce::Graphics&, float L, float P);
    void drawMandalaFlowerOfLife (juce::Graphics&, float L, float P);
    void drawMandalaYantra (juce::Graphics&, float L, float P);
    void drawMandalaStar (juce::Graphics&, float L, float P);
    void drawMandalaWave (juce::Graphics&, float L, float P);
    void drawMandalaSpiral (juce::Graphics&, float L, float P);
    void drawMandalaBudista (juce::Graphics&, float L, float P);
    void drawMandalaSacredGeometry (juce::Graphics&, float L, float P);
    void drawMandalaMetatronCube (juce::Graphics&, float L, float P);
    void drawMandalaCompassRose (juce::Graphics&, float L, float P);
    void drawMandalaToroid (juce::Graphics&, float L, float P);
    static void drawPolygon (juce::Graphics&, float centreX, float centreY, float radius, int sides,
                             float rotation, float thickness);

    // The deep-sea scene, with its own water
    void drawAbyssMarine (juce::Graphics&, float L, float P);

    // Empty bounds show only the group's background.
    void drawGroupBackground (juce::Graphics&, float L, float P);

    using Renderer = void (GLBackground::*) (juce::Graphics&, float, float);
    static const std::array<Renderer, numAnimTypes> renderers;

    // Kept in double: a float clock steps unevenly after a day and a half and stalls after days.
    double time = 0.0;
    float level = 0.0f;
    float peak = 0.0f;
    float levelDirection = 1.0f;

    std::vector<Particle> particles;
    std::vector<RainDrop> rainDrops;
    std::vector<Bubble> bubbles;
    std::vector<SmokePuff> smokePuffs;
    std::vector<Star> stars;
    std::vector<Ripple> ripples;
    float rippleTimer = 0.0f;
    std::vector<float> fireHeat;
    int fireCols = 0, fireRows = 0;
    std::array<float, 32> spectrumBars {};
    std::vector<Node> boids;
    std::vector<Point3> lorenzTrail;
    float lorenzX = 0.1f, lorenzY = 0.0f, lorenzZ = 0.0f;
    std::vector<Firework> fireworks;
    std::vector<Meteor> meteors;
    std::vector<Node> nodes;
    std::vector<float> ecgTrace = std::vector<float> (200, 0.0f);
    int ecgIndex = 0;
    LifeGrid lifeGrid {};
    LifeGrid lifeNext {};
    float lifeTimer = 0.0f;
    std::vector<MatrixStream> matrixStreams;
    float pendulumAngle1 = 1.5f, pendulumVelocity1 = 0.0f, pendulumAngle2 = 2.5f, pendulumVelocity2 = 0.0f;
    std::vector<juce::Point<float>> pendulumTrail;
    std::vector<Node> plasmaNodes;
    std::vector<SpherePoint> spherePoints;
    int btStage = 0;
    float btTimer = 0.0f;
    float btProgress = 0.0f;
    std::mt19937 rng { 42 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GLBackground)
};
