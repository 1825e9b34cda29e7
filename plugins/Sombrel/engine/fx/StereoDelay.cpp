#include "engine/fx/StereoDelay.h"

#include "engine/dsp/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 48000.0;  // only for a rate that is not a positive number
constexpr double initialDelaySeconds = 0.35;
constexpr int extraLineSamples = 4;
constexpr double delayGlidePerSample = 0.0002;  // time constant of 5000 samples
constexpr double jumpFadeSeconds = 0.02;
constexpr float smoothingPerSample = 0.001f;
constexpr float maxFeedback = 0.98f;
constexpr double minDelaySamples = 1.0;
constexpr double delaySnapSamples = 1.0e-6;
constexpr float smoothingSnap = 1.0e-6f;
constexpr float flushBelow = 1.0e-15f;

float smoothToward (float current, float target) noexcept
{
    // Snaps once a step no longer moves the value (near 1 that happens 3e-5 short of it).
    const float next = current + (target - current) * smoothingPerSample;
    return (next == current || std::abs (target - next) < smoothingSnap) ? target : next;
}
} // namespace

void StereoDelay::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : fallbackSampleRate;
    lineLength = extraLineSamples + (int) (maxDelaySeconds * sampleRate);
    leftLine.assign ((size_t) lineLength, 0.0f);
    rightLine.assign ((size_t) lineLength, 0.0f);
    writePosition = 0;
    smoothedMix = 0.0f;
    smoothedFeedback = 0.0f;
    currentDelay = targetDelay = std::clamp (initialDelaySeconds * sampleRate, minDelaySamples, (double) (lineLength - 3));
    jumpPending = false;
    jumpFadeRemaining = 0;
    jumpFadeLength = std::max (1, (int) std::lround (jumpFadeSeconds * sampleRate));
}

float StereoDelay::readLine (const std::vector<float>& line, int wholeDelay, float fraction) const noexcept
{
    // n is the sample wholeDelay behind the write position; the read moves toward older
    // samples (n - 1, n - 2) as the fraction grows.
    int n = writePosition - wholeDelay;
    if (n < 0)
        n += lineLength;

    const int newer = n + 1 < lineLength ? n + 1 : 0;
    const int older = n > 0 ? n - 1 : lineLength - 1;
    const int oldest = older > 0 ? older - 1 : lineLength - 1;

    return interpolateCubic (line[(size_t) newer], line[(size_t) n], line[(size_t) older], line[(size_t) oldest], fraction);
}

void StereoDelay::process (float* left, float* right, int numSamples, float delayTimeMs, float feedback, float mix) noexcept
{
    if (lineLength <= extraLineSamples || left == nullptr || right == nullptr)
        return;

    // Every read, including the cubic's oldest neighbour, stays strictly inside the line.
    const double maxDelaySamples = (double) (lineLength - 3);
    if (std::isfinite (delayTimeMs))
        targetDelay = std::clamp (sampleRate * (double) delayTimeMs * 0.001, minDelaySamples, maxDelaySamples);

    const float mixTarget = std::isfinite (mix) ? std::clamp (mix, 0.0f, 1.0f) : smoothedMix;
    const float feedbackTarget = std::isfinite (feedback) ? std::clamp (feedback, -maxFeedback, maxFeedback) : smoothedFeedback;

    if (jumpPending)
    {
        jumpPending = false;
        if (targetDelay != currentDelay)
        {
            jumpFromDelay = currentDelay;
            currentDelay = targetDelay;
            jumpFadeRemaining = jumpFadeLength;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (jumpFadeRemaining == 0)
        {
            currentDelay += (targetDelay - currentDelay) * delayGlidePerSample;
            if (std::abs (targetDelay - currentDelay) < delaySnapSamples)
                currentDelay = targetDelay;
        }

        smoothedMix = smoothToward (smoothedMix, mixTarget);
        smoothedFeedback = smoothToward (smoothedFeedback, feedbackTarget);

        const int wholeDelay = (int) currentDelay;
        const auto fraction = (float) (currentDelay - wholeDelay);
        float delayedLeft = readLine (leftLine, wholeDelay, fraction);
        float delayedRight = readLine (rightLine, wholeDelay, fraction);

        if (jumpFadeRemaining > 0)
        {
            const int oldWhole = (int) jumpFromDelay;
            const auto oldFraction = (float) (jumpFromDelay - oldWhole);
            const float oldShare = (float) jumpFadeRemaining-- / (float) (jumpFadeLength + 1);
            delayedLeft += oldShare * (readLine (leftLine, oldWhole, oldFraction) - delayedLeft);
            delayedRight += oldShare * (readLine (rightLine, oldWhole, oldFraction) - delayedRight);
        }

        auto feedbackValue = [this] (float input, float delayed)
        {
            const float v = input + delayed * smoothedFeedback;
            return std::isfinite (v) && std::abs (v) >= flushBelow ? v : 0.0f;
        };

        leftLine[(size_t) writePosition] = feedbackValue (left[i], delayedLeft);
        rightLine[(size_t) writePosition] = feedbackValue (right[i], delayedRight);
        if (++writePosition >= lineLength)
            writePosition = 0;

        // At mix 0 the input passes untouched, bit for bit.
        if (smoothedMix != 0.0f)
        {
            left[i] = left[i] * (1.0f - smoothedMix) + delayedLeft * smoothedMix;
            right[i] = right[i] * (1.0f - smoothedMix) + delayedRight * smoothedMix;
        }
    }
}
