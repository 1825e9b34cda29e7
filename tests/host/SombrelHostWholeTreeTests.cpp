// `sombrel-host presets` on what a user really keeps in a preset tree: a backup carries every
// .xml file where the list looks, whatever it holds; a move takes the whole tree or nothing; a
// pack zipped as a folder installs from inside that folder.
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace presetscommand;

// One time bound shared by every run in this file, with room for slow machines.
constexpr int bound = 30; // seconds; every run here takes well under one

// Each text must appear somewhere in the output; the failure names the missing text and shows the
// whole output.
void expectPrinted (const ToolRun& run, const juce::StringArray& texts)
{
    for (const auto& text : texts)
        EXPECT_TRUE (run.output.contains (text)) << "missing \"" << text << "\" in\n" << run.output;
}

// Bytes no XML parser takes.
const std::string damagedBytes { "\x01\x02\xff<VXPreset presetName=\"half\"><PARAMS><PARAM id=\"decay\" va" };

// Every file below the root whose name ends in .xml, with its bytes.
rawtree::Tree xmlFiles (const juce::File& root)
{
    // A file counts as XML by its name alone, matched without regard to case, whatever its bytes
    // hold. This is the set a backup is expected to carry.
    rawtree::Tree files;

    for (const auto& [path, value] : rawtree::filesOnly (rawtree::snapshot (root)))
        if (juce::String (path).endsWithIgnoreCase (".xml"))
            files[path] = value;

    return files;
}

// Creating the file and then truncating it upward gives it the full length without writing any
// data, so a 17 MiB file costs almost no disk space.
void sparseFile (const juce::File& file, juce::int64 length)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), length), 0);
}

// What `list` says the presets root is.
juce::String listedRoot()
{
    // If no line says "presets root: ", the search finds nothing and the result is an empty
    // string.
    const auto listed = runPresets ({ "list" }, bound);
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    return listed.output.fromFirstOccurrenceOf ("presets root: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
}
} // namespace

