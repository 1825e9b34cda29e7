/*
 * Turns one string's settings into the coefficients and delay that tune a feedback waveguide loop,
 * and keeps that loop's filter state. prepare sizes the delay line for the lowest note and derives
 * the per-sample smoothing, energy and glide coefficients from the sample rate. configure clamps
 * the settings and writes target values, with computeLoopDelay supplying a delay that puts the
 * note's pitch on the loop despite the phase of its filters. snapToTargets then jumps the current
 * values to those targets. prepare runs reset, configure and snapToTargets in that order, so a
 * freshly prepared voice starts silent and already at pitch.
 */
#include "engine/StringVoice.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fallbackSampleRate = 48000.0;
    constexpr double dcBlockerHz = 15.0;
    constexpr double energySeconds = 0.05;
    constexpr double smoothingSeconds = 0.02;
    constexpr double minimumDelaySamples = 2.5;
    constexpr int interpolatorTaps = 3;    // taps read beyond floor(delay) - 1
    constexpr float tinyValue = 1.0e-15f;  // feedback values below this become 0
    constexpr float tinyEnergy = 1.0e-30f; // mean square of a tiny value

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    float flushTiny (float v) noexcept
    {
        return std::abs (v) < tinyValue ? 0.0f : v;
    }
}

StringVoice::StringVoice() = default;

void StringVoice::prepare (double newSampleRate, float newLowestFrequency)
{
    // Rates at or below 1000 Hz fall back to 48 kHz. Lowest frequencies that are not finite or not
    // above 1 Hz become 50 Hz.
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : fallbackSampleRate;
    lowestFrequency = std::isfinite (newLowestFrequency) && newLowestFrequency > 1.0f ? newLowestFrequency : 50.0f;

    // At the lowest frequency the DC blocker leads the loop's phase, so the
    // tuned delay is longer than one period; size the line for that bound.
    const double w0 = 2.0 * pi * lowestFrequency / sampleRate;
    const double dc = std::exp (-2.0 * pi * dcBlockerHz / sampleRate);
    const auto z1 = std::polar (1.0, -w0);
    // Phase the DC blocker adds at the lowest frequency, found from its numerator and denominator
    // separately.
    const double dcLead = std::arg (1.0 - z1) - std::arg (1.0 - dc * z1);
    const double longestDelay = (2.0 * pi + dcLead) / w0;

    // Eight spare samples, plus the interpolator's three extra taps, plus the longest delay
    // rounded up. maxDelay keeps those three taps inside the line.
    lineLength = 8 + interpolatorTaps + (int) std::ceil (longestDelay);
    line.assign ((size_t) lineLength, 0.0f);
    maxDelay = (float) (lineLength - interpolatorTaps);

    dcCoefficient = (float) dc;
    // 1 - exp(-1 / (T * rate)) gives a one-pole smoother with a time constant of T seconds. At 48
    // kHz and 20 ms that is 1 - exp(-1/960), about 0.00104.
    energyCoefficient = (float) (1.0 - std::exp (-1.0 / (energySeconds * sampleRate)));
    smoothingCoefficient = (float) (1.0 - std::exp (-1.0 / (smoothingSeconds * sampleRate)));
    // setGlide reads sampleRate, so it has to run after sampleRate is assigned.
    setGlide (glideMs);

    reset();
    configure (settings);
    snapToTargets();
}

double StringVoice::computeLoopDelay (double frequency, double rate, double lossCoefficient,
                                      double allpassCoefficient, double dcCoefficient,
                                      double* loopMagnitude) noexcept
{
    using Complex = std::complex<double>;
    const double w0 = 2.0 * pi * frequency / rate;
    const Complex z1 = std::polar (1.0, -w0); // z^-1

    // Each section is evaluated on the unit circle at the note's frequency, with z^-1 = e^(-j w0).
    const Complex loss = (1.0 - lossCoefficient) / (1.0 - lossCoefficient * z1);
    const Complex allpass = (allpassCoefficient + z1) / (1.0 + allpassCoefficient * z1);
    const Complex dc = (1.0 - z1) / (1.0 - dcCoefficient * z1);

    // Each first-order section's phase stays within (-pi, pi), so their sum is
    // the unwrapped lag; wrapping the total would add a whole period once the
    // lag passes pi and the string would sound far too low.
    const double allpassPhase = std::arg (allpassCoefficient + z1) - std::arg (1.0 + allpassCoefficient * z1);
    const double phase = -std::arg (1.0 - lossCoefficient * z1)
                       + numAllpassStages * allpassPhase
                       + std::arg (1.0 - z1) - std::arg (1.0 - dcCoefficient * z1);

    if (loopMagnitude != nullptr)
        *loopMagnitude = std::abs (loss) * std::pow (std::abs (allpass), numAllpassStages) * std::abs (dc);

    // Only when the filters alone lag by more than a period does the loop need
    // more than one turn to stay at or above the shortest delay.
    double turns = 1.0;
    // Example: a lag large enough that (2 pi + phase) / w0 falls below 2.5 samples adds whole
    // turns until the delay is at least 2.5 samples.
    while ((2.0 * pi * turns + phase) / w0 < minimumDelaySamples)
        turns += 1.0;

    return (2.0 * pi * turns + phase) / w0;
}

