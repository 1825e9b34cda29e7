#include "engine/fx/StereoDelay.h"

#include "engine/dsp/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// What goes back into a line: non-finite and vanishing values become silence. Written with
// comparisons only (a NaN fails both), so it runs several samples wide.
float feedbackValue (float input, float delayed, float feedback) noexcept
{
    const float v = input + delayed * feedback;
    const float size = std::abs (v);
    return size >= flushBelow && size <= std::numeric_limits<float>::max() ? v : 0.0f;
}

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

    // While anything still moves the delay runs a sample at a time; once the time, mix and
    // feedback have arrived the rest of the block runs in stretches.
    int i = 0;
    for (; i < numSamples && ! isSettled (mixTarget, feedbackTarget); ++i)
        processSample (left[i], right[i], mixTarget, feedbackTarget);

    if (i < numSamples)
    {
        smoothedMix = mixTarget;   // as the smoothers leave them, down to the sign of a zero
        smoothedFeedback = feedbackTarget;
        processSettled (left + i, right + i, numSamples - i);
    }
}

bool StereoDelay::isSettled (float mixTarget, float feedbackTarget) const noexcept
{
    return jumpFadeRemaining == 0 && currentDelay == targetDelay && smoothedMix == mixTarget
           && smoothedFeedback == feedbackTarget && (int) currentDelay >= minStretchDelay;
}

void StereoDelay::processSample (float& left, float& right, float mixTarget, float feedbackTarget) noexcept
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

    leftLine[(size_t) writePosition] = feedbackValue (left, delayedLeft, smoothedFeedback);
    rightLine[(size_t) writePosition] = feedbackValue (right, delayedRight, smoothedFeedback);
    if (++writePosition >= lineLength)
        writePosition = 0;

    // At mix 0 the input passes untouched, bit for bit.
    if (smoothedMix != 0.0f)
    {
        left = left * (1.0f - smoothedMix) + delayedLeft * smoothedMix;
        right = right * (1.0f - smoothedMix) + delayedRight * smoothedMix;
    }
}

void StereoDelay::processSettled (float* left, float* right, int numSamples) noexcept
{
    // The same arithmetic as processSample with nothing moving, reordered: a stretch shorter
    // than the delay reads only samples written before it began, so all its reads can come
    // first and all its writes after, each in a loop the compiler runs several samples wide.
    const int wholeDelay = (int) currentDelay;
    const auto fraction = (float) (currentDelay - wholeDelay);
    const float feedback = smoothedFeedback;
    const float mix = smoothedMix;
    float delayedLeft[stretchSamples], delayedRight[stretchSamples];

    for (int start = 0; start < numSamples;)
    {
        int readAt = writePosition - wholeDelay;
        if (readAt < 0)
            readAt += lineLength;

        // Reads from readAt - 2 to readAt + count and writes from writePosition on, none wrapping.
        const int count = std::min ({ numSamples - start, stretchSamples, wholeDelay - 1,
                                      lineLength - writePosition, lineLength - 1 - readAt });
        if (readAt < 2 || count < 1)
        {
            processSample (left[start], right[start], mix, feedback);
            ++start;
            continue;
        }

        const float* fromLeft = leftLine.data() + readAt;
        const float* fromRight = rightLine.data() + readAt;
        for (int k = 0; k < count; ++k)
        {
            delayedLeft[k] = interpolateCubic (fromLeft[k + 1], fromLeft[k], fromLeft[k - 1], fromLeft[k - 2], fraction);
            delayedRight[k] = interpolateCubic (fromRight[k + 1], fromRight[k], fromRight[k - 1], fromRight[k - 2], fraction);
        }

        float* toLeft = leftLine.data() + writePosition;
        float* toRight = rightLine.data() + writePosition;
        float* outLeft = left + start;
        float* outRight = right + start;
        for (int k = 0; k < count; ++k)
        {
            toLeft[k] = feedbackValue (outLeft[k], delayedLeft[k], feedback);
            toRight[k] = feedbackValue (outRight[k], delayedRight[k], feedback);
        }

        if (mix != 0.0f)
            for (int k = 0; k < count; ++k)
            {
                outLeft[k] = outLeft[k] * (1.0f - mix) + delayedLeft[k] * mix;
                outRight[k] = outRight[k] * (1.0f - mix) + delayedRight[k] * mix;
            }

        writePosition += count;
        if (writePosition >= lineLength)
            writePosition = 0;
        start += count;
    }
}
