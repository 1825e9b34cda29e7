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

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& guard = outputGuards[(size_t) ch];
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = guard.process (samples[i]);
    }
}
