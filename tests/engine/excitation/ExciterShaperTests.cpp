/*
 * Checks ExciterShaper against a model of its gains: drive in dB plus a tilt. The tilt splits the
 * signal with a one-pole low-pass at 800 Hz and scales the high band up and the low band down by 9
 * dB times the tilt. It also checks parameter clamping, and that transient emphasis lifts onsets
 * while lowering sustain. Finally it checks that a non-finite or overflowing sample comes out as 0
 * and that output resumes afterwards.
 */
#include "engine/excitation/ExciterShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Steady-state gain in dB of a sine through the shaper, measured over the last half second.
double steadyGainDb (ExciterShaper& shaper, double frequencyHz)
{
    // One second settles the shaper's state before half a second of power is summed, so the start
    // transient is left out of the measurement.
    const int settle = (int) kRate, measure = (int) (kRate / 2);
    double inPower = 0.0, outPower = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = 0.1f * (float) std::sin (2.0 * kPi * frequencyHz * i / kRate);
        const float y = shaper.processSample (x);
        if (i >= settle)
        {
            inPower += (double) x * x;
            outPower += (double) y * y;
        }
    }
    // A ratio of powers, hence 10 x log10 rather than 20.
    return 10.0 * std::log10 (outPower / inPower);
}

// Gain in dB of the drive plus tilt: the highs and lows of a one-pole split at 800 Hz, each
// scaled by 9 dB x tilt. Near Nyquist the one-pole lets a little low band through.
double expectedTiltDb (double driveDb, double tilt, double frequencyHz)
{
    // Coefficient of the one-pole split: at 48 kHz, a = 1 - exp(-2pi x 800 / 48000), about 0.099.
    const double a = 1.0 - std::exp (-2.0 * kPi * 800.0 / kRate);
    const std::complex<double> zInv = std::polar (1.0, -2.0 * kPi * frequencyHz / kRate);
    // Complex response of the low band, a / (1 - (1 - a) z^-1); the high band is 1 - low, so at
    // zero tilt the two sum to exactly 1 and only the drive remains.
    const std::complex<double> low = a / (1.0 - (1.0 - a) * zInv);
    // Tilt 0.5 gives plus and minus 4.5 dB: factors of about 1.68 for the highs and 0.60 for the
    // lows.
    const double highGain = std::pow (10.0, 9.0 * tilt / 20.0), lowGain = std::pow (10.0, -9.0 * tilt / 20.0);
    return driveDb + 20.0 * std::log10 (std::abs (highGain * (1.0 - low) + lowGain * low));
}
} // namespace

TEST (ExciterShaper, DriveAndTiltSetTheBandGains)
{
    struct Case { float driveDb, tilt; double frequencyHz; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1000.0 },     // the bands sum back to the input
        { 6.0f, 0.0f, 1000.0 },
        { -12.0f, 0.0f, 100.0 },
        { 0.0f, 1.0f, 20.0 }, { 0.0f, 1.0f, 800.0 }, { 0.0f, 1.0f, 8000.0 }, { 0.0f, 1.0f, 15000.0 },
        { 0.0f, -1.0f, 20.0 }, { 0.0f, -1.0f, 8000.0 }, { 0.0f, -1.0f, 15000.0 },
        { 6.0f, 0.5f, 20.0 }, { 6.0f, 0.5f, 5000.0 },
    };

    for (const auto& c : cases)
    {
        ExciterShaper shaper;
        shaper.setParameters (c.driveDb, c.tilt, 0.0f);
        shaper.prepare (kRate);
        // The measured gain must lie within 0.05 dB of the model.
        EXPECT_NEAR (steadyGainDb (shaper, c.frequencyHz), expectedTiltDb (c.driveDb, c.tilt, c.frequencyHz), 0.05)
            << "drive " << c.driveDb << " tilt " << c.tilt << " at " << c.frequencyHz << " Hz";
    }

    // Full tilt: +9 dB for the highs and -9 dB for the lows, within the split's overlap.
    EXPECT_NEAR (expectedTiltDb (0.0, 1.0, 20.0), -9.0, 0.3);
    // Wider tolerance at 8 kHz, where the one-pole still passes part of the low band.
    EXPECT_NEAR (expectedTiltDb (0.0, 1.0, 8000.0), 9.0, 1.0);
}

