// The hidden temporaries of the writer: what a killed writer left behind is never listed and is
// cleared by the next write into the same folder, whether that is one preset saved or a batch
// restored; what a writer still at work holds is not touched.
#include "framework/files/VoskFileWriting.h"
#include "framework/presets/VoskPresetManager.h"
#include "support/EndedProcess.h"
#include "support/PresetTestProcessor.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A real writer killed between its last byte and its rename: the temporary it leaves.
juce::File temporaryOfAKilledWriter (const juce::File& target)
{
    const auto marker = target.getSiblingFile ("temporary-name.txt");
    const auto child = fork();

    if (child == 0)
    {
        vosk::StagedFile staged;

        if (staged.write (target, [] (juce::OutputStream& out) { return out.writeText ("half a preset", false, false, nullptr); }, {}).wasOk())
            marker.replaceWithText (staged.getTemporary().getFullPathName());

        kill (getpid(), SIGKILL);
        _exit (1);
    }

    waitpid (child, nullptr, 0);
    const auto temporary = juce::File (marker.loadFileAsString());
    marker.deleteFile();
    return temporary;
}
} // namespace

TEST (VoskSafeFileBatch, LeftoversOfAWriterThatIsGoneOrLongSilentAreClearedAtTheNextWrite)
{
    const auto aliveWriter = juce::String ((int) getppid()); // outlives this test
    const auto gone = juce::String (testsupport::endedProcessId());
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (2);

    struct Leftover
    {
        juce::String name;
        bool old;
        bool staysAfterTheWrite;
    };

    const Leftover leftovers[] = {
        { ".A.xml." + gone + "-1a2b.sombrel-tmp", false, false },
        { ".B.xml." + aliveWriter + "-ff.sombrel-tmp", false, true },
        { ".C.xml." + aliveWriter + "-fe.sombrel-tmp", true, false },
        { ".D.xml." + juce::String ((int) getpid()) + "-1.sombrel-tmp", false, true }, // this process: never its own leftover
        { ".F.xml." + gone + "-1.staging", false, false },  // the batch of earlier versions
        { ".E.xml.tmp", true, false },                      // the save of earlier versions names no writer: a day old
        { ".G.xml2.tmp", false, true },
        { "notes.sombrel-tmp", true, true },                // no hidden name: a user's file
        { ".notes.tmp", true, true },                       // not a preset's temporary
    };

    // One preset saved through the single writer, or a restore through the batch.
    const std::function<bool (testsupport::PresetFixture&, const juce::String& folder)> writers[] = {
        [] (testsupport::PresetFixture& f, const juce::String& folder) { return f.manager.savePreset ("X", folder, {}, {}); },
        [] (testsupport::PresetFixture& f, const juce::String& folder)
        {
            const auto zipFile = f.home.getFolder().getChildFile ("backup.zip");
            return testzip::ArchiveBuilder().add (folder + "/X.xml", "x").writeTo (zipFile) && f.manager.restoreFromZip (zipFile);
        },
    };

    for (const auto& write : writers)
    {
        testsupport::PresetFixture f;
        const auto user = f.root().getChildFile ("User");
        const auto killed = temporaryOfAKilledWriter (user.getChildFile ("K.xml"));
        ASSERT_TRUE (killed.existsAsFile());
        EXPECT_TRUE (vosk::isWritersTemporary (killed)) << killed.getFileName();

        for (const auto& leftover : leftovers)
        {
            const auto file = user.getChildFile (leftover.name);
            ASSERT_TRUE (file.replaceWithText ("half written"));
            EXPECT_EQ (vosk::isWritersTemporary (file), ! leftover.name.containsIgnoreCase ("notes")) << leftover.name;

            if (leftover.old)
            {
                ASSERT_TRUE (file.setLastModificationTime (longAgo));
            }
        }

        // Never listed, not even as a file the list would not read.
        f.manager.scanPresets();
        EXPECT_TRUE (f.manager.getPresetsInCategory ("User").isEmpty());
        EXPECT_TRUE (f.manager.skippedPresets.isEmpty()) << f.manager.skippedPresets.joinIntoString ("\n");

        // A write into another folder leaves these alone; one into theirs clears what is stale.
        ASSERT_TRUE (write (f, "Pads"));
        EXPECT_TRUE (killed.existsAsFile());

        for (const auto& leftover : leftovers)
            EXPECT_TRUE (user.getChildFile (leftover.name).existsAsFile()) << leftover.name;

        ASSERT_TRUE (write (f, "User"));
        EXPECT_TRUE (user.getChildFile ("X.xml").existsAsFile());
        EXPECT_FALSE (killed.existsAsFile());

        for (const auto& leftover : leftovers)
            EXPECT_EQ (user.getChildFile (leftover.name).existsAsFile(), leftover.staysAfterTheWrite) << leftover.name;
    }
}
