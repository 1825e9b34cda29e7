// One preset tree shared by several writers, linked folders and a moved tree that is gone,
// through the real `sombrel-host presets` command line. Every case has a time bound, its
// exit code and its message.
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// Every writer in this file imports these same bytes, so any file it reports can be compared
// against them in full to catch a torn or mixed write.
const std::string& aPreset = presetscommand::plainPresetText;

// Generous: a loaded machine runs 16 of these at once.
constexpr int boundSeconds = 60;

// Gives every run in this file the same time bound; the returned ToolRun carries the timedOut
// flag, the exit code and the printed output that the tests check.
presetscommand::ToolRun runPresets (const juce::StringArray& arguments)
{
    return presetscommand::runPresets (arguments, boundSeconds);
}

// Starts `count` threads that each run the same command line at once, and returns their results in
// the order the threads were started, only after every thread has finished.
std::vector<presetscommand::ToolRun> runAtOnce (int count, const juce::StringArray& arguments)
{
    // The vector is sized before any thread starts because each thread keeps a reference to its
    // own slot; growing the vector later would reallocate it and leave those references dangling.
    std::vector<presetscommand::ToolRun> runs ((size_t) count);
    std::vector<std::thread> threads;

    for (auto& run : runs)
        threads.emplace_back ([&run, arguments] { run = runPresets (arguments); });

    // Each thread is joined before returning, so no thread is still writing into `runs` when the
    // vector is moved out.
    for (auto& thread : threads)
        thread.join();

    return runs;
}

using presetscommand::Home;

// The paths below the folder, in the printed form "Folder/Name.xml", that each successful run
// reports with the prefix.
juce::StringArray reportedPaths (const std::vector<presetscommand::ToolRun>& runs, const juce::String& prefix, const juce::String& suffix)
{
    // For each output line that starts with the prefix, this keeps the text after the prefix and
    // before the last suffix. For example, with suffix "'", the line "...into 'User/x.xml'" gives
    // "User/x.xml". An empty suffix, as the zip test passes, keeps the rest of the line.
    juce::StringArray paths;

    for (const auto& run : runs)
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith (prefix))
                paths.add (line.fromFirstOccurrenceOf (prefix, false, false).upToLastOccurrenceOf (suffix, false, false));

    return paths;
}

// Every file in the folder, hidden ones (a writer's leftovers) included.
juce::StringArray filesIn (const juce::File& folder)
{
    // This lists one level only, with no recursion, and includes both files and folders, so a
    // stray subfolder or a leftover temporary also shows up.
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());

    // This uses the same case-sensitive sort as the reported names, so the two lists can be
    // compared after joining, line for line.
    names.sort (false);
    return names;
}
// Every run succeeded; each file it reports (below the root, after the prefix) is its own,
// holds the whole preset, and the folder holds those files and nothing else.
void expectEachReportedFileAlone (const Home& h, const std::vector<presetscommand::ToolRun>& runs, const juce::String& prefix,
                                  const juce::String& suffix, const juce::String& folder, int expectedFiles)
{
    for (const auto& run : runs)
    {
        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, 0) << run.output;
    }

    // This is an ASSERT rather than an EXPECT because a run that succeeded without printing its
    // path leaves nothing to match, so the checks below would mislead.
    const auto reported = reportedPaths (runs, prefix, suffix);
    ASSERT_EQ (reported.size(), expectedFiles);
    juce::StringArray names;

    for (const auto& path : reported)
    {
        // Paths are resolved against the root. A file that another writer overwrote or cut short
        // differs from the preset here.
        EXPECT_EQ (h.root().getChildFile (path).loadFileAsString(), juce::String (aPreset)) << path;
        // This strips "folder/" so that `names` holds the bare file names, as filesIn lists them.
        names.add (path.fromFirstOccurrenceOf (folder + "/", false, false));
    }

    // Any duplicate after sorting means two runs reported the same file, so one of those writes
    // replaced the other.
    names.sort (false);
    juce::StringArray distinct (names);
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), names.size()) << names.joinIntoString ("\n");
    // The folder must hold exactly the reported files. A hidden temporary left behind, or a file
    // that no run reported, makes the two lists differ.
    EXPECT_EQ (filesIn (h.root().getChildFile (folder)).joinIntoString ("\n"), names.joinIntoString ("\n"));
}
} // namespace

