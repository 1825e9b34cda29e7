/*
 * Tests the preset manager's four archive operations: backup to zip, restore from zip, expansion
 * install and factory-pack import. Each test builds a throwaway home with a presets root
 * (PresetFixture) and writes real or crafted archives (ArchiveBuilder). It then compares rawtree
 * snapshots of whole folders taken before and after. FileSizeCap forces writes to fail partway.
 * The three import routes share HostileScene, which plants sentinel files around the root. That
 * scene drives hostile entries, colliding entries, failed writes and randomly mutated backups
 * through each route. Outcomes are read from the FileReport lists of written and refused entries.
 */
#include "framework/presets/VoskPresetManager.h"
#include "framework/files/zip/VoskZipExtractor.h"
#include "framework/presets/VoskPresetNames.h"
#include "support/FileSizeCap.h"
#include "support/HostileArchives.h"
#include "support/PresetTestProcessor.h"
#include "support/RawTree.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <random>
#include <vector>

namespace
{
using testsupport::PresetFixture;
using testzip::ArchiveBuilder;
using rawtree::filesOnly;

// Creates the parent folders first, so tests can write nested paths such as "Expansions/P/B.xml"
// in a single call.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

juce::String presetText (const juce::String& name)
{
    // A minimal preset whose presetName attribute is the name the tests look up later, for example
    // in rootPresetNames.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"" + name
           + "\" author=\"a\"><PARAMS><PARAM id=\"gain\" value=\"0.3\"/></PARAMS></VXPreset>\n";
}

juce::StringArray entryNames (const juce::File& zipFile)
{
    // Entry names in the order they are stored in the archive, which the backup test compares
    // against the list order.
    juce::ZipFile zip (zipFile);
    juce::StringArray names;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);

    return names;
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    // Raw archive bytes, compared whole to prove a file did or did not change.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

TEST (VoskPresetArchives, BackupHoldsEveryListedPresetAndRestoresItByteForByte)
{
    PresetFixture f;
    const auto root = f.root();
    writeText (root.getChildFile ("Init.xml"), presetText ("Init"));
    writeText (root.getChildFile ("User/A.xml"), presetText ("A"));
    writeText (root.getChildFile ("Expansions/P/B.xml"), presetText ("B"));
    f.manager.scanPresets();

    const auto zipFile = f.home.getFolder().getChildFile ("presets_backup.zip");
    ASSERT_TRUE (f.manager.backupToZip (zipFile));

    juce::StringArray inListOrder;
    // Rebuilds the expected entry names from the manager's list, mapping an empty category to
    // "Root". The backup must store its entries in this same order.
    for (const auto& preset : f.manager.presets)
        inListOrder.add ((preset.category.isEmpty() ? juce::String ("Root") : preset.category) + "/" + preset.file.getFileName());

    auto expected = juce::StringArray { "Root/Init.xml", "User/A.xml", "Expansions/P/B.xml" };
    EXPECT_EQ (entryNames (zipFile), inListOrder);
    auto sortedNames = entryNames (zipFile);
    // Both sides are sorted, so this second check concerns only which names are present, whatever
    // their order.
    sortedNames.sort (false);
    expected.sort (false);
    EXPECT_EQ (sortedNames, expected);
    // Reads the compression method from each local header. Method 8 is deflate, so every entry
    // must be compressed.
    EXPECT_EQ (testzip::localHeaderMethods (fileBytes (zipFile)), (juce::Array<int> { 8, 8, 8 }));

    // Into an empty root: the same files, byte for byte.
    const auto before = filesOnly (rawtree::snapshot (root));
    ASSERT_TRUE (root.deleteRecursively());
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));
    EXPECT_EQ (filesOnly (rawtree::snapshot (root)), before);
    EXPECT_EQ (f.manager.presets.size(), 3);

    // Same names are replaced without asking.
    writeText (root.getChildFile ("User/A.xml"), "changed since");
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));
    EXPECT_EQ (root.getChildFile ("User/A.xml").loadFileAsString(), presetText ("A"));

    // An edit that keeps the size is no less an edit.
    writeText (root.getChildFile ("User/A.xml"), presetText ("A").replace ("0.3", "0.7"));
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));
    EXPECT_EQ (root.getChildFile ("User/A.xml").loadFileAsString(), presetText ("A"));

    // A second backup onto the same file is an archive of the tree as it is now.
    writeText (root.getChildFile ("User/C.xml"), presetText ("C"));
    f.manager.scanPresets();
    ASSERT_TRUE (f.manager.backupToZip (zipFile));
    EXPECT_EQ (entryNames (zipFile).size(), 4);
    EXPECT_TRUE (entryNames (zipFile).contains ("User/C.xml"));
    // The ".*" pattern matches names beginning with a dot. Finding none shows that rewriting the
    // archive left no hidden temporary file beside it.
    EXPECT_EQ (zipFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (VoskPresetArchives, BackupStoresTheBytesOfALinkedPresetNotTheLink)
{
    PresetFixture f;
    const auto elsewhere = f.home.getFolder().getChildFile ("Elsewhere/Kept.xml");
    writeText (elsewhere, presetText ("Kept"));
    // The link is created at User/Kept.xml and points to the file outside the root.
    ASSERT_TRUE (elsewhere.createSymbolicLink (f.root().getChildFile ("User/Kept.xml"), false));
    f.manager.scanPresets();

    const auto zipFile = f.home.getFolder().getChildFile ("backup.zip");
    ASSERT_TRUE (f.manager.backupToZip (zipFile));
    juce::ZipFile zip (zipFile);
    ASSERT_EQ (zip.getNumEntries(), 1);
    // The stored entry must hold the target's bytes, not a link record.
    EXPECT_FALSE (zip.getEntry (0)->isSymbolicLink);

    ASSERT_TRUE (f.root().deleteRecursively());
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));
    EXPECT_EQ (f.root().getChildFile ("User/Kept.xml").loadFileAsString(), presetText ("Kept"));
    EXPECT_FALSE (f.root().getChildFile ("User/Kept.xml").isSymbolicLink());
}

