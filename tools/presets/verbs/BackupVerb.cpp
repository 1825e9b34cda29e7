/*
 * Implements the backup verb: it asks the preset manager to write the presets tree into the ZIP
 * named by the second argument, then prints what was left out, any notes and a one-line summary.
 * It exits 0 only when the archive was written and no file was refused; when the write fails, the
 * refusals are still listed before the error.
 */
#include "Verbs.h"

#include "framework/files/VoskPrintableText.h"

#include <iostream>

namespace sombrel::presets
{
namespace
{
    int runBackup (VoskPresetManager& manager, const juce::StringArray& args, const juce::String& root)
    {
        const juce::File zip (args[1]);
        vosk::FileReport report;

        // Refusals are printed on both paths, so the user learns which files are missing whether
        // or not an archive was written.
        if (! manager.backupToZip (zip, &report))
        {
            for (const auto& entry : report.refused)
                std::cout << "left out " << entry << "\n";

            return fail ("no backup written to " + shown (zip.getFullPathName()) + ": " + report.failure);
        }

        for (const auto& entry : report.refused)
            std::cout << "left out " << entry << "\n";

        printNotes (report.notes, {});
        std::cout << "backed up " << files (report.written.size()) << " from " << shown (root) << " to " << shown (zip.getFullPathName()) << "\n";

        // Only what the user would lose makes a backup incomplete; the notes are not that.
        if (! report.refused.isEmpty())
            return fail ("incomplete: " + vosk::countOf (report.refused.size(), "file is", "files are") + " not in the backup (listed above)");

        return 0;
    }
} // namespace

Verb makeBackupVerb()
{
    return { "backup", "backup ZIP", true, [] (const juce::StringArray& args) { return args.size() == 2; }, runBackup };
}
} // namespace sombrel::presets
