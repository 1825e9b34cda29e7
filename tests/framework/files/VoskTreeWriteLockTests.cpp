// The lock the tree's writers and a move take: held again by the thread that holds it, waited
// for by any other thread or process, only so long, and never through a pipe or a link.
#include "framework/files/VoskTreeWriteLock.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

TEST (VoskTreeWriteLock, TheHolderMayTakeItAgainWhileOthersWaitOnlySoLong)
{
    const juce::TemporaryFile scratch;
    ASSERT_TRUE (scratch.getFile().createDirectory());
    const auto lockFile = scratch.getFile().getChildFile (".lock");
    constexpr int shortWaitMs = 300;

    const auto takenElsewhere = [&]
    {
        return std::async (std::launch::async, [&] { return vosk::TreeWriteLock (lockFile, shortWaitMs).getStatus(); }).get();
    };

    {
        const vosk::TreeWriteLock outer (lockFile);
        ASSERT_TRUE (outer.getStatus().wasOk()) << outer.getStatus().getErrorMessage();

        {
            // An operation made of others, on the same thread.
            const vosk::TreeWriteLock inner (lockFile, 0);
            EXPECT_TRUE (inner.getStatus().wasOk()) << inner.getStatus().getErrorMessage();
        }

        const auto refused = takenElsewhere();
        EXPECT_TRUE (refused.getErrorMessage().contains ("has been changing the presets")) << refused.getErrorMessage();
    }

    EXPECT_TRUE (takenElsewhere().wasOk());

    // Anything but a regular file in the lock file's place is refused at once.
    ASSERT_TRUE (lockFile.deleteFile());
    ASSERT_EQ (mkfifo (lockFile.getFullPathName().toRawUTF8(), 0644), 0);
    const vosk::TreeWriteLock onAPipe (lockFile);
    EXPECT_TRUE (onAPipe.getStatus().getErrorMessage().contains ("is not a regular file")) << onAPipe.getStatus().getErrorMessage();
}
