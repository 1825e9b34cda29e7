// sombrel-presets: backs up, restores and arranges the current user's preset tree (the one
// the plug-in uses, under HOME) with the plug-in's own preset manager, so that backups can
// be scripted.
#include "processor/SombrelProcessor.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskUserPaths.h"
#include "framework/files/VoskZipExtractor.h"
#include "framework/presets/VoskPresetNames.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage:\n"
                 "  sombrel-host presets list\n"
                 "  sombrel-host presets backup ZIP\n"
                 "  sombrel-host presets restore ZIP\n"
                 "  sombrel-host presets install-expansion ZIP\n"
                 "  sombrel-host presets import FILE [--folder NAME]\n"
                 "  sombrel-host presets move DIR     (into an existing DIR/Sombrel Presets: same names are replaced)\n"
                 "  sombrel-host presets mkdir NAME\n"
                 "  sombrel-host presets rename-folder OLD NEW\n";
    return 2;
}

const juce::StringArray knownVerbs { "list", "backup", "restore", "install-expansion", "import", "move", "mkdir", "rename-folder" };
// Their first argument is a path; the others take names.
const juce::StringArray pathVerbs { "backup", "restore", "install-expansion", "import", "move" };

int fail (const juce::String& message)
{
    std::cerr << "sombrel-host presets: " << message << "\n";
    return 1;
}

juce::String shown (const juce::String& text)
{
    return vosk::printableText (text);
}

// main() has made every path argument absolute.
juce::File argumentFile (const juce::String& path)
{
    return juce::File (path);
}

// The first thing on the way to the folder that is there but no folder: what blocks making it.
juce::File findBlockingFile (const juce::File& folder)
{
    for (auto f = folder; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.exists() && ! f.isDirectory())
            return f;

    return {};
}

juce::String entries (int count)
{
    return juce::String (count) + (count == 1 ? " entry" : " entries");
}

// Prints what an archive verb wrote and refused; the exit code is 0 only when every entry it
// took from the archive is in the tree now.
int reportExtraction (const vosk::ZipExtractionReport& report, const juce::String& done, const juce::File& zip,
                      const juce::String& into)
{
    for (const auto& path : report.written)
        std::cout << "wrote " << shown (path) << "\n";

    for (const auto& refusal : report.refused)
        std::cout << "refused " << shown (refusal) << "\n";

    // Every entry is counted once, so the counts add up to what the archive holds.
    std::cout << report.written.size() << " files written, " << report.getNumRefused() << " entries refused";

    if (report.folderEntries > 0)
        std::cout << ", " << report.folderEntries << " folder entries";

    if (report.passedOver > 0)
        std::cout << ", " << entries (report.passedOver) << " passed over (no preset file)";

    std::cout << "\n";

    const auto zipPath = shown (zip.getFullPathName());

    if (report.failure.isNotEmpty())
        return fail ("nothing " + done + " from " + zipPath + ": " + report.failure);

    if (report.written.isEmpty())
        return fail ("nothing " + done + " from " + zipPath
                     + (report.refused.isEmpty() ? ": it holds no preset" : ": every entry was refused (listed above)"));

    if (report.getNumRefused() > 0)
        return fail ("incomplete: " + entries (report.getNumRefused()) + " of " + zipPath + " not written (listed above); "
                     + entries (report.written.size()) + " " + done + " into " + shown (into));

    std::cout << done << " into " << shown (into) << "\n";
    return 0;
}

