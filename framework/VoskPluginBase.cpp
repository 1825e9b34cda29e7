#include "VoskPluginBase.h"

VoskPluginBase::VoskPluginBase()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VoskPluginBase::~VoskPluginBase() = default;

bool VoskPluginBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.outputBuses.getReference (0);

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    const auto mainInput = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                        : layouts.inputBuses.getReference (0);

    return mainInput == juce::AudioChannelSet::disabled() || mainInput == mainOutput;
}

void VoskPluginBase::applyOutputGuard (juce::AudioBuffer<float>& buffer) noexcept
{
    buffer.setNotClear();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto n = buffer.getNumSamples();

    // One channel, or a host that hands the same memory as both: one channel after the other.
    if (numChannels < 2 || buffer.getReadPointer (0) == buffer.getReadPointer (1))
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                samples[i] = outputGuards[(size_t) ch].process (samples[i]);
        }
        return;
    }

    // Both channels in one pass, on copies the compiler may keep in registers: each guard is a
    // chain of one-sample feedback, and two chains side by side run in the time of one.
    auto left = outputGuards[0], right = outputGuards[1];
    auto* leftSamples = buffer.getWritePointer (0);
    auto* rightSamples = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        leftSamples[i] = left.process (leftSamples[i]);
        rightSamples[i] = right.process (rightSamples[i]);
    }

    outputGuards[0] = left;
    outputGuards[1] = right;
}
