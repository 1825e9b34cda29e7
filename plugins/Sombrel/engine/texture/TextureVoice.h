#pragma once

#include <atomic>

// One playback head over the texture sample.
class TextureVoice
{
public:
    struct SampleView
    {
        const float* left = nullptr;
        const float* right = nullptr; // same as left for a mono sample
        int length = 0;
        double fileSampleRate = 44100.0;
    };

    // Loop as the render sees it; mode 1 forward, 2 ping-pong, 3 reverse.
    struct Loop
    {
        int start = 0;
        int end = 0;
        int mode = 1;
    };

    void prepare (double hostSampleRate, bool isOneShot);

    // region is [regionStart, regionEnd) in samples, clamped to the sample.
    void start (const SampleView& sample, int regionStart, int regionEnd, float gain,
                bool reverseStart, int loopMode) noexcept;
    void stop() noexcept;

    // Adds n samples into left/right while active.
    void render (const SampleView& sample, const Loop& loop, float* left, float* right, int n) noexcept;

    bool isActive() const noexcept { return active; }
    double getPosition() const noexcept { return position; }
    bool isMovingForward() const noexcept { return forward; }
    float getPublishedPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

    float tuneTarget = 0.0f; // semitones

private:
    void updateIncrement() noexcept;
    void foldPingPong (double unfolded, double loopStart, double loopLength) noexcept;

    bool active = false;
    double position = 0.0, increment = 1.0, baseIncrement = 1.0;
    float tuneCurrent = 0.0f;
    float gain = 1.0f;
    bool forward = true;
    bool oneShot = true;
    int regionStart = 0, regionEnd = 0;
    double hostRate = 48000.0;
    std::atomic<float> publishedPosition { -1.0f }; // written by the audio thread
};
