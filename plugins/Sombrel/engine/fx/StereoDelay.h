#pragma once

#include <vector>

// Echo on the wet signal: one delay line per channel, each feeding back into itself. The
// delay time glides, mix and feedback are smoothed per sample, so every setting can move
// while audio runs. Audio thread only; prepare allocates.
class StereoDelay
{
public:
    static constexpr double maxDelaySeconds = 2.0;

    void prepare (double sampleRate);

    // Processes both channels in place. Time in ms, feedback (capped at 0.98) and mix 0..1.
    void process (float* left, float* right, int numSamples, float delayTimeMs, float feedback, float mix) noexcept;

    // The next process() takes its time at once instead of gliding to it: the read point
    // jumps, under a short crossfade from the old position to the new one.
    void jumpToNextTime() noexcept             { jumpPending = true; }

    double getSampleRate() const noexcept      { return sampleRate; }
    int getLineLength() const noexcept         { return lineLength; }
    double getCurrentDelay() const noexcept    { return currentDelay; }

private:
    // Samples run through the settled path at a time, and the shortest delay it takes.
    static constexpr int stretchSamples = 128;
    static constexpr int minStretchDelay = 4;

    float readLine (const std::vector<float>& line, int wholeDelay, float fraction) const noexcept;
    bool isSettled (float mixTarget, float feedbackTarget) const noexcept;
    void processSample (float& left, float& right, float mixTarget, float feedbackTarget) noexcept;
    void processSettled (float* left, float* right, int numSamples) noexcept;

    float smoothedMix = 0.0f;
    float smoothedFeedback = 0.0f;
    double sampleRate = 44100.0;
    int lineLength = 0;
    int writePosition = 0;
    // Kept in double: in float, a glide toward a long delay stalls more than a sample short.
    double currentDelay = 0.0;
    double targetDelay = 0.0;
    bool jumpPending = false;
    double jumpFromDelay = 0.0;     // the old read point while a jump's crossfade runs
    int jumpFadeRemaining = 0, jumpFadeLength = 1;
    std::vector<float> leftLine, rightLine;
};
