// prepareToPlay and the per-block signal path of SombrelProcessor.
#include "processor/SombrelProcessor.h"

#include "engine/dsp/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kStringSlots = 24;
constexpr int kMinBufferSamples = 8192;
constexpr float kWetKnee = 0.8f;      // strings clip before the texture is added
constexpr float kOutputKnee = 0.9f;   // the whole wet signal, before the output gain
constexpr float kMinDelayMs = 20.0f, kMaxDelayMs = 2000.0f;
constexpr float kMinTextureCutoffHz = 20.0f, kMaxTextureCutoffHz = 20000.0f;
constexpr double kFallbackRateHz = 48000.0;
// The output low-passes' prewarp folds over at Nyquist; keep their corner below it at low rates.
constexpr double kMaxCutoffOverRate = 0.45;
// Host bypass crossfades between the processed and the untouched signal.
constexpr double kBypassFadeSeconds = 0.010;
constexpr double kReverbMixGlideSeconds = 0.010;
// A restored delay time reaches the audio thread within this after the restore is announced.
constexpr double kRestoredDelayWindowSeconds = 0.25;

double usableRate (double sampleRate) { return sampleRate > 0.0 ? sampleRate : kFallbackRateHz; }

// A comparison a NaN fails and a select, rather than a branch: loops of it run several samples wide.
float finiteOrZero (float x) noexcept { return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f; }

// Whether softClip leaves every value of both channels scaled by gain as it is.
bool allWithinKnee (const float* left, const float* right, int n, float gain, float knee) noexcept
{
    bool within = true;
    for (int i = 0; i < n; ++i)
        within = within & (std::abs (gain * left[i]) <= knee) & (std::abs (gain * right[i]) <= knee);
    return within;
}
} // namespace

void SombrelProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    for (auto& guard : outputGuards)
        guard.reset();

    hostSampleRate = sampleRate;

    stringBank.prepare (sampleRate, kStringSlots);
    excitation.prepare (sampleRate, maximumBlockSize);
    ramps.reset (sampleRate);
    delay.prepare (sampleRate);
    delay.jumpToNextTime();   // its line is silent: the first time needs no sweep
    seenStateRestores = stateRestores.load();
    restoredDelayWindow = 0;
    lastDelayTimeMs = SombrelParameterRefs::get (params.delayTime);
    stringsSatOut = false;
    reverb.prepare (sampleRate);

    const juce::dsp::ProcessSpec monoSpec { usableRate (sampleRate),
                                            (juce::uint32) std::max (1, maximumBlockSize), 1 };
    for (auto& filter : reverbOutputFilters)
    {
        filter.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
        filter.prepare (monoSpec);
        filter.reset();
    }

    ensureBlockBuffers (std::max (maximumBlockSize, kMinBufferSamples));
    bypassFade.reset (std::max (1, (int) std::lround (kBypassFadeSeconds * usableRate (sampleRate))));
    reverbActive = false;
    reverbMixRamp.reset (std::max (1, (int) std::lround (kReverbMixGlideSeconds * usableRate (sampleRate))));
    reverbMixPrimed = false;
    noteTracker.prepare (sampleRate);
    textureEngine.prepare (sampleRate, maximumBlockSize);

    syncCache.invalidate();
    modulator.reset();

    // Every engine block receives the current parameters before the first block.
    updateParameters (0);
}

void SombrelProcessor::ensureBlockBuffers (int numSamples)
{
    const auto fit = [numSamples] (juce::AudioBuffer<float>& buffer, int channels)
    {
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() < numSamples)
            buffer.setSize (channels, std::max (numSamples, buffer.getNumSamples()), false, true, false);
    };

    fit (stringsWetBuffer, 2);
    fit (textureBuffer, 2);
    fit (reverbBuffer, 2);
    fit (dryGainBuffer, 1);
    fit (bypassDryBuffer, 3);   // left, right, fade curve
}

void SombrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithBypassFade (buffer, false);
}

void SombrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithBypassFade (buffer, true);
}

