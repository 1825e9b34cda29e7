#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "framework/VoskOutputGuard.h"

#include <array>
#include <atomic>

/** The maker's processor base: stereo "Input" and "Output" buses, no MIDI, a single
    program, the editor size the host state remembers, the published output peaks and
    the output guard that finishes every block. */
class VoskPluginBase : public juce::AudioProcessor,
                       public juce::ChangeBroadcaster
{
public:
    VoskPluginBase();
    ~VoskPluginBase() override;

    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Soft-clips and DC-blocks channel 0 with the left guard and channel 1 with the right. */
    void applyOutputGuard (juce::AudioBuffer<float>& buffer) noexcept;

    int defaultEditorWidth = 1000, defaultEditorHeight = 600;

    // Message thread only: written by the editor on resize, stored in the host state.
    int editorWidth = 1000, editorHeight = 600;

    // Written by the audio thread once per block, read by the editor's meters.
    std::atomic<float> outputPeakLeft { 0.0f }, outputPeakRight { 0.0f };

    std::array<vosk::OutputGuard, 2> outputGuards;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskPluginBase)
};
