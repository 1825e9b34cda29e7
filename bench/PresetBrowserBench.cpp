// The preset browser blocks the message thread while it opens (a rescan of the tree and
// both lists) and while it paints: opening on a large tree, and a full paint at 2x size.
#include "processor/SombrelProcessor.h"
#include "framework/presets/VoskPresetBrowser.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numFolders = 20;
constexpr int presetsPerFolder = 25;

// 500 full presets in 20 folders and nothing else; the last one is current.
struct LargeTree
{
    LargeTree()
    {
        auto& manager = processor.getPresetManager();
        const auto root = manager.getPresetsRoot();

        for (const auto& child : root.findChildFiles (juce::File::findFilesAndDirectories, false))
            child.deleteRecursively();

        for (int f = 0; f < numFolders; ++f)
        {
            const auto folder = root.getChildFile ("Folder " + juce::String (f + 1).paddedLeft ('0', 2));
            folder.createDirectory();

            for (int p = 0; p < presetsPerFolder; ++p)
            {
                const auto name = "Preset " + juce::String (p + 1).paddedLeft ('0', 2);
                manager.writePresetFile (folder.getChildFile (name + ".xml"), name, "Bench", {});
            }
        }

        manager.scanPresets();
        manager.applyPreset (manager.presets.getLast());
        browser.setPresetManager (&manager);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    SombrelProcessor processor;
    VoskPresetBrowser browser;
};

void browserShowOnLargeTree (benchmark::State& state)
{
    LargeTree tree;
    tree.browser.setSize (1000, 600);

    for (auto _ : state)
    {
        tree.browser.show();
        benchmark::DoNotOptimize (tree.browser.getFolderPresets().size());
    }

    state.counters["presets"] = (double) tree.processor.getPresetManager().presets.size();
}
BENCHMARK (browserShowOnLargeTree)->Unit (benchmark::kMillisecond);

void browserFullPaintAtDoubleSize (benchmark::State& state)
{
    LargeTree tree;
    tree.browser.setSize (1800, 1200);
    tree.browser.show();
    tree.browser.presetClicked (3);

    juce::Image image (juce::Image::ARGB, 1800, 1200, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        tree.browser.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 60));
    }
}
BENCHMARK (browserFullPaintAtDoubleSize)->Unit (benchmark::kMillisecond);
} // namespace