TEST (VoskPresetArchives, AFailedBackupLeavesTheOlderOneUntouched)
{
    PresetFixture f;
    const auto root = f.root();
    writeText (root.getChildFile ("User/A.xml"), presetText ("A"));
    f.manager.scanPresets();
    const auto zipFile = f.home.getFolder().getChildFile ("presets_backup.zip");
    ASSERT_TRUE (f.manager.backupToZip (zipFile));
    const auto older = fileBytes (zipFile);

    // Random text does not compress, so the new archive outgrows the cap.
    juce::Random random (3);
    juce::String noise;
    for (int i = 0; i < 20000; ++i)
        noise << juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)));
    writeText (root.getChildFile ("User/Big.xml"), "<VXPreset noise=\"" + noise + "\"/>");
    f.manager.scanPresets();

    {
        // The cap lasts only for this block, so later writes in the test are not limited by it.
        const testsupport::FileSizeCap cap ((rlim_t) older.getSize() + 4096);
        EXPECT_FALSE (f.manager.backupToZip (zipFile));
    }
    // The failed attempt must leave the earlier archive in place, byte for byte.
    EXPECT_EQ (fileBytes (zipFile), older);

    // A folder in the way of the target.
    ASSERT_TRUE (root.getChildFile ("User/Big.xml").deleteFile());
    const auto blocked = f.home.getFolder().getChildFile ("blocked.zip");
    // A folder named blocked.zip, holding a file, sits where the archive should go.
    writeText (blocked.getChildFile ("keep.txt"), "kept");
    f.manager.scanPresets();
    vosk::FileReport report;
    EXPECT_FALSE (f.manager.backupToZip (blocked, &report));
    // The failure text is checked, and the folder's contents must survive the refused backup.
    EXPECT_TRUE (report.failure.contains ("a folder, not a file")) << report.failure;
    EXPECT_EQ (blocked.getChildFile ("keep.txt").loadFileAsString(), "kept");
    // No hidden leftovers may appear in the home folder either.
    EXPECT_EQ (f.home.getFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (VoskPresetArchives, RestoreOfNothingChangesNothing)
{
    PresetFixture f;
    const auto folder = f.home.getFolder();
    ASSERT_TRUE (ArchiveBuilder().writeTo (folder.getChildFile ("empty.zip")));
    // One archive with no entries, one file that is not a zip, and below a name that does not
    // exist. Each must be refused.
    writeText (folder.getChildFile ("text.zip"), "this is not a zip archive");

    // Written after the last scan: a rescan would list it.
    writeText (f.root().getChildFile ("User/Unscanned.xml"), presetText ("Unscanned"));
    const auto before = rawtree::snapshot (f.root());

    for (const auto* name : { "empty.zip", "text.zip", "missing.zip" })
    {
        EXPECT_FALSE (f.manager.restoreFromZip (folder.getChildFile (name))) << name;
        EXPECT_FALSE (f.manager.allPresetNames.contains ("Unscanned")) << name;
        // The root must be unchanged after each refused restore.
        EXPECT_EQ (rawtree::snapshot (f.root()), before) << name;
    }
}

TEST (VoskPresetArchives, RestorePlacesEntriesAsStored)
{
    PresetFixture f;
    const auto zipFile = f.home.getFolder().getChildFile ("mixed.zip");
    // Only the exact prefix "Root/" maps to the presets root. A folder entry such as "Empty/"
    // creates the folder. A backslash acts as a separator, so "User\\Back.xml" lands in User.
    // Entries nested deeper than one folder are refused.
    ASSERT_TRUE (ArchiveBuilder()
                     .add ("Root/", juce::String())
                     .add ("Root/Top.xml", presetText ("Top"))
                     .add ("root/x.xml", presetText ("x"))  // only "Root/" exactly means the root
                     .add ("Empty/", juce::String())
                     .add ("Mine/Deep/d.xml", presetText ("d"))
                     .add ("User\\Back.xml", presetText ("Back"))
                     .writeTo (zipFile));

    vosk::FileReport report;
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile, &report));
    const auto root = f.root();
    EXPECT_EQ (root.getChildFile ("Top.xml").loadFileAsString(), presetText ("Top"));
    EXPECT_TRUE (root.getChildFile ("root/x.xml").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Empty").isDirectory());
    // Deeper than the list looks, it would be written and never seen again.
    EXPECT_FALSE (root.getChildFile ("Mine").exists());
    EXPECT_TRUE (root.getChildFile ("User/Back.xml").existsAsFile());
    // Written paths are relative to the root and in archive order, with the "Root/" prefix
    // removed.
    EXPECT_EQ (report.written, (juce::StringArray { "Top.xml", "root/x.xml", "User/Back.xml" }));
    EXPECT_EQ (report.refused, juce::StringArray { "Mine/Deep/d.xml: " + vosk::deeperRefusal });
    // The restore rescans afterwards, so the new root preset is listed straight away.
    EXPECT_TRUE (f.manager.rootPresetNames.contains ("Top"));
}

