#pragma once

// Resonant low-pass of one texture channel; bypassed when fully open.
class TextureFilter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept { s1 = s2 = 0.0f; }
    void setParameters (float cutoffHz, float resonance) noexcept;
    float process (float x) noexcept;
    bool isBypassed() const noexcept { return bypassed; }

private:
    double rate = 48000.0;
    float g = 0.5f, k = 2.0f;
    float s1 = 0.0f, s2 = 0.0f;
    bool bypassed = true;
};
