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

/** Identity, buses and tail, one item a line. */
juce::String describePluginIdentity (juce::AudioPluginInstance& plugin);

/** Processes the whole input in blocks of blockSize, then tailFrames frames of silence so that
    what rings on is kept, and returns the output, with as many channels as the output bus. */
juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin,
                                        const juce::AudioBuffer<float>& input,
                                        double sampleRate,
                                        int blockSize,
                                        int tailFrames = 0);

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin);
void loadState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

/** Why a host state must not reach JUCE's hosting (a base64 part whose length lies), or an
    empty string. */
juce::String damageInHostState (const juce::MemoryBlock& hostState);

/** The plug-in's own XML inside a host state that JUCE's VST3 hosting saved (its component
    bytes, stored as base64 under "IComponent"); nullptr when there is none. */
std::unique_ptr<juce::XmlElement> readPluginXml (const juce::MemoryBlock& hostState);

/** The host state with the plug-in's own XML replaced, as a host would hand back a state the
    plug-in saved with other contents; the state unchanged when it holds no plug-in XML. */
juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostState, const juce::XmlElement& pluginXml);
} // namespace sombrel::host
