/*
 * Turns mono input, one sample at a time, into what the texture layer follows: a level in dB from
 * an envelope follower, a slow loudness from 0 to 1, a gate with hysteresis and hold driving a
 * smoothed gate envelope, onsets with velocity, and a brightness ratio from a split at 1 kHz.
 * prepare must run first: it computes every coefficient that depends on the rate, restores the
 * default gate and times, and then resets the running state.
 */
#include "engine/texture/TextureDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSplitHz = 1000.0;
constexpr double kBrightnessSeconds = 0.020;
constexpr double kLoudnessSeconds = 0.030;
// Loudness maps -48 dB to 0 and -6 dB (floor plus range) to 1, so -27 dB gives 0.5.
constexpr float kLoudnessFloorDb = -48.0f;
constexpr float kLoudnessRangeDb = 42.0f;
constexpr float kMinTimeMs = 0.01f;
constexpr float kDenormalFloor = 1.0e-20f;

// A one-pole coefficient that covers about 63% of a step in the given time; 20 ms at 48 kHz gives
// about 1/960.
float timeCoefficient (double seconds, double rate)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}
} // namespace

void TextureDetector::prepare (double sampleRate)
{
    rate = sampleRate;
    level.prepare (rate, EnvelopeFollower::Mode::absolute, 0.5f, 10.0f);
    onsets.prepare (rate);
    // A one-pole lowpass coefficient for a 1 kHz corner, about 0.123 at 48 kHz.
    splitCoeff = (float) (1.0 - std::exp (-2.0 * kPi * kSplitHz / rate));
    brightnessCoeff = timeCoefficient (kBrightnessSeconds, rate);
    loudnessCoeff = timeCoefficient (kLoudnessSeconds, rate);
    setGate (-40.0f, -46.0f);
    // Clearing the cached times makes the setTimes below recompute at the new rate even when its
    // values match the previous ones.
    lastAttackMs = lastHoldMs = lastDecayMs = -1.0f;
    setTimes (1.0f, 40.0f, 150.0f);
    reset();
}

void TextureDetector::reset()
{
    level.reset();
    onsets.reset();
    low = lowEnv = highEnv = brightness = 0.0f;
    holdCounter = 0;
    gateOpen = false;
    gateEnvelope = 0.0f;
    loudness = 0.0f;
}

void TextureDetector::setTimes (float attackMs, float holdMs, float decayMs)
{
    // Called every block, so unchanged times skip the exp calls.
    if (attackMs == lastAttackMs && holdMs == lastHoldMs && decayMs == lastDecayMs)
        return;

    lastAttackMs = attackMs;
    lastHoldMs = holdMs;
    lastDecayMs = decayMs;
    // The 0.01 ms floor keeps the time, and with it the coefficient, above zero. A negative hold
    // counts as 0, and 40 ms at 48 kHz gives 1920 samples.
    gateAttackCoeff = timeCoefficient (std::max (kMinTimeMs, attackMs) * 0.001, rate);
    gateDecayCoeff = timeCoefficient (std::max (kMinTimeMs, decayMs) * 0.001, rate);
    holdLength = (int) (std::max (0.0f, holdMs) * 0.001 * rate);
}

TextureDetector::Result TextureDetector::process (float x) noexcept
{
    Result r;

    const float e = level.process (x);
    // The 1e-7 floor keeps log10 finite and gives -140 dB for silence, matching Result's default.
    r.db = 20.0f * std::log10 (std::max (e, 1.0e-7f));

    loudness += (std::clamp ((r.db - kLoudnessFloorDb) / kLoudnessRangeDb, 0.0f, 1.0f) - loudness) * loudnessCoeff;

    // The gate opens above the open threshold and is held open while the level stays at or above
    // the close threshold. Below that it counts the hold down, so a hold of 0 closes it on the
    // first quiet sample.
    if (! gateOpen)
    {
        if (r.db > openThresholdDb)
        {
            gateOpen = true;
            holdCounter = holdLength;
        }
    }
    else if (r.db >= closeThresholdDb)
    {
        holdCounter = holdLength;
    }
    else if (--holdCounter <= 0)
    {
        gateOpen = false;
    }

    const float target = gateOpen ? 1.0f : 0.0f;
    // Rising uses the attack coefficient and falling the decay coefficient.
    gateEnvelope += (target - gateEnvelope) * (target > gateEnvelope ? gateAttackCoeff : gateDecayCoeff);

    const auto onset = onsets.process (x);
    r.onset = onset.onset;
    r.velocity = onset.velocity;

    // low is the input lowpassed at 1 kHz and x - low the rest. Brightness is the share of the
    // high envelope: near 1 for content all above the split, 0 for content all below.
    low += (x - low) * splitCoeff;
    lowEnv += (std::abs (low) - lowEnv) * brightnessCoeff;
    highEnv += (std::abs (x - low) - highEnv) * brightnessCoeff;
    // Flushing tiny envelopes to zero keeps silence from leaving denormal values in the followers.
    if (lowEnv < kDenormalFloor) lowEnv = 0.0f;
    if (highEnv < kDenormalFloor) highEnv = 0.0f;
    brightness = highEnv / (highEnv + lowEnv + 0.000001f);

    r.brightness = brightness;
    // A closed gate gives 0 whatever the loudness; an open gate gives 0.6 for quiet input and up
    // to 1 for loud input.
    r.gatedLevel = (0.6f + 0.4f * loudness) * gateEnvelope;
    return r;
}
