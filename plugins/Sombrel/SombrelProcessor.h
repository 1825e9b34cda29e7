#pragma once

#include "framework/VoskPluginBase.h"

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

    // Raised while a host state or a preset's extras are being restored; cleared by a posted call.
    std::atomic<bool> isLoadingState { false };

private:
    juce::AudioProcessorValueTreeState parameters;

    double hostSampleRate = 0.0;

    // Read by the per-block update to build the custom scale.
    std::array<std::atomic<float>*, 16> scaleNoteValues {}, scaleOctValues {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SombrelProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelProcessor)
};
