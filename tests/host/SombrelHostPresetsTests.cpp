// `sombrel-host presets` as a user runs it: the built executable on the preset tree under HOME.
#include "support/HostileArchives.h"
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using presetscommand::runPresets;
using presetscommand::Home;
using presetscommand::writeText;

using rawtree::filesOnly;
} // namespace

// One archive holds every hostile case between two legitimate entries; restore and
// install-expansion each run on it, and nothing outside the preset root may change.
TEST (SombrelHostPresets, HostileArchivesLeaveEverythingOutsideTheTreeAlone)
{
    Home h;
    const auto homeFolder = h.home.getFolder();
    const auto root = h.root();
    const testzip::HostilePlaces places { homeFolder.getChildFile ("scratch"), homeFolder.getChildFile ("outside"), root };

    // Sentinels stand where escaping entries could land, so any overwrite shows up in the snapshot
    // taken outside the root.
    writeText (places.scratch.getChildFile ("evil.xml"), "scratch sentinel");
    writeText (places.outside.getChildFile ("victim.xml"), "victim");
    writeText (homeFolder.getChildFile ("evil.xml"), "home sentinel");
    writeText (root.getParentDirectory().getChildFile ("evil.xml"), "beside the root");

    // Every hostile entry in one archive, between two legitimate ones.
    const auto cases = testzip::hostileCases();
    testzip::ArchiveBuilder builder;
    builder.add ("Root/legit0.xml", "<VXPreset/>");
    for (const auto& c : cases)
        c.addEntry (places, builder);
    builder.add ("legit1.xml", "<VXPreset/>");
    testzip::plantLink ({ places.scratch, places.outside, root.getChildFile ("Expansions/Hostile") });

    // A case with a patch alters the bytes after the archive is built; the others rely on their
    // entry alone.
    auto zip = builder.build();
    for (const auto& c : cases)
        if (c.patch != nullptr)
            c.patch (zip);

    const auto zipFile = places.scratch.getChildFile ("Hostile.zip");
    ASSERT_TRUE (zipFile.replaceWithData (zip.getData(), zip.getSize()));
    // Taken once: both steps and the later install must leave it equal.
    const auto outsideBefore = rawtree::snapshot (homeFolder, root);

    struct Step
    {
        const char* verb;
        juce::StringArray written; // relative to the root
        juce::StringArray refusedToo; // legitimate entries the verb refuses as well
    };

    // In a pack, "Root/" is a folder below it, deeper than the list looks.
    const Step steps[] = {
        { "restore", { "legit0.xml", "legit1.xml" }, {} },
        { "install-expansion", { "Expansions/Hostile/legit1.xml" }, { "refused Root/legit0.xml: presets lie at most one folder below the root" } },
    };

    // The steps share one tree in order, so restore's files are already in place when
    // install-expansion runs.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.verb);
        // Starts from the current tree, so files written by an earlier step are already expected.
        auto expectedRoot = rawtree::snapshot (root);
        const auto run = runPresets ({ step.verb, zipFile.getFullPathName() });

        // Not everything in the archive was written: that is a failure, and says so.
        EXPECT_EQ (run.exitCode, 1) << run.output;
        // For example, restore must print "2 files written, N entries refused", with N the number
        // of hostile cases, and install-expansion "1 file written, N+1 entries refused", since it
        // also refuses Root/legit0.xml.
        EXPECT_TRUE (run.output.contains (juce::String (step.written.size()) + (step.written.size() == 1 ? " file" : " files") + " written, "
                                          + juce::String ((int) cases.size() + step.refusedToo.size()) + " entries refused"))
            << run.output;

        for (const auto& refusal : step.refusedToo)
            EXPECT_TRUE (run.output.contains (refusal)) << run.output;
        // Both verbs must refuse the "../" entry with this reason.
        EXPECT_TRUE (run.output.contains ("refused ../evil.xml: contains ..")) << run.output;
        EXPECT_EQ (rawtree::snapshot (homeFolder, root), outsideBefore);

        for (const auto& path : step.written)
            expectedRoot[path.toStdString()] = "file:<VXPreset/>";

        EXPECT_EQ (filesOnly (rawtree::snapshot (root)), filesOnly (expectedRoot));
    }

    // Nothing but hostile entries: no pack, exit code 1.
    testzip::ArchiveBuilder onlyHostile;
    // Without a single legitimate entry, install-expansion must fail and make no pack folder,
    // which would otherwise be named after the zip, as Hostile.zip became Expansions/Hostile.
    onlyHostile.add ("../evil.xml", "evil").add ("~/evil.xml", "evil");
    const auto onlyHostileFile = places.scratch.getChildFile ("OnlyHostile.zip");
    ASSERT_TRUE (onlyHostile.writeTo (onlyHostileFile));
    const auto outsideNow = rawtree::snapshot (homeFolder, root);

    const auto refused = runPresets ({ "install-expansion", onlyHostileFile.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_FALSE (root.getChildFile ("Expansions/OnlyHostile").exists());
    EXPECT_EQ (rawtree::snapshot (homeFolder, root), outsideNow);

    // A zip path that does not exist is a failure with exit code 1.
    const auto missing = runPresets ({ "restore", places.scratch.getChildFile ("missing.zip").getFullPathName() });
    EXPECT_EQ (missing.exitCode, 1) << missing.output;
}

TEST (SombrelHostPresets, BackupRestoreAndFoldersFromTheCommandLine)
{
    Home h;
    const auto root = h.root();
    const auto downloads = h.home.getFolder().getChildFile ("Downloads");
    writeText (downloads.getChildFile ("x.xml"), "<VXPreset presetName=\"x\"/>");

    struct Step
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String printed;
    };

    // The first run installed the factory presets, as the plug-in's first load does.
    const auto factoryPresetCount = root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles, "*.xml");
    EXPECT_GT (factoryPresetCount, 0);

    const auto x = downloads.getChildFile ("x.xml").getFullPathName();
    const auto zip = h.home.getFolder().getChildFile ("presets_backup.zip").getFullPathName();

    // The steps depend on their order: " Pads " is trimmed to Pads, the second import into Pads
    // gets "x (2)", folders that climb out of the root are refused with 1, and an unknown verb or
    // missing arguments give 2.
    const Step steps[] = {
        { { "mkdir", " Pads " }, 0, "created folder 'Pads'" },
        { { "import", x, "--folder", "Pads" }, 0, "into 'Pads/x.xml'" },
        { { "import", x, "--folder", "Pads" }, 0, "into 'Pads/x (2).xml'" },
        { { "import", x }, 0, "into 'User/x.xml'" },
        { { "import", x, "--folder", "../.." }, 1, "could not import" },
        { { "mkdir", "../x" }, 1, "could not create" },
        { { "list" }, 0, "Pads\tx (2)" },
        { { "backup", zip }, 0, "backed up " + juce::String (3 + factoryPresetCount) + " files" },
        { { "frobnicate" }, 2, "no verb \"frobnicate\"" },
        { { "backup" }, 2, "presets backup: wrong arguments" },
    };

    for (const auto& step : steps)
    {
        const auto run = runPresets (step.arguments);
        // The joined arguments name the step that failed.
        EXPECT_EQ (run.exitCode, step.exitCode) << step.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (step.printed)) << step.arguments.joinIntoString (" ") << "\n" << run.output;
    }

    EXPECT_TRUE (root.getChildFile ("Pads/x (2).xml").existsAsFile());
    // The refused mkdir "../x" must not have made a folder in the home folder.
    EXPECT_FALSE (h.home.getFolder().getChildFile ("x").exists());

    // Wiped and restored: the same files, byte for byte.
    const auto before = filesOnly (rawtree::snapshot (root));
    // ASSERT stops the test here, so restore never runs against a half-deleted tree.
    ASSERT_TRUE (root.deleteRecursively());
    const auto restored = runPresets ({ "restore", zip });
    EXPECT_EQ (restored.exitCode, 0) << restored.output;
    EXPECT_TRUE (restored.output.contains (juce::String (3 + factoryPresetCount) + " files written, 0 entries refused")) << restored.output;
    EXPECT_EQ (filesOnly (rawtree::snapshot (root)), before);

    // After the rename, Leads/x.xml shows that the folder's files moved with it.
    const auto renamed = runPresets ({ "rename-folder", "Pads", "Leads" });
    EXPECT_EQ (renamed.exitCode, 0) << renamed.output;
    EXPECT_TRUE (root.getChildFile ("Leads/x.xml").existsAsFile());

    const auto moved = runPresets ({ "move", h.home.getFolder().getChildFile ("Elsewhere").getFullPathName() });
    EXPECT_EQ (moved.exitCode, 0) << moved.output;
    const auto newRoot = h.home.getFolder().getChildFile ("Elsewhere/Sombrel Presets");
    // The location file beside the old root must hold the new root's full path, and the list must
    // then report that path as its root.
    EXPECT_EQ (root.getParentDirectory().getChildFile ("preset_location.txt").loadFileAsString(), newRoot.getFullPathName());
    const auto listed = runPresets ({ "list" });
    EXPECT_TRUE (listed.output.contains ("presets root: " + newRoot.getFullPathName())) << listed.output;
}
