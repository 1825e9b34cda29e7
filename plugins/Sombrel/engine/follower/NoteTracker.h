#pragma once

#include "engine/follower/NoteFollower.h"

#include <cmath>
#include <limits>

// Turns the follower's answers into plucks: once the input has held the same confident
// rounded note for the stable time, it asks for one pluck at that (fractional) note. The
// caller picks the nearest string and excites it. Audio thread only.
class NoteTracker
{
public:
    static constexpr double stableTimeSeconds = 0.03;
    static constexpr float minConfidence = 0.85f;
    static constexpr float silencePeak = 0.0025f;     // block peak below which the input is silent
    static constexpr float retriggerDistance = 0.7f;  // semitones from the last plucked note
    static constexpr float burstPerAmount = 1.5f;
    static constexpr float maxBurst = 4.0f;

    struct Pluck
    {
        bool due = false;
        float note = 0.0f;  // fractional MIDI note to pluck when due
    };

    void prepare (double sampleRate);

    // One block of input (right may be null for a mono input). Activates the tracker on its
    // first call after prepare or deactivate.
    Pluck process (const float* left, const float* right, int numSamples) noexcept;

    // The tracker is off (follow amount 0 or strings off): forget everything.
    void deactivate() noexcept;

    bool isActive() const noexcept          { return active; }
    int getCandidate() const noexcept       { return candidate; }
    int getStableCount() const noexcept     { return stableCount; }
    int getLastTriggered() const noexcept   { return lastTriggered; }
    int getMinStableCount() const noexcept  { return minStableCount; }

    // Burst level for a follow amount of 0..1 ("noteFollow" / 100).
    static float burstLevel (float amount) noexcept;

    // Index of the string whose pitch lies nearest the note among strings 0..count-1, where
    // frequencyOf (i) gives string i's configured frequency in Hz (strings not above 0 Hz are
    // skipped; the first wins on ties); -1 if there is none.
    template <typename FrequencyOf>
    static int findNearestString (float note, int count, FrequencyOf&& frequencyOf) noexcept
    {
        int nearest = -1;
        float bestDistance = std::numeric_limits<float>::max();

        for (int i = 0; i < count; ++i)
        {
            const float f = frequencyOf (i);
            if (! (f > 0.0f && f < std::numeric_limits<float>::max()))
                continue;

            const float distance = std::abs (12.0f * std::log2 (f / 440.0f) + 69.0f - note);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                nearest = i;
            }
        }

        return nearest;
    }

private:
    void clearTracking() noexcept;

    NoteFollower follower;
    bool active = false;
    int candidate = -1;
    int stableCount = 0;
    int lastTriggered = -1;
    int minStableCount = 1440;
};
