/*
 * Computes the body filter's biquad peaking coefficients from centre, Q and gain, each divided
 * through by the a0 term; reset clears only the history.
 */
#include "engine/strings/PeakingFilter.h"

#include <algorithm>
#include <cmath>

void PeakingFilter::setPeak (double sampleRate, float centreHz, float q, float gainDb) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const double f = std::clamp ((double) (std::isfinite (centreHz) ? centreHz : 1000.0f), 20.0, 0.45 * sampleRate);
    const double quality = std::clamp ((double) (std::isfinite (q) ? q : 0.7f), 0.2, 8.0);
    const double gain = std::clamp ((double) (std::isfinite (gainDb) ? gainDb : 0.0f), 0.0, 18.0);

    const double w = 2.0 * pi * f / sampleRate;
    const double alpha = std::sin (w) / (2.0 * quality);
    // Amplitude factor 10^(dB/40): 0 dB gives a = 1, so numerator and denominator match and the
    // filter is flat; 18 dB gives about 2.82.
    const double a = std::pow (10.0, gain / 40.0);
    const double d = 1.0 + alpha / a;

    b0 = (float) ((1.0 + alpha * a) / d);
    // In this form b1 and a1 always share one value.
    b1 = a1 = (float) (-2.0 * std::cos (w) / d);
    b2 = (float) ((1.0 - alpha * a) / d);
    a2 = (float) ((1.0 - alpha / a) / d);
}

void PeakingFilter::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0f;
}
