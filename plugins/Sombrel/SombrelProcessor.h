#pragma once

#include "framework/VoskPluginBase.h"
#include "framework/VoskPresetManager.h"
#include "engine/ModulationCurve.h"
#include "engine/TextureEngine.h"

#include <array>
#include <atomic>

/** Sombrel's processor: owns the parameter state and the sound engine. */
class SombrelProcessor : public VoskPluginBase
{
public:
    SombrelProcessor();
    ~SombrelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Sombrel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using VoskPluginBase::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    VoskPresetManager& getPresetManager() noexcept { return presetManager; }
    TextureEngine& getTextureEngine() noexcept { return textureEngine; }

    // Message thread: hands a new curve to the audio thread through the double buffer.
    void setModCurve (const vosk::CurveData& curve) { modCurve.set (curve); }
    const ModulationCurve& getModCurve() const noexcept { return modCurve; }

    // Preset hooks: the extras a preset file carries besides the parameters.
    void writePresetExtras (juce::XmlElement& root);
    void readPresetExtras (const juce::XmlElement& root);
    void writeModCurveXml (juce::XmlElement& parent) const;
    void readModCurveXml (const juce::XmlElement& parent);

    // Installs the factory presets and samples when the installed version differs,
    // otherwise tops up the samples. True when every write worked.
    bool writeFactoryContent();

    // Raised while a host state or a preset's extras are being restored; cleared by a posted call.
    std::atomic<bool> isLoadingState { false };

private:
    void writeSampleAttributes (juce::XmlElement& xml) const;
    void restoreSample (const juce::XmlElement& xml);
    void postLoadingStateClear();

    juce::AudioProcessorValueTreeState parameters;
    VoskPresetManager presetManager;

    double hostSampleRate = 0.0;

    // Read by the per-block update to build the custom scale.
    std::array<std::atomic<float>*, 16> scaleNoteValues {}, scaleOctValues {};

    ModulationCurve modCurve;
    TextureEngine textureEngine;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SombrelProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelProcessor)
};
