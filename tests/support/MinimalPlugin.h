#pragma once

#include "framework/VoskPluginBase.h"
#include "support/MessagePump.h"

namespace testsupport
{
// The smallest processor an editor base can be opened on: no sound, no state, no editor of
// its own.
class MinimalPlugin : public VoskPluginBase
{
public:
    const juce::String getName() const override { return "Minimal"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using VoskPluginBase::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace testsupport
