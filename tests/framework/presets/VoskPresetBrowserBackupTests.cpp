#include "framework/presets/PresetBrowserFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using PresetBrowserBackupTest = testsupport::PresetBrowserFixture;
} // namespace

TEST_F (PresetBrowserBackupTest, ABackupThatLeavesFilesOutOrCannotBeTakenBackSaysSo)
{
    writeTree();
    ASSERT_TRUE (root().getChildFile ("User/Bad.xml").replaceWithText ("<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]><VXPreset author=\"&a;\"/>"));
    manager.scanPresets();
    const auto zip = home.getFolder().getChildFile ("backup.zip");

    // A file the scan would not read is not in the backup, and the user is told.
    browser.backupChosenFile (zip);
    const auto [title, text] = testsupport::takeAlertMessage();
    EXPECT_EQ (title, "Backup Incomplete");
    EXPECT_TRUE (text.contains ("User/Bad.xml: holds a document type or entity declaration")) << text;
    EXPECT_TRUE (zip.existsAsFile());

    // More presets than any restore could read back: refused before anything is written.
    ASSERT_TRUE (zip.replaceWithText ("an older backup"));
    const auto listed = manager.presets.getFirst();

    while (manager.presets.size() <= 65535)
        manager.presets.add (listed);

    browser.backupChosenFile (zip);
    const auto [failedTitle, failedText] = testsupport::takeAlertMessage();
    EXPECT_EQ (failedTitle, "Backup Failed");
    EXPECT_TRUE (failedText.contains ("65536 presets, more than the 65535 one backup can hold.")) << failedText;
    EXPECT_EQ (zip.loadFileAsString(), "an older backup");

    // More bytes than a restore writes: seventeen presets of 16 MiB, which are never read.
    const auto large = root().getChildFile ("User/Large.xml");
    ASSERT_TRUE (large.create());
    std::filesystem::resize_file (large.getFullPathName().toStdString(), 16 * 1024 * 1024);
    manager.presets.clearQuick();
    auto largeEntry = listed;
    largeEntry.file = large;

    for (int i = 0; i < 17; ++i)
        manager.presets.add (largeEntry);

    browser.backupChosenFile (zip);
    const auto [largeTitle, largeText] = testsupport::takeAlertMessage();
    EXPECT_EQ (largeTitle, "Backup Failed");
    EXPECT_TRUE (largeText.contains ("the presets come to more than the 256.0 MB one restore may write.")) << largeText;
    EXPECT_EQ (zip.loadFileAsString(), "an older backup");
}
