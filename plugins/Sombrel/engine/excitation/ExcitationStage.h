#pragma once

#include "engine/excitation/ExciterBloom.h"
#include "engine/excitation/ExciterFilters.h"
#include "engine/excitation/ExciterShaper.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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

        // The shaping runs a stretch ahead of the bank: its one-sample feedback chains then
        // overlap each other instead of waiting on the strings, sample by sample.
        float excite[2][kStretch];
        for (int stretchStart = start; stretchStart < end; stretchStart += kStretch)
        {
            const int stretchEnd = std::min (end, stretchStart + kStretch);

            for (int i = stretchStart; i < stretchEnd; ++i)
            {
                // Non-finite host samples would lodge in the filter and envelope states for good.
                const float inL = finiteOrZero (inputLeft[i]);
                const float inR = finiteOrZero (inputRight[i]);
                const float texL = textureLeft != nullptr ? finiteOrZero (textureLeft[i]) : 0.0f;
                const float texR = textureRight != nullptr ? finiteOrZero (textureRight[i]) : 0.0f;

                const float s = sourceRamp.getNextValue();
                const float left = (1.0f - s) * inL + s * texL;
                const float right = (1.0f - s) * inR + s * texR;
                const int k = i - stretchStart;

                if (stereoInput)
                {
                    excite[0][k] = leftShaper.processSample (filters.process (0, left));
                    excite[1][k] = rightShaper.processSample (filters.process (1, right));
                }
                else
                {
                    excite[0][k] = excite[1][k] = monoShaper.processSample (filters.process (0, (left + right) * 0.5f));
                }
            }

            for (int i = stretchStart; i < stretchEnd; ++i)
            {
                const int k = i - stretchStart;
                float out[2];
                bank.processSample (excite[0][k], excite[1][k], out);

                const float duck = bloom.nextGain (finiteOrZero (inputLeft[i]), finiteOrZero (inputRight[i]));
                wetLeft[i] = kWetScale * (out[0] * duck);
                wetRight[i] = kWetScale * (out[1] * duck);
            }
        }
    }

private:
    static constexpr int kStretch = 64;   // samples shaped ahead of the bank

    static float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    ExciterShaper monoShaper, leftShaper, rightShaper;
    ExciterFilters filters;
    ExciterBloom bloom;
    bool stereoInput = true;
};
