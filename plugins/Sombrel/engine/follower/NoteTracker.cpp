#include "engine/follower/NoteTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double minValidSampleRate = 1000.0;
} // namespace

void NoteTracker::prepare (double sampleRate)
{
    const double rate = (std::isfinite (sampleRate) && sampleRate > minValidSampleRate) ? sampleRate
                                                                                        : fallbackSampleRate;
    follower.prepare (rate);
    minStableCount = (int) (stableTimeSeconds * rate);
    deactivate();
}

void NoteTracker::deactivate() noexcept
{
    active = false;
    clearTracking();
}

void NoteTracker::clearTracking() noexcept
{
    candidate = -1;
    stableCount = 0;
    lastTriggered = -1;
}

NoteTracker::Pluck NoteTracker::process (const float* left, const float* right, int numSamples) noexcept
{
    if (! active)
    {
        follower.reset();
        clearTracking();
        active = true;
    }

    if (numSamples <= 0 || left == nullptr)
    {
        clearTracking();
        return {};
    }

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        follower.pushSample (x);
        peak = std::max (peak, std::abs (x));
    }

    // Asked every block, quiet ones included: the follower spreads its analysis over the
    // calls it gets, and a phrase resuming after a pause must not find it all due at once.
    const auto [note, confidence] = follower.estimatePitch();

    // Silence lets the same note pluck again after a pause. A NaN peak counts as silence.
    if (! (peak >= silencePeak))
    {
        clearTracking();
        return {};
    }

    if (! (confidence >= minConfidence) || ! std::isfinite (note))
        return {};

    const int rounded = (int) std::lround (note);
    if (rounded == candidate)
    {
        // Saturates: a note held for hours must not wrap around.
        stableCount = numSamples > std::numeric_limits<int>::max() - stableCount
                          ? std::numeric_limits<int>::max()
                          : stableCount + numSamples;
    }
    else
    {
        candidate = rounded;
        stableCount = numSamples;
    }

    const bool farFromLast = lastTriggered < 0 || std::abs (note - (float) lastTriggered) > retriggerDistance;

    if (stableCount >= minStableCount && farFromLast && rounded != lastTriggered)
    {
        lastTriggered = rounded;
        return { true, note };
    }

    return {};
}

float NoteTracker::burstLevel (float amount) noexcept
{
    if (! std::isfinite (amount))
        return 0.0f;
    return std::clamp (burstPerAmount * amount, 0.0f, maxBurst);
}
