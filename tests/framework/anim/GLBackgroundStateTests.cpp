// The internal level generator, the clock, the random state and its reset.
#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

using namespace animtest;

TEST (GLBackgroundGenerator, RisesToAboutPointEightThenFallsBackToZeroIn122Ticks)
{
    GLBackground c;

    // Each tick moves the level by 0.4 / 30 ≈ 0.01333, so 61 rising ticks reach 0.81333.
    for (int i = 0; i < 61; ++i)
        c.timerCallback();

    EXPECT_NEAR (c.getLevel(), 0.81333f, 1.0e-4f);
    EXPECT_NEAR (c.getPeak(), 0.50833f, 1.0e-4f);
    EXPECT_LT (c.getLevelDirection(), 0.0f) << "turns down past 0.8";

    // Tick 62 takes one downward step: 0.81333 − 0.01333 = 0.8.
    c.timerCallback();
    EXPECT_NEAR (c.getLevel(), 0.8f, 1.0e-4f);

    // Ticks 62 to 121 make 60 more downward steps: 0.8 − 60 × 0.01333 ≈ 0.
    for (int i = 62; i < 122; ++i)
        c.timerCallback();

    // The float steps do not land exactly on zero (about 1.7e-8 remains).
    EXPECT_LT (c.getLevel(), 1.0e-6f);
    EXPECT_LT (c.getPeak(), 1.0e-6f);

    c.timerCallback(); // 123: would go below zero, turns up
    c.timerCallback(); // 124
    EXPECT_GT (c.getLevelDirection(), 0.0f);
    // After turning up, tick 124 leaves the level one step of 0.4 / 30 above zero.
    EXPECT_NEAR (c.getLevel(), 0.4f / 30.0f, 1.0e-5f);
}

TEST (GLBackgroundGenerator, ClockAdvancesBySpeedOverThirtyEvenAfterLongRuns)
{
    GLBackground c;
    c.speed = 0.7f;

    for (int i = 0; i < 45; ++i)
        c.timerCallback();
    // 45 ticks × 0.7 / 30 = 1.05, worked out in double from the float 0.7 that speed holds.
    EXPECT_NEAR (c.getTime(), 45 * (double) 0.7f / 30.0, 1.0e-9);

    // About 9 days at speed 1: a float clock would no longer move.
    c.speed = 1.0f;
    c.setTime (1.0e6);
    c.timerCallback();
    // Near 1e6, floats are spaced 0.0625 apart, more than one tick of 1/30, so a float clock would
    // not move; the double clock moves by exactly one tick.
    EXPECT_NEAR (c.getTime() - 1.0e6, 1.0 / 30.0, 1.0e-8);
}

TEST (GLBackgroundGenerator, ExternalLevelsStopTheGeneratorAndAreClamped)
{
    GLBackground c;
    c.setExternalLevels (0.25f, 0.75f);
    EXPECT_FALSE (c.isSelfDriven());

    c.timerCallback();
    // While external levels are set, the internal level stays at its start of zero.
    EXPECT_EQ (c.getLevel(), 0.0f) << "the internal generator stands still";
    EXPECT_EQ (c.externalLevel.load(), 0.25f);
    EXPECT_EQ (c.externalPeak.load(), 0.75f);

    c.setExternalLevels (std::numeric_limits<float>::quiet_NaN(), 7.0f);
    // NaN clamps to 0 and 7 to 1, so stored levels stay within [0, 1].
    EXPECT_EQ (c.externalLevel.load(), 0.0f);
    EXPECT_EQ (c.externalPeak.load(), 1.0f);
}

TEST (GLBackgroundState, StartsFromSeed42WithTheRecordCounts)
{
    GLBackground c;

    // The first uniform draw of a Mersenne Twister seeded with 42 is 0.3745401.
    ASSERT_FALSE (c.getParticles().empty());
    // The first particle's angle is that first draw scaled by 6.2831, which gives 2.35327.
    EXPECT_NEAR (c.getParticles()[0].angle, 0.3745401f * 6.2831f, 1.0e-5f);
    EXPECT_NEAR (c.getParticles()[0].angle, 2.35327f, 1.0e-4f);

    struct Count { const char* what; size_t actual, expected; };
    // These are the collection sizes on construction; ripples, fireworks and the Lorenz trail
    // start empty.
    const Count counts[] = {
        { "particles", c.getParticles().size(), 60 },
        { "rain", c.getRainDrops().size(), 80 },
        { "bubbles", c.getBubbles().size(), 40 },
        { "smoke", c.getSmokePuffs().size(), 60 },
        { "stars", c.getStars().size(), 200 },
        { "boids", c.getBoids().size(), 60 },
        { "meteors", c.getMeteors().size(), 7 },
        { "nodes", c.getNodes().size(), 10 },
        { "plasma nodes", c.getPlasmaNodes().size(), 10 },
        { "matrix streams", c.getMatrixStreams().size(), 60 },
        { "sphere points", c.getSpherePoints().size(), 900 },
        { "ECG samples", c.getEcgTrace().size(), 200 },
        { "life cells", c.getLifeGrid().size(), 80 * 45 },
        { "ripples", c.getRipples().size(), 0 },
        { "fireworks", c.getFireworks().size(), 0 },
        { "lorenz trail", c.getLorenzTrail().size(), 0 },
    };

    for (const auto& count : counts)
        EXPECT_EQ (count.actual, count.expected) << count.what;
}