TEST (SombrelHostSharedTree, WritersAtOnceEachGetAWholeFileUnderTheNamePrinted)
{
    Home h;
    // All 16 writers import this one source file, so each must find a free name under User on its
    // own, while the others do the same.
    const auto source = h.source ("Same.xml");
    constexpr int writers = 16;

    const auto runs = runAtOnce (writers, { "import", source });

    // The prefix includes the source path and the text up to the opening quote; the closing quote
    // is the suffix.
    expectEachReportedFileAlone (h, runs, "imported " + source + " into '", "'", "User", writers);
}

TEST (SombrelHostSharedTree, ZipImportsAtOnceReportExactlyWhatTheFolderHolds)
{
    Home h;
    testzip::ArchiveBuilder pack;

    for (const auto* name : { "a.xml", "b.xml", "c.xml", "d.xml", "e.xml" })
        pack.add (name, aPreset);

    const auto zip = h.zip ("pack.zip", pack);
    // The folder must exist before the imports, because `--folder Z` names a folder to import
    // into.
    ASSERT_EQ (runPresets ({ "mkdir", "Z" }).exitCode, 0);
    constexpr int writers = 8;

    const auto runs = runAtOnce (writers, { "import", zip, "--folder", "Z" });

    // Every run must write all five entries and refuse none, even though all eight runs carry the
    // same five names.
    for (const auto& run : runs)
        EXPECT_TRUE (run.output.contains ("5 files written, 0 entries refused")) << run.output;

    // Each "wrote" line names a path with nothing after it, hence the empty suffix. 8 writers
    // times 5 entries gives 40 files.
    expectEachReportedFileAlone (h, runs, "wrote ", {}, "Z", writers * 5);
}

