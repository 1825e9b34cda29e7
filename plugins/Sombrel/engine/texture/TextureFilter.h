#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Resonant low-pass of one texture channel; bypassed when fully open. New settings glide
// the coefficients over a few milliseconds, and going in or out of circuit crossfades
// with the unfiltered signal, so neither clicks.
class TextureFilter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept { s1 = s2 = 0.0f; }
    // Settings given before the first sample after prepare apply at once.
    void setParameters (float cutoffHz, float resonance) noexcept;
    float process (float x) noexcept;
    // True once the filter is out of circuit and its fade is over: the input passes unchanged.
    bool isBypassed() const noexcept { return inCircuit.getTargetValue() == 0.0f && ! inCircuit.isSmoothing(); }

private:
    double rate = 48000.0;
    juce::SmoothedValue<float> g { 0.5f }, k { 2.0f }, inCircuit { 0.0f };
    float s1 = 0.0f, s2 = 0.0f;
    bool started = false;
};
