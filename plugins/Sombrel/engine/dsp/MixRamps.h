#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The four gain ramps of block processing. Targets are set once per block; a new target
// restarts a linear ramp of 30 ms. Audio thread only (reset from prepareToPlay).
class MixRamps
{
public:
    enum ExciteSource { input = 0, texture = 1, mix = 2 };

    struct Settings
    {
        bool stringsOn = true;
        bool textureOn = false;
        float dryWet = 0.35f;            // 0..1, modulated and clamped
        float textureDryWetPercent = 50.0f;
        float textureLayerOffset = 0.0f;
        float morphPercent = 50.0f;
        float outGainDb = 0.0f;          // modulated
        int exciteSource = input;
    };

    struct Targets
    {
        float stringsWet = 0.0f, textureWet = 0.0f, outputGain = 0.0f, exciteSource = 0.0f;
    };

    static Targets computeTargets (const Settings& settings) noexcept;

    // Ramps of floor(0.03 x sampleRate) steps, each jumping to its current target.
    void reset (double sampleRate);
    void setTargets (const Settings& settings) noexcept;

    juce::SmoothedValue<float> stringsWet, textureWet, outputGain, exciteSource;
};