TEST (SombrelHostSharedTree, NothingIsWrittenThroughALinkedFolder)
{
    struct Case
    {
        const char* label;
        std::function<juce::StringArray (Home&)> arguments;
        int exitCode;
        juce::String message;
        // Each of these paths must exist afterwards, so the successful cases also prove that the
        // command did its work.
        std::vector<std::string> there; // below the root, afterwards
    };

    const Case cases[] = {
        { "import --folder LinkedFolder", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", "LinkedFolder" }; },
          1, "'LinkedFolder/x.xml' passes through a symbolic link; nothing is written through one", {} },
        { "import a zip --folder LinkedFolder",
          [] (Home& h) { return juce::StringArray { "import", h.zip ("p.zip", testzip::ArchiveBuilder().add ("x.xml", aPreset)), "--folder", "LinkedFolder" }; },
          1, "refused x.xml: passes through a symbolic link", {} },
        { "restore LinkedFolder/x.xml",
          [] (Home& h) { return juce::StringArray { "restore", h.zip ("b.zip", testzip::ArchiveBuilder().add ("LinkedFolder/x.xml", aPreset)) }; },
          1, "refused LinkedFolder/x.xml: passes through a symbolic link", {} },
        { "install-expansion through a linked Expansions", [] (Home& h)
          {
              // This case swaps the real Expansions folder for a link into `outside`, the folder
              // whose snapshot is compared afterwards, so any write through the link would show up
              // there.
              std::filesystem::remove (rawtree::pathOf (h.root().getChildFile ("Expansions")));
              std::filesystem::create_directory_symlink (rawtree::pathOf (h.home.getFolder().getChildFile ("outside")),
                                                         rawtree::pathOf (h.root().getChildFile ("Expansions")));
              return juce::StringArray { "install-expansion", h.zip ("Pack.zip", testzip::ArchiveBuilder().add ("x.xml", aPreset)) };
          },
          1, "refused x.xml: passes through a symbolic link", {} },
        { "rename-folder of a pack through a linked Expansions", [] (Home& h)
          {
              // This gives rename-folder a real pack behind the link; the rename must still be
              // refused rather than carried out through it.
              rawtree::write (h.home.getFolder().getChildFile ("outside/Pack"), "p.xml", aPreset);
              std::filesystem::remove (rawtree::pathOf (h.root().getChildFile ("Expansions")));
              std::filesystem::create_directory_symlink (rawtree::pathOf (h.home.getFolder().getChildFile ("outside")),
                                                         rawtree::pathOf (h.root().getChildFile ("Expansions")));
              return juce::StringArray { "rename-folder", "Expansions/Pack", "Other" };
          },
          1, "'Expansions/Pack' passes through a symbolic link", {} },
        // The link is the user's own entry in the tree: renaming it moves the link, not what it points at.
        { "rename-folder LinkedFolder", [] (Home&) { return juce::StringArray { "rename-folder", "LinkedFolder", "Renamed" }; },
          0, "renamed folder 'LinkedFolder' to 'Renamed'", { "Renamed" } },
        { "import into a real folder still works", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", "User" }; },
          0, "into 'User/x.xml'", { "User/x.xml" } },
    };

    // Each case gets a fresh Home, so links and files made by one case never reach the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Home h;
        const auto outside = h.home.getFolder().getChildFile ("outside");
        // `outside` is given a file so it is not empty; a change, move or deletion made through
        // the link then alters its snapshot.
        rawtree::write (outside, "kept.xml", aPreset);
        std::filesystem::create_directory_symlink (rawtree::pathOf (outside), rawtree::pathOf (h.root().getChildFile ("LinkedFolder")));
        // The arguments are built after the link exists and before the snapshot, so the setup work
        // the lambdas do counts as the "before" state.
        const auto arguments = c.arguments (h);
        const auto outsideBefore = rawtree::snapshot (outside);

        const auto run = runPresets (arguments);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << "wanted: " << c.message << "\n" << run.output;
        // This holds for every case, the successful rename included: renaming LinkedFolder must
        // move the link and leave its target as it was.
        EXPECT_EQ (rawtree::snapshot (outside), outsideBefore);

        for (const auto& path : c.there)
            EXPECT_TRUE (rawtree::exists (h.root(), path)) << path;
    }
}

