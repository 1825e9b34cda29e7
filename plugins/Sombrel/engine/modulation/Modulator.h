#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The modulation source: a phase that runs free in Hz or follows the host's tempo and position,
// read through a direction into the curve. Audio thread only, once per block.
class Modulator
{
public:
    enum SyncMode { free = 0, sync = 1 };
    enum Direction { forward = 0, reverse = 1, pingPong = 2 };

    static constexpr int kNumDivisions = 13;

    struct Settings
    {
        int destination = 0;        // 0 = Off
        float amount = 0.0f;        // -1..1
        int syncMode = sync;
        float rateHz = 1.0f;
        int division = 5;           // "1/4"
        int direction = forward;
    };

    struct Output
    {
        float value = 0.0f;             // e, the signed modulation applied to the destination
        float displayPosition = -1.0f;  // read position for the editor, -1 when idle
        float displayValue = 0.0f;
    };

    // Length of a division in quarter-note beats; the index is clamped to the list.
    static double getDivisionBeats (int divisionIndex) noexcept;

    void reset() noexcept                 { phase = 0.0; }
    double getPhase() const noexcept      { return phase; }

    // Advances the phase for a block of numSamples and reads the curve half once.
    Output advance (const Settings& settings,
                    const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                    int numSamples, double sampleRate, const float* curveHalf) noexcept;

    // Phase as read through the direction.
    static float applyDirection (float phase, int direction) noexcept;

private:
    void advanceFree (float rateHz, int numSamples, double sampleRate) noexcept;
    void advanceSynced (const Settings& settings,
                        const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                        int numSamples, double sampleRate) noexcept;
    void wrapForward() noexcept;

    double phase = 0.0;
};
