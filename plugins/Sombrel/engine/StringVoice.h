#pragma once

#include "engine/StringSettings.h"
#include "engine/LagrangeInterpolation.h"
#include "engine/FastMath.h"

#include <vector>

// One tuned waveguide string: a delay line closed through a loss low-pass,
// four dispersion allpasses, optional warmth saturation, a soft limit and a
// DC blocker. configure() works out the delay and loop gain so the loop rings
// at the asked frequency and loses 60 dB in the asked decay time.
class StringVoice
{
public:
    StringVoice();

    // Allocates the delay line, long enough for lowestFrequency at this rate.
    void prepare (double sampleRate, float lowestFrequency);

    // Sets new targets; the loop values move to them over 20 ms and the delay
    // glides with the retune glide time.
    void configure (const StringSettings& newSettings) noexcept;

    // Jumps every smoothed value to its target (used when preparing).
    void snapToTargets() noexcept;

    void setGlide (float milliseconds) noexcept;

    // Clears the line and every filter state.
    void reset() noexcept;

    inline float processSample (float x) noexcept;

    void setInputGain (float gain) noexcept                 { inputGain = gain; }

    // Runaway guard: scales the line and every state by factor (energy by factor^2).
    void scaleState (float factor) noexcept;

    // Sets tiny filter states to zero so a dying string never goes denormal.
    void flushTinyStates() noexcept;

    const StringSettings& getSettings() const noexcept      { return settings; }
    float getEnergy() const noexcept                        { return energy; }
    int getResetCount() const noexcept                      { return resetCount; }
    int getLineLength() const noexcept                      { return lineLength; }
    float getDelay() const noexcept                         { return delay; }
    float getTargetDelay() const noexcept                   { return targetDelay; }
    float getTargetLoopGain() const noexcept                { return targetLoopGain; }
    float getLowestFrequency() const noexcept               { return lowestFrequency; }

    // Loop delay in samples that tunes a loop with these filters to frequency
    // (exposed for tests); the unwrapped filter phase keeps high strings in tune.
    static double computeLoopDelay (double frequency, double sampleRate,
                                    double lossCoefficient, double allpassCoefficient,
                                    double dcCoefficient, double* loopMagnitude) noexcept;

    static constexpr int numAllpassStages = 4;

private:
    double sampleRate = 48000.0;
    float lowestFrequency = 50.0f;

    std::vector<float> line;
    int lineLength = 0;
    int writeIndex = 0;
    float maxDelay = 100.0f;

    StringSettings settings;

    float delay = 100.0f, targetDelay = 100.0f;
    float loopGain = 0.99f, targetLoopGain = 0.99f;
    float lossCoefficient = 0.5f, targetLossCoefficient = 0.5f;
    float lossState = 0.0f;
    float allpassCoefficient = 0.0f, targetAllpassCoefficient = 0.0f;
    float allpassIn[numAllpassStages] {};
    float allpassOut[numAllpassStages] {};
    float dcCoefficient = 0.998f, dcLastIn = 0.0f, dcLastOut = 0.0f;
    float drive = 1.0f, targetDrive = 1.0f;
    bool warmthOn = false;
    float inputGain = 1.0f;
    float lastOutput = 0.0f;

    float glideMs = 120.0f, glideCoefficient = 0.01f;
    float smoothingCoefficient = 0.02f;
    float energyCoefficient = 0.001f;
    float energy = 0.0f;
    int resetCount = 0;
};

//==============================================================================
inline float StringVoice::processSample (float x) noexcept
{
    loopGain += (targetLoopGain - loopGain) * smoothingCoefficient;
    lossCoefficient += (targetLossCoefficient - lossCoefficient) * smoothingCoefficient;
    allpassCoefficient += (targetAllpassCoefficient - allpassCoefficient) * smoothingCoefficient;
    drive += (targetDrive - drive) * smoothingCoefficient;
    delay += (targetDelay - delay) * glideCoefficient;

    const float read = readLagrange4 (line.data(), lineLength, writeIndex, delay);

    float y = (1.0f - lossCoefficient) * read + lossCoefficient * lossState;
    lossState = y;

    const float a = allpassCoefficient;
    for (int k = 0; k < numAllpassStages; ++k)
    {
        const float out = a * (y - allpassOut[k]) + allpassIn[k];
        allpassIn[k] = y;
        allpassOut[k] = out;
        y = out;
    }

    // Both sides are computed so the warmth switch costs no branch.
    const float warmed = FastMath::tanh (drive * y) / drive;
    y = warmthOn ? warmed : y;

    y = 2.0f * FastMath::tanh (0.5f * y);

    float out = y - dcLastIn + dcCoefficient * dcLastOut;
    dcLastIn = y;
    dcLastOut = out;

    out *= loopGain;

    if (! FastMath::isFinite (out))
    {
        ++resetCount;
        reset();
        return 0.0f;
    }

    lastOutput = out;
    energy += (out * out - energy) * energyCoefficient;

    line[(size_t) writeIndex] = x * inputGain + out;
    if (++writeIndex >= lineLength)
        writeIndex = 0;

    return out;
}