TEST (SombrelHostSharedTree, AMovedTreeThatIsGoneStopsEveryVerbThatWrites)
{
    struct Case
    {
        juce::StringArray arguments; // "{src}" stands for the source folder
        int exitCode;
    };

    // Every verb that writes must exit with 1, while list still exits with 0. `{src}` keeps each
    // input outside the missing tree.
    const Case cases[] = {
        { { "backup", "{src}/nightly.zip" }, 1 },
        { { "restore", "{src}/nightly.zip" }, 1 },
        { { "install-expansion", "{src}/Pack.zip" }, 1 },
        { { "import", "{src}/x.xml" }, 1 },
        { { "import", "{src}/Pack.zip", "--folder", "User" }, 1 },
        { { "move", "{src}/there" }, 1 },
        { { "mkdir", "Mine" }, 1 },
        { { "rename-folder", "User", "Mine" }, 1 },
        { { "list" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        Home h;
        // This folder is never created, so the location file names a tree that is gone.
        const auto drive = h.home.getFolder().getChildFile ("Drive/Sombrel Presets");
        ASSERT_TRUE (h.product().getChildFile ("preset_location.txt").replaceWithText (drive.getFullPathName()));

        // A good backup from when the drive was there, and what the other verbs would take in.
        ASSERT_TRUE (h.src.getChildFile ("nightly.zip").replaceWithText ("a good backup"));
        // The inputs exist, so each verb can fail only because the tree is missing, not because it
        // has nothing to read.
        h.zip ("Pack.zip", testzip::ArchiveBuilder().add ("p.xml", aPreset));
        h.source ("x.xml");

        juce::StringArray arguments;

        for (const auto& a : c.arguments)
            arguments.add (a.replace ("{src}", h.src.getFullPathName()));

        // The snapshot covers the whole home folder, including the product folder and `src`, so a
        // write anywhere fails the check, for example a backup zip written into `src`.
        const auto before = rawtree::snapshot (h.home.getFolder());
        const auto run = runPresets (arguments);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        // Both notes are expected from every verb, list included.
        EXPECT_TRUE (run.output.contains ("the presets folder named in " + h.product().getChildFile ("preset_location.txt").getFullPathName()
                                          + ", " + drive.getFullPathName() + ", is missing"))
            << run.output;
        EXPECT_TRUE (run.output.contains ("the plug-in uses " + h.root().getFullPathName() + " instead")) << run.output;

        if (c.exitCode == 0)
        {
            // list goes on with what the plug-in shows meanwhile.
            EXPECT_TRUE (run.output.contains ("presets root: " + h.root().getFullPathName())) << run.output;
            continue;
        }

        EXPECT_TRUE (run.output.contains ("nothing was written: reconnect that folder, or remove preset_location.txt to use the default one"))
            << run.output;
        // Nothing in the home changed, and the missing folder was not recreated by a writer that
        // went ahead anyway.
        EXPECT_EQ (rawtree::snapshot (h.home.getFolder()), before);
        EXPECT_FALSE (drive.exists());
    }
}

TEST (SombrelHostSharedTree, AMoveTakesThePresetsAloneAndAFailedOneLeavesNothing)
{
    // Into a folder of the user's own: the next start keeps samples and marker where they were.
    {
        Home h;
        // The target already holds a file of the user's own. The move must add a "Sombrel Presets"
        // folder beside it and leave the file alone.
        const auto dir = h.home.getFolder().getChildFile ("Music");
        rawtree::write (dir, "mine.txt", "the user's own");

        const auto moved = runPresets ({ "move", dir.getFullPathName() });
        EXPECT_EQ (moved.exitCode, 0) << moved.output;
        EXPECT_TRUE (moved.output.contains ("presets now in " + dir.getFullPathName() + "/Sombrel Presets")) << moved.output;

        const auto next = runPresets ({ "list" });
        EXPECT_EQ (next.exitCode, 0) << next.output;
        EXPECT_TRUE (next.output.contains ("presets root: " + dir.getFullPathName() + "/Sombrel Presets")) << next.output;
        // A case-sensitive sort puts upper case first, so "Sombrel Presets" comes before
        // "mine.txt". No other entry may appear.
        EXPECT_EQ (filesIn (dir).joinIntoString (","), "Sombrel Presets,mine.txt");
        // The factory marker and the samples stay in the product folder after the move.
        EXPECT_TRUE (h.product().getChildFile ("factory_version.txt").existsAsFile());
        EXPECT_TRUE (h.product().getChildFile ("Samples").isDirectory());
    }

    // A move that cannot record its new place takes away the copy it made.
    {
        Home h;
        // This makes preset_location.txt a folder with a file in it, so the move cannot write its
        // new location there.
        rawtree::write (h.product().getChildFile ("preset_location.txt"), "in the way", "a folder with a file in it");
        // Neither level exists, so the move has to create both of them.
        const auto dir = h.home.getFolder().getChildFile ("New/Deeper");

        const auto moved = runPresets ({ "move", dir.getFullPathName() });
        EXPECT_FALSE (moved.timedOut);
        EXPECT_EQ (moved.exitCode, 1) << moved.output;
        EXPECT_TRUE (moved.output.contains ("could not move the presets")) << moved.output;
        // The copy and the folders the move created for it are gone, right up to "New".
        EXPECT_FALSE (h.home.getFolder().getChildFile ("New").exists());
        // The old tree is still in place and is still the one in use.
        EXPECT_TRUE (h.root().getChildFile ("Factory").isDirectory());
    }
}
