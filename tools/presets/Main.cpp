// sombrel-presets: backs up, restores and arranges the current user's preset tree (the one
// the plug-in uses, under HOME) with the plug-in's own preset manager, so that backups can
// be scripted.
#include "framework/VoskPresetManager.h"
#include "framework/VoskZipExtractor.h"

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
                 "  sombrel-host presets move DIR\n"
                 "  sombrel-host presets mkdir NAME\n"
                 "  sombrel-host presets rename-folder OLD NEW\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "sombrel-host presets: " << message << "\n";
    return 1;
}

// The manager wants a parameter state; none of these operations reads it.
class PresetToolProcessor : public juce::AudioProcessor
{
public:
    PresetToolProcessor() : state (*this, nullptr, "PARAMS", {}) {}

    const juce::String getName() const override { return "sombrel-presets"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void printReport (const vosk::ZipExtractionReport& report)
{
    for (const auto& path : report.written)
        std::cout << "wrote " << path << "\n";

    for (const auto& refusal : report.refused)
        std::cout << "refused " << refusal << "\n";

    std::cout << report.written.size() << " files written, " << report.refused.size() << " entries refused\n";
}

int run (VoskPresetManager& manager, const juce::StringArray& args)
{
    const auto& verb = args[0];
    const auto root = manager.getPresetsRoot().getFullPathName();

    if (verb == "list" && args.size() == 1)
    {
        std::cout << "presets root: " << root << "\n";

        for (const auto& preset : manager.presets)
            std::cout << (preset.category.isEmpty() ? juce::String ("(root)") : preset.category) << "\t" << preset.name << "\n";

        // Files that would hang or crash a load are not listed; the user learns which.
        for (const auto& skipped : manager.skippedPresets)
            std::cout << "skipped " << skipped << "\n";

        std::cout << manager.presets.size() << " presets\n";
        return 0;
    }

    if (verb == "backup" && args.size() == 2)
    {
        const auto zip = argumentFile (args[1]);

        if (! manager.backupToZip (zip))
            return fail ("could not write the backup " + zip.getFullPathName());

        std::cout << "backed up " << manager.presets.size() << " presets from " << root << " to "
                  << zip.getFullPathName() << "\n";
        return 0;
    }

    if ((verb == "restore" || verb == "install-expansion") && args.size() == 2)
    {
        const auto zip = argumentFile (args[1]);
        vosk::ZipExtractionReport report;
        const auto restoring = verb == "restore";
        const auto done = restoring ? manager.restoreFromZip (zip, &report) : manager.installExpansion (zip, &report);
        printReport (report);

        if (! done)
            return fail (restoring ? "nothing to restore from " + zip.getFullPathName()
                                   : "no preset of " + zip.getFullPathName() + " could be installed");

        std::cout << (restoring ? "restored into " : "installed into ") << root << "\n";
        return 0;
    }

    if (verb == "import" && (args.size() == 2 || (args.size() == 4 && args[2] == "--folder")))
    {
        const auto source = argumentFile (args[1]);
        const auto folder = args.size() == 4 ? args[3] : juce::String ("User");

        if (source.hasFileExtension ("zip"))
        {
            vosk::ZipExtractionReport report;
            const auto done = manager.importFactoryPack (source, folder, &report);
            printReport (report);

            if (! done)
                return fail ("no preset of " + source.getFullPathName() + " could be imported into '" + folder + "'");

            return 0;
        }

        if (! manager.importPresetFile (source, folder))
            return fail ("could not import " + source.getFullPathName() + " into '" + folder + "'");

        std::cout << "imported " << source.getFullPathName() << " into '" << folder << "'\n";
        return 0;
    }

    if (verb == "move" && args.size() == 2)
    {
        const auto target = argumentFile (args[1]);

        if (! manager.movePresetsFolder (target))
            return fail ("could not move the presets from " + root + " to " + target.getFullPathName());

        std::cout << "presets now in " << manager.getPresetsRoot().getFullPathName() << " (the old tree stays in "
                  << root << ")\n";
        return 0;
    }

    if (verb == "mkdir" && args.size() == 2)
    {
        if (! manager.createFolder (args[1]))
            return fail ("could not create the folder '" + args[1] + "'");

        std::cout << "created folder '" << VoskPresetManager::makeFolderName (args[1]) << "'\n";
        return 0;
    }

    if (verb == "rename-folder" && args.size() == 3)
    {
        if (! manager.renameFolder (args[1], args[2]))
            return fail ("could not rename the folder '" + args[1] + "' to '" + args[2] + "'");

        std::cout << "renamed folder '" << args[1] << "' to '" << VoskPresetManager::makeFolderName (args[2]) << "'\n";
        return 0;
    }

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

    juce::ScopedJuceInitialiser_GUI juce;
    PresetToolProcessor processor;
    VoskPresetManager manager (processor.state, "Sombrel", "Fennmarrow");
    return run (manager, args);
}
