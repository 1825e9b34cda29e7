/*
 * Implements import. A .zip file goes through importFactoryPack and is reported entry by entry by
 * reportExtraction; any other file goes through importPresetFile as a single preset. The target
 * folder is User unless --folder names one.
 */
#include "Verbs.h"

#include <iostream>

namespace sombrel::presets
{
namespace
{
    bool takesImport (const juce::StringArray& args)
    {
        // Accepts only "import FILE" or "import FILE --folder NAME"; any other argument count, or
        // a different third word, is rejected.
        return args.size() == 2 || (args.size() == 4 && args[2] == "--folder");
    }

    int runImport (VoskPresetManager& manager, const juce::StringArray& args, const juce::String&)
    {
        const juce::File source (args[1]);
        const auto folder = args.size() == 4 ? args[3] : juce::String ("User");

        if (source.hasFileExtension ("zip"))
        {
            vosk::FileReport report;
            // No result is checked here; reportExtraction judges success from what the report
            // holds.
            manager.importFactoryPack (source, folder, &report);
            return reportExtraction (report, "imported", source, manager.getPresetsRoot().getChildFile (folder).getFullPathName());
        }

        juce::String imported;

        if (const auto done = manager.importPresetFile (source, folder, &imported); done.failed())
            return fail ("could not import " + shown (source.getFullPathName()) + " into '" + shown (folder) + "': " + done.getErrorMessage());

        // Where it landed: a name that clashed is numbered, and Factory means User.
        std::cout << "imported " << shown (source.getFullPathName()) << " into '" << shown (imported) << "'\n";
        return 0;
    }
} // namespace

Verb makeImportVerb()
{
    return { "import", "import FILE [--folder NAME]", true, takesImport, runImport };
}
} // namespace sombrel::presets
