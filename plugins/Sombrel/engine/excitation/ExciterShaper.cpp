/*
 * Scales each sample by a smoothed drive gain, splits it with a one-pole low-pass near 800 Hz into
 * bands that the tilt weights in opposite directions, then scales it by how far a fast envelope
 * follower runs ahead of a slow one. prepare derives every coefficient from the sample rate and
 * snaps the smoothed values to their targets. setParameters only stores targets, which
 * processSample approaches with about 20 ms of one-pole smoothing.
 */
#include "engine/excitation/ExciterShaper.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kParameterSmoothingSeconds = 0.02;
constexpr double kSplitFrequencyHz = 800.0;
constexpr double kFastRiseSeconds = 0.001;
constexpr double kFastFallSeconds = 0.02;
constexpr double kSlowRiseSeconds = 0.02;
constexpr double kSlowFallSeconds = 0.2;
constexpr float kMaxDriveDb = 24.0f;
constexpr float kTiltRangeDb = 9.0f;            // gain of each band at full tilt
constexpr float kTransientThreshold = 0.0001f;
constexpr float kMaxTransientRatio = 4.0f;
constexpr float kFollowerFloor = 0.000001f;

float coeffForSeconds (double seconds, double rate)
{
    // One-pole step for a time constant: 0.02 s at 48 kHz gives 1 - exp(-1/960) ≈ 0.00104, so a
    // state closes about 63% of its gap in 960 samples.
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

float finiteOrZero (float v)
{
    return std::isfinite (v) ? v : 0.0f;
}
} // namespace

void ExciterShaper::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    smoothingCoeff = coeffForSeconds (kParameterSmoothingSeconds, sampleRate);
    // Same form, but from a cutoff instead of a time: at 48 kHz, 1 - exp(-2π·800/48000) ≈ 0.099.
    splitCoeff = (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * kSplitFrequencyHz / sampleRate));
    fastRiseCoeff = coeffForSeconds (kFastRiseSeconds, sampleRate);
    fastFallCoeff = coeffForSeconds (kFastFallSeconds, sampleRate);
    slowRiseCoeff = coeffForSeconds (kSlowRiseSeconds, sampleRate);
    slowFallCoeff = coeffForSeconds (kSlowFallSeconds, sampleRate);

    lowState = fastFollower = slowFollower = 0.0f;
    currentGain = dbToGain (targetDriveDb);
    currentTilt = targetTilt;
    currentTransient = targetTransient;
    updateTiltGains();

    setParameters (targetDriveDb, targetTilt, targetTransient);
}

void ExciterShaper::setParameters (float driveDb, float tilt, float transientAmount)
{
    targetDriveDb = std::clamp (finiteOrZero (driveDb), -kMaxDriveDb, kMaxDriveDb);
    targetTilt = std::clamp (finiteOrZero (tilt), -1.0f, 1.0f);
    targetTransient = std::clamp (finiteOrZero (transientAmount), 0.0f, 1.0f);
    targetGain = dbToGain (targetDriveDb);
}

void ExciterShaper::updateTiltGains() noexcept
{
    tiltGainsFor = currentTilt;
    // Tilt 1 lifts the high band by 9 dB (about ×2.82) and cuts the low band by 9 dB. Tilt 0
    // leaves both at unity, so h equals v because the high band is v minus the low one.
    highGain = dbToGain (kTiltRangeDb * currentTilt);
    lowGain = dbToGain (-kTiltRangeDb * currentTilt);
}

float ExciterShaper::processSample (float x) noexcept
{
    currentGain += (targetGain - currentGain) * smoothingCoeff;
    currentTilt += (targetTilt - currentTilt) * smoothingCoeff;
    currentTransient += (targetTransient - currentTransient) * smoothingCoeff;

    if (currentTilt != tiltGainsFor)
        updateTiltGains();

    const float v = currentGain * x;
    lowState += (v - lowState) * splitCoeff;
    const float high = v - lowState;
    float h = highGain * high + lowGain * lowState;

    const float level = std::abs (h);
    // The fast follower rises in about 1 ms and falls in 20 ms, the slow one rises in 20 ms and
    // falls in 200 ms, so an onset pushes the fast one above the slow one.
    fastFollower += (level - fastFollower) * (level > fastFollower ? fastRiseCoeff : fastFallCoeff);
    slowFollower += (level - slowFollower) * (level > slowFollower ? slowRiseCoeff : slowFallCoeff);

    if (currentTransient > kTransientThreshold)
    {
        // Example: fast 0.3 and slow 0.1 give 2·0.2/0.1 = 4, the cap. At full amount a steady
        // level gives about 0, so sustained parts are pulled toward silence, while a ratio of 1
        // leaves the sample unchanged.
        const float ratio = 2.0f * (fastFollower - slowFollower) / (slowFollower + kFollowerFloor);
        h *= 1.0f - currentTransient + currentTransient * std::clamp (ratio, 0.0f, kMaxTransientRatio);
    }

    if (! std::isfinite (h))
    {
        // A non-finite input would otherwise stay in the band split and the followers for good.
        lowState = fastFollower = slowFollower = 0.0f;
        return 0.0f;
    }

    return h;
}