int run (VoskPresetManager& manager, const juce::StringArray& args)
{
    const auto& verb = args[0];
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

    if (verb == "list" && args.size() == 1)
    {
        std::cout << "presets root: " << shown (root) << "\n";

        for (const auto& preset : manager.presets)
            std::cout << (preset.category.isEmpty() ? juce::String ("(root)") : shown (preset.category)) << "\t"
                      << shown (preset.name) << "\n";

        // Files that would hang or crash a load are not listed; the user learns which.
        for (const auto& skipped : manager.skippedPresets)
            std::cout << "skipped " << shown (skipped) << "\n";

        std::cout << manager.presets.size() << " presets\n";
        return 0;
    }

    if (verb == "backup" && args.size() == 2)
    {
        const auto zip = argumentFile (args[1]);
        juce::StringArray leftOut;
        juce::String failure;

        if (! manager.backupToZip (zip, &leftOut, &failure))
            return fail ("no backup written to " + shown (zip.getFullPathName()) + ": " + failure);

        for (const auto& entry : leftOut)
            std::cout << "left out " << entry << "\n";

        // What the scan would not read is among what was left out, not among the listed presets.
        const auto backedUp = manager.presets.size() + manager.skippedPresets.size() - leftOut.size();
        std::cout << "backed up " << backedUp << " presets from " << shown (root) << " to "
                  << shown (zip.getFullPathName()) << "\n";

        if (! leftOut.isEmpty())
            return fail ("incomplete: " + juce::String (leftOut.size()) + " presets are not in the backup (listed above)");

        return 0;
    }

    if ((verb == "restore" || verb == "install-expansion") && args.size() == 2)
    {
        const auto zip = argumentFile (args[1]);
        vosk::ZipExtractionReport report;

        // The tree in use once the verb is done: a move by another process may have switched it
        // since this one started, and then it holds what the verb wrote too.
        if (verb == "restore")
        {
            manager.restoreFromZip (zip, &report);
            return reportExtraction (report, "restored", zip, manager.getPresetsRoot().getFullPathName());
        }

        manager.installExpansion (zip, &report);
        return reportExtraction (report, "installed", zip, manager.getPresetsRoot().getFullPathName());
    }

    if (verb == "import" && (args.size() == 2 || (args.size() == 4 && args[2] == "--folder")))
    {
        const auto source = argumentFile (args[1]);
        const auto folder = args.size() == 4 ? args[3] : juce::String ("User");

        if (source.hasFileExtension ("zip"))
        {
            vosk::ZipExtractionReport report;
            manager.importFactoryPack (source, folder, &report);
            return reportExtraction (report, "imported", source, manager.getPresetsRoot().getChildFile (folder).getFullPathName());
        }

        juce::String problem;
        juce::String imported;

        if (! manager.importPresetFile (source, folder, &problem, &imported))
            return fail ("could not import " + shown (source.getFullPathName()) + " into '" + shown (folder) + "': " + problem);

        // Where it landed: a name that clashed is numbered, and Factory means User.
        std::cout << "imported " << shown (source.getFullPathName()) << " into '" << shown (imported) << "'\n";
        return 0;
    }

    if (verb == "move" && args.size() == 2)
    {
        const auto target = argumentFile (args[1]);
        juce::StringArray notMoved;
        juce::String failure;

        if (! manager.movePresetsFolder (target, &notMoved, &failure))
            return fail ("could not move the presets from " + shown (root) + " to " + shown (target.getFullPathName()) + ": " + failure);

        for (const auto& item : notMoved)
            std::cout << "not moved " << item << "\n";

        std::cout << "presets now in " << shown (manager.getPresetsRoot().getFullPathName()) << " (the old tree stays in "
                  << shown (root) << ")\n";

        if (! notMoved.isEmpty())
            return fail ("incomplete: " + juce::String (notMoved.size()) + " items were not moved (listed above)");

        return 0;
    }

    if (verb == "mkdir" && args.size() == 2)
    {
        juce::String problem;
        bool alreadyThere = false;

        if (! manager.createFolder (args[1], &problem, &alreadyThere))
            return fail ("could not create the folder '" + shown (args[1]) + "': " + problem);

        if (alreadyThere)
            std::cout << "the folder '" << shown (vosk::makeFolderName (args[1])) << "' is already there\n";
        else
            std::cout << "created folder '" << shown (vosk::makeFolderName (args[1])) << "'\n";
        return 0;
    }

    if (verb == "rename-folder" && args.size() == 3)
    {
        juce::String problem;

        if (! manager.renameFolder (args[1], args[2], &problem))
            return fail ("could not rename the folder '" + shown (args[1]) + "' to '" + shown (args[2]) + "': " + problem);

        std::cout << "renamed folder '" << shown (args[1]) << "' to '" << shown (vosk::makeFolderName (args[2])) << "'\n";
        return 0;
    }

    std::cerr << "sombrel-host presets " << verb << ": wrong arguments\n";
    return usage();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    if (! knownVerbs.contains (args[0]))
    {
        std::cerr << "sombrel-host presets: no verb \"" << shown (args[0]) << "\"\n";
        return usage();
    }

    // Every path typed becomes absolute here, once: from a working folder that was deleted,
    // JUCE would resolve it from "/".
    if (pathVerbs.contains (args[0]) && args.size() > 1 && args[1].trim().isNotEmpty())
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
