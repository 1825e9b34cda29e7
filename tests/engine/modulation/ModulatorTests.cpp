/*
 * Tests Modulator::advance. Each block, advance moves a phase either freely at rateHz or in sync
 * with the host's beat position, reads the curve at that phase after applying the direction, and
 * returns a value scaled by amount together with display fields. The tests cover a destination of
 * 0, every sync division, tempo fallbacks when the host is stopped or its timing is unusable, free
 * running, and how direction and amount shape the reading. Each test builds a fresh Modulator, so
 * no phase carries over between cases.
 */
#include "engine/modulation/Modulator.h"

#include "engine/modulation/ModulationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kRate = 48000.0;
using Position = juce::Optional<juce::AudioPlayHead::PositionInfo>;

// Builds a host position in which an empty Optional leaves the tempo or song position unset.
Position hostAt (juce::Optional<double> bpm, juce::Optional<double> ppq, bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

// A ramp curve: the value read equals the phase read, so e = (p - 0.5) * 2 * amount.
const float* rampCurve()
{
    // Built once on first use. Dividing by kNumPoints rather than kNumPoints − 1 keeps each
    // point's value equal to its phase.
    static const std::array<float, vosk::CurveData::kNumPoints> ramp = [] {
        std::array<float, vosk::CurveData::kNumPoints> points {};
        for (int j = 0; j < vosk::CurveData::kNumPoints; ++j)
            points[(size_t) j] = (float) j / vosk::CurveData::kNumPoints;
        return points;
    }();
    return ramp.data();
}

// Synced settings with destination 1 and full amount. The division is an index into the list of
// note lengths.
Modulator::Settings syncedTo (int division)
{
    Modulator::Settings s;
    s.destination = 1;
    s.amount = 1.0f;
    s.syncMode = Modulator::sync;
    s.division = division;
    return s;
}
} // namespace

TEST (Modulator, OffFreezesThePhaseAndPublishesIdle)
{
    Modulator m;
    Modulator::Settings s;
    s.destination = 1;
    s.amount = 1.0f;
    s.syncMode = Modulator::free;
    s.rateHz = 1.0f;
    // 12000 samples at 48 kHz and 1 Hz is a quarter cycle, so the phase becomes 0.25.
    m.advance (s, {}, 12000, kRate, rampCurve());
    ASSERT_NEAR (m.getPhase(), 0.25, 1e-9);

    // Destination 0 gives idle outputs (position −1, value 0) and leaves the phase where it was.
    s.destination = 0;
    for (int i = 0; i < 10; ++i)
    {
        const auto out = m.advance (s, {}, 12000, kRate, rampCurve());
        EXPECT_EQ (out.displayPosition, -1.0f);
        EXPECT_EQ (out.displayValue, 0.0f);
        EXPECT_EQ (out.value, 0.0f);
    }
    EXPECT_NEAR (m.getPhase(), 0.25, 1e-9);

    s.destination = 1;
    m.advance (s, {}, 12000, kRate, rampCurve());
    EXPECT_NEAR (m.getPhase(), 0.5, 1e-9);    // resumes where it stopped
}

TEST (Modulator, SyncFollowsTheHostPositionForEveryDivision)
{
    struct Case { int division; double ppq; double expectedPhase; };
    // The phase is the fraction of the cycle reached at the host's ppq. "1/4" lasts one beat, so
    // ppq 2.5 gives 0.5; "8/1" lasts 32 beats, so ppq 8 gives 0.25; "1/4." lasts 1.5 beats, so ppq
    // 2.5 gives 2.5/1.5 − 1.
    const Case cases[] = {
        { 5, 2.5, 0.5 },                 // "1/4"
        { 0, 8.0, 0.25 },                // "8/1" = 32 beats
        { 1, 20.0, 0.25 },               // "4/1"
        { 2, 6.0, 0.75 },                // "2/1"
        { 3, 2.5, 0.625 },               // "1/1"
        { 4, 2.5, 0.25 },                // "1/2"
        { 6, 2.75, 0.5 },                // "1/8"
        { 7, 2.125, 0.5 },               // "1/16"
        { 8, 2.0625, 0.5 },              // "1/32"
        { 9, 2.5, 2.5 / 1.5 - 1.0 },     // "1/4."
        { 10, 2.5, 2.5 / 0.75 - 3.0 },   // "1/8."
        { 11, 2.5, 0.75 },               // "1/4T" = 2/3 beat
        { 12, 2.5, 0.5 },                // "1/8T" = 1/3 beat
        { 40, 2.5, 0.5 },                // out of range: clamped to the last division
        { -3, 8.0, 0.25 },               // and to the first
        { 5, -0.25, -0.25 },             // before the song start
    };

    for (const auto& c : cases)
    {
        Modulator m;
        for (int block = 0; block < 3; ++block)      // the same position gives the same phase
            m.advance (syncedTo (c.division), hostAt (140.0, c.ppq, true), 512, kRate, rampCurve());
        // A position before the song start keeps its negative phase here, while the curve reading
        // below wraps it.
        EXPECT_NEAR (m.getPhase(), c.expectedPhase, 1e-9) << "division " << c.division;
    }

    // At ppq -0.25 the curve is read at 0.75.
    Modulator m;
    // The ramp read at 0.75 gives (0.75 − 0.5)·2 = 0.5.
    const auto out = m.advance (syncedTo (5), hostAt (120.0, -0.25, true), 512, kRate, rampCurve());
    EXPECT_NEAR (out.value, (0.75f - 0.5f) * 2.0f, 1e-5f);
}