void SombrelProcessor::processWithBypassFade (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    bypassFade.setTargetValue (bypassed ? 1.0f : 0.0f);

    if (! bypassFade.isSmoothing())
    {
        if (! bypassed)
        {
            processUnbypassed (buffer);
        }
        else
        {
            for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
                buffer.clear (ch, 0, buffer.getNumSamples());
            publishPeaks (buffer);
        }
        return;
    }

    // While the fade runs the engine keeps going and the untouched input is mixed in,
    // a stretch at a time so the copy fits the prepared buffer.
    const int n = buffer.getNumSamples();
    const int channelsUsed = std::min (buffer.getNumChannels(), 2);
    const int stretch = bypassDryBuffer.getNumSamples();

    for (int start = 0; start < n; start += stretch)
    {
        const int length = std::min (stretch, n - start);
        juce::AudioBuffer<float> section (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        for (int ch = 0; ch < channelsUsed; ++ch)
        {
            if (ch < getTotalNumInputChannels())
                bypassDryBuffer.copyFrom (ch, 0, section, ch, 0, length);
            else
                bypassDryBuffer.clear (ch, 0, length);
        }

        // The engine hears the input fade in and out with its own output, so coming back
        // from bypass does not strike the strings with the input's sudden edge.
        float* fadeCurve = bypassDryBuffer.getWritePointer (2);
        for (int i = 0; i < length; ++i)
            fadeCurve[i] = bypassFade.getNextValue();
        for (int ch = 0; ch < channelsUsed; ++ch)
        {
            auto* engineInput = section.getWritePointer (ch);
            for (int i = 0; i < length; ++i)
                engineInput[i] *= 1.0f - fadeCurve[i];
        }

        processUnbypassed (section);

        for (int ch = 0; ch < channelsUsed; ++ch)
        {
            auto* out = section.getWritePointer (ch);
            const auto* dry = bypassDryBuffer.getReadPointer (ch);
            for (int i = 0; i < length; ++i)
                out[i] += fadeCurve[i] * (dry[i] - out[i]);
        }
    }
    publishPeaks (buffer);
}

void SombrelProcessor::publishPeaks (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;
    const float left = buffer.getMagnitude (0, 0, n);
    outputPeakLeft.store (left);
    outputPeakRight.store (buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, n) : left);
}

void SombrelProcessor::processUnbypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (n <= 0 || numChannels <= 0)
        return;

    for (int ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
        buffer.clear (ch, 0, n);

    // A single NaN or Inf from the host must not poison anything downstream.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            samples[i] = finiteOrZero (samples[i]);
    }

    // A block longer than the host promised runs in pieces that fit the buffers,
    // so the audio thread never has to grow them. Each piece refers to the
    // host's samples; two channel pointers need no allocation.
    const int sectionLength = dryGainBuffer.getNumSamples();
    const int channelsUsed = std::min (numChannels, 2);
    float blockPeakLeft = 0.0f, blockPeakRight = 0.0f;

    for (int start = 0; start < n; start += sectionLength)
    {
        juce::AudioBuffer<float> section (buffer.getArrayOfWritePointers(), channelsUsed, start,
                                          std::min (sectionLength, n - start));
        float peakLeft = 0.0f, peakRight = 0.0f;
        processSection (section, peakLeft, peakRight);
        blockPeakLeft = std::max (blockPeakLeft, peakLeft);
        blockPeakRight = std::max (blockPeakRight, peakRight);
        applyOutputGuard (section);
    }

    outputPeakLeft.store (blockPeakLeft);
    outputPeakRight.store (blockPeakRight);
}

void SombrelProcessor::processSection (juce::AudioBuffer<float>& buffer, float& peakLeft, float& peakRight) noexcept
{
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    updateParameters (n);

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const bool stringsOn = SombrelParameterRefs::isOn (params.stringsOn);
    const float followAmount = SombrelParameterRefs::get (params.noteFollow) * 0.01f;

    if (followAmount > 0.0f && stringsOn)
        runNoteTracker (left, right, n);
    else
        noteTracker.deactivate();

    // Switched off, the texture plays on until its gains have faded out; the editor already shows it off.
    const bool textureOn = SombrelParameterRefs::isOn (params.textureOn);
    if (textureOn || ramps.textureWet.isSmoothing() || ramps.exciteSource.isSmoothing())
    {
        renderTexture (left, right, n);
        if (! textureOn)
            texturePlayPosition.store (-1.0f);
    }
    else
    {
        if (textureEngine.suspendRequested.load())
            textureEngine.acknowledgeSuspend();
        textureBuffer.clear (0, n);
        texturePlayPosition.store (-1.0f);
    }

    const float* textureLeft = textureBuffer.getReadPointer (0);
    const float* textureRight = textureBuffer.getReadPointer (1);

    float* wetLeft = stringsWetBuffer.getWritePointer (0);
    float* wetRight = stringsWetBuffer.getWritePointer (1);

    const bool stringsRun = stringsOn || ramps.stringsWet.isSmoothing();
    if (stringsRun)
    {
        if (stringsSatOut)
            stringBank.fadeInInput();
        renderStrings (left, right, textureLeft, textureRight, wetLeft, wetRight, 0, n);
    }
    else
    {
        stringsWetBuffer.clear (0, n);
    }
    stringsSatOut = ! stringsRun;

    mixWet (n);
    runDelay (wetLeft, wetRight, n);
    applyReverb (n);
    mixOutput (buffer, n);

    peakLeft = buffer.getMagnitude (0, 0, n);
    peakRight = right != nullptr ? buffer.getMagnitude (1, 0, n) : peakLeft;
}

