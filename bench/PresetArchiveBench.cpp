// Backup and restore of a tree of 500 presets of about 5 KB: both run on the message thread
// and block it, so each must stay well under a second (aim: 300 ms).
#include "framework/presets/VoskPresetManager.h"
#include "support/BareTestProcessor.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int presetCount = 500;

// About 5 KB: a preset's parameters and its curve, with varied values as real ones have.
juce::String presetText (int index)
{
    juce::Random random (index);
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<VXPreset presetName=\"Preset "
                       + juce::String (index) + "\" author=\"User\" description=\"\" version=\"3.0\">\n  <PARAMS>\n");

    for (int p = 0; p < 90; ++p)
        text << "    <PARAM id=\"param" << p << "\" value=\"" << juce::String (random.nextFloat() * 100.0f, 4) << "\"/>\n";

    text << "  </PARAMS>\n  <MODCURVE points=\"";
    for (int p = 0; p < 256; ++p)
        text << juce::String (random.nextFloat(), 3) << (p < 255 ? "," : "");
    return text + "\"/>\n</VXPreset>\n";
}

struct ArchiveScene
{
    ArchiveScene()
    {
        const auto root = manager.getPresetsRoot();
        const char* folders[] = { "User", "Pads", "Basses", "Expansions/Pack One", "Expansions/Pack Two" };

        for (int i = 0; i < presetCount; ++i)
        {
            const auto file = root.getChildFile (folders[i % 5]).getChildFile ("Preset " + juce::String (i) + ".xml");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (presetText (i));
        }

        manager.scanPresets();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    // The manager needs a parameter state; the archive operations never touch it.
    testsupport::BareTestProcessor processor { testsupport::BareTestProcessor::gainLayout() };
    VoskPresetManager manager { processor.state, "Sombrel", "Fennmarrow" };
    juce::File zip = home.getFolder().getChildFile ("presets_backup.zip");
};

void backupOf500Presets (benchmark::State& state)
{
    ArchiveScene scene;

    for (auto _ : state)
        if (! scene.manager.backupToZip (scene.zip))
            state.SkipWithError ("backup failed");

    state.counters["archiveKB"] = (double) scene.zip.getSize() / 1024.0;
}
BENCHMARK (backupOf500Presets)->Unit (benchmark::kMillisecond)->UseRealTime();

enum class RestoreOnto
{
    emptyRoot,   // after a lost or new machine
    sameTree,    // nothing changed since the backup: every file already holds its entry
    editedTree   // every preset changed since the backup, the most a restore has to write
};

void restoreOf500Presets (benchmark::State& state, RestoreOnto onto)
{
    ArchiveScene scene;

    if (! scene.manager.backupToZip (scene.zip))
        state.SkipWithError ("backup failed");

    const auto root = scene.manager.getPresetsRoot();
    const auto presetFiles = root.findChildFiles (juce::File::findFiles, true, "*.xml");

    for (auto _ : state)
    {
        state.PauseTiming();

        if (onto == RestoreOnto::emptyRoot)
            root.deleteRecursively();
        else if (onto == RestoreOnto::editedTree)
            for (const auto& file : presetFiles)
                file.appendText ("<!-- edited -->\n");

        state.ResumeTiming();

        if (! scene.manager.restoreFromZip (scene.zip))
            state.SkipWithError ("restore failed");
    }
}
BENCHMARK_CAPTURE (restoreOf500Presets, intoEmptyRoot, RestoreOnto::emptyRoot)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (restoreOf500Presets, overSameTree, RestoreOnto::sameTree)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (restoreOf500Presets, overEditedTree, RestoreOnto::editedTree)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
