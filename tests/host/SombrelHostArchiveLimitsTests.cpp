// Archives at the edges of what a zip can hold, through the real `sombrel-host presets`
// command line: entry counts around the 16-bit limit of a zip's end record (JUCE's archives and
// zip64 ones), backups of trees the scan does not read whole or a restore would not take whole,
// archives full of folder entries, archives naming one file twice, a backup of every kind of
// name the tree takes and of dates a zip cannot hold. Each case checks the exit code and the message, that
// nothing outside the preset root changed, that every preset the user had is as it was, and
// how long the run took.
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace presetscommand;
using rawtree::filesOnly;
using rawtree::snapshot;

// The most entries the end record of a zip without zip64 can count.
constexpr int maxPlainZipEntries = 65535;

const juce::String tinyPreset { "<VXPreset/>" };

juce::String timing (const ToolRun& run)
{
    return juce::String (run.wallSeconds, 2) + " s wall, " + juce::String (run.cpuSeconds, 2) + " s CPU";
}

// The end of a run's output: a restore of thousands of entries prints a line for each.
juce::String lastLines (const ToolRun& run)
{
    return run.output.length() > 2000 ? "..." + run.output.getLastCharacters (2000) : run.output;
}

void expectPrinted (const ToolRun& run, const juce::StringArray& texts)
{
    for (const auto& text : texts)
        EXPECT_TRUE (run.output.contains (text)) << "missing \"" << text << "\" in\n" << lastLines (run);
}

// Trees of tens of thousands of files: a failure names the paths that differ, not the bytes.
void expectSameTree (const rawtree::Tree& actual, const rawtree::Tree& expected)
{
    juce::StringArray differing;

    for (const auto& [path, value] : actual)
        if (auto it = expected.find (path); it == expected.end() || it->second != value)
            differing.add ((it == expected.end() ? "added " : "changed ") + juce::String (path));

    for (const auto& [path, value] : expected)
        if (actual.count (path) == 0)
            differing.add ("missing " + juce::String (path));

    EXPECT_TRUE (differing.isEmpty()) << differing.size() << " paths differ, among them:\n"
                                      << juce::StringArray (differing.begin(), juce::jmin (differing.size(), 20)).joinIntoString ("\n");
}

// What `list` counts in the scene's tree.
int listedPresets()
{
    const auto listed = runPresets ({ "list" });
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    const auto lines = juce::StringArray::fromLines (listed.output.trimEnd());
    return lines[lines.size() - 1].upToFirstOccurrenceOf (" presets", false, false).getIntValue();
}

// Entries folder/p0.xml, folder/p1.xml, ... stored as JUCE's builder writes them: its end
// record keeps the count modulo 65,536.
juce::MemoryBlock juceZipOf (const juce::String& folder, int count)
{
    testzip::ArchiveBuilder builder;

    for (int i = 0; i < count; ++i)
        builder.add (folder + "/p" + juce::String (i) + ".xml", tinyPreset, 0);

    return builder.build();
}

// The same archive ended as a zip64 writer ends one: a zip64 end record and its locator hold
// the real count, and the plain end record says 0xffff when the count does not fit.
juce::MemoryBlock asZip64 (const juce::MemoryBlock& plain, juce::uint64 count)
{
    const auto endAt = plain.getSize() - 22;
    const auto directorySize = testzip::readLittleEndian32 (plain, endAt + 12);
    const auto directoryAt = testzip::readLittleEndian32 (plain, endAt + 16);

    juce::MemoryOutputStream out;
    out.write (plain.getData(), endAt);

    const auto zip64EndAt = (juce::int64) out.getPosition();
    out.writeInt (0x06064b50);
    out.writeInt64 (44);       // size of the rest of this record
    out.writeShort (45);       // made by
    out.writeShort (45);       // needed to extract
    out.writeInt (0);          // this disk
    out.writeInt (0);          // disk of the directory
    out.writeInt64 ((juce::int64) count);
    out.writeInt64 ((juce::int64) count);
    out.writeInt64 (directorySize);
    out.writeInt64 (directoryAt);

    out.writeInt (0x07064b50);
    out.writeInt (0);
    out.writeInt64 (zip64EndAt);
    out.writeInt (1);

    const auto shortCount = (short) juce::jmin (count, (juce::uint64) 0xffff);
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort (shortCount);
    out.writeShort (shortCount);
    out.writeInt ((int) directorySize);
    out.writeInt ((int) directoryAt);
    out.writeShort (0);
    return out.getMemoryBlock();
}

