#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sombrel::host
{
/** Loads a VST3 bundle through JUCE's own hosting, the way a host does. Call on the
    message thread. Returns nullptr with a message when the bundle cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

/** The host's identifier of a plug-in parameter ID: JUCE's VST3 wrapper publishes the
    string ID's hash with the top bit cleared. */
juce::String hostParameterId (const juce::String& pluginParameterId);

/** Finds a parameter by the plug-in's string ID, the host's numeric ID or its name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);

/** Sets a parameter from text through the parameter's own text-to-value conversion. */
bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& key,
                           const juce::String& text, juce::String& error);

/** A multi-line description: identity, buses, tail and every parameter. */
juce::String describePlugin (juce::AudioPluginInstance& plugin);

/** Processes the whole input in blocks of blockSize (0 is allowed as a no-op block before
    each real one) and returns the output, with as many channels as the output bus. */
juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin,
                                        const juce::AudioBuffer<float>& input,
                                        double sampleRate,
                                        int blockSize);

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin);
void loadState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);
} // namespace sombrel::host
