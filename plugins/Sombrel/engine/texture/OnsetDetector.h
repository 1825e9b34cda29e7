#pragma once

#include "engine/texture/EnvelopeFollower.h"

// Detects attacks as a fast envelope jumping above a slow one. An onset is
// reported 3 ms after the jump, with the peak of that window as its velocity.
class OnsetDetector
{
public:
    struct Result
    {
        bool onset = false;
        float velocity = 0.0f; // 0..1 over -48..-6 dB
    };

    void prepare (double sampleRate);
    void reset();
    void setThresholds (float on, float off) noexcept { onThreshold = on; offThreshold = off; }

    Result process (float x) noexcept;

private:
    static constexpr int kSamplesSaturation = 1000000000;

    EnvelopeFollower fast, slow;
    float onThreshold = 0.63f, offThreshold = 0.315f;
    int releaseLength = 480, minInterval = 1920, peakWindow = 144;
    int state = 0; // 0 idle, 1 measuring, 2 releasing
    int windowCounter = 0, releaseCounter = 0;
    float peak = 0.0f;
    int samplesSinceOnset = 0;
};