TEST (ExciterShaper, ParametersAreClampedAndNonFiniteBecomesZero)
{
    struct Case { float drive, tilt, transients, expectedDrive, expectedTilt, expectedTransients; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Drive is clamped to plus or minus 24 dB, tilt to plus or minus 1 and transients to 0..1; NaN
    // and both infinities become 0.
    const Case cases[] = {
        { 30.0f, 2.0f, 1.5f, 24.0f, 1.0f, 1.0f },
        { -30.0f, -2.0f, -0.5f, -24.0f, -1.0f, 0.0f },
        { nan, inf, -inf, 0.0f, 0.0f, 0.0f },
        { 3.0f, 0.25f, 0.3f, 3.0f, 0.25f, 0.3f },
    };

    for (const auto& c : cases)
    {
        ExciterShaper shaper;
        shaper.setParameters (c.drive, c.tilt, c.transients);
        // Exact comparison: clamped values must land on the bounds themselves.
        EXPECT_EQ (shaper.getDriveDb(), c.expectedDrive);
        EXPECT_EQ (shaper.getTilt(), c.expectedTilt);
        EXPECT_EQ (shaper.getTransientAmount(), c.expectedTransients);
    }
}

TEST (ExciterShaper, TransientEmphasisLiftsOnsetsAndLowersSustain)
{
    // A 1 kHz burst from silence: peak of the first 2 ms and RMS of the last 100 ms of one second.
    auto measure = [] (float amount, float& onsetPeak, double& sustainRms)
    {
        ExciterShaper shaper;
        shaper.setParameters (0.0f, 0.0f, amount);
        shaper.prepare (kRate);
        onsetPeak = 0.0f;
        double power = 0.0;
        // At 48 kHz this gives 48000 samples in all, a 96-sample onset window and a 4800-sample
        // tail.
        const int length = (int) kRate, onset = (int) (0.002 * kRate), tail = (int) (0.1 * kRate);
        for (int i = 0; i < length; ++i)
        {
            const float y = shaper.processSample (0.2f * (float) std::sin (2.0 * kPi * 1000.0 * i / kRate));
            if (i < onset)
                onsetPeak = std::max (onsetPeak, std::abs (y));
            if (i >= length - tail)
                power += (double) y * y;
        }
        sustainRms = std::sqrt (power / tail);
    };

    float plainOnset, emphasisedOnset;
    double plainSustain, emphasisedSustain;
    measure (0.0f, plainOnset, plainSustain);
    measure (1.0f, emphasisedOnset, emphasisedSustain);

    // Emphasis must raise the onset peak by more than 6 dB.
    EXPECT_GT (emphasisedOnset, 2.0f * plainOnset);
    // The onset peak may rise by no more than 4 times, about 12 dB; the 1e-6 allows for float
    // rounding at that bound.
    EXPECT_LE (emphasisedOnset, 4.0f * plainOnset + 1e-6f);
    // Sustain RMS must fall by more than 6 dB.
    EXPECT_LT (20.0 * std::log10 (emphasisedSustain / plainSustain), -6.0);
}

TEST (ExciterShaper, RecoversAfterNonFiniteInput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          3.0e38f };   // finite, but overflows after +24 dB of drive

    for (float value : bad)
    {
        ExciterShaper shaper;
        shaper.setParameters (24.0f, 0.5f, 0.5f);
        shaper.prepare (kRate);

        // 100 small samples first, so the shaper holds non-zero state when the bad value arrives.
        for (int i = 0; i < 100; ++i)
            shaper.processSample (0.01f);

        // The bad sample itself must come out as exactly 0.
        EXPECT_EQ (shaper.processSample (value), 0.0f) << value;

        float peak = 0.0f;
        bool allFinite = true;
        for (int i = 0; i < 4800; ++i)
        {
            const float y = shaper.processSample (0.01f * (float) std::sin (2.0 * kPi * 440.0 * i / kRate));
            allFinite = allFinite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_TRUE (allFinite) << value;
        // A peak above 0.01 shows the output did not stay silent after the bad sample.
        EXPECT_GT (peak, 0.01f) << value;
    }
}