TEST (VoskPresetArchives, ExpansionTakesOnlyItsPresetEntries)
{
    PresetFixture f;
    const auto zipFile = f.home.getFolder().getChildFile ("My Pack.zip");
    // The archive's file name without ".zip" names the pack folder under Expansions. Only
    // top-level .xml entries, in any letter case, are installed.
    ASSERT_TRUE (ArchiveBuilder()
                     .add ("a.xml", presetText ("a"))
                     .add ("b.XML", presetText ("b"))
                     .add ("readme.txt", "read me")
                     .add ("Sub/c.xml", presetText ("c"))
                     .writeTo (zipFile));

    ASSERT_TRUE (f.manager.installExpansion (zipFile));
    const auto pack = f.root().getChildFile ("Expansions/My Pack");
    EXPECT_TRUE (f.manager.categories.contains ("Expansions/My Pack"));
    // ".XML" is a preset as the list takes it, in any case.
    const auto listed = f.manager.getPresetsInCategory ("Expansions/My Pack");
    ASSERT_EQ (listed.size(), 2);
    EXPECT_EQ (listed[0].name, "a");
    EXPECT_EQ (listed[1].name, "b");
    // Presets in the pack are flagged as expansion presets and not as factory ones.
    EXPECT_TRUE (listed[0].isExpansion);
    EXPECT_FALSE (listed[0].isFactory);
    EXPECT_FALSE (pack.getChildFile ("Sub").exists()); // refused: the list would not show it
    EXPECT_TRUE (pack.getChildFile ("b.XML").existsAsFile());
    EXPECT_FALSE (pack.getChildFile ("readme.txt").exists());

    // Installing it again replaces its files.
    writeText (pack.getChildFile ("a.xml"), "edited");
    ASSERT_TRUE (f.manager.installExpansion (zipFile));
    // A second install overwrites the edited file with the archive's copy.
    EXPECT_EQ (pack.getChildFile ("a.xml").loadFileAsString(), presetText ("a"));
}

