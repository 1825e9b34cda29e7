#pragma once

// The host state as JUCE's VST3 hosting frames it, to hand the plug-in any XML a project
// file could carry.
#include "PluginHost.h"

namespace hosttest
{
// JUCE's VST3 hosting stores the component's own bytes as base64 under "IComponent".
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;

    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = head->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());

    return bytes;
}

inline juce::MemoryBlock hostStateFor (const juce::MemoryBlock& component)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (head, state);
    return state;
}

inline std::unique_ptr<juce::XmlElement> pluginXml (juce::AudioPluginInstance& plugin)
{
    const auto component = componentState (sombrel::host::saveState (plugin));
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// The plug-in's framing of its XML, without the wrapper's private trailer.
inline juce::MemoryBlock framedText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline void loadPluginXml (juce::AudioPluginInstance& plugin, const juce::XmlElement& xml)
{
    sombrel::host::loadState (plugin, hostStateFor (framedText (xml.toString())));
}
} // namespace hosttest
