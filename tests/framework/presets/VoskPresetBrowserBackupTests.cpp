/*
 * Checks what the preset browser's backup writes and what it reports. The first test adds files
 * the list does not show and expects each stray XML file, including the one at the top of the
 * tree, to be stored byte for byte with no alert open. The non-XML file and the XML file one
 * folder deeper must stay out of the zip. The second test drives the size and count limits: an
 * oversize file is dropped with a "Backup Incomplete" alert, while too many bytes or too many
 * files fail the whole backup and leave the earlier zip as it was.
 */
#include "framework/presets/PresetBrowserFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using PresetBrowserBackupTest = testsupport::PresetBrowserFixture;

// Gives the file the requested length by resizing it, so the test never writes the bytes itself.
// ASSERT_TRUE in a void helper only returns from the helper, so the calling test carries on after
// a failure here.
void makeSparse (const juce::File& file, juce::int64 size)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.create());
    // For Huge.xml this sets 17 × 1024 × 1024 = 17,825,792 bytes.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);
}
} // namespace

TEST_F (PresetBrowserBackupTest, ABackupOfFilesTheListDoesNotShowSaysNothingIsMissing)
{
    writeTree();

    // Files the list names as not loading, and one it never looks at: none is missing from the
    // backup, so the browser has nothing to say.
    const std::pair<const char*, const char*> strays[] = {
        { "User/notes.xml", "<notes>buy strings</notes>" },
        { "User/Damaged.xml", "\x01\x02 not XML at all <<<" },
        { "User/Bad.xml", "<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]><VXPreset author=\"&a;\"/>" },
        { "Other.xml", "<Other/>" },
        { "User/README.txt", "read me" },
        { "User/Sub/Deep.xml", "<VXPreset/>" },
    };

    for (const auto& [path, text] : strays)
    {
        root().getChildFile (path).getParentDirectory().createDirectory();
        ASSERT_TRUE (root().getChildFile (path).replaceWithText (text));
    }

    // Rescans so the manager sees the tree with the strays in it before the backup is taken.
    manager.scanPresets();
    const auto zip = home.getFolder().getChildFile ("backup.zip");

    browser.backupChosenFile (zip);
    // No alert may be left open; if one is, its message text is streamed out to show why.
    EXPECT_EQ (testsupport::modalAlert(), nullptr) << testsupport::takeAlertMessage().second;

    juce::ZipFile archive (zip);

    // Files at the top of the tree are stored under "Root/", so the path on disk is found by
    // dropping that prefix, e.g. "Root/Other.xml" becomes "Other.xml".
    for (const auto* stored : { "User/notes.xml", "User/Damaged.xml", "User/Bad.xml", "Root/Other.xml" })
    {
        SCOPED_TRACE (stored);
        const auto* entry = archive.getEntry (stored);
        ASSERT_NE (entry, nullptr);
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*entry));
        ASSERT_NE (in, nullptr);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (root().getChildFile (juce::String (stored).replace ("Root/", "")).loadFileAsData (onDisk));
        juce::MemoryBlock inZip;
        in->readIntoMemoryBlock (inZip);
        EXPECT_EQ (inZip, onDisk);
    }

    // A non-XML file and a file in a subfolder of User are not stored at all.
    EXPECT_EQ (archive.getEntry ("User/README.txt"), nullptr);
    EXPECT_EQ (archive.getEntry ("User/Sub/Deep.xml"), nullptr);
}

TEST_F (PresetBrowserBackupTest, ABackupThatLeavesFilesOutOrCannotBeTakenBackSaysSo)
{
    writeTree();
    const auto zip = home.getFolder().getChildFile ("backup.zip");

    // A file larger than any restore takes cannot be carried: the backup is written without it.
    makeSparse (root().getChildFile ("User/Huge.xml"), 17 * 1024 * 1024);
    // At 17 MiB, Huge.xml is named as larger than any preset, but the zip is still written with
    // everything else.
    manager.scanPresets();
    browser.backupChosenFile (zip);
    const auto [title, text] = testsupport::takeAlertMessage();
    EXPECT_EQ (title, "Backup Incomplete");
    EXPECT_TRUE (text.contains ("The backup was written without these files:\nUser/Huge.xml: larger than any preset")) << text;
    EXPECT_TRUE (zip.existsAsFile());
    // Removed so it does not count toward the byte and file limits tested next.
    ASSERT_TRUE (root().getChildFile ("User/Huge.xml").deleteFile());

    // More bytes than a restore writes: seventeen files of 16 MiB, which are never read.
    ASSERT_TRUE (zip.replaceWithText ("an older backup"));

    // Each 16 MiB file is allowed on its own, but 17 × 16 MiB = 272 MiB goes over the 256 MB
    // total, so the whole backup fails.
    for (int i = 0; i < 17; ++i)
        makeSparse (root().getChildFile ("Large/L" + juce::String (i) + ".xml"), 16 * 1024 * 1024);

    browser.backupChosenFile (zip);
    const auto [largeTitle, largeText] = testsupport::takeAlertMessage();
    EXPECT_EQ (largeTitle, "Backup Failed");
    EXPECT_TRUE (largeText.contains ("the files come to more than the 256.0 MB one restore may write.")) << largeText;
    EXPECT_EQ (zip.loadFileAsString(), "an older backup");
    ASSERT_TRUE (root().getChildFile ("Large").deleteRecursively());

    // More files than any restore could read back: refused before anything is written.
    const auto many = root().getChildFile ("Many");
    ASSERT_TRUE (many.createDirectory());

    // 65,536 empty files, one more than 65,535, which is the largest count a 16-bit field can
    // hold.
    for (int i = 0; i < 65536; ++i)
        ASSERT_TRUE (many.getChildFile (juce::String (i) + ".xml").create());

    browser.backupChosenFile (zip);
    const auto [failedTitle, failedText] = testsupport::takeAlertMessage();
    EXPECT_EQ (failedTitle, "Backup Failed");
    EXPECT_TRUE (failedText.contains (" files, more than the 65535 one backup can hold.")) << failedText;
    // A refused backup leaves the earlier zip's contents untouched.
    EXPECT_EQ (zip.loadFileAsString(), "an older backup");
}