// Thousands of tiny presets, as links to a few files: the test is about the archive, and a file
// system takes links on and off far quicker than files of their own.
void writeTinyPresets (const juce::File& folder, int count)
{
    constexpr int linksPerFile = 50000; // ext4 takes 65,000 at most
    ASSERT_TRUE (folder.createDirectory());

    for (int i = 0; i < count; ++i)
    {
        const auto file = folder.getChildFile ("p" + juce::String (i) + ".xml");

        if (i % linksPerFile == 0)
            ASSERT_TRUE (file.replaceWithText (tinyPreset));
        else
            ASSERT_EQ (link (folder.getChildFile ("p" + juce::String (i - i % linksPerFile) + ".xml").getFullPathName().toRawUTF8(),
                             file.getFullPathName().toRawUTF8()), 0);
    }
}

// How many of p0.xml ... p(count - 1).xml hold exactly the tiny preset, and whether nothing
// else is in the folder.
bool holdsTinyPresets (const juce::File& folder, int count)
{
    if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != count)
        return false;

    for (int i = 0; i < count; ++i)
        if (folder.getChildFile ("p" + juce::String (i) + ".xml").loadFileAsString() != tinyPreset)
            return false;

    return true;
}
} // namespace

TEST (SombrelHostArchiveLimits, ARestoreReadsEveryEntryTheArchiveHoldsOrRefusesItWhole)
{
    struct Case
    {
        int count;
        bool zip64;
        int exitCode;
        juce::StringArray printed;
        int endRecordCount = -1; // when set, what the plain end record says instead
    };

    const auto refusedWhole = [] (int count)
    {
        return juce::StringArray { "0 files written, " + juce::String (count) + " entries refused",
                                   "nothing restored from ",
                                   "holds " + juce::String (count) + " entries, more than the 65535" };
    };

    const Case cases[] = {
        { maxPlainZipEntries, false, 0, { "65535 files written, 0 entries refused", "restored into " } },
        { maxPlainZipEntries + 1, false, 1, refusedWhole (maxPlainZipEntries + 1) },
        { 70000, false, 1, refusedWhole (70000) },
        { 3, true, 0, { "3 files written, 0 entries refused" } },
        { maxPlainZipEntries, true, 0, { "65535 files written, 0 entries refused" } },
        { 70000, true, 1, refusedWhole (70000) },
        { 3, false, 1, { "0 files written, 3 entries refused", "damaged: its directory holds 3 entries, its end record counts 2" }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + (c.zip64 ? " entries, zip64" : " entries, JUCE's end record"));
        UserScene scene;
        auto plain = juceZipOf ("Many", c.count);

        if (c.endRecordCount >= 0)
            for (const auto at : { plain.getSize() - 12, plain.getSize() - 14 })
                plain[at] = (char) c.endRecordCount;

        const auto zip = scene.downloads().getChildFile ("many.zip");
        writeBytes (zip, c.zip64 ? asZip64 (plain, (juce::uint64) c.count) : plain);

        const auto many = scene.root().getChildFile ("Many");
        const auto outsideBefore = scene.outside();
        const auto rootBefore = snapshot (scene.root(), many);
        const auto run = runPresets ({ "restore", zip.getFullPathName() });
        std::cout << "[ figures  ] restore of " << c.count << (c.zip64 ? " zip64" : "") << " entries: exit "
                  << run.exitCode << ", " << timing (run) << "\n";

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << lastLines (run);
        expectPrinted (run, c.printed);
        expectSameTree (scene.outside(), outsideBefore);
        expectSameTree (snapshot (scene.root(), many), rootBefore);

        if (c.exitCode == 0)
            EXPECT_TRUE (holdsTinyPresets (many, c.count));
        else
            EXPECT_FALSE (many.exists());
    }
}