void SombrelProcessor::renderStrings (const float* inputLeft, const float* inputRight,
                                      const float* textureLeft, const float* textureRight,
                                      float* wetLeft, float* wetRight, int start, int end) noexcept
{
    excitation.render (stringBank, ramps.exciteSource, inputLeft, inputRight, textureLeft, textureRight,
                       wetLeft, wetRight, start, end);
}

void SombrelProcessor::runNoteTracker (const float* left, const float* right, int n) noexcept
{
    const auto pluck = noteTracker.process (left, right, n);
    if (! pluck.due)
        return;

    const int nearest = NoteTracker::findNearestString (pluck.note, stringBank.getActiveCount(),
                                                        [this] (int i) { return stringBank.getVoiceFrequency (i); });
    if (nearest >= 0)
        stringBank.exciteString (nearest, NoteTracker::burstLevel (SombrelParameterRefs::get (params.noteFollow) * 0.01f));
}

void SombrelProcessor::renderTexture (const float* left, const float* right, int n) noexcept
{
    using P = SombrelParameterRefs;

    TextureParams texture;
    texture.level = 1.0f;
    texture.attackMs = P::get (params.texAttack);
    texture.holdMs = P::get (params.texHold);
    texture.decayMs = P::get (params.texDecay);
    texture.gateDb = P::get (params.texGate);
    texture.cutoffHz = std::clamp (P::get (params.texCutoff) * std::exp2 (modOffsets.textureCutoffOctaves),
                                   kMinTextureCutoffHz, kMaxTextureCutoffHz);
    texture.resonance = P::get (params.texReso);
    texture.tuneSemitones = P::get (params.texTune) + modOffsets.textureTuneSemitones;
    texture.pan = std::clamp (P::get (params.texPan) + modOffsets.texturePan, -1.0f, 1.0f);
    texture.variation = P::get (params.texVariation);
    texture.toneFollow = P::get (params.texToneFollow);
    texture.pitchFollow = P::get (params.texPitchFollow);
    texture.sensitivity = P::get (params.texSens);
    texture.shape = P::get (params.texShape);
    texture.mode = P::getInt (params.texMode);
    texture.loopMode = P::getInt (params.texLoopMode);

    textureEngine.render (left, right, textureBuffer.getWritePointer (0), textureBuffer.getWritePointer (1), n, texture);
    texturePlayPosition.store (textureEngine.getPlayPosition());
}

