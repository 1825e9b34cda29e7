// The tree's writers and a move exclude each other, across processes, through the real
// `sombrel-host presets` command line: every import reported as written is in the tree in use
// at the end, every path printed lies inside the root, a writer waits for a busy tree only so
// long, and what a killed writer left behind is never named as a user's file.
#include "support/EndedProcess.h"
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
using presetscommand::Home;

// Generous: a loaded machine runs many of these at once.
constexpr int boundSeconds = 120;

presetscommand::ToolRun runPresets (const juce::StringArray& arguments)
{
    return presetscommand::runPresets (arguments, boundSeconds);
}

// The presets root a run of `list` names: the tree in use now.
juce::File rootInUse()
{
    const auto listed = runPresets ({ "list" });
    EXPECT_EQ (listed.exitCode, 0) << listed.output;

    for (const auto& line : juce::StringArray::fromLines (listed.output))
        if (line.startsWith ("presets root: "))
            return juce::File (line.fromFirstOccurrenceOf ("presets root: ", false, false));

    return {};
}

// What an import printed as the path below the root it wrote.
juce::String importedPath (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("imported "))
            return line.fromLastOccurrenceOf (" into '", false, false).upToLastOccurrenceOf ("'", false, false);

    return {};
}
} // namespace

TEST (SombrelHostTreeLock, ImportsDuringMovesAllLandInTheTreeInUseAndPrintPathsInsideIt)
{
    Home h;
    constexpr int importers = 2;
    constexpr auto movingFor = std::chrono::seconds (8);

    std::atomic<bool> moving { true };
    std::vector<presetscommand::ToolRun> moves;
    std::mutex importsLock;
    std::vector<std::pair<juce::String, presetscommand::ToolRun>> imports; // source name, run

    std::thread mover ([&]
    {
        const auto until = std::chrono::steady_clock::now() + movingFor;

        for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
            moves.push_back (runPresets ({ "move", h.out.getChildFile ("mv" + juce::String (i % 2)).getFullPathName() }));

        moving = false;
    });

    std::vector<std::thread> importing;

    for (int w = 0; w < importers; ++w)
    {
        importing.emplace_back ([&, w]
        {
            for (int i = 0; moving; ++i)
            {
                const auto name = "w" + std::to_string (w) + "-" + std::to_string (i) + ".xml";
                const auto source = h.source (name, presetscommand::presetText (name).toStdString());
                auto run = runPresets ({ "import", source });
                const std::lock_guard<std::mutex> guard (importsLock);
                imports.emplace_back (juce::String (name), std::move (run));
            }
        });
    }

    mover.join();

    for (auto& thread : importing)
        thread.join();

    int movesDone = 0, importsDone = 0;

    for (const auto& move : moves)
    {
        EXPECT_FALSE (move.timedOut);
        movesDone += move.output.contains ("presets now in") ? 1 : 0;
    }

    const auto root = rootInUse();
    ASSERT_TRUE (root.isDirectory());

    for (const auto& [name, run] : imports)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (run.timedOut);
        EXPECT_FALSE (run.output.contains ("..")) << run.output;

        if (run.exitCode != 0)
        {
            ADD_FAILURE() << "an import failed: " << run.output;
            continue;
        }

        ++importsDone;
        const auto path = importedPath (run.output);
        EXPECT_EQ (path, "User/" + name) << run.output;
        EXPECT_EQ (root.getChildFile (path).loadFileAsString(), presetscommand::presetText (name))
            << "reported as imported, but not in the tree in use, " << root.getFullPathName();
    }

    // Both really ran at once, many times over.
    EXPECT_GE (movesDone, 3);
    EXPECT_GE (importsDone, 6);
    std::cout << movesDone << " moves and " << importsDone << " imports at once\n";
}

TEST (SombrelHostTreeLock, AWriterWaitsForABusyTreeOnlySoLongAndAReaderNotAtAll)
{
    Home h;
    const auto lockFile = h.product().getChildFile (".presets.lock");
    const auto descriptor = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE (descriptor, 0);
    ASSERT_EQ (flock (descriptor, LOCK_EX), 0); // another writer at work, for longer than anyone waits

    const auto listed = runPresets ({ "list" });
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_LT (listed.wallSeconds, 9.0) << "a reader waited for the writers";

    const auto made = runPresets ({ "mkdir", "Later" });
    EXPECT_EQ (made.exitCode, 1) << made.output;
    EXPECT_TRUE (made.output.contains ("has been changing the presets for more than 10 s")) << made.output;
    EXPECT_GE (made.wallSeconds, 9.5);
    EXPECT_FALSE (h.root().getChildFile ("Later").exists());

    close (descriptor);
    const auto again = runPresets ({ "mkdir", "Later" });
    EXPECT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (h.root().getChildFile ("Later").isDirectory());
}

TEST (SombrelHostTreeLock, AKilledWritersTemporaryIsNeverNamedAndTheNextWriteClearsIt)
{
    Home h;
    presetscommand::writeText (h.root().getChildFile ("User/Mine.xml"), presetscommand::presetText ("Mine"));
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (2);

    // A save killed before its rename, by this version and by an earlier one.
    const juce::String leftovers[] = { ".Mine.xml." + juce::String (testsupport::endedProcessId()) + "-5eed.sombrel-tmp", ".Mine.xml.tmp" };

    for (const auto& name : leftovers)
    {
        presetscommand::writeText (h.root().getChildFile ("User/" + name), "<?xml version=\"1.0\"?><VXPreset presetName=\"hal");
        ASSERT_TRUE (h.root().getChildFile ("User/" + name).setLastModificationTime (longAgo));
    }

    const auto named = [&leftovers] (const juce::String& output)
    {
        return output.contains (".Mine.xml.") || output.contains (leftovers[1]);
    };

    const auto listed = runPresets ({ "list" });
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_FALSE (named (listed.output)) << listed.output;

    const auto zip = h.out.getChildFile ("b.zip");
    const auto backedUp = runPresets ({ "backup", zip.getFullPathName() });
    EXPECT_EQ (backedUp.exitCode, 0) << backedUp.output;
    EXPECT_FALSE (named (backedUp.output)) << backedUp.output;
    juce::ZipFile archive (zip);
    EXPECT_GT (archive.getNumEntries(), 0);

    for (int i = 0; i < archive.getNumEntries(); ++i)
        EXPECT_FALSE (named (archive.getEntry (i)->filename)) << archive.getEntry (i)->filename;

    const auto moved = runPresets ({ "move", h.out.getChildFile ("mv").getFullPathName() });
    EXPECT_EQ (moved.exitCode, 0) << moved.output;
    EXPECT_FALSE (named (moved.output)) << moved.output;
    const auto newRoot = h.out.getChildFile ("mv/Sombrel Presets");
    EXPECT_TRUE (newRoot.getChildFile ("User/Mine.xml").existsAsFile());

    for (const auto& name : leftovers)
        EXPECT_FALSE (newRoot.getChildFile ("User/" + name).exists()) << name;

    // Back in the old tree, the next write into that folder clears them.
    ASSERT_TRUE (h.product().getChildFile ("preset_location.txt").deleteFile());
    const auto imported = runPresets ({ "import", h.source ("New.xml", presetscommand::presetText ("New").toStdString()) });
    EXPECT_EQ (imported.exitCode, 0) << imported.output;

    for (const auto& name : leftovers)
        EXPECT_FALSE (h.root().getChildFile ("User/" + name).exists()) << name;
}