TEST (SombrelHostArchiveLimits, ABackupHoldsEveryPresetOrIsRefusedUpFront)
{
    struct Case
    {
        int presets; // listed in all, the factory presets included
        int exitCode;
        juce::StringArray printed;
    };

    const Case cases[] = {
        { maxPlainZipEntries, 0, { "backed up 65535 files" } },
        { maxPlainZipEntries + 1, 1, { "no backup written to", "65536 files, more than the 65535 one backup can hold" } },
        { 70000, 1, { "no backup written to", "70000 files, more than the 65535 one backup can hold" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.presets) + " presets");
        UserScene scene;
        const auto many = scene.root().getChildFile ("Many");
        const auto toAdd = c.presets - listedPresets();
        writeTinyPresets (many, toAdd);

        // An older backup that a refused one must not spoil.
        const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
        writeText (zip, "an older backup");

        const auto outsideBefore = scene.outside();
        const auto rootBefore = snapshot (scene.root(), many);
        const auto run = runPresets ({ "backup", zip.getFullPathName() });
        std::cout << "[ figures  ] backup of " << c.presets << " presets: exit " << run.exitCode << ", " << timing (run) << "\n";

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << lastLines (run);
        expectPrinted (run, c.printed);
        expectSameTree (snapshot (scene.root(), many), rootBefore);
        EXPECT_TRUE (holdsTinyPresets (many, toAdd));

        if (c.exitCode != 0)
        {
            expectSameTree (scene.outside(), outsideBefore);
            continue;
        }

        // Wiped and restored: every preset, byte for byte.
        ASSERT_TRUE (scene.root().deleteRecursively());
        const auto restored = runPresets ({ "restore", zip.getFullPathName() });
        std::cout << "[ figures  ] restore of that backup: exit " << restored.exitCode << ", " << timing (restored) << "\n";
        EXPECT_EQ (restored.exitCode, 0) << lastLines (restored);
        expectPrinted (restored, { juce::String (c.presets) + " files written, 0 entries refused" });
        expectSameTree (filesOnly (snapshot (scene.root(), many)), filesOnly (rootBefore));
        EXPECT_TRUE (holdsTinyPresets (many, toAdd));
    }
}

