#pragma once

#include <algorithm>
#include <cmath>

// Ducks the strings while the host input is loud, so they swell up as it decays.
// Audio thread only.
class ExciterBloom
{
public:
    void prepare (double sampleRate)
    {
        envelopeCoeff = (float) (1.0 - std::exp (-1.0 / (kEnvelopeSeconds * sampleRate)));
        smoothedAmount = 0.0f;
        envelope = 0.0f;
    }

    void setTarget (float amount) noexcept { targetAmount = std::isfinite (amount) ? amount : 0.0f; }
    float getTarget() const noexcept       { return targetAmount; }

    // Advances one sample with the host input and returns the gain for the strings' output.
    float nextGain (float inputLeft, float inputRight) noexcept
    {
        smoothedAmount += (targetAmount - smoothedAmount) * kAmountSmoothing;
        envelope += ((std::abs (inputLeft) + std::abs (inputRight)) * 0.5f - envelope) * envelopeCoeff;

        if (smoothedAmount > kActiveThreshold)
            return 1.0f - std::clamp (kEnvelopeScale * envelope, 0.0f, 1.0f) * smoothedAmount;

        return 1.0f;
    }

private:
    static constexpr double kEnvelopeSeconds = 0.015;
    static constexpr float kAmountSmoothing = 0.0008f;   // per sample
    static constexpr float kActiveThreshold = 0.0001f;
    static constexpr float kEnvelopeScale = 6.0f;        // an envelope of 1/6 ducks fully

    float targetAmount = 0.0f, smoothedAmount = 0.0f;
    float envelope = 0.0f, envelopeCoeff = 0.05f;
};
