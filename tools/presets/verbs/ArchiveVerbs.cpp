#include "Verbs.h"

namespace sombrel::presets
{
namespace
{
    bool takesOneArchive (const juce::StringArray& args)
    {
        return args.size() == 2;
    }

    // Reported into the tree in use once the verb is done: a move by another process may have
    // switched it since this one started, and then it holds what the verb wrote too.
    int runRestore (VoskPresetManager& manager, const juce::StringArray& args, const juce::String&)
    {
        const juce::File zip (args[1]);
        vosk::FileReport report;
        manager.restoreFromZip (zip, &report);
        return reportExtraction (report, "restored", zip, manager.getPresetsRoot().getFullPathName());
    }

    int runInstallExpansion (VoskPresetManager& manager, const juce::StringArray& args, const juce::String&)
    {
        const juce::File zip (args[1]);
        vosk::FileReport report;
        manager.installExpansion (zip, &report);
        return reportExtraction (report, "installed", zip, manager.getPresetsRoot().getFullPathName());
    }
} // namespace

Verb makeRestoreVerb()
{
    return { "restore", "restore ZIP", true, takesOneArchive, runRestore };
}

Verb makeInstallExpansionVerb()
{
    return { "install-expansion", "install-expansion ZIP", true, takesOneArchive, runInstallExpansion };
}
} // namespace sombrel::presets
