/*
 * Declares the per-sample input detector; after prepare, each call to process depends on state
 * carried from earlier samples, so reset belongs between unrelated streams.
 */
#pragma once

#include "engine/texture/EnvelopeFollower.h"
#include "engine/texture/OnsetDetector.h"

// Reads the input for the texture layer: a gated level, onsets with their
// velocity, loudness and brightness.
class TextureDetector
{
public:
    struct Result
    {
        float gatedLevel = 0.0f; // (0.6 + 0.4 loudness) x gate envelope
        bool onset = false;
        float velocity = 0.0f;
        float db = -140.0f;
        float brightness = 0.0f;
    };

    void prepare (double sampleRate);
    void reset();

    // Gate smoothing and hold length are recomputed only when a value differs from the previous
    // call.
    void setTimes (float attackMs, float holdMs, float decayMs);
    void setGate (float openDb, float closeDb) noexcept { openThresholdDb = openDb; closeThresholdDb = closeDb; }
    void setOnsetThresholds (float on, float off) noexcept { onsets.setThresholds (on, off); }

    Result process (float x) noexcept;

    float getBrightness() const noexcept { return brightness; }

private:
    // setTimes converts times with this rate; prepare replaces it and restores the default times.
    double rate = 48000.0;
    EnvelopeFollower level;
    OnsetDetector onsets;

    float splitCoeff = 0.0f, brightnessCoeff = 0.0f;
    float low = 0.0f, lowEnv = 0.0f, highEnv = 0.0f, brightness = 0.0f;

    float openThresholdDb = -40.0f, closeThresholdDb = -46.0f;
    float gateAttackCoeff = 1.0f, gateDecayCoeff = 1.0f;
    // The times last given to setTimes, used to skip recomputing; -1 matches no real call.
    float lastAttackMs = -1.0f, lastHoldMs = -1.0f, lastDecayMs = -1.0f;
    // holdLength is the hold time in samples; holdCounter counts it down while the level stays
    // below the close threshold.
    int holdLength = 0, holdCounter = 0;
    bool gateOpen = false;
    float gateEnvelope = 0.0f;

    float loudnessCoeff = 0.0f, loudness = 0.0f;
};
