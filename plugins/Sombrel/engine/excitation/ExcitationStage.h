#pragma once

#include "engine/excitation/ExciterBloom.h"
#include "engine/excitation/ExciterFilters.h"
#include "engine/excitation/ExciterShaper.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// What reaches the strings: the input/texture crossfade, the optional filters, the shapers,
// and the bloom ducking of the strings' output. Audio thread only.
class ExcitationStage
{
public:
    static constexpr float kWetScale = 0.7f;

    void prepare (double sampleRate, int maxBlockSize);

    void setShaping (float driveDb, float tilt, float transientAmount);
    void setFilterCutoffs (float highPassHz, float lowPassHz, bool stereoInput);
    void setBloomTarget (float amount) noexcept { bloom.setTarget (amount); }

    bool isStereoInput() const noexcept         { return stereoInput; }

    // Feeds samples [start, end) through the stage into the bank and writes the strings' output,
    // ducked by the bloom and scaled, into wetLeft/wetRight. inputRight may be null (the left is
    // used), textureLeft may be null (silence), textureRight may be null (textureLeft is used).
    // Bank needs processSample (float left, float right, float* out) writing left then right.
    template <typename Bank>
    void render (Bank& bank, juce::SmoothedValue<float>& sourceRamp,
                 const float* inputLeft, const float* inputRight,
                 const float* textureLeft, const float* textureRight,
                 float* wetLeft, float* wetRight, int start, int end)
    {
        if (inputRight == nullptr)
            inputRight = inputLeft;
        if (textureRight == nullptr)
            textureRight = textureLeft;

        for (int i = start; i < end; ++i)
        {
            // Non-finite host samples would lodge in the filter and envelope states for good.
            const float inL = finiteOrZero (inputLeft[i]);
            const float inR = finiteOrZero (inputRight[i]);
            const float texL = textureLeft != nullptr ? finiteOrZero (textureLeft[i]) : 0.0f;
            const float texR = textureRight != nullptr ? finiteOrZero (textureRight[i]) : 0.0f;

            const float s = sourceRamp.getNextValue();
            float left = (1.0f - s) * inL + s * texL;
            float right = (1.0f - s) * inR + s * texR;

            float out[2];
            if (stereoInput)
            {
                left = leftShaper.processSample (filters.process (0, left));
                right = rightShaper.processSample (filters.process (1, right));
                bank.processSample (left, right, out);
            }
            else
            {
                const float mono = monoShaper.processSample (filters.process (0, (left + right) * 0.5f));
                bank.processSample (mono, mono, out);
            }

            const float duck = bloom.nextGain (inL, inR);
            wetLeft[i] = kWetScale * (out[0] * duck);
            wetRight[i] = kWetScale * (out[1] * duck);
        }
    }

private:
    static float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    ExciterShaper monoShaper, leftShaper, rightShaper;
    ExciterFilters filters;
    ExciterBloom bloom;
    bool stereoInput = true;
};
