#pragma once

#include "engine/TextureSample.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The texture page's picture of the loaded sample, its loop and its play position. */
class SombrelTexWaveformView : public juce::Component
{
public:
    explicit SombrelTexWaveformView (juce::AudioFormatManager& formats);

    void paint (juce::Graphics&) override {}

    /** Called when a loop marker drag ends. */
    std::function<void()> onChange;

    /** The sample whose loop points the view shows; may be null. */
    TextureSample* sample = nullptr;

    /** Shows this file's waveform; a missing file clears it. */
    void setSampleFile (const juce::File& file);
    const juce::File& getSampleFile() const noexcept { return sampleFile; }

    /** 0..1 of the sample's length, below 0 for none; repaints only on a change. */
    void setPlayPosition (float position);
    float getPlayPosition() const noexcept { return playPosition; }

private:
    juce::AudioFormatManager& formatManager;
    juce::File sampleFile;
    float playPosition = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelTexWaveformView)
};
