/*
 * Builds the parameter tree and preset manager, installs factory content and rescans presets at
 * construction. Each audio block then has its non-finite samples zeroed, runs through the output
 * guard, and has its per-channel peaks stored for reading elsewhere. The tail length follows the
 * decay parameters.
 */
#include "SombrelProcessor.h"

// parameters is declared before presetManager, so it is already built when the preset manager
// receives it.
SombrelProcessor::SombrelProcessor()
    : parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      presetManager (parameters, "Sombrel", "Fennmarrow")
{
    // Caches the 16 pairs of raw parameter pointers once; a slot holds nullptr for any ID the
    // layout lacks.
    for (int k = 0; k < 16; ++k)
    {
        scaleNoteValues[(size_t) k] = parameters.getRawParameterValue ("scaleNote" + juce::String (k));
        scaleOctValues[(size_t) k] = parameters.getRawParameterValue ("scaleOct" + juce::String (k));
    }

    presetManager.onSaveXml = [this] (juce::XmlElement& root) { writePresetExtras (root); };
    presetManager.onLoadXml = [this] (const juce::XmlElement& root) { readPresetExtras (root); };

    writeFactoryContent();

    // Rescan once the factory content is in place, so that its presets are listed.
    presetManager.scanPresets();
}

SombrelProcessor::~SombrelProcessor()
{
    // Posted calls that run after this point find no processor and do nothing.
    masterReference.clear();
}

void SombrelProcessor::prepareToPlay (double sampleRate, int)
{
    for (auto& guard : outputGuards)
        guard.reset();

    hostSampleRate = sampleRate;
}

void SombrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A single NaN or Inf from the host must not poison anything downstream.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    applyOutputGuard (buffer);

    // A mono block copies the left peak to the right, and a block with no channels stores 0.
    outputPeakLeft.store (buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, 0, buffer.getNumSamples()) : 0.0f);
    outputPeakRight.store (buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, buffer.getNumSamples())
                                                       : outputPeakLeft.load());
}

// Example: decay 8, reverbMix 0.3 and reverbDecay 5 give 13 s. With reverbMix at 0.001 or below
// the result stays 8. With no decay parameter the base is 20.
double SombrelProcessor::getTailLengthSeconds() const
{
    constexpr double missingDecaySeconds = 20.0;
    constexpr float reverbAudibleMix = 0.001f;

    const auto* decay = parameters.getRawParameterValue ("decay");
    auto tail = decay != nullptr ? (double) decay->load() : missingDecaySeconds;

    if (const auto* reverbMix = parameters.getRawParameterValue ("reverbMix"))
        if (reverbMix->load() > reverbAudibleMix)
            if (const auto* reverbDecay = parameters.getRawParameterValue ("reverbDecay"))
                tail += (double) reverbDecay->load();

    return tail;
}

juce::AudioProcessorEditor* SombrelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SombrelProcessor();
}