TEST (Modulator, SyncWhileStoppedRunsAtTheHostTempo)
{
    struct Case { Position host; int division; int samples; double expectedPhase; };
    // When the host is stopped, its ppq is ignored and the phase advances from zero by samples at
    // the host tempo. For example, 36000 samples at 120 bpm is 0.75 s, or 1.5 beats, which wraps
    // to 0.5 for "1/4".
    const Case cases[] = {
        { hostAt (120.0, 10.0, false), 5, 12000, 0.5 },          // 2 beats a second, 1 cycle a beat
        { hostAt ({}, {}, false), 5, 12000, 0.5 },               // no tempo: 120
        { Position(), 5, 12000, 0.5 },                           // no position at all
        { hostAt (60.0, 0.0, false), 3, 48000, 0.25 },           // "1/1" at 60 bpm
        { hostAt (120.0, 0.0, false), 5, 36000, 0.5 },           // wraps past 1
    };

    for (const auto& c : cases)
    {
        Modulator m;
        m.advance (syncedTo (c.division), c.host, c.samples, kRate, rampCurve());
        EXPECT_NEAR (m.getPhase(), c.expectedPhase, 1e-9);
    }
}

TEST (Modulator, UnusableHostTimingFallsBackToTheFreeRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, NaN or infinite tempo, NaN or infinite ppq while playing, and zero tempo
    // while playing each make sync fall back to rateHz.
    const Position cases[] = {
        hostAt (0.0, 1.0, false), hostAt (-120.0, 1.0, false), hostAt (nan, 1.0, false),
        hostAt (inf, 1.0, false), hostAt (120.0, nan, true), hostAt (120.0, inf, true),
        hostAt (0.0, 1.0, true),
    };

    for (const auto& host : cases)
    {
        Modulator m;
        auto s = syncedTo (5);
        s.rateHz = 2.0f;
        for (int block = 1; block <= 3; ++block)
        {
            const auto out = m.advance (s, host, 4800, kRate, rampCurve());
            // 4800 samples at 2 Hz and 48 kHz is 0.2 cycle per block, so the phase climbs 0.2,
            // 0.4, 0.6.
            EXPECT_NEAR (m.getPhase(), 0.2 * block, 1e-9);
            EXPECT_TRUE (std::isfinite (out.value));
        }
    }
}

TEST (Modulator, FreeRunAdvancesByRateAndBlockLength)
{
    Modulator m;
    Modulator::Settings s;
    s.destination = 3;
    s.amount = 0.5f;
    s.syncMode = Modulator::free;
    s.rateHz = 30.0f;

    // 30 Hz over 512 samples at 48 kHz is 0.32 cycle.
    m.advance (s, {}, 512, kRate, rampCurve());
    EXPECT_NEAR (m.getPhase(), 0.32, 1e-9);
    m.advance (s, {}, 512, kRate, rampCurve());
    m.advance (s, {}, 512, kRate, rampCurve());
    m.advance (s, {}, 512, kRate, rampCurve());
    // Four blocks give 1.28 cycles. Only the fraction is kept, so the phase stays in [0, 1).
    EXPECT_NEAR (m.getPhase(), 0.28, 1e-9);      // 1.28 wrapped

    // A sample rate of 0 and a block of 0 samples both leave the phase unchanged instead of
    // dividing by zero or jumping.
    m.advance (s, {}, 512, 0.0, rampCurve());    // no rate known: no movement
    m.advance (s, {}, 0, kRate, rampCurve());
    EXPECT_NEAR (m.getPhase(), 0.28, 1e-9);
}

TEST (Modulator, DirectionAndAmountShapeTheReading)
{
    struct Case { float phase; int direction; float expected; };
    // Reverse reads 1 − p. Ping-pong folds the phase into a triangle that is 0.5 at 0.25 and 0.75
    // and reaches 1 at 0.5.
    const Case cases[] = {
        { 0.25f, Modulator::forward, 0.25f },
        { 0.25f, Modulator::reverse, 0.75f },
        { 0.75f, Modulator::pingPong, 0.5f },
        { 0.25f, Modulator::pingPong, 0.5f },
        { 0.5f, Modulator::pingPong, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Modulator::applyDirection (c.phase, c.direction), c.expected);

    // Tiny amounts still modulate but show no position.
    Modulator m;
    Modulator::Settings s = syncedTo (5);
    // An amount this small still scales the value, but the display position reports −1 as if idle.
    s.amount = 0.00005f;
    const auto out = m.advance (s, hostAt (120.0, 0.0, true), 512, kRate, rampCurve());
    EXPECT_EQ (out.displayPosition, -1.0f);
    EXPECT_FLOAT_EQ (out.value, -0.00005f);       // phase 0 reads the ramp's bottom

    s.amount = -1.0f;
    s.direction = Modulator::reverse;
    // Reverse turns ppq 0.25 into a reading at 0.75, and amount −1 gives −(0.75 − 0.5)·2 = −0.5.
    // The display position shows the phase after the direction is applied.
    const auto reversed = m.advance (s, hostAt (120.0, 0.25, true), 512, kRate, rampCurve());
    EXPECT_FLOAT_EQ (reversed.displayPosition, 0.75f);
    EXPECT_NEAR (reversed.value, -0.5f, 1e-6f);
    EXPECT_EQ (reversed.displayValue, reversed.value);
}
