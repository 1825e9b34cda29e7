// sombrel-presets: backs up, restores and arranges the current user's preset tree (the one
// the plug-in uses, under HOME) with the plug-in's own preset manager, so that backups can
// be scripted.
#include "processor/SombrelProcessor.h"
#include "framework/files/VoskUserPaths.h"
#include "verbs/Verbs.h"

#include <iostream>

namespace
{
using namespace sombrel::presets;

// The first thing on the way to the folder that is there but no folder: what blocks making it.
juce::File findBlockingFile (const juce::File& folder)
{
    for (auto f = folder; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.exists() && ! f.isDirectory())
            return f;

    return {};
}

int run (VoskPresetManager& manager, const juce::StringArray& args)
{
    const auto root = manager.getPresetsRoot().getFullPathName();

    // An empty path would mean the working folder, which nobody asks for by typing nothing.
    // An empty --folder is the root itself.
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i].trim().isEmpty() && args[i - 1] != "--folder")
        {
            std::cerr << "sombrel-host presets: an empty name or path is not one\n";
            return usage();
        }
    }

    // Presets listed from a file, or backed up from one, would come to "0 presets" as if the tree
    // were empty.
    if (const auto rootFile = manager.getPresetsRoot(); ! rootFile.isDirectory())
        return fail ("the presets folder " + shown (root) + (rootFile.exists() ? " is a file, not a folder" : " is missing and could not be made")
                     + "; move it out of the way, and the next start makes the folder");

    const auto* verb = findVerb (args[0]);

    if (! verb->takes (args))
    {
        std::cerr << "sombrel-host presets " << args[0] << ": wrong arguments\n";
        return usage();
    }

    return verb->run (manager, args, root);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    const auto* verb = findVerb (args[0]);

    if (verb == nullptr)
    {
        std::cerr << "sombrel-host presets: no verb \"" << shown (args[0]) << "\"\n";
        return usage();
    }

    // Every path typed becomes absolute here, once: from a working folder that was deleted,
    // JUCE would resolve it from "/".
    if (verb->firstArgumentIsPath && args.size() > 1 && args[1].trim().isNotEmpty())
    {
        juce::File file;

        if (const auto resolved = vosk::fileFromCommandLine (args[1], file); resolved.failed())
            return fail ("cannot use " + shown (args[1]) + ": " + resolved.getErrorMessage());

        args.set (1, file.getFullPathName());
    }

    juce::ScopedJuceInitialiser_GUI juce;

    // The plug-in falls back to the default folder without a word; a script must not: a backup
    // would replace a good one with the wrong tree, an import would land where nobody looks.
    // list shows what the plug-in shows meanwhile.
    const auto productFolder = VoskPresetManager::getProductFolder (SombrelProcessor::presetProductName,
                                                                    SombrelProcessor::presetCompanyName);

    if (const auto missing = VoskPresetManager::describeMissingPresetsRoot (productFolder); missing.isNotEmpty())
    {
        std::cerr << "sombrel-host presets: " << missing << "\n";

        if (args[0] != "list")
        {
            return fail ("nothing was written: reconnect that folder, or remove preset_location.txt to use the default one");
        }
    }

    // A HOME that is a file leaves nowhere to make the tree in: that is what to mend, not the tree.
    if (const auto blocking = findBlockingFile (productFolder); blocking != juce::File())
    {
        const auto path = shown (blocking.getFullPathName());

        if (blocking == juce::File ("~"))
            return fail ("HOME (" + path + ") is a file, not a folder, so no presets folder can be made in it; set HOME to a folder");

        return fail (path + " is a file, not a folder, so no presets folder can be made in it; move it out of the way, and the next start makes the folder");
    }

    // The plug-in itself, so that the tree is what a first load makes of it: the factory
    // presets and samples are installed as the processor installs them.
    SombrelProcessor processor;
    return run (processor.getPresetManager(), args);
}
