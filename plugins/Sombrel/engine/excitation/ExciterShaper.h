#pragma once

// Drive, spectral tilt and transient emphasis applied to the signal that excites the strings.
// prepare() and setParameters() run on the audio thread at block boundaries; processSample()
// runs per sample and touches only its own members.
class ExciterShaper
{
public:
    void prepare (double sampleRate);

    // Non-finite values become 0; drive is clamped to -24..24 dB, tilt to -1..1, transients to 0..1.
    void setParameters (float driveDb, float tilt, float transientAmount);

    float processSample (float x) noexcept;

    float getDriveDb() const noexcept           { return targetDriveDb; }
    float getTilt() const noexcept              { return targetTilt; }
    float getTransientAmount() const noexcept   { return targetTransient; }

private:
    void updateTiltGains() noexcept;

    double sampleRate = 48000.0;
    float smoothingCoeff = 0.01f;
    float splitCoeff = 0.1f;
    float fastRiseCoeff = 0.5f, fastFallCoeff = 0.01f;
    float slowRiseCoeff = 0.01f, slowFallCoeff = 0.001f;

    float targetDriveDb = 0.0f, targetTilt = 0.0f, targetTransient = 0.0f;
    float targetGain = 1.0f;

    float currentGain = 1.0f, currentTilt = 0.0f, currentTransient = 0.0f;
    float lowState = 0.0f, fastFollower = 0.0f, slowFollower = 0.0f;

    // The tilt gains depend only on the smoothed tilt; they are recomputed when it moves,
    // which gives the same result as evaluating them every sample.
    float tiltGainsFor = 0.0f;
    float highGain = 1.0f, lowGain = 1.0f;
};
