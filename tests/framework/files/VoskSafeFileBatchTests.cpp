// The hidden temporaries of an archive write: what an interrupted one left behind is cleared by
// the next write into the same folder, what a writer still at work holds is not.
#include "framework/presets/VoskPresetManager.h"
#include "support/PresetTestProcessor.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The id of a process that has ended: a writer that was killed.
int endedProcessId()
{
    const auto child = fork();

    if (child == 0)
        _exit (0);

    waitpid (child, nullptr, 0);
    return (int) child;
}
} // namespace

TEST (VoskSafeFileBatch, LeftoversOfAWriterThatIsGoneOrLongSilentAreClearedAtTheNextWrite)
{
    testsupport::PresetFixture f;
    const auto user = f.root().getChildFile ("User");
    const auto aliveWriter = juce::String ((int) getppid()); // outlives this test
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (2);

    struct Leftover
    {
        juce::String name;
        bool old;
        bool staysAfterTheWrite;
    };

    const Leftover leftovers[] = {
        { ".A.xml." + juce::String (endedProcessId()) + "-1.staging", false, false },
        { ".B.xml." + aliveWriter + "-1.staging", false, true },
        { ".C.xml." + aliveWriter + "-2.staging", true, false },
        { ".D.xml." + juce::String ((int) getpid()) + "-1.staging", false, true }, // this process: never its own leftover
        { "notes.staging", true, true },
        { ".E.xml.tmp", true, true },
    };

    for (const auto& leftover : leftovers)
    {
        const auto file = user.getChildFile (leftover.name);
        ASSERT_TRUE (file.replaceWithText ("half written"));

        if (leftover.old)
        {
            ASSERT_TRUE (file.setLastModificationTime (longAgo));
        }
    }

    // A write into another folder leaves these alone; one into theirs clears what is stale.
    const auto zipFile = f.home.getFolder().getChildFile ("backup.zip");
    ASSERT_TRUE (testzip::ArchiveBuilder().add ("Pads/X.xml", "x").writeTo (zipFile));
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));

    for (const auto& leftover : leftovers)
        EXPECT_TRUE (user.getChildFile (leftover.name).existsAsFile()) << leftover.name;

    ASSERT_TRUE (testzip::ArchiveBuilder().add ("User/X.xml", "x").writeTo (zipFile));
    ASSERT_TRUE (f.manager.restoreFromZip (zipFile));
    EXPECT_EQ (user.getChildFile ("X.xml").loadFileAsString(), "x");

    for (const auto& leftover : leftovers)
        EXPECT_EQ (user.getChildFile (leftover.name).existsAsFile(), leftover.staysAfterTheWrite) << leftover.name;
}