TEST (SombrelHostArchiveLimits, ABackupCarriesEveryFileTheScanWouldNotReadAndNamesIt)
{
    UserScene scene;
    const auto user = scene.root().getChildFile ("User");
    writeText (user.getChildFile ("rec.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]>\n<VXPreset author=\"&a;\"/>\n");
    writeText (user.getChildFile ("deep.xml"), juce::String::repeatedString ("<a>", 100) + juce::String::repeatedString ("</a>", 100));
    writeText (scene.root().getChildFile ("big.xml"), "<VXPreset d=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/>");

    const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
    const auto outsideBefore = scene.outside();
    const auto rootBefore = snapshot (scene.root());
    const auto run = runPresets ({ "backup", zip.getFullPathName() });

    EXPECT_FALSE (run.timedOut);
    EXPECT_EQ (run.exitCode, 0) << lastLines (run);
    expectPrinted (run, { "note: User/rec.xml: in the backup as it is, though the list does not show it: holds a document type or entity declaration",
                          "note: User/deep.xml: in the backup as it is, though the list does not show it: nests elements more than 32 deep",
                          "note: big.xml: in the backup as it is, though the list does not show it: larger than 1.0 MB" });
    EXPECT_FALSE (run.output.contains ("incomplete")) << lastLines (run);
    expectSameTree (snapshot (scene.root()), rootBefore);

    // The backup holds the files the list does not show too, as they are.
    juce::ZipFile written (zip);
    juce::StringArray names;

    for (int i = 0; i < written.getNumEntries(); ++i)
        names.add (written.getEntry (i)->filename);

    for (const auto* expected : { "Root/Init.xml", "User/Mine.xml", "Pads/Pad.xml" })
        EXPECT_TRUE (names.contains (expected)) << expected;

    for (const auto* carried : { "User/rec.xml", "User/deep.xml", "Root/big.xml" })
        EXPECT_TRUE (names.contains (carried)) << carried;

    auto outsideAfter = scene.outside();
    outsideAfter.erase ("Downloads/presets_backup.zip");
    expectSameTree (outsideAfter, outsideBefore);
}

// Files the tree lists but whose names a restore would refuse: the backup leaves them out and
// names them with the restore's own reason, so that what it holds restores whole.
TEST (SombrelHostArchiveLimits, ABackupLeavesOutAndNamesWhatARestoreWouldRefuse)
{
    struct Case
    {
        const char* folder; // below the root, made outside the tools
        const char* file;
        const char* leftOut;
    };

    const Case cases[] = {
        { "", "C:x.xml", "left out Root/C:x.xml: absolute path; rename it to back it up" },
        { "C:", "p.xml", "left out C:/p.xml: absolute path; rename it to back it up" },
        { "~Tilde", "p.xml", "left out ~Tilde/p.xml: starts with a folder named ~" },
        { "Root", "p.xml", "left out Root/p.xml: a folder cannot be named Root" },
    };

    UserScene scene;

    // Not getChildFile, which reads a leading '~' as a home folder.
    for (const auto& c : cases)
        ASSERT_TRUE (rawtree::write (*c.folder == 0 ? scene.root() : juce::File (scene.root().getFullPathName() + "/" + c.folder),
                                     c.file, presetText (c.file).toStdString()));

    const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
    const auto backup = runPresets ({ "backup", zip.getFullPathName() }, 30);
    EXPECT_FALSE (backup.timedOut);
    EXPECT_EQ (backup.exitCode, 1) << lastLines (backup);
    expectPrinted (backup, { "incomplete: 4 files are not in the backup" });

    for (const auto& c : cases)
        expectPrinted (backup, { c.leftOut });

    // The rest restores whole, nothing refused.
    const auto written = juce::ZipFile (zip).getNumEntries();
    UserScene fresh;
    const auto restore = runPresets ({ "restore", zip.getFullPathName() }, 30);
    EXPECT_FALSE (restore.timedOut);
    EXPECT_EQ (restore.exitCode, 0) << lastLines (restore);
    expectPrinted (restore, { juce::String (written) + " files written, 0 entries refused\n" });
}

TEST (SombrelHostArchiveLimits, FolderEntriesAreBoundedAndARestoreThatWroteNothingLeavesNoFolder)
{
    const auto folderEntries = [] (int count)
    {
        testzip::ArchiveBuilder builder;

        for (int i = 0; i < count; ++i)
            builder.add ("f" + juce::String (i) + "/", juce::String(), 0);

        return builder.build();
    };

    const auto userFoldersBesideAPreset = [] (int count)
    {
        testzip::ArchiveBuilder builder;

        for (int i = 0; i < count; ++i)
            builder.add ("User/f" + juce::String (i) + "/", juce::String(), 0);

        builder.add ("User/New.xml", presetText ("New"));
        return builder.build();
    };

    struct Case
    {
        const char* label;
        std::function<juce::MemoryBlock()> archive;
        int exitCode;
        juce::StringArray printed;
        juce::StringArray foldersMade; // below the root, left by the restore
        double maxWallSeconds;
        int presetsAdded = 1; // by a restore that exits 0
    };

    // Each folder beside its own preset, with or without an entry for the folder itself, as
    // `zip -r` makes one: every folder holds a file, so none counts against the bound.
    const auto foldersEachWithAPreset = [] (int count, bool folderEntries)
    {
        testzip::ArchiveBuilder builder;

        for (int i = 0; i < count; ++i)
        {
            if (folderEntries)
                builder.add ("F" + juce::String (i) + "/", juce::String(), 0);

            builder.add ("F" + juce::String (i) + "/p.xml", presetText ("p"));
        }

        return builder.build();
    };

    const juce::String bound = "that none of its files needs, more than the 1000 such folders one archive may make";

    const Case cases[] = {
        { "20,000 folder entries", [=] { return folderEntries (20000); }, 1,
          { "would make 20000 folders " + bound, "0 files written, 20000 entries refused" }, {}, 5.0 },
        { "65,535 folder entries", [=] { return folderEntries (65535); }, 1,
          { "would make 65535 folders " + bound, "0 files written, 65535 entries refused" }, {}, 10.0 },
        { "folders of the user's and new ones, and no preset", []
          {
              testzip::ArchiveBuilder b;
              b.add ("Pads/", juce::String(), 0).add ("New/", juce::String(), 0).add ("New/Sub/", juce::String(), 0);
              return b.build();
          },
          1, { "0 files written, 0 entries refused, 3 folder entries", "nothing restored from ", "it holds no preset" }, {}, 5.0 },
        { "1,000 folder entries beside a preset", [=] { return userFoldersBesideAPreset (1000); },
          0, { "1 file written, 0 entries refused, 1000 folder entries\n" }, { "User/f0", "User/f999" }, 5.0 },
        { "1,001 folder entries beside a preset", [=] { return userFoldersBesideAPreset (1001); },
          1, { "nothing restored from ", "would make 1001 folders " + bound, "0 files written, 1002 entries refused" }, {}, 5.0 },
        { "1,500 folders each with a preset", [=] { return foldersEachWithAPreset (1500, false); },
          0, { "1500 files written, 0 entries refused\n" }, { "F0", "F1499" }, 10.0, 1500 },
        { "1,500 folder entries each beside its preset", [=] { return foldersEachWithAPreset (1500, true); },
          0, { "1500 files written, 0 entries refused, 1500 folder entries\n" }, { "F0", "F1499" }, 10.0, 1500 },
        { "an entry for the root folder itself beside a preset", []
          {
              testzip::ArchiveBuilder b;
              b.add ("Root/", juce::String(), 0).add ("Root/New.xml", presetText ("New"));
              return b.build();
          },
          0, { "1 file written, 0 entries refused, 1 entry passed over (no preset file)\n" }, {}, 5.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UserScene scene;
        const auto zip = scene.downloads().getChildFile ("folders.zip");
        writeBytes (zip, c.archive());

        const auto outsideBefore = scene.outside();
        const auto rootBefore = snapshot (scene.root());
        const auto run = runPresets ({ "restore", zip.getFullPathName() });
        std::cout << "[ figures  ] restore of " << c.label << ": exit " << run.exitCode << ", " << timing (run) << "\n";

        EXPECT_FALSE (run.timedOut);
        EXPECT_LT (run.wallSeconds, c.maxWallSeconds);
        EXPECT_EQ (run.exitCode, c.exitCode) << lastLines (run);
        expectPrinted (run, c.printed);
        expectSameTree (scene.outside(), outsideBefore);

        for (const auto& folder : c.foldersMade)
            EXPECT_TRUE (scene.root().getChildFile (folder).isDirectory()) << folder;

        // A refused restore leaves the tree as it was; the others add their presets.
        if (c.exitCode != 0)
            expectSameTree (snapshot (scene.root()), rootBefore);
        else
            EXPECT_EQ (filesOnly (snapshot (scene.root())).size(), filesOnly (rootBefore).size() + (size_t) c.presetsAdded);
    }
}

TEST (SombrelHostArchiveLimits, AnEntryNamedTwiceKeepsTheFirstAndReportsTheSecond)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* written; // below the root
    };

    const Case cases[] = {
        { "User/Twice.xml", "User/Twice.xml", "User/Twice.xml" },
        { "Root/Twice.xml", "Twice.xml", "Twice.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.second);
        UserScene scene;
        testzip::ArchiveBuilder builder;
        builder.add (c.first, presetText ("first")).add (c.second, presetText ("second")).add ("User/Other.xml", presetText ("other"));
        const auto zip = scene.downloads().getChildFile ("twice.zip");
        ASSERT_TRUE (builder.writeTo (zip));

        const auto outsideBefore = scene.outside();
        auto expectedRoot = filesOnly (snapshot (scene.root()));
        const auto run = runPresets ({ "restore", zip.getFullPathName() });

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, 1) << lastLines (run);
        expectPrinted (run, { "refused " + juce::String (c.second) + ": a second entry for " + c.written + "; the first one is kept",
                              "2 files written, 1 entry refused" });

        // Written once: printed, and only once.
        const auto wroteLine = "wrote " + juce::String (c.written) + "\n";
        EXPECT_GE (run.output.indexOf (wroteLine), 0) << lastLines (run);
        EXPECT_EQ (run.output.indexOf (wroteLine), run.output.lastIndexOf (wroteLine)) << lastLines (run);

        expectSameTree (scene.outside(), outsideBefore);

        expectedRoot[c.written] = "file:" + presetText ("first").toStdString();
        expectedRoot["User/Other.xml"] = "file:" + presetText ("other").toStdString();
        expectSameTree (filesOnly (snapshot (scene.root())), expectedRoot);
    }
}

