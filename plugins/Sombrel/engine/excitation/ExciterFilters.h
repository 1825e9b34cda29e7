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
    // Turning on or off crossfades with the unfiltered signal over a few milliseconds, except
    // before the first sample after prepare.
    void setCutoffs (float highPassHz, float lowPassHz, bool stereoInput);

    bool isHighPassOn() const noexcept  { return highPassOn; }
    bool isLowPassOn() const noexcept   { return lowPassOn; }
    float getHighPassCutoff() const noexcept { return highPass.getCutoffFrequency(); }
    float getLowPassCutoff() const noexcept  { return lowPass.getCutoffFrequency(); }

    // Channel 0 comes first for every sample: it moves the crossfades on.
    float process (int channel, float x) noexcept
    {
        if (channel == 0)
        {
            started = true;
            highPassMixNow = highPassMix.getNextValue();
            lowPassMixNow = lowPassMix.getNextValue();
        }
        if (highPassMixNow > 0.0f)
            x = blend (x, highPass.processSample (channel, x), highPassMixNow);
        if (lowPassMixNow > 0.0f)
            x = blend (x, lowPass.processSample (channel, x), lowPassMixNow);
        return x;
    }

private:
    static float blend (float dry, float filtered, float mix) noexcept
    {
        return mix == 1.0f ? filtered : dry + mix * (filtered - dry);
    }

    juce::dsp::FirstOrderTPTFilter<float> highPass, lowPass;
    double sampleRate = 48000.0;
    bool highPassOn = false, lowPassOn = false, stereo = true;
    // How far each filter is in circuit, 0..1.
    juce::SmoothedValue<float> highPassMix { 0.0f }, lowPassMix { 0.0f };
    float highPassMixNow = 0.0f, lowPassMixNow = 0.0f;
    bool started = false;
};