TEST (VoskPresetArchives, ExpansionWithNothingToInstallLeavesNoFolder)
{
    struct Case
    {
        const char* zipName;
        std::function<void (ArchiveBuilder&)> fill;
    };

    // Each archive yields nothing installable: no preset entries, only entries that escape, no
    // entries at all, or only folders. Some also have a file name that would make a bad pack
    // folder: a leading "~", ".." (the name "...zip" less its extension), or the plain name Root.
    const Case cases[] = {
        { "Sounds.zip", [] (ArchiveBuilder& b) { b.add ("loop.wav", "RIFF"); } },
        { "Hostile.zip", [] (ArchiveBuilder& b) { b.add ("../evil.xml", "x").add ("~/evil.xml", "x"); } },
        { "Empty.zip", [] (ArchiveBuilder&) {} },
        { "Folders.zip", [] (ArchiveBuilder& b) { b.add ("Sub/", juce::String(), 0).add ("Sub/Deeper/", juce::String(), 0); } },
        { "~Tilde.zip", [] (ArchiveBuilder& b) { b.add ("a.xml", presetText ("a")); } },
        { "...zip", [] (ArchiveBuilder& b) { b.add ("a.xml", presetText ("a")); } },
        { "Root.zip", [] (ArchiveBuilder& b) { b.add ("a.xml", presetText ("a")); } },
    };

    for (const auto& c : cases)
    {
        PresetFixture f;
        ArchiveBuilder builder;
        c.fill (builder);
        // Not getChildFile: it reads a leading "~" as a home folder.
        const juce::File zipFile (f.home.getFolder().getFullPathName() + "/" + c.zipName);
        ASSERT_TRUE (builder.writeTo (zipFile));
        const auto before = rawtree::snapshot (f.home.getFolder());

        EXPECT_FALSE (f.manager.installExpansion (zipFile)) << c.zipName;
        // A refused install must leave the home folder exactly as before, with no empty pack
        // folder created.
        EXPECT_EQ (rawtree::snapshot (f.home.getFolder()), before) << c.zipName;
        // Covers the case where the Expansions folder exists but is empty, as well as the case
        // where it is missing.
        EXPECT_EQ (f.root().getChildFile ("Expansions").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // An installed pack stays when a later zip of the same name brings nothing.
    PresetFixture f;
    const auto zipFile = f.home.getFolder().getChildFile ("Pack.zip");
    ASSERT_TRUE (ArchiveBuilder().add ("a.xml", presetText ("a")).writeTo (zipFile));
    ASSERT_TRUE (f.manager.installExpansion (zipFile));
    // The same archive name is rewritten with only a non-preset entry in it.
    ASSERT_TRUE (ArchiveBuilder().add ("a.wav", "RIFF").writeTo (zipFile));
    EXPECT_FALSE (f.manager.installExpansion (zipFile));
    // That failed second install must not remove the pack the first install made.
    EXPECT_TRUE (f.root().getChildFile ("Expansions/Pack/a.xml").existsAsFile());
    EXPECT_FALSE (f.manager.installExpansion (f.home.getFolder().getChildFile ("Missing.zip")));
}

TEST (VoskPresetArchives, FactoryPackGoesIntoTheChosenFolderAndKeepsClashingFiles)
{
    PresetFixture f;
    const auto root = f.root();
    const auto zipFile = f.home.getFolder().getChildFile ("pack.zip");
    // Two presets and a text file, imported into the existing Factory folder, which already holds
    // an x.xml.
    ASSERT_TRUE (ArchiveBuilder()
                     .add ("x.xml", presetText ("new x"))
                     .add ("y.xml", presetText ("y"))
                     .add ("notes.txt", "notes")
                     .writeTo (zipFile));

    writeText (root.getChildFile ("Factory/x.xml"), presetText ("old x"));
    ASSERT_TRUE (f.manager.importFactoryPack (zipFile, "Factory"));
    EXPECT_EQ (root.getChildFile ("Factory/x.xml").loadFileAsString(), presetText ("old x"));
    // On a name clash the existing file stays, and the incoming file is numbered beside it as "x
    // (2).xml".
    EXPECT_EQ (root.getChildFile ("Factory/x (2).xml").loadFileAsString(), presetText ("new x"));
    EXPECT_TRUE (root.getChildFile ("Factory/y.xml").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("Factory/notes.txt").exists());
    // The list shows x, x (2) and y.
    EXPECT_EQ (f.manager.getPresetsInCategory ("Factory").size(), 3);

    // An empty key imports into the root itself. A key two folders deep, such as "Expansions/P",
    // is also accepted.
    ASSERT_TRUE (f.manager.importFactoryPack (zipFile, ""));
    EXPECT_TRUE (f.manager.rootPresetNames.contains ("y"));
    ASSERT_TRUE (f.manager.importFactoryPack (zipFile, "Expansions/P"));
    EXPECT_TRUE (root.getChildFile ("Expansions/P/y.xml").existsAsFile());

    // Keys that leave the root, or reach below a folder, touch nothing.
    const auto before = rawtree::snapshot (f.home.getFolder());

    // These keys either escape the root (parent steps, absolute paths, "~", or backslash parent
    // steps) or go a level deeper than the list shows. Each must fail without writing anything.
    for (const auto* key : { "..", "../Out", "Expansions/../..", "/tmp", "~", "~/x", "User/Deep", "Mine\\..\\..", "Expansions/P/Q" })
        EXPECT_FALSE (f.manager.importFactoryPack (zipFile, key)) << key;

    const auto nothing = f.home.getFolder().getChildFile ("nothing.zip");
    ASSERT_TRUE (ArchiveBuilder().add ("a.txt", "a").writeTo (nothing));
    EXPECT_FALSE (f.manager.importFactoryPack (nothing, "NewFolder"));
    // The only change to the home is the nothing.zip written just above.
    EXPECT_EQ (rawtree::snapshot (f.home.getFolder()).size(), before.size() + 1); // only nothing.zip
    EXPECT_FALSE (root.getChildFile ("NewFolder").exists());
}

//==============================================================================
namespace
{
// The three import routes that the hostile, collision, failure and mutation tests run through in
// turn.
enum class ArchivePath
{
    restore,
    expansion,
    pack
};

const char* describe (ArchivePath path)
{
    // A label for SCOPED_TRACE messages.
    return path == ArchivePath::restore ? "restore" : path == ArchivePath::expansion ? "expansion" : "pack import";
}

// Where each path puts an entry stored as "name", relative to the presets root.
juce::String destinationKey (ArchivePath path)
{
    // Restore writes relative to the root itself. Expansion uses Expansions/Hostile because the
    // scene's archive is named Hostile.zip. Pack import uses User because run passes "User" as the
    // key.
    return path == ArchivePath::restore ? juce::String() : path == ArchivePath::expansion ? "Expansions/Hostile" : "User";
}

// A HOME with user files and sentinels beside the root, in HOME itself and in a scratch folder.
struct HostileScene
{
    // Plants files named evil.xml in three places: the scratch folder, the home, and the root's
    // parent. It also places victim.xml in a folder beside the root and one user preset inside the
    // root. All of these are set up before the scan, so the run starts from a listed tree.
    explicit HostileScene (ArchivePath p) : path (p)
    {
        const auto home = f.home.getFolder();
        writeText (scratch().getChildFile ("evil.xml"), "scratch sentinel");
        writeText (home.getChildFile ("evil.xml"), "home sentinel");
        writeText (f.root().getParentDirectory().getChildFile ("evil.xml"), "beside the root");
        writeText (outside().getChildFile ("victim.xml"), "victim");
        writeText (f.root().getChildFile ("User/Mine.xml"), presetText ("Mine"));
        f.manager.scanPresets();
    }

    // Hostile archives are written here, next to a sentinel.
    juce::File scratch() const { return f.home.getFolder().getChildFile ("scratch"); }
    juce::File outside() const { return f.home.getFolder().getChildFile ("outside"); }
    juce::File destination() const
    {
        const auto key = destinationKey (path);
        return key.isEmpty() ? f.root() : f.root().getChildFile (key);
    }

    // Restore maps an entry's first folder to a category, so its legitimate entries need the
    // "Root/" or "User/" prefix. The other routes take bare file names.
    juce::String legitName (int i) const
    {
        return (path == ArchivePath::restore ? juce::String (i == 0 ? "Root/" : "User/") : juce::String())
               + "legit" + juce::String (i) + ".xml";
    }

    // For example, the pack route with i equal to 1 gives "User/legit1.xml".
    juce::String legitTarget (int i) const
    {
        // Relative to the root.
        if (path == ArchivePath::restore)
            return i == 0 ? "legit0.xml" : "User/legit1.xml";

        return destinationKey (path) + "/legit" + juce::String (i) + ".xml";
    }

    bool run (const juce::File& zipFile, vosk::FileReport& report)
    {
        switch (path)
        {
            case ArchivePath::restore: return f.manager.restoreFromZip (zipFile, &report);
            case ArchivePath::expansion: return f.manager.installExpansion (zipFile, &report);
            // The key is fixed to "User" to match destinationKey.
            case ArchivePath::pack: return f.manager.importFactoryPack (zipFile, "User", &report);
        }

        // Reached only if path holds a value outside the enum.
        return false;
    }

    ArchivePath path;
    // Each scene owns its own fixture, and with it a fresh temporary home.
    PresetFixture f;
};

} // namespace

TEST (VoskPresetArchives, HostileEntriesNeverReachOutsideTheirFolder)
{
    // Ties the test archive's entry-size bound to the manager's limit, so the size-based hostile
    // cases sit exactly at the real limit.
    static_assert (testzip::entryBound == (size_t) vosk::maxZipEntryBytes);

    for (const auto path : { ArchivePath::restore, ArchivePath::expansion, ArchivePath::pack })
    {
        for (const auto& c : testzip::hostileCases())
        {
            SCOPED_TRACE (std::string (describe (path)) + ": " + c.label);
            HostileScene scene (path);
            ArchiveBuilder builder;
            // Each hostile entry is placed between two legitimate entries. This shows a refusal
            // does not stop the entries after it.
            builder.add (scene.legitName (0), presetText ("legit0"));
            // The case gets the scratch, outside and destination folders so it can aim its entry
            // at them.
            c.addEntry ({ scene.scratch(), scene.outside(), scene.destination() }, builder);
            builder.add (scene.legitName (1), presetText ("legit1"));

            auto zip = builder.build();
            // Some cases rewrite the built bytes afterwards.
            if (c.patch != nullptr)
                c.patch (zip);

            const auto zipFile = scene.scratch().getChildFile ("Hostile.zip");
            ASSERT_TRUE (zipFile.replaceWithData (zip.getData(), zip.getSize()));

            const auto root = scene.f.root();
            // Taken before the run and compared after it. Any file created, changed or removed
            // there fails the case.
            const auto outsideBefore = rawtree::snapshot (scene.f.home.getFolder(), root);
            auto expectedRoot = rawtree::snapshot (root);

            vosk::FileReport report;
            EXPECT_TRUE (scene.run (zipFile, report));

            EXPECT_EQ (rawtree::snapshot (scene.f.home.getFolder(), root), outsideBefore);

            // The root gains exactly the two legitimate files (and their folders).
            for (int i = 0; i < 2; ++i)
            {
                // Each ancestor folder of a target is also expected. For example,
                // "Expansions/Hostile/legit0.xml" adds entries for "Expansions/Hostile" and
                // "Expansions".
                const auto target = scene.legitTarget (i);
                expectedRoot[target.toStdString()] = "file:" + presetText ("legit" + juce::String (i)).toStdString();
                for (auto parent = target; parent.containsChar ('/');)
                {
                    parent = parent.upToLastOccurrenceOf ("/", false, false);
                    expectedRoot[parent.toStdString()] = "folder";
                }
            }

            EXPECT_EQ (rawtree::snapshot (root), expectedRoot);
            EXPECT_EQ (report.written.size(), 2);
            ASSERT_EQ (report.refused.size(), 1) << report.refused.joinIntoString ("; ");
            // Each refusal reads as "name: reason".
            EXPECT_TRUE (report.refused[0].contains (": ")) << report.refused[0];
        }
    }
}

TEST (VoskPresetArchives, AnEntryThatCannotBeWrittenIsRefusedAloneAndTheRestGoIn)
{
    // The third entry outgrows the cap, as on a disk that fills up during the restore.
    constexpr rlim_t cap = 4096;
    // 8000 bytes, about twice the 4096-byte cap, so this one write fails while the smaller entries
    // fit.
    const juce::String big = juce::String::repeatedString ("0123456789", 800);
    // Keyed by the first letter of each file name. The expected-tree loop below uses that letter
    // to find the text, even for a numbered name such as "a (2).xml".
    const std::map<juce::String, juce::String> newText { { "a", presetText ("new a") }, { "d", presetText ("d") }, { "c", presetText ("new c") } };

    for (const auto path : { ArchivePath::restore, ArchivePath::expansion, ArchivePath::pack })
    {
        SCOPED_TRACE (describe (path));
        HostileScene scene (path);
        const auto home = scene.f.home.getFolder();
        const auto destination = scene.destination();
        // Old copies sit in the destination. A restore or expansion replaces them, while a pack
        // writes numbered files beside them.
        writeText (destination.getChildFile ("a.xml"), "old a");
        writeText (destination.getChildFile ("big.xml"), "old big");
        writeText (destination.getChildFile ("c.xml"), "old c");

        // Named after the pack folder the scene expects.
        const auto zipFile = scene.scratch().getChildFile ("Hostile.zip");
        ASSERT_TRUE (ArchiveBuilder()
                         .add ("a.xml", newText.at ("a"))
                         // A folder the run has to make, where the list would show one.
                         .add (path == ArchivePath::restore ? "New/d.xml" : "d.xml", newText.at ("d"))
                         .add ("big.xml", big)
                         .add ("c.xml", newText.at ("c"))
                         .writeTo (zipFile));

        // The expectation starts from the whole home, so a stray or temporary file anywhere fails
        // the comparison.
        auto expected = rawtree::snapshot (home);
        vosk::FileReport report;
        bool result = false;
        {
            // The cap is limited to the run, so the writes before and after it are unaffected.
            const testsupport::FileSizeCap capped (cap);
            result = scene.run (zipFile, report);
        }

        EXPECT_TRUE (result);
        ASSERT_EQ (report.refused.size(), 1) << report.refused.joinIntoString ("; ");
        // "File too large" is the system's message for a write that exceeds the file-size limit.
        EXPECT_TRUE (report.refused[0].startsWith ("big.xml: could not be written (File too large)")) << report.refused[0];
        ASSERT_EQ (report.written.size(), 3) << report.written.joinIntoString ("; ");

        // Each written entry whole where it belongs (beside the old file for a pack), the old
        // big.xml as it was, and no temporary or stray folder anywhere.
        const auto rootFromHome = scene.f.root().getRelativePathFrom (home);

        for (const auto& written : report.written)
        {
            auto relative = rootFromHome + "/" + written;
            // The value is the text of the entry named by the file name's first letter.
            expected[relative.toStdString()] = ("file:" + newText.at (written.fromLastOccurrenceOf ("/", false, false).substring (0, 1))).toStdString();

            // Walks up from the written path, marking each ancestor as a folder, until it reaches
            // the root's own relative path.
            while ((relative = relative.upToLastOccurrenceOf ("/", false, false)) != rootFromHome)
                expected[relative.toStdString()] = "folder";
        }

        EXPECT_EQ (rawtree::snapshot (home), expected);
    }
}

TEST (VoskPresetArchives, EntriesThatMeetInOneArchiveEndAsIfWrittenInTurn)
{
    struct Case
    {
        const char* label;
        ArchivePath path;
        std::vector<std::pair<const char*, const char*>> entries; // stored name, text
        std::map<std::string, std::string> expected;              // changes below the destination
        int refusedCount;
    };

    // Entries are processed in archive order. The first of two same-named entries wins, and
    // "Root/e.xml" and "e.xml" count as the same name. A file and a folder cannot share a name.
    // Pack numbering skips names already taken: "p (2).xml" is written first, so the incoming
    // p.xml becomes "p (3).xml".
    const Case cases[] = {
        { "the first of two same names stays, the second is refused", ArchivePath::restore,
          { { "d.xml", "first" }, { "d.xml", "second" } },
          { { "d.xml", "file:first" } }, 1 },
        { "a second entry that matches the file on disk is refused all the same", ArchivePath::restore,
          { { "p.xml", "new p" }, { "p.xml", "old p" } },
          { { "p.xml", "file:new p" } }, 1 },
        { "two names for one file", ArchivePath::restore,
          { { "Root/e.xml", "first" }, { "e.xml", "second" } },
          { { "e.xml", "file:first" } }, 1 },
        { "a file where a later entry needs a folder", ArchivePath::restore,
          { { "X", "a file" }, { "X/y.xml", "under X" }, { "X/", "" } },
          { { "X", "file:a file" } }, 2 },
        { "a folder where a later entry needs a file", ArchivePath::restore,
          { { "Y/z.xml", "under Y" }, { "Y", "a file" } },
          { { "Y", "folder" }, { "Y/z.xml", "file:under Y" } }, 1 },
        { "kept clashes number on past each other", ArchivePath::pack,
          { { "p (2).xml", "two" }, { "p.xml", "one" } },
          { { "p.xml", "file:old p" }, { "p (2).xml", "file:two" }, { "p (3).xml", "file:one" } }, 0 },
        { "a second entry of one name in a pack is refused, not kept beside the first", ArchivePath::pack,
          { { "p.xml", "one" }, { "p.xml", "two" } },
          { { "p.xml", "file:old p" }, { "p (2).xml", "file:one" } }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HostileScene scene (c.path);
        const auto destination = scene.destination();
        // Gives the pack cases a clash to number around, and the restore cases an existing file to
        // replace.
        writeText (destination.getChildFile ("p.xml"), "old p");
        // Only the listed paths may differ from the destination as it was before the run.
        auto expected = rawtree::snapshot (destination);
        for (const auto& [relativePath, value] : c.expected)
            expected[relativePath] = value;

        ArchiveBuilder builder;
        for (const auto& [name, text] : c.entries)
            builder.add (name, juce::String (text));

        const auto zipFile = scene.scratch().getChildFile ("Meeting.zip");
        ASSERT_TRUE (builder.writeTo (zipFile));
        vosk::FileReport report;
        EXPECT_TRUE (scene.run (zipFile, report));

        EXPECT_EQ (rawtree::snapshot (destination), expected);
        EXPECT_EQ (report.refused.size(), c.refusedCount) << report.refused.joinIntoString ("; ");
    }
}

//==============================================================================
namespace
{
// The true bytes of every entry of an intact archive.
std::set<std::string> entryContents (const juce::MemoryBlock& intactZip)
{
    // Reads the intact archive from memory. Each value carries the "file:" prefix so it can be
    // compared directly with snapshot values.
    juce::MemoryInputStream in (intactZip, false);
    juce::ZipFile zip (in);
    std::set<std::string> contents;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
        juce::MemoryBlock data;
        entry->readIntoMemoryBlock (data);
        contents.insert ("file:" + std::string (static_cast<const char*> (data.getData()), data.getSize()));
    }

    return contents;
}
} // namespace

TEST (VoskPresetArchives, MutatedBackupsNeverCrashNorWriteOutsideNorWriteDamagedBytes)
{
    // A valid backup of a small tree, mutated with a fixed seed.
    juce::MemoryBlock original;
    {
        PresetFixture f;
        writeText (f.root().getChildFile ("Init.xml"), presetText ("Init"));
        writeText (f.root().getChildFile ("User/A.xml"), presetText ("A"));
        writeText (f.root().getChildFile ("User/B.xml"), juce::String::repeatedString (presetText ("B"), 20));
        writeText (f.root().getChildFile ("Expansions/P/C.xml"), presetText ("C"));
        writeText (f.root().getChildFile ("Mine/D.xml"), presetText ("D"));
        f.manager.scanPresets();
        const auto zipFile = f.home.getFolder().getChildFile ("backup.zip");
        ASSERT_TRUE (f.manager.backupToZip (zipFile));
        original = fileBytes (zipFile);
    }

    // The fixed seed makes the 2000 mutations the same on every run, so a failure can be
    // reproduced.
    constexpr int mutationCount = 2000;
    std::mt19937 random (20261212);
    int casesRun = 0;
    int filesWritten = 0;
    int damagedEntriesRefused = 0;
    const auto trueContents = entryContents (original);
    const auto dataRanges = testzip::entryDataRanges (original);
    // Five entries, one for each preset written above.
    ASSERT_EQ (dataRanges.size(), 5u);

    for (int mutation = 0; mutation < mutationCount; ++mutation)
    {
        auto zip = original;
        auto* bytes = static_cast<juce::uint8*> (zip.getData());
        // Returns a value from 0 up to limit minus one. A limit of zero is treated as one, so the
        // modulo never divides by zero.
        const auto pick = [&] (size_t limit) { return (size_t) (random() % juce::jmax ((size_t) 1, limit)); };

        // Four kinds of damage. Case 0 flips one to four random bits anywhere. Case 1 overwrites a
        // run of up to 16 bytes with 0xff. Case 3 flips one bit inside an entry's data. The
        // remaining case truncates the archive at a random length, possibly to nothing.
        switch (random() % 4)
        {
            case 3:
            {
                // One bit inside one entry's data: every size stays right, only the checksum tells.
                const auto& [start, length] = dataRanges[pick (dataRanges.size())];
                bytes[start + pick (length)] ^= (juce::uint8) (1u << pick (8));
                break;
            }
            case 0:
                for (auto flips = 1 + pick (4); flips > 0; --flips)
                    bytes[pick (zip.getSize())] ^= (juce::uint8) (1u << pick (8));
                break;
            case 1:
            {
                const auto start = pick (zip.getSize());
                // Clipped to the end of the buffer. For example, a run of 10 starting 3 bytes
                // before the end fills only those 3 bytes.
                const auto length = juce::jmin (1 + pick (16), zip.getSize() - start);
                std::fill (bytes + start, bytes + start + length, (juce::uint8) 0xff);
                break;
            }
            default:
                zip.setSize (pick (zip.getSize()));
                break;
        }

        for (const auto path : { ArchivePath::restore, ArchivePath::expansion, ArchivePath::pack })
        {
            SCOPED_TRACE ("mutation " + std::to_string (mutation) + " through " + describe (path));
            HostileScene scene (path);
            // These user files differ from the backup's copies, so an overwrite with damaged bytes
            // would show up below.
            writeText (scene.f.root().getChildFile ("User/A.xml"), "the user's own A");
            writeText (scene.f.root().getChildFile ("Init.xml"), "the user's own Init");
            const auto zipFile = scene.scratch().getChildFile ("Hostile.zip");
            ASSERT_TRUE (zipFile.replaceWithData (zip.getData(), zip.getSize()));

            const auto root = scene.f.root();
            const auto outsideBefore = rawtree::snapshot (scene.f.home.getFolder(), root);
            const auto rootBefore = rawtree::snapshot (root);

            vosk::FileReport report;
            // The result is ignored, because a mutant may rightly succeed or fail. Only its
            // effects on disk are checked.
            scene.run (zipFile, report);
            ++casesRun;
            filesWritten += report.written.size();

            for (const auto& refusal : report.refused)
                damagedEntriesRefused += refusal.contains ("checksum") ? 1 : 0;

            // ASSERT stops at the first write outside the root, rather than repeating the failure
            // thousands of times.
            ASSERT_EQ (rawtree::snapshot (scene.f.home.getFolder(), root), outsideBefore);

            for (const auto& [relativePath, value] : rawtree::snapshot (root))
            {
                // A value beginning "link:" would mean a symbolic link inside the root.
                ASSERT_NE (value.rfind ("link:", 0), 0u) << relativePath;

                if (value == "folder")
                    continue;

                const auto before = rootBefore.find (relativePath);

                // Files the run left untouched are skipped. Anything new or changed must hold an
                // intact entry's exact bytes.
                if (before != rootBefore.end() && before->second == value)
                    continue;

                // A damaged name may send an entry elsewhere, but what lands is never damaged.
                ASSERT_EQ (trueContents.count (value), 1u) << relativePath << " holds bytes of no intact entry";
            }
        }
    }

    // Every mutation ran through all three routes.
    EXPECT_EQ (casesRun, mutationCount * 3);
    EXPECT_GT (filesWritten, 0);           // some mutants still carry intact entries
    EXPECT_GT (damagedEntriesRefused, 0);  // and some only the checksum caught
    std::cout << "[ mutation ] " << casesRun << " cases, " << filesWritten << " files written, "
              << damagedEntriesRefused << " damaged entries refused by their checksum\n";
}
