/*
 * A resonant low-pass built on two state variables, s1 and s2, whose coefficients g and k glide
 * over about 10 ms through smoothed values. A third smoothed value, inCircuit, crossfades between
 * the filtered and dry signal over about 5 ms when the filter goes in or out of circuit. The
 * filter leaves circuit when cutoff is at least 19 kHz and resonance is below 0.01. prepare() sets
 * the glide lengths and clears `started`, so settings given before the first process() jump
 * straight to their values.
 */
#include "engine/texture/TextureFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kStateLimit = 4.0f;
constexpr float kRunawayLimit = 1.0e15f;
constexpr float kDenormalNudge = 1.0e-18f;
constexpr float kBypassCutoffHz = 19000.0f;
constexpr float kBypassResonance = 0.01f;
constexpr double kCoefficientGlideSeconds = 0.010;
constexpr double kCircuitFadeSeconds = 0.005;

// Example: 0.010 s at 48000 Hz gives 480 steps; never fewer than 1.
int stepsFor (double seconds, double rate) { return std::max (1, (int) std::lround (seconds * rate)); }

float flushDenormal (float v) noexcept
{
    // Any value much smaller than the nudge is lost when it is added, so the subtraction leaves
    // exactly 0, which keeps denormals out of the state.
    v += kDenormalNudge;
    v -= kDenormalNudge;
    return v;
}
} // namespace

void TextureFilter::prepare (double sampleRate)
{
    rate = sampleRate;
    reset();
    g.reset (stepsFor (kCoefficientGlideSeconds, rate));
    k.reset (stepsFor (kCoefficientGlideSeconds, rate));
    inCircuit.reset (stepsFor (kCircuitFadeSeconds, rate));
    started = false;
    setParameters (20000.0f, 0.0f);
}

void TextureFilter::setParameters (float cutoffHz, float resonance) noexcept
{
    if (! std::isfinite (cutoffHz)) cutoffHz = 20000.0f;
    if (! std::isfinite (resonance)) resonance = 0.0f;

    // Resonance 0..1 maps k from 2 down to 0.2, so 0.5 gives 1.1.
    const float newK = std::clamp (2.0f * (1.0f - 0.9f * std::clamp (resonance, 0.0f, 1.0f)), 0.1f, 2.0f);
    const float fs = (float) rate;
    const float w = kPi * std::clamp (cutoffHz, 20.0f, 0.45f * fs) / fs;
    // Example: 1000 Hz at 48000 Hz gives w ≈ 0.0654 and g ≈ 0.123. The upper bound shrinks as k
    // grows, which keeps the loop stable.
    const float newG = std::clamp (2.0f * w / (w + 1.0f), 0.001f, std::min (0.95f, 2.0f / (newK + 0.5f)));
    // Bypass is decided on the unclamped inputs.
    const bool bypass = cutoffHz >= kBypassCutoffHz && resonance < kBypassResonance;

    // Nothing is heard from the filter while it is out of circuit: its coefficients may jump.
    if (! started || isBypassed())
    {
        g.setCurrentAndTargetValue (newG);
        k.setCurrentAndTargetValue (newK);
    }
    else
    {
        g.setTargetValue (newG);
        k.setTargetValue (newK);
    }

    const float circuit = bypass ? 0.0f : 1.0f;
    if (! started)
    {
        inCircuit.setCurrentAndTargetValue (circuit);
    }
    else if (circuit != inCircuit.getTargetValue())
    {
        // Coming in from fully out, the old state is stale: start it from rest under the fade.
        if (isBypassed())
            reset();
        inCircuit.setTargetValue (circuit);
    }
}

float TextureFilter::process (float x) noexcept
{
    started = true;
    if (isBypassed())
        return x;

    const float gNow = g.getNextValue();
    const float kNow = k.getNextValue();
    const float v = gNow * (x - s1 - kNow * s2) + s2;
    // A NaN passes through the clamp unchanged, which the check below catches after it has reached
    // s1.
    float y = std::clamp (gNow * v + s1, -kStateLimit, kStateLimit);
    s1 = flushDenormal (y);
    s2 = flushDenormal (std::clamp (v, -kStateLimit, kStateLimit));

    if (! std::isfinite (y) || std::abs (y) > kRunawayLimit)
    {
        y = 0.0f;
        reset();
    }

    // When no fade is running, the filter is fully in circuit here, since the bypassed case
    // returned above.
    if (! inCircuit.isSmoothing())
        return y;

    const float wet = inCircuit.getNextValue();
    return x + wet * (y - x);
}
