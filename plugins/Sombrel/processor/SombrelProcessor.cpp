#include "processor/SombrelProcessor.h"
#include "editor/SombrelEditor.h"

SombrelProcessor::SombrelProcessor()
    : parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      presetManager (parameters, presetProductName, presetCompanyName)
{
    for (int k = 0; k < 16; ++k)
    {
        scaleNoteValues[(size_t) k] = parameters.getRawParameterValue ("scaleNote" + juce::String (k));
        scaleOctValues[(size_t) k] = parameters.getRawParameterValue ("scaleOct" + juce::String (k));
    }

    presetManager.onSaveXml = [this] (juce::XmlElement& root) { writePresetExtras (root); };
    // The manager replaces the parameters right after its load hook returns: counted as a restore.
    presetManager.onLoadXml = [this] (const juce::XmlElement& root) { readPresetExtras (root); ++stateRestores; };

    writeFactoryContent();

    // Rescan once the factory content is in place, so that its presets are listed.
    presetManager.scanPresets();
}

SombrelProcessor::~SombrelProcessor()
{
    // Posted calls that run after this point find no processor and do nothing.
    masterReference.clear();
}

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
    return new SombrelEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SombrelProcessor();
}