// Every kind of name the tree takes, backed up and restored into a fresh HOME: the listing and
// every file come back as they were. The names come through the tool where it makes them (a
// folder, an import into the root, a pack) and as files the user put there, which the tree lists.
TEST (SombrelHostArchiveLimits, EveryTreeTheToolsMakeRestoresWhole)
{
    constexpr int foldersOfTheirOwn = 1001; // one past the bound on folders an archive may make alone

    UserScene scene;
    const auto src = scene.home.getFolder().getChildFile ("src");
    const auto root = scene.root();

    const auto importInto = [&] (const std::string& name, const juce::String& folder)
    {
        ASSERT_TRUE (rawtree::write (src, name, presetText (juce::String::fromUTF8 (name.c_str())).toStdString()));
        const auto run = runPresets ({ "import", src.getFullPathName() + "/" + juce::String::fromUTF8 (name.c_str()), "--folder", folder }, 30);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    };

    const auto longAscii = std::string (251, 'a') + ".xml";                                           // 255 bytes
    const auto longAccented = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 125) + ".xml"; // 254 bytes
    const auto longKanji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\xbc\xa2"), 85);          // 255 bytes

    for (const auto* folder : { "Caf\xc3\xa9 \xe2\x80\x94 n\xc2\xba 2", "root", " Old " })
        ASSERT_EQ (runPresets ({ "mkdir", juce::String::fromUTF8 (folder) }, 30).exitCode, 0) << folder;

    ASSERT_EQ (runPresets ({ "mkdir", longKanji }, 30).exitCode, 0);

    importInto ("~x.xml", "");
    importInto ("~x.xml", ""); // numbered beside the first, not read as a home folder
    importInto ("~.xml", "");
    importInto ("Root.xml", "");
    importInto (longAscii, "");
    importInto ("~Pad.xml", "User");
    importInto ("It's 50% [x] & y; #1.xml", "User");
    importInto ("\xf0\x9f\x8e\xb9 Gr\xc3\xbc\xc3\x9f" "e.xml", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x94 n\xc2\xba 2"));
    importInto (longAccented.toStdString(), longKanji);
    importInto ("x.xml", "root");
    importInto ("x.xml", " Old ");

    // The deepest the tree lists: a pack's presets, three levels down.
    for (const auto* pack : { "Pack One", "\xe6\xbc\xa2\xe5\xad\x97" })
    {
        testzip::ArchiveBuilder builder;
        builder.add ("a.xml", presetText ("a")).add ("~b.xml", presetText ("b"));
        const auto zip = src.getChildFile (juce::String::fromUTF8 (pack) + ".zip");
        ASSERT_TRUE (builder.writeTo (zip));
        const auto run = runPresets ({ "install-expansion", zip.getFullPathName() }, 30);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    for (int i = 0; i < foldersOfTheirOwn; ++i)
        writeText (root.getChildFile ("Folder " + juce::String (i).paddedLeft ('0', 4)).getChildFile ("p.xml"), presetText ("p"));

    const auto listed = runPresets ({ "list" }, 60);
    ASSERT_EQ (listed.exitCode, 0) << lastLines (listed);
    const auto numListed = listedPresets();
    ASSERT_GT (numListed, foldersOfTheirOwn);

    const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
    const auto backup = runPresets ({ "backup", zip.getFullPathName() }, 120);
    std::cout << "[ figures  ] backup of " << numListed << " presets: exit " << backup.exitCode << ", " << timing (backup) << "\n";
    EXPECT_FALSE (backup.timedOut);
    ASSERT_EQ (backup.exitCode, 0) << lastLines (backup);
    expectPrinted (backup, { "backed up " + juce::String (numListed) + " files" });

    UserScene fresh;
    const auto restore = runPresets ({ "restore", zip.getFullPathName() }, 120);
    std::cout << "[ figures  ] restore of that backup into a fresh HOME: exit " << restore.exitCode << ", " << timing (restore) << "\n";
    EXPECT_FALSE (restore.timedOut);
    EXPECT_EQ (restore.exitCode, 0) << lastLines (restore);
    expectPrinted (restore, { juce::String (numListed) + " files written, 0 entries refused\n" });

    // The fresh scene's own presets are in the backup too, so the trees match whole.
    const auto relisted = runPresets ({ "list" }, 60);
    EXPECT_EQ (relisted.output.fromFirstOccurrenceOf ("\n", false, false), listed.output.fromFirstOccurrenceOf ("\n", false, false));
    expectSameTree (filesOnly (snapshot (fresh.root())), filesOnly (snapshot (root)));

    for (const auto* name : { "~x.xml", "~x (2).xml", "~.xml", "User/~Pad.xml", "Expansions/Pack One/~b.xml", "Folder 1000/p.xml" })
        EXPECT_TRUE (rawtree::exists (fresh.root(), name)) << name;
}

// A zip stores a date from 1980 to 2107, to the even second; a file's time outside that (a clock
// reset to zero, an old archive's dates, a clock far ahead) is stored as the nearest one it can hold.
TEST (SombrelHostArchiveLimits, PresetTimesOutsideWhatAZipHoldsAreStoredAsTheNearestItCan)
{
    struct Case
    {
        const char* name;
        juce::Time modified;
        juce::Time stored;
    };

    const Case cases[] = {
        { "Epoch.xml", juce::Time (1000), juce::Time (1980, 0, 1, 0, 0, 0) }, // JUCE sets no time of 0 itself
        { "Seventies.xml", juce::Time (1975, 5, 15, 10, 30, 0), juce::Time (1980, 0, 1, 0, 0, 0) },
        { "LastBefore.xml", juce::Time (1979, 11, 31, 23, 59, 58), juce::Time (1980, 0, 1, 0, 0, 0) },
        { "FirstDay.xml", juce::Time (1980, 0, 1, 0, 0, 0), juce::Time (1980, 0, 1, 0, 0, 0) },
        { "Now.xml", juce::Time (2026, 5, 1, 12, 34, 56), juce::Time (2026, 5, 1, 12, 34, 56) },
        { "OddSecond.xml", juce::Time (2026, 5, 1, 12, 59, 59), juce::Time (2026, 5, 1, 12, 59, 58) }, // a zip keeps even seconds
        { "LastDay.xml", juce::Time (2107, 11, 31, 23, 59, 58), juce::Time (2107, 11, 31, 23, 59, 58) },
        { "Far.xml", juce::Time (2150, 5, 1, 0, 0, 0), juce::Time (2107, 11, 31, 23, 59, 58) },
    };

    UserScene scene;
    const auto user = scene.root().getChildFile ("User");

    for (const auto& c : cases)
    {
        const auto file = user.getChildFile (c.name);
        writeText (file, presetText (c.name));
        ASSERT_TRUE (file.setLastModificationTime (c.modified)) << c.name;
        ASSERT_EQ (file.getLastModificationTime().getYear(), c.modified.getYear()) << c.name;
    }

    const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
    const auto backup = runPresets ({ "backup", zip.getFullPathName() }, 30);
    EXPECT_FALSE (backup.timedOut);
    ASSERT_EQ (backup.exitCode, 0) << lastLines (backup);

    juce::ZipFile written (zip);

    for (const auto& c : cases)
    {
        const auto* entry = written.getEntry ("User/" + juce::String (c.name));
        ASSERT_NE (entry, nullptr) << c.name;
        EXPECT_EQ (entry->fileTime.toString (true, true, true, true), c.stored.toString (true, true, true, true)) << c.name;
    }

    UserScene fresh;
    const auto restore = runPresets ({ "restore", zip.getFullPathName() }, 30);
    EXPECT_FALSE (restore.timedOut);
    EXPECT_EQ (restore.exitCode, 0) << lastLines (restore);

    for (const auto& c : cases)
        EXPECT_EQ (fresh.root().getChildFile ("User").getChildFile (c.name).loadFileAsString(), presetText (c.name)) << c.name;
}