// Each case adds files to a fresh scene, backs the tree up, deletes the tree, and restores it. The
// restored XML must match byte for byte, except for the files the list does not reach.
TEST (SombrelHostWholeTree, ABackupCarriesEveryXmlFileWhereTheListLooksAndARestoreGivesItBack)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files; // below the root
        juce::StringArray printed;
        std::vector<std::string> notCarried; // below the root; every other .xml comes back
    };

    // Each printed note tells why a file is in the backup without being listed, or why it is not
    // in the backup at all.
    const Case cases[] = {
        { "a stray notes.xml", { { "User/notes.xml", "<notes>strings: 0.010 gauge</notes>" } },
          { "note: User/notes.xml: in the backup as it is, though the list does not show it: its root element is <notes>" }, {} },
        { "a damaged preset", { { "User/Damaged.xml", damagedBytes } },
          { "note: User/Damaged.xml: in the backup as it is, though the list does not show it: not an XML document" }, {} },
        { "a preset whose root is another element", { { "Pads/Other.xml", "<Preset><PARAMS/></Preset>" } },
          { "note: Pads/Other.xml: in the backup as it is, though the list does not show it: its root element is <Preset>" }, {} },
        { "a README.txt", { { "User/README.txt", "what these are" } },
          { "note: User/README.txt: not in the backup, which holds the .xml files of the tree" }, {} },
        { "a preset deeper than the list looks", { { "Pads/Old/Deep.xml", plainPresetText } },
          { "note: Pads/Old/Deep.xml: not in the backup: it lies deeper than the list looks" }, { "Pads/Old/Deep.xml" } },
        { "all of them, and a preset in a pack",
          { { "User/notes.xml", "<notes/>" }, { "Damaged.xml", damagedBytes }, { "User/Other.xml", "<Other/>" },
            { "User/README.txt", "read me" }, { "Expansions/Pack/P.xml", plainPresetText }, { "a/b/x.xml", plainPresetText } },
          { "note: Damaged.xml: in the backup as it is", "note: a/b/x.xml: not in the backup" }, { "a/b/x.xml" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UserScene scene;
        const auto root = scene.root();

        for (const auto& [path, bytes] : c.files)
        {
            const auto file = root.getChildFile (juce::String (path));
            ASSERT_TRUE (rawtree::write (file.getParentDirectory(), file.getFileName().toStdString(), bytes));
        }

        // The expected set is taken after the case files are written, so it includes the scene's
        // own presets. README.txt never enters it, because its name does not end in .xml.
        auto expected = xmlFiles (root);

        for (const auto& path : c.notCarried)
            expected.erase (path);

        const auto zip = scene.downloads().getChildFile ("nightly.zip");
        const auto backup = runPresets ({ "backup", zip.getFullPathName() }, bound);
        EXPECT_FALSE (backup.timedOut);
        EXPECT_EQ (backup.exitCode, 0) << backup.output;
        expectPrinted (backup, c.printed);
        // The count covers every expected file. For example, the first case gives the scene's own
        // XML files plus notes.xml.
        expectPrinted (backup, { "backed up " + juce::String ((int) expected.size()) + " files from " });
        EXPECT_FALSE (backup.output.contains ("left out")) << backup.output;

        // Into an empty tree: every .xml file, byte for byte, and nothing else.
        ASSERT_TRUE (root.deleteRecursively());
        // The tree was just deleted, so whatever appears now came from the zip alone.
        const auto restore = runPresets ({ "restore", zip.getFullPathName() }, bound);
        EXPECT_EQ (restore.exitCode, 0) << restore.output;
        // An empty difference string means the two trees match exactly.
        EXPECT_EQ (rawtree::differences (rawtree::filesOnly (rawtree::snapshot (root)), expected), juce::String());
    }
}

TEST (SombrelHostWholeTree, ABackupFailsOnlyForWhatItCouldNotCarry)
{
    struct Case
    {
        const char* label;
        std::function<void (UserScene&)> prepare;
        // When this is set, the tool runs as that user rather than as the one running the test.
        std::optional<testsupport::RunAs> runAs;
        int exitCode;
        juce::StringArray printed;
    };

    // Run as a user who may read the tree but for one file: root reads everything.
    const Case cases[] = {
        { "a preset the backup cannot read", [] (UserScene& scene)
          {
              // Mode 0 stops a non-root user from reading the file. Root reads it anyway, which is
              // why this case runs the tool as nobody.
              writeText (scene.root().getChildFile ("User/Secret.xml"), presetText ("Secret"));
              ASSERT_EQ (chmod (scene.root().getChildFile ("User/Secret.xml").getFullPathName().toRawUTF8(), 0), 0);
          },
          testsupport::nobody, 1, { "left out User/Secret.xml: Permission denied", "incomplete: 1 file is not in the backup (listed above)" } },
        { "a preset larger than any restore takes",
          [] (UserScene& scene) { sparseFile (scene.root().getChildFile ("User/Huge.xml"), 17 * 1024 * 1024); },
          {}, 1, { "left out User/Huge.xml: larger than any preset", "incomplete: 1 file is not in the backup (listed above)" } },
        { "a named pipe where a preset would be", [] (UserScene& scene)
          { ASSERT_EQ (mkfifo (scene.root().getChildFile ("User/Pipe.xml").getFullPathName().toRawUTF8(), 0644), 0); },
          {}, 0, { "note: User/Pipe.xml: not in the backup: a named pipe, not a regular file" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UserScene scene;
        c.prepare (scene);

        // `prepare` has already run by this point, but running as another user needs root, so
        // without it the case is skipped.
        if (c.runAs.has_value() && geteuid() != 0)
            GTEST_SKIP() << "only root may run the tool as another user";

        // The user the tool runs as must be able to write the backup.
        ASSERT_EQ (chmod (scene.downloads().getFullPathName().toRawUTF8(), 0777), 0);
        const auto zip = scene.downloads().getChildFile ("nightly.zip");
        // The optional user is passed through, so only the unreadable-file case drops root.
        const auto run = runPresets ({ "backup", zip.getFullPathName() }, bound, c.runAs);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectPrinted (run, c.printed);

        // Whatever it could not carry, the backup holds the rest.
        EXPECT_NE (juce::ZipFile (zip).getEntry ("User/Mine.xml"), nullptr);
    }
}

// Each count here is exactly one, so the output must use the singular word, with no "(s)" and no
// plural.
TEST (SombrelHostWholeTree, CountsOfOneSayOne)
{
    UserScene scene;
    // User/a.xml is written, User/Sub/x.xml lies two folders down and is refused, and "Pads/" is
    // only a folder entry. One refusal makes the exit code 1.
    const auto restoreZip = scene.zip ("one.zip", testzip::ArchiveBuilder().add ("User/a.xml", plainPresetText).add ("User/Sub/x.xml", plainPresetText).add ("Pads/", ""));
    const auto restore = runPresets ({ "restore", restoreZip }, bound);
    EXPECT_EQ (restore.exitCode, 1) << restore.output;
    expectPrinted (restore, { "1 file written, 1 entry refused, 1 folder entry\n", "incomplete: 1 entry of ", "; 1 entry restored into " });

    // b.xml is written, x/y/z.xml is too deep and is refused, and notes.txt holds no preset, so it
    // is passed over.
    const auto importZip = scene.zip ("two.zip", testzip::ArchiveBuilder().add ("b.xml", plainPresetText).add ("x/y/z.xml", plainPresetText).add ("notes.txt", "n"));
    const auto import = runPresets ({ "import", importZip }, bound);
    EXPECT_EQ (import.exitCode, 1) << import.output;
    expectPrinted (import, { "1 file written, 1 entry refused, 1 entry passed over (no preset file)\n" });

    sparseFile (scene.root().getChildFile ("User/Huge.xml"), 17 * 1024 * 1024);
    // The sparse 17 MiB file is the one file left out of this backup.
    const auto backup = runPresets ({ "backup", scene.downloads().getChildFile ("b.zip").getFullPathName() }, bound);
    expectPrinted (backup, { "incomplete: 1 file is not in the backup" });
}

TEST (SombrelHostWholeTree, AMoveTakesEveryFileAndFolderOfTheTree)
{
    UserScene scene;
    const auto oldRoot = scene.root();
    // These files cover what a user may keep: non-XML files, hidden files, files nested deep, an
    // empty folder, and an XML file that is not a preset. The move must carry all of them.
    writeText (oldRoot.getChildFile ("User/README.txt"), "which preset is which");
    writeText (oldRoot.getChildFile (".hidden"), "a hidden file");
    writeText (oldRoot.getChildFile ("Pads/.DS_Store"), "another");
    writeText (oldRoot.getChildFile ("User/.notes.tmp"), "the user's own, whatever its name");
    writeText (oldRoot.getChildFile ("Pads/Old/Deeper.xml"), presetText ("Deeper"));
    writeText (oldRoot.getChildFile ("Pads/Old/Older/Oldest/x.bin"), "sub-sub-folder");
    ASSERT_TRUE (oldRoot.getChildFile ("Empty").createDirectory().wasOk());
    writeText (oldRoot.getChildFile ("User/notes.xml"), "<notes/>");

    // What writers left when they were killed is nobody's file: neither copied nor named.
    writeText (oldRoot.getChildFile ("User/.Mine.xml.tmp"), "half a save");
    // This is a killed restore's leftover. Like the .tmp file above, it must be neither copied nor
    // mentioned.
    writeText (oldRoot.getChildFile ("User/.Mine.xml.999999999-1.staging"), "half a restore");

    // The expected new tree is the old one without the two leftovers.
    auto expected = rawtree::snapshot (oldRoot);
    expected.erase ("User/.Mine.xml.tmp");
    expected.erase ("User/.Mine.xml.999999999-1.staging");
    // The old tree, leftovers included, must survive unchanged, so the move copies the tree rather
    // than taking it away.
    const auto oldTree = rawtree::snapshot (oldRoot);

    const auto target = scene.home.getFolder().getChildFile ("Elsewhere");
    const auto run = runPresets ({ "move", target.getFullPathName() }, bound);
    const auto newRoot = target.getChildFile ("Sombrel Presets");

    EXPECT_FALSE (run.timedOut);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    expectPrinted (run, { "presets now in " + newRoot.getFullPathName() });
    // Neither a note nor a leftover's name may appear in the output.
    EXPECT_FALSE (run.output.contains ("note:")) << run.output;
    EXPECT_FALSE (run.output.contains (".tmp")) << run.output;

    EXPECT_EQ (rawtree::differences (rawtree::snapshot (newRoot), expected), juce::String());
    EXPECT_EQ (rawtree::differences (rawtree::snapshot (oldRoot), oldTree), juce::String());
    // `list` must now report the new root.
    EXPECT_EQ (listedRoot(), newRoot.getFullPathName());

    // The factory samples and marker stay in the product folder.
    EXPECT_FALSE (target.getChildFile ("Samples").exists());
    EXPECT_FALSE (newRoot.getChildFile ("Samples").exists());
    EXPECT_TRUE (scene.product().getChildFile ("Samples").isDirectory());
}

TEST (SombrelHostWholeTree, AMoveThatDoesNotFitMovesNothing)
{
    struct Case
    {
        const char* label;
        // 0 means no sparse file is added. The copy is counted at the file's full length, not the
        // blocks it uses now.
        juce::int64 sparseLength; // a sparse file in the tree, counted at the length its copy takes; 0: none
        int exitCode;
        juce::StringArray printed;
    };

    const Case cases[] = {
        { "the tree fits", 0, 0, { "presets now in " } },
        { "a sparse file longer than the space left", 8 * 1024 * 1024, 1,
          { "could not move the presets from ", ": the copy takes ", " are free; nothing was moved, the presets stay in " } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The test is skipped when this small file system cannot be mounted here.
        testsupport::SmallFileSystem disk (2048);

        if (! disk.isMounted())
            GTEST_SKIP() << disk.whyNot();

        UserScene scene;
        const auto oldRoot = scene.root();

        if (c.sparseLength > 0)
            sparseFile (oldRoot.getChildFile ("User/disk image.bin"), c.sparseLength);

        const auto oldTree = rawtree::snapshot (oldRoot);
        const auto run = runPresets ({ "move", disk.getFolder().getFullPathName() }, bound);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectPrinted (run, c.printed);
        // In both cases the old tree is left exactly as it was.
        EXPECT_EQ (rawtree::differences (rawtree::snapshot (oldRoot), oldTree), juce::String());

        const auto newRoot = disk.getFolder().getChildFile ("Sombrel Presets");

        if (c.exitCode == 0)
        {
            EXPECT_EQ (rawtree::differences (rawtree::snapshot (newRoot), oldTree), juce::String());
            EXPECT_EQ (listedRoot(), newRoot.getFullPathName());
        }
        else
        {
            // Refused before anything was written, and the old tree still in use.
            EXPECT_EQ (rawtree::snapshot (disk.getFolder()).size(), 0u);
            // No location file was written, so the tool still uses the default tree.
            EXPECT_FALSE (scene.product().getChildFile ("preset_location.txt").exists());
            EXPECT_EQ (listedRoot(), oldRoot.getFullPathName());
        }
    }
}

TEST (SombrelHostWholeTree, APackZippedAsAFolderInstallsFromInsideIt)
{
    struct Case
    {
        const char* label;
        juce::String zipName;
        std::vector<std::pair<juce::String, std::string>> entries;
        // The zip's path is inserted at index 1, so { "import", "--folder", "Pads" } becomes {
        // "import", zip, "--folder", "Pads" }.
        juce::StringArray arguments; // the zip's path goes after the verb
        int exitCode;
        juce::StringArray printed;
        std::vector<std::string> there; // below the root
        std::vector<std::string> notThere;
    };

    // A single top folder is stripped from install and import, but not from restore. Two top
    // folders leave the entries as they are, and then the usual depth rule refuses them.
    const Case cases[] = {
        { "a pack zipped as a folder", "My Pack.zip",
          { { "My Pack/", "" }, { "My Pack/a.xml", plainPresetText }, { "My Pack/b.xml", plainPresetText } },
          { "install-expansion" }, 0, { "wrote Expansions/My Pack/a.xml", "2 files written, 0 entries refused" },
          { "Expansions/My Pack/a.xml", "Expansions/My Pack/b.xml" }, { "Expansions/My Pack/My Pack" } },
        { "zipped on macOS, with its attribute records", "Glass.zip",
          { { "Glass/a.xml", plainPresetText }, { "__MACOSX/", "" }, { "__MACOSX/Glass/._a.xml", "\x05\x16\x07 resource fork" } },
          { "install-expansion" }, 0, { "1 file written, 0 entries refused, 2 entries passed over" },
          { "Expansions/Glass/a.xml" }, { "Expansions/Glass/__MACOSX", "Expansions/Glass/._a.xml" } },
        { "a folder named unlike the zip: the pack is named after the zip", "Download (1).zip",
          { { "Glass Pack/a.xml", plainPresetText } },
          { "install-expansion" }, 0, { "wrote Expansions/Download (1)/a.xml" }, { "Expansions/Download (1)/a.xml" }, { "Expansions/Glass Pack" } },
        { "imported into a folder", "Leads.zip",
          { { "Leads/a.xml", plainPresetText }, { "Leads/b.xml", plainPresetText } },
          { "import", "--folder", "Pads" }, 0, { "wrote Pads/a.xml", "imported into " }, { "Pads/a.xml", "Pads/b.xml" }, { "Pads/Leads" } },
        { "two top folders keep the entry rule", "Two.zip",
          { { "One/a.xml", plainPresetText }, { "Two/b.xml", plainPresetText } },
          { "install-expansion" }, 1, { "refused One/a.xml: presets lie at most one folder below the root" }, {}, { "Expansions/Two" } },
        { "a restore is a backup's tree, never read from inside a folder", "backup.zip",
          { { "User/r.xml", plainPresetText } },
          { "restore" }, 0, { "wrote User/r.xml" }, { "User/r.xml" }, { "r.xml" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UserScene scene;
        testzip::ArchiveBuilder builder;

        for (const auto& [name, bytes] : c.entries)
            builder.add (name, juce::MemoryBlock (bytes.data(), bytes.size()));

        auto arguments = c.arguments;
        // This inserts the zip's path right after the verb.
        arguments.insert (1, scene.zip (c.zipName, builder));
        const auto run = runPresets (arguments, bound);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectPrinted (run, c.printed);

        for (const auto& path : c.there)
            EXPECT_TRUE (rawtree::exists (scene.root(), path)) << path;

        // The paths listed in `notThere` must be absent, which shows that the folder level was
        // stripped rather than kept.
        for (const auto& path : c.notThere)
            EXPECT_FALSE (rawtree::exists (scene.root(), path)) << path;
    }
}
