/*
 * A resonant two-state low-pass. setParameters turns cutoff and resonance into the gain g and the
 * damping k, and process advances both states by one sample. The states are held to ±4, and both
 * are cleared when the output is non-finite or larger than 1e15. prepare must run before
 * setParameters, because g is scaled by the stored rate. Settings that are almost fully open and
 * almost flat make process return its input unchanged.
 */
#include "engine/TextureFilter.h"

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

float flushDenormal (float v) noexcept
{
    // Adding and then removing 1e-18 turns a denormal into zero and leaves values well above 1e-18
    // as they were.
    v += kDenormalNudge;
    v -= kDenormalNudge;
    return v;
}
} // namespace

void TextureFilter::prepare (double sampleRate)
{
    rate = sampleRate;
    reset();
    setParameters (20000.0f, 0.0f);
}

void TextureFilter::setParameters (float cutoffHz, float resonance) noexcept
{
    if (! std::isfinite (cutoffHz)) cutoffHz = 20000.0f;
    if (! std::isfinite (resonance)) resonance = 0.0f;

    // Resonance 0 gives k = 2 and resonance 1 gives k = 0.2; a lower k means less damping and a
    // higher peak.
    k = std::clamp (2.0f * (1.0f - 0.9f * std::clamp (resonance, 0.0f, 1.0f)), 0.1f, 2.0f);
    const float fs = (float) rate;
    const float w = kPi * std::clamp (cutoffHz, 20.0f, 0.45f * fs) / fs;
    g = std::clamp (2.0f * w / (w + 1.0f), 0.001f, std::min (0.95f, 2.0f / (k + 0.5f)));
    bypassed = cutoffHz >= kBypassCutoffHz && resonance < kBypassResonance;
}

float TextureFilter::process (float x) noexcept
{
    if (bypassed)
        return x;

    const float v = g * (x - s1 - k * s2) + s2;
    float y = std::clamp (g * v + s1, -kStateLimit, kStateLimit);
    s1 = flushDenormal (y);
    s2 = flushDenormal (std::clamp (v, -kStateLimit, kStateLimit));

    if (! std::isfinite (y) || std::abs (y) > kRunawayLimit)
    {
        y = 0.0f;
        reset();
    }
    return y;
}
