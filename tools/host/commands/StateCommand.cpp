/*
 * Implements the state verb. Save writes the host state of a freshly loaded plug-in instance to a
 * file. Load refuses a file that is not a regular file, is oversized, reads short, is damaged or
 * carries no PARAM values; otherwise it loads the state, saves again and compares the parameter
 * values by id with what the file stored. Every value the plug-in did not keep is listed in the
 * failure.
 */
#include "CommandSupport.h"
#include "Commands.h"
#include "ParameterCatalogue.h"
#include "PluginHost.h"

#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"

#include <cmath>
#include <iostream>
#include <map>

namespace sombrel::host
{
namespace
{
    // Three positionals, action, bundle and file, and no options.
    const VerbSyntax syntax { "state", { "save|load", "BUNDLE", "FILE" }, {} };

    // A saved state is a few kilobytes; this keeps a wrong file from being read whole into memory.
    constexpr juce::int64 maxStateFileBytes = 16 * 1024 * 1024;

    // Maps each direct PARAM child's id to its value text; a null element gives an empty map, a
    // PARAM without an id is skipped, and a repeated id keeps the last value.
    std::map<juce::String, juce::String> parameterValues (const juce::XmlElement* xml)
    {
        std::map<juce::String, juce::String> values;

        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->hasAttribute ("id"))
                    values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

        return values;
    }

    // Equal text always matches; otherwise the numbers must agree within one millionth of the
    // larger of 1 and the first value, so 0.5 matches 0.5000004, and 1000 matches 1000.0005 with a
    // tolerance of 0.001.
    bool sameValue (const juce::String& a, const juce::String& b)
    {
        const auto x = a.getDoubleValue(), y = b.getDoubleValue();
        return a == b || std::abs (x - y) <= 1e-6 * juce::jmax (1.0, std::abs (x));
    }

    void saveTo (juce::AudioPluginInstance& plugin, const juce::File& file)
    {
        const auto state = saveState (plugin);

        // An empty state is refused rather than written as an empty file.
        if (state.isEmpty())
            fail ("the plug-in gave no state to write to " + file.getFullPathName());

        writeOutputOrFail (file, state.getData(), state.getSize());

        std::cout << file.getFullPathName() << " (" << (int) state.getSize() << " bytes)\n";
    }

    void loadFrom (juce::AudioPluginInstance& plugin, const juce::File& file)
    {
        // Opened without waiting: a named pipe or a device would block the read, or never end it.
        const auto opened = vosk::openRegularFile (file);

        // A path that exists but is not a regular file is refused with the reason openRegularFile
        // gives.
        if (opened.isOtherKind)
            fail (file.getFullPathName() + " is " + opened.whyNot);

        // With no stream, the message tells a missing file from one that exists but cannot be
        // read.
        if (opened.stream == nullptr)
            fail (file.exists() ? "cannot read " + file.getFullPathName() + ": " + opened.whyNot
                                : "no such file: " + file.getFullPathName());

        const auto size = opened.stream->getTotalLength();

        if (size > maxStateFileBytes)
            fail (file.getFullPathName() + " is too large to be a saved state (" + juce::String (size) + " bytes)");

        juce::MemoryBlock state;

        // A read shorter than the reported length is refused rather than loaded as a truncated
        // state.
        if (opened.stream->readIntoMemoryBlock (state) != (size_t) size)
            fail ("cannot read " + file.getFullPathName());

        if (const auto damage = damageInHostState (state); damage.isNotEmpty())
            fail ("the state is damaged: " + damage + " (" + file.getFullPathName() + "); the plug-in keeps its defaults");

        const ParameterCatalogue catalogue (plugin);
        const auto stored = parameterValues (readPluginXml (state).get());

        // Checked before loadState, so a state with no PARAM values never reaches the plug-in.
        if (stored.empty())
            fail (file.getFullPathName() + " holds no state of this plug-in as sombrel-host saves one; "
                  "the plug-in did not take it and keeps its defaults");

        loadState (plugin, state);
        // Read back through a fresh save, so the check sees the values the plug-in holds after the
        // load, not the ones it was given.
        const auto readBack = parameterValues (readPluginXml (saveState (plugin)).get());

        juce::StringArray refused;

        // Only stored ids are checked; read-back parameters the file did not mention are not
        // reported.
        for (const auto& [id, value] : stored)
        {
            const auto found = readBack.find (id);

            if (found == readBack.end())
                refused.add (id + ": stored " + value + ", unknown to the plug-in");
            else if (! sameValue (found->second, value))
                refused.add (id + ": stored " + value + ", the plug-in holds " + found->second);
        }

        if (! refused.isEmpty())
            fail ("the plug-in did not take the state in " + file.getFullPathName() + " as stored:\n  "
                  + refused.joinIntoString ("\n  "));

        std::cout << "loaded " << file.getFullPathName() << " (" << vosk::countOf ((juce::int64) stored.size(), "parameter value", "parameter values") << ")\n"
                  << catalogue.describeAll();
    }

    void runState (const juce::ArgumentList& arguments)
    {
        const auto parsed = syntax.parse (arguments);
        const auto action = parsed.positional[0];

        // The action is checked before the plug-in is loaded.
        if (action != "save" && action != "load")
            failUsage ("state takes save or load, not \"" + action + "\"", syntax.usageLine());

        const auto file = resolvePath (parsed.positional[2]);

        // Only save checks its output path, and it does so before the plug-in loads.
        if (action == "save")
            checkOutputOrFail (file);

        auto plugin = loadPluginOrFail (parsed.positional[1], defaultSampleRate, defaultBlockSize);

        if (action == "save")
            saveTo (*plugin, file);
        else
            loadFrom (*plugin, file);
    }
} // namespace

juce::ConsoleApplication::Command makeStateCommand()
{
    // No option help is passed, as the syntax has no options.
    return { syntax.verb, syntax.usageLine(),
             "save: writes a fresh instance's host state; load: restores one, checks that every value was taken",
             {}, runState };
}
} // namespace sombrel::host
