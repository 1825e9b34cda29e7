/*
 * Wraps JUCE's VST3 hosting for the tool: loading a bundle, finding and setting parameters by key,
 * rendering a buffer through the plug-in block by block, and reading or rewriting its saved state.
 * The state functions share one layout: an XML wrapper whose IComponent child holds base64 text of
 * the plug-in's own binary chunk. readPluginXml decodes that chunk, and withPluginXml swaps its
 * XML while keeping any bytes after it. damageInHostState checks the base64 of every child. All
 * base64 is length-checked through the vosk helpers before decoding.
 */
#include "PluginHost.h"

#include "framework/files/VoskSafeXml.h"

namespace sombrel::host
{
// Returns null with error set when the bundle is missing, holds no VST3 type, or fails to
// instantiate. A bundle with several types yields its first.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    // The manager holds only the VST3 format added above, so format 0 is that one.
    formats.getFormat (0)->findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in in " + bundle.getFullPathName();
        return nullptr;
    }

    return formats.createPluginInstance (*types.getFirst(), sampleRate, blockSize, error);
}

juce::String hostParameterId (const juce::String& pluginParameterId)
{
    // String::hashCode with the top bit cleared, written in decimal. The result is a non-negative
    // 31-bit number as text, the form that findParameter and the catalogue compare with host
    // parameter IDs.
    return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto hashed = hostParameterId (key);

    // Matches the hashed key, the key taken as a host ID itself, or the exact name
    // (case-sensitive). The first parameter in order wins.
    for (auto* parameter : plugin.getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hashed || hosted->getParameterID() == key)
                return parameter;

        if (parameter->getName (1024) == key)
            return parameter;
    }

    return nullptr;
}

bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& key,
                           const juce::String& text, juce::String& error)
{
    auto* parameter = findParameter (plugin, key);

    if (parameter == nullptr)
    {
        error = "no parameter " + key;
        return false;
    }

    // Returning true means only that the parameter was found; the text itself goes to the
    // plug-in's own parser.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

namespace
{
    juce::String describeBus (const juce::AudioProcessor::Bus* bus)
    {
        if (bus == nullptr)
            return "none";

        return bus->getName() + " (" + bus->getCurrentLayout().getDescription() + ", "
             + juce::String (bus->getNumberOfChannels()) + " channels)";
    }
} // namespace

juce::String describePluginIdentity (juce::AudioPluginInstance& plugin)
{
    const auto description = plugin.getPluginDescription();
    juce::String text;
    text << "name: " << description.name << "\n"
         << "vendor: " << description.manufacturerName << "\n"
         << "version: " << description.version << "\n"
         << "category: " << description.category << "\n"
         << "format: " << description.pluginFormatName << "\n"
         << "unique id: " << juce::String::toHexString (description.uniqueId) << "\n"
         << "input bus: " << describeBus (plugin.getBus (true, 0)) << "\n"
         << "output bus: " << describeBus (plugin.getBus (false, 0)) << "\n"
         << "tail seconds: " << plugin.getTailLengthSeconds() << "\n";
    return text;
}

juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin,
                                        const juce::AudioBuffer<float>& input,
                                        double sampleRate,
                                        int blockSize,
                                        int tailFrames)
{
    // The block size is at least 1, so the loop below always advances.
    blockSize = juce::jmax (1, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto numInputs = plugin.getTotalNumInputChannels();
    const auto numOutputs = plugin.getTotalNumOutputChannels();
    // The work buffer carries as many channels as the larger side, since processBlock reads inputs
    // and writes outputs in the same buffer.
    const auto numChannels = juce::jmax (numInputs, numOutputs);
    const auto inputLength = input.getNumSamples();
    // Tail frames extend the render past the input's end; a negative tail counts as none.
    const auto length = inputLength + juce::jmax (0, tailFrames);

    juce::AudioBuffer<float> output (numOutputs, length);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    // Stays empty, so no MIDI is sent.
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        // Resized to this block's length while reusing its allocation. With 1000 frames and blocks
        // of 256, the last block holds 232.
        block.setSize (numChannels, n, false, false, true);
        block.clear();

        // Zero once start passes the input's end, so tail blocks stay silent. A partial block
        // takes whatever input remains.
        const auto fromInput = juce::jlimit (0, n, inputLength - start);

        // Plug-in inputs beyond the input's channels reuse its last channel, so a mono input feeds
        // both sides of a stereo plug-in.
        for (int ch = 0; ch < numInputs && input.getNumChannels() > 0 && fromInput > 0; ++ch)
            block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), start, fromInput);

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < numOutputs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    plugin.releaseResources();
    return output;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

void loadState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

juce::String damageInHostState (const juce::MemoryBlock& hostState)
{
    const auto head = vosk::getXmlFromBinarySafely (hostState.getData(), (int) hostState.getSize());

    // A wrapper that cannot be read as XML also yields an empty result.
    if (head == nullptr)
        return {};

    // JUCE's hosting stores each of the plug-in's parts (IComponent, IEditController) as one
    // such text; every one is checked, whatever its name.
    for (auto* part : head->getChildIterator())
        if (const auto problem = vosk::base64LengthProblem (part->getAllSubText()); problem.isNotEmpty())
            return "<" + part->getTagName() + ">: its base64 " + problem;

    return {};
}

namespace
{
    bool decodeBase64Safely (const juce::String& blob, juce::MemoryBlock& bytes)
    {
        // The length check runs first, so malformed text is refused before any decoding.
        return vosk::base64LengthProblem (blob).isEmpty() && bytes.fromBase64Encoding (blob);
    }
} // namespace

// Returns null when the wrapper, its IComponent child, the base64 or the decoded XML cannot be
// read.
std::unique_ptr<juce::XmlElement> readPluginXml (const juce::MemoryBlock& hostState)
{
    const auto head = vosk::getXmlFromBinarySafely (hostState.getData(), (int) hostState.getSize());

    if (head == nullptr)
        return nullptr;

    const auto* component = head->getChildByName ("IComponent");

    if (component == nullptr)
        return nullptr;

    juce::MemoryBlock bytes;

    if (! decodeBase64Safely (component->getAllSubText(), bytes))
        return nullptr;

    return vosk::getXmlFromBinarySafely (bytes.getData(), (int) bytes.getSize());
}

juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostState, const juce::XmlElement& pluginXml)
{
    auto head = vosk::getXmlFromBinarySafely (hostState.getData(), (int) hostState.getSize());
    auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;

    // Any unreadable layer, or a chunk shorter than its 8-byte header, returns the state
    // unchanged.
    if (component == nullptr || ! decodeBase64Safely (component->getAllSubText(), bytes) || bytes.getSize() < 8)
        return hostState;

    // The plug-in's XML chunk (magic, length, text) may be followed by the wrapper's own
    // data, which stays as it was.
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4);
    const auto chunkLength = juce::jmin (bytes.getSize(), 8 + textLength + 1);

    juce::MemoryBlock replaced;
    // The new XML is written in the same header layout, and the bytes after the old chunk are
    // appended unchanged.
    juce::AudioProcessor::copyXmlToBinary (pluginXml, replaced);
    replaced.append (static_cast<const char*> (bytes.getData()) + chunkLength, bytes.getSize() - chunkLength);

    // The old base64 text is removed before the new one is added, so the child holds a single
    // text.
    component->deleteAllTextElements();
    component->addTextElement (replaced.toBase64Encoding());

    juce::MemoryBlock state;
    // The whole wrapper is written back as binary XML with copyXmlToBinary.
    juce::AudioProcessor::copyXmlToBinary (*head, state);
    return state;
}
} // namespace sombrel::host
