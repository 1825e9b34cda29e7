#pragma once

#include <juce_dsp/juce_dsp.h>

// The optional high-pass and low-pass in front of the exciter shapers. Channel 0 carries the
// left (or mono) signal, channel 1 the right. Audio thread only.
class ExciterFilters
{
public:
    static constexpr float kMinHighPassHz = 20.0f, kMaxHighPassHz = 2000.0f;
    static constexpr float kMinLowPassHz = 500.0f, kMaxLowPassHz = 20000.0f;

    void prepare (double sampleRate, int maxBlockSize);

    // highPassHz and lowPassHz as modulated, before clamping (the low-pass already capped by the
    // material). A filter is reset when it turns on or when the stereo-input flag changes.
    void setCutoffs (float highPassHz, float lowPassHz, bool stereoInput);

    bool isHighPassOn() const noexcept  { return highPassOn; }
    bool isLowPassOn() const noexcept   { return lowPassOn; }
    float getHighPassCutoff() const noexcept { return highPass.getCutoffFrequency(); }
    float getLowPassCutoff() const noexcept  { return lowPass.getCutoffFrequency(); }

    float process (int channel, float x) noexcept
    {
        if (highPassOn)
            x = highPass.processSample (channel, x);
        if (lowPassOn)
            x = lowPass.processSample (channel, x);
        return x;
    }

private:
    juce::dsp::FirstOrderTPTFilter<float> highPass, lowPass;
    double sampleRate = 48000.0;
    bool highPassOn = false, lowPassOn = false, stereo = true;
};