void SombrelProcessor::mixWet (int n) noexcept
{
    float* dry = dryGainBuffer.getWritePointer (0);
    float* wetLeft = stringsWetBuffer.getWritePointer (0);
    float* wetRight = stringsWetBuffer.getWritePointer (1);
    const float* textureLeft = textureBuffer.getReadPointer (0);
    const float* textureRight = textureBuffer.getReadPointer (1);

    // Gains that hold still and strings below the knee, as most blocks are: the same
    // arithmetic without a branch a sample.
    if (! ramps.stringsWet.isSmoothing() && ! ramps.textureWet.isSmoothing())
    {
        const float m = ramps.stringsWet.getTargetValue();
        const float t = ramps.textureWet.getTargetValue();
        if (allWithinKnee (wetLeft, wetRight, n, m, kWetKnee))
        {
            const float dryGain = (1.0f - t) * (1.0f - m);
            for (int i = 0; i < n; ++i)
            {
                dry[i] = dryGain;
                wetLeft[i] = t * textureLeft[i] + m * wetLeft[i];
                wetRight[i] = t * textureRight[i] + m * wetRight[i];
            }
            return;
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const float m = ramps.stringsWet.getNextValue();
        const float t = ramps.textureWet.getNextValue();
        dry[i] = (1.0f - t) * (1.0f - m);
        wetLeft[i] = t * textureLeft[i] + softClip (m * wetLeft[i], kWetKnee);
        wetRight[i] = t * textureRight[i] + softClip (m * wetRight[i], kWetKnee);
    }
}

void SombrelProcessor::runDelay (float* wetLeft, float* wetRight, int n) noexcept
{
    // A turned knob or automation glides the read point; a restored state or a loaded preset
    // jumps to its time under a crossfade instead of sweeping through the echoes.
    const float timeMs = SombrelParameterRefs::get (params.delayTime);
    const auto restores = stateRestores.load();
    if (restores != seenStateRestores)
    {
        seenStateRestores = restores;
        restoredDelayWindow = (int) (kRestoredDelayWindowSeconds * usableRate (hostSampleRate));
    }
    if (restoredDelayWindow > 0)
    {
        if (timeMs != lastDelayTimeMs)
        {
            delay.jumpToNextTime();
            restoredDelayWindow = 0;
        }
        else
        {
            restoredDelayWindow = std::max (0, restoredDelayWindow - n);
        }
    }
    lastDelayTimeMs = timeMs;

    const float delayTimeMs = std::clamp (timeMs + modOffsets.delayTimeMs, kMinDelayMs, kMaxDelayMs);
    delay.process (wetLeft, wetRight, n, delayTimeMs, SombrelParameterRefs::get (params.delayFeedback),
                   SombrelParameterRefs::get (params.delayMix));
}

void SombrelProcessor::applyReverb (int n) noexcept
{
    float mix = std::clamp (SombrelParameterRefs::get (params.reverbMix) + modOffsets.reverbMix, 0.0f, 1.0f);
    if (! std::isfinite (mix))
        mix = 0.0f;   // a NaN would stick in the glide
    if (reverbMixPrimed)
        reverbMixRamp.setTargetValue (mix);
    else
        reverbMixRamp.setCurrentAndTargetValue (mix);
    reverbMixPrimed = true;

    // Turned down, the reverb runs on until its level has glided out.
    if (! (mix > FdnReverb::minAudibleMix) && ! reverbMixRamp.isSmoothing())
    {
        reverbActive = false;
        return;
    }

    // Coming back from silence the old tail is gone, unless it was frozen and is meant to hold.
    if (! reverbActive && ! reverbFrozen)
        reverb.clear();
    reverbActive = true;

    float* wetLeft = stringsWetBuffer.getWritePointer (0);
    float* wetRight = stringsWetBuffer.getWritePointer (1);
    float* reverbLeft = reverbBuffer.getWritePointer (0);
    float* reverbRight = reverbBuffer.getWritePointer (1);
    std::copy (wetLeft, wetLeft + n, reverbLeft);
    std::copy (wetRight, wetRight + n, reverbRight);

    const float damping = SombrelParameterRefs::get (params.reverbDamping);
    reverb.setParameters (SombrelParameterRefs::get (params.reverbDecay), damping,
                          SombrelParameterRefs::get (params.reverbSize), reverbFrozen);
    reverb.process (reverbLeft, reverbRight, n);

    const auto cutoff = (float) std::min ((double) FdnReverb::outputCutoffHz (damping),
                                          kMaxCutoffOverRate * usableRate (hostSampleRate));
    float* channels[] = { reverbLeft, reverbRight };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& filter = reverbOutputFilters[ch];
        filter.setCutoffFrequency (cutoff);
        for (int i = 0; i < n; ++i)
            channels[ch][i] = filter.processSample (0, channels[ch][i]);
    }

    for (int i = 0; i < n; ++i)
    {
        const float level = reverbMixRamp.getNextValue();
        wetLeft[i] += level * reverbLeft[i];
        wetRight[i] += level * reverbRight[i];
    }
}

void SombrelProcessor::mixOutput (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const float* dry = dryGainBuffer.getReadPointer (0);
    const float* wetLeft = stringsWetBuffer.getReadPointer (0);
    const float* wetRight = stringsWetBuffer.getReadPointer (1);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    if (right != nullptr && ! ramps.outputGain.isSmoothing() && allWithinKnee (wetLeft, wetRight, n, 1.0f, kOutputKnee))
    {
        const float g = ramps.outputGain.getTargetValue();
        for (int i = 0; i < n; ++i)
        {
            left[i] = (left[i] * dry[i] + wetLeft[i]) * g;
            right[i] = (right[i] * dry[i] + wetRight[i]) * g;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = ramps.outputGain.getNextValue();
        const float xl = left[i];
        const float xr = right != nullptr ? right[i] : xl;
        left[i] = (xl * dry[i] + softClip (wetLeft[i], kOutputKnee)) * g;
        if (right != nullptr)
            right[i] = (xr * dry[i] + softClip (wetRight[i], kOutputKnee)) * g;
    }
}
