/*
 * Finds attacks by comparing a fast envelope with a slow one. The gap between them, taken relative
 * to the slow level, must pass onThreshold to start a measurement. A three-state machine then
 * takes the peak gap over peakWindow samples and reports one onset with a velocity. It listens
 * again only once the ratio has stayed under offThreshold for releaseLength samples. prepare must
 * run before process because it sets these sample-based lengths; at 48 kHz they come to 480, 1920
 * and 144.
 */
#include "engine/texture/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kReleaseSeconds = 0.010;
constexpr double kMinOnsetIntervalSeconds = 0.040;
constexpr double kPeakWindowSeconds = 0.003;
constexpr float kVelocityFloorDb = -48.0f;
constexpr float kVelocityRangeDb = 42.0f;
} // namespace

void OnsetDetector::prepare (double sampleRate)
{
    fast.prepare (sampleRate, EnvelopeFollower::Mode::absolute, 1.0f, 30.0f);
    slow.prepare (sampleRate, EnvelopeFollower::Mode::absolute, 30.0f, 200.0f);
    releaseLength = (int) (kReleaseSeconds * sampleRate);
    minInterval = (int) (kMinOnsetIntervalSeconds * sampleRate);
    peakWindow = std::max (1, (int) (kPeakWindowSeconds * sampleRate));
    reset();
}

void OnsetDetector::reset()
{
    fast.reset();
    slow.reset();
    state = 0;
    windowCounter = releaseCounter = 0;
    peak = 0.0f;
    // Starting at the interval lets the very first attack be reported without waiting.
    samplesSinceOnset = minInterval;
}

OnsetDetector::Result OnsetDetector::process (float x) noexcept
{
    const float f = fast.process (x);
    const float s = slow.process (x);
    const float d = f - s;
    // The small constant keeps silence, where the slow envelope is zero, from dividing by zero; a
    // fast envelope below the slow one counts as no rise.
    const float ratio = std::max (0.0f, d / (s + 0.0001f));

    // Capped so that a long run without attacks cannot overflow the counter.
    if (samplesSinceOnset < kSamplesSaturation)
        ++samplesSinceOnset;

    Result result;

    switch (state)
    {
        case 0:
            // minInterval counts from the last reported onset, not from the jump that began it.
            if (ratio > onThreshold && samplesSinceOnset >= minInterval)
            {
                state = 1;
                windowCounter = peakWindow;
                peak = d;
            }
            break;

        case 1:
            peak = std::max (peak, d);
            if (--windowCounter <= 0)
            {
                // For example a peak gap of 0.1 is -20 dB, giving velocity (-20 + 48) / 42, about
                // 0.67; the floor keeps log10 away from zero.
                const float db = 20.0f * std::log10 (std::max (peak, 1.0e-6f));
                result.onset = true;
                result.velocity = std::clamp ((db - kVelocityFloorDb) / kVelocityRangeDb, 0.0f, 1.0f);
                samplesSinceOnset = 0;
                state = 2;
                releaseCounter = releaseLength;
            }
            break;

        default:
            // Any sample back above offThreshold restarts the release count, so only releaseLength
            // quiet samples in a row rearm the detector.
            if (ratio < offThreshold)
            {
                if (--releaseCounter <= 0)
                    state = 0;
            }
            else
            {
                releaseCounter = releaseLength;
            }
            break;
    }

    return result;
}
