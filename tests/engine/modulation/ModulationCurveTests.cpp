/*
 * Tests ModulationCurve: the sine cycle it starts with, interpolated lookup that wraps the phase,
 * and clamping of drawn points. It also checks the split between the active half that set writes
 * and the pointer that acquireForAudio hands to a running block. A block's pointer must keep its
 * values until the next acquire, however many curves are set meanwhile.
 */
#include "engine/modulation/ModulationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (ModulationCurve, StartsAsOneSineCycleOnBothSides)
{
    ModulationCurve curve;

    for (const float* half : { curve.getActiveHalf(), curve.acquireForAudio() })
    {
        // Points 0, 64 and 192 are the midpoint, peak and trough of one cycle, so the peak sits a
        // quarter of the way in.
        EXPECT_FLOAT_EQ (half[0], 0.5f);
        EXPECT_FLOAT_EQ (half[64], 1.0f);
        EXPECT_NEAR (half[192], 0.0f, 1e-7f);
    }

    curve.set (ModulationCurve::makeDefaultCurve());
    EXPECT_FLOAT_EQ (curve.getActiveHalf()[64], 1.0f);
}

TEST (ModulationCurve, LookupInterpolatesAndWraps)
{
    vosk::CurveData data;
    // Point j holds j/255. A phase between two points blends them linearly, and phase 0.5 lands
    // exactly on point 128.
    for (int j = 0; j < vosk::CurveData::kNumPoints; ++j)
        data.points[(size_t) j] = (float) j / 255.0f;
    ModulationCurve curve;
    curve.set (data);
    const float* half = curve.getActiveHalf();

    struct Case { double phase; float expected; };
    // 255.5/256 blends point 255 (value 1) with point 0 (value 0) to give 0.5. A NaN phase is
    // expected to read as point 0.
    const Case cases[] = {
        { 0.0, 0.0f },
        { 0.5, 128.0f / 255.0f },
        { 0.5 + 0.5 / 256.0, 128.5f / 255.0f },          // halfway between two points
        { 255.5 / 256.0, 0.5f },                          // last point back toward the first
        { 1.0, 0.0f },
        { 1.25, 64.0f / 255.0f },
        { -0.25, 192.0f / 255.0f },                       // a negative phase reads at 0.75
        { std::numeric_limits<double>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ModulationCurve::lookup (half, c.phase), c.expected, 1e-6f) << c.phase;
}

TEST (ModulationCurve, NewCurvesNeverOverwriteTheOneTheAudioThreadReads)
{
    ModulationCurve curve;
    // This is the pointer a running audio block holds, and later set calls must not write into its
    // buffer.
    const float* reading = curve.acquireForAudio();
    const float before = reading[64];

    // Several curves drawn while one block is running: the block's curve stays as it was.
    for (const float level : { 0.25f, 0.75f, 0.1f, 0.9f })
    {
        vosk::CurveData flat;
        flat.points.fill (level);
        curve.set (flat);
        EXPECT_EQ (reading[64], before) << level;
        EXPECT_EQ (curve.getActiveHalf()[64], level);
        EXPECT_EQ (curve.getActiveCurve().points[200], level);
    }

    // The next block picks up the newest one, and keeps it while nothing new arrives.
    EXPECT_EQ (curve.acquireForAudio()[64], 0.9f);
    // A second acquire with no set in between is expected to return the same curve, not an older
    // one.
    EXPECT_EQ (curve.acquireForAudio()[64], 0.9f);

    vosk::CurveData flat;
    flat.points.fill (0.5f);
    curve.set (flat);
    EXPECT_EQ (curve.acquireForAudio()[3], 0.5f);
}

TEST (ModulationCurve, KeepsPointsWithinRange)
{
    vosk::CurveData bad;
    bad.points.fill (0.5f);
    bad.points[0] = 2.0f;
    bad.points[1] = -1.0f;
    // Points above 1 and below 0 clamp to 1 and 0, and a NaN point is expected to become 0.5.
    bad.points[2] = std::numeric_limits<float>::quiet_NaN();

    ModulationCurve curve;
    curve.set (bad);
    EXPECT_EQ (curve.getActiveHalf()[0], 1.0f);
    EXPECT_EQ (curve.getActiveHalf()[1], 0.0f);
    EXPECT_EQ (curve.getActiveHalf()[2], 0.5f);
}