TEST (GLBackgroundState, TwoFreshComponentsDrawTheSameFrames)
{
    for (int type : { 0, 4, 18, 29, 32, 47 })
    {
        GLBackground a, b;
        for (auto* c : { &a, &b })
        {
            c->setSize (160, 100);
            c->animType = type;
        }

        for (int frame = 0; frame < 40; ++frame)
            ASSERT_TRUE (sameImage (runFrame (a), runFrame (b))) << "type " << type << " frame " << frame;
    }
}

TEST (GLBackgroundState, SecondInitStateContinuesTheSequenceAndClearsHistories)
{
    GLBackground c;
    c.setSize (200, 120);

    const auto first = paintFrame (c);
    const auto firstAngle = c.getParticles()[0].angle;

    // Fill every history: Lorenz and pendulum trails, ripples and fireworks.
    c.setExternalLevels (1.0f, 1.0f);
    // From the comment above, these four types fill the Lorenz trail, the pendulum trail, ripples
    // and fireworks, with 120 frames each.
    for (int type : { 30, 46, 17, 32 })
    {
        c.animType = type;
        runFrames (c, 120);
    }
    ASSERT_FALSE (c.getLorenzTrail().empty());
    ASSERT_FALSE (c.getPendulumTrail().empty());
    ASSERT_FALSE (c.getRipples().empty());
    ASSERT_FALSE (c.getFireworks().empty());

    // initState empties every history and resets the Lorenz x to 0.1, but keeps drawing from the
    // same random engine, so the particles get new values.
    c.initState();
    EXPECT_TRUE (c.getLorenzTrail().empty());
    EXPECT_TRUE (c.getPendulumTrail().empty());
    EXPECT_TRUE (c.getRipples().empty());
    EXPECT_TRUE (c.getFireworks().empty());
    EXPECT_EQ (c.getLorenzState().x, 0.1f);
    EXPECT_NE (c.getParticles()[0].angle, firstAngle) << "the random sequence is not reseeded";

    c.animType = 0;
    c.setTime (0.0);
    GLBackground fresh;
    fresh.setSize (200, 120);
    fresh.setExternalLevels (1.0f, 1.0f);
    // Because the sequence continues, c now differs from a fresh component and from its own first
    // frame.
    EXPECT_FALSE (sameImage (paintFrame (c), paintFrame (fresh)));
    EXPECT_FALSE (sameImage (paintFrame (c), first));
}

TEST (GLBackgroundState, TypesOutsideTheTablePaintMotionlessParticles)
{
    for (int outside : { -1, 69, 1000 })
    {
        GLBackground odd, reference;
        odd.setSize (200, 120);
        reference.setSize (200, 120);
        odd.animType = outside;
        reference.animType = 5; // its timer step leaves the particles alone

        // Particle 7 should keep its place through 30 ticks of an unknown type.
        const auto before = odd.getParticles()[7];
        for (int i = 0; i < 30; ++i)
        {
            odd.timerCallback();
            reference.timerCallback();
        }

        EXPECT_EQ (odd.getParticles()[7].x, before.x) << "type " << outside;
        EXPECT_EQ (odd.getParticles()[7].y, before.y) << "type " << outside;

        reference.animType = 0;
        // An unknown type paints exactly like type 0 with particles that never moved.
        EXPECT_TRUE (sameImage (paintFrame (odd), paintFrame (reference))) << "type " << outside;
    }
}

TEST (GLBackgroundState, PaletteIndicesWrapLikeTheRemainder)
{
    GLBackground c;
    // Indices wrap with period three, negatives included: 4 → 1, 5 → 2, −1 → 2, −3 → 0.
    EXPECT_EQ (c.getPaletteColour (0), c.colour1);
    EXPECT_EQ (c.getPaletteColour (4), c.colour2);
    EXPECT_EQ (c.getPaletteColour (5), c.colour3);
    EXPECT_EQ (c.getPaletteColour (-1), c.colour3);
    EXPECT_EQ (c.getPaletteColour (-3), c.colour1);
}
