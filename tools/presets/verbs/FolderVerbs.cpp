/*
 * Implements mkdir and rename-folder as thin wrappers over the manager's createFolder and
 * renameFolder. A failed Result becomes a message with exit code 1; otherwise the folder name is
 * printed. Names are printed through makeFolderName, so the user sees the name as it was made
 * rather than as typed.
 */
#include "Verbs.h"

#include "framework/presets/VoskPresetNames.h"

#include <iostream>

namespace sombrel::presets
{
namespace
{
    int runMkdir (VoskPresetManager& manager, const juce::StringArray& args, const juce::String&)
    {
        // Set by createFolder when the folder already existed; that case still counts as success
        // and exits 0.
        bool alreadyThere = false;

        if (const auto made = manager.createFolder (args[1], &alreadyThere); made.failed())
            return fail ("could not create the folder '" + shown (args[1]) + "': " + made.getErrorMessage());

        if (alreadyThere)
            std::cout << "the folder '" << shown (vosk::makeFolderName (args[1])) << "' is already there\n";
        else
            std::cout << "created folder '" << shown (vosk::makeFolderName (args[1])) << "'\n";
        return 0;
    }

    int runRenameFolder (VoskPresetManager& manager, const juce::StringArray& args, const juce::String&)
    {
        if (const auto renamed = manager.renameFolder (args[1], args[2]); renamed.failed())
            return fail ("could not rename the folder '" + shown (args[1]) + "' to '" + shown (args[2]) + "': " + renamed.getErrorMessage());

        // The old name is printed as typed, and the new one as makeFolderName turns it.
        std::cout << "renamed folder '" << shown (args[1]) << "' to '" << shown (vosk::makeFolderName (args[2])) << "'\n";
        return 0;
    }
} // namespace

Verb makeMkdirVerb()
{
    return { "mkdir", "mkdir NAME", false, [] (const juce::StringArray& args) { return args.size() == 2; }, runMkdir };
}

Verb makeRenameFolderVerb()
{
    return { "rename-folder", "rename-folder OLD NEW", false, [] (const juce::StringArray& args) { return args.size() == 3; },
             runRenameFolder };
}
} // namespace sombrel::presets