void StringVoice::configure (const StringSettings& s) noexcept
{
    float frequency = finiteOr (s.frequency, 220.0f);
    // Non-finite input becomes 220 Hz first. Values below lowestFrequency are raised to it, and
    // values above 0.4 times the rate are lowered (19200 Hz at 48 kHz).
    frequency = lowestFrequency > frequency ? lowestFrequency
                                            : std::min ((float) (0.4 * sampleRate), frequency);

    settings.frequency  = frequency;
    settings.decay      = std::clamp (finiteOr (s.decay, 4.0f), 0.05f, 60.0f);
    settings.damping    = std::clamp (finiteOr (s.damping, 0.35f), 0.0f, 1.0f);
    settings.dispersion = std::clamp (finiteOr (s.dispersion, 0.0f), 0.0f, 1.0f);
    settings.warmth     = std::clamp (finiteOr (s.warmth, 0.0f), 0.0f, 1.0f);

    // Damping 0 gives an 18 kHz loss cutoff and damping 1 gives 18000 * 0.05 = 900 Hz, never above
    // 0.45 times the rate.
    const double cutoff = std::min (0.45 * sampleRate, 18000.0 * std::pow (0.05, (double) settings.damping));
    const double c = std::exp (-2.0 * pi * cutoff / sampleRate);
    const double a = -0.5 * settings.dispersion;

    double magnitude = 1.0;
    const double loopDelay = computeLoopDelay (settings.frequency, sampleRate, c, a, dcCoefficient, &magnitude);

    targetLossCoefficient = (float) c;
    targetAllpassCoefficient = (float) a;
    targetDelay = (float) std::clamp (loopDelay, minimumDelaySamples, (double) maxDelay);

    // Over decay seconds the loop makes frequency * decay trips, and their gains multiply to
    // 10^-3, which is -60 dB. Example: 220 Hz with 4 s gives 880 trips and about 0.99218 per trip.
    const double perPeriodGain = std::pow (10.0, -3.0 / ((double) settings.frequency * settings.decay));
    filterMagnitude = (float) magnitude;
    // Dividing by the filters' magnitude at the note makes the whole loop's gain per trip equal
    // perPeriodGain. The 0.9999 cap keeps it below unity, and the 1e-6 floor avoids dividing by
    // zero.
    targetLoopGain = (float) std::min (0.9999, perPeriodGain / std::max (1.0e-6, magnitude));

    // Drive runs from 1 at no warmth to 4 at full warmth.
    targetDrive = 1.0f + 3.0f * settings.warmth;
    warmthOn = settings.warmth > 0.0001f;
}

void StringVoice::snapToTargets() noexcept
{
    delay = targetDelay;
    loopGain = targetLoopGain;
    lossCoefficient = targetLossCoefficient;
    allpassCoefficient = targetAllpassCoefficient;
    drive = targetDrive;
}

void StringVoice::setGlide (float milliseconds) noexcept
{
    // Finite values are clamped to 1..2000 ms, and non-finite ones become 120 ms.
    glideMs = std::isfinite (milliseconds) ? std::clamp (milliseconds, 1.0f, 2000.0f) : 120.0f;
    glideCoefficient = (float) (1.0 - std::exp (-1.0 / ((double) glideMs * 0.001 * sampleRate)));
}

void StringVoice::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    lossState = 0.0f;
    std::fill (std::begin (allpassIn), std::end (allpassIn), 0.0f);
    std::fill (std::begin (allpassOut), std::end (allpassOut), 0.0f);
    dcLastIn = dcLastOut = 0.0f;
    lastOutput = 0.0f;
    energy = 0.0f;
}

void StringVoice::scaleState (float factor) noexcept
{
    for (auto& v : line)
        v *= factor;

    lossState *= factor;
    for (int k = 0; k < numAllpassStages; ++k)
    {
        allpassIn[k] *= factor;
        allpassOut[k] *= factor;
    }
    dcLastIn *= factor;
    dcLastOut *= factor;
    lastOutput *= factor;
    // Energy is a mean square, so it scales by the square of the factor.
    energy *= factor * factor;
}

void StringVoice::flushTinyStates() noexcept
{
    lossState = flushTiny (lossState);
    for (int k = 0; k < numAllpassStages; ++k)
    {
        allpassIn[k] = flushTiny (allpassIn[k]);
        allpassOut[k] = flushTiny (allpassOut[k]);
    }
    dcLastIn = flushTiny (dcLastIn);
    dcLastOut = flushTiny (dcLastOut);
    lastOutput = flushTiny (lastOutput);
    // The threshold is the square of tinyValue.
    if (energy < tinyEnergy)
        energy = 0.0f;
}
