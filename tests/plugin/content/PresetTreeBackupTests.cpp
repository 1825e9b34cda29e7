// The plug-in's own first-start tree survives a backup, a wiped folder and a restore.
#include "processor/SombrelProcessor.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

TEST (SombrelPresetBackup, FirstStartTreeComesBackByteForByte)
{
    TemporaryHome home;
    SombrelProcessor processor;
    auto& manager = processor.getPresetManager();

    // Three user presets join the factory set, one of them in the folder made on the line before,
    // so the backup has to carry user files as well as the first-start ones.
    ASSERT_TRUE (manager.savePreset ("Mine", "User", "User", ""));
    ASSERT_TRUE (manager.createFolder ("Pads"));
    ASSERT_TRUE (manager.savePreset ("Warm Pad", "Pads", "", ""));
    ASSERT_TRUE (manager.savePreset ("Top", "", "", ""));

    int factoryPresets = 0;
    for (const auto& preset : manager.presets)
        factoryPresets += preset.isFactory ? 1 : 0;
    // All 48 factory presets must be installed before the backup, or the comparison below could
    // pass on a partial tree.
    ASSERT_EQ (factoryPresets, 48);

    const auto listed = [&manager]
    {
        juce::StringArray entries;
        for (const auto& preset : manager.presets)
            entries.add (preset.category + "/" + preset.name);
        return entries;
    };

    const auto root = manager.getPresetsRoot();
    rawtree::Tree files;
    // Snapshot entries whose value is "folder" are left out, so only files are compared; the size
    // check then wants exactly one file per listed preset.
    for (const auto& [path, value] : rawtree::snapshot (root))
        if (value != "folder")
            files[path] = value;

    const auto listBefore = listed();
    ASSERT_EQ (files.size(), (size_t) listBefore.size());

    const auto zipFile = home.getFolder().getChildFile ("presets_backup.zip");
    ASSERT_TRUE (manager.backupToZip (zipFile));
    // Deleting the whole root and rescanning to an empty list makes sure that what follows comes
    // from the zip, not from files left on disk.
    ASSERT_TRUE (root.deleteRecursively());
    manager.scanPresets();
    ASSERT_TRUE (manager.presets.isEmpty());

    ASSERT_TRUE (manager.restoreFromZip (zipFile));
    rawtree::Tree restored;
    for (const auto& [path, value] : rawtree::snapshot (root))
        if (value != "folder")
            restored[path] = value;

    // The restored files must give the same path-to-value map as before the wipe, and the listing
    // the same category/name entries in the same order.
    EXPECT_EQ (restored, files);
    EXPECT_EQ (listed(), listBefore);
    ASSERT_TRUE (manager.loadPreset ("Warm Pad"));
}
