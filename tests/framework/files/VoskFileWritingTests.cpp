// The one writer every file the plug-in and its tools replace goes through: it replaces only a
// regular file or a new name, writes through a link to a file, and on any failure leaves the
// old file whole and no temporary behind. The batch a restore writes through replaces no more.
#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskSafeFileBatch.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
const juce::String newContent { "the new bytes" };

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getFileName());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::String kindOf (const juce::File& file)
{
    struct stat info {};

    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "missing";

    if (S_ISLNK (info.st_mode))
        return "link to " + file.getLinkedTarget().getFileName();

    if (S_ISCHR (info.st_mode))
        return "device " + juce::String ((int) major (info.st_rdev)) + "," + juce::String ((int) minor (info.st_rdev));

    return S_ISDIR (info.st_mode) ? "folder" : S_ISFIFO (info.st_mode) ? "pipe" : "file";
}

juce::Result writeNewContent (const juce::File& target)
{
    return vosk::replaceFileSafelyWith (target, [] (juce::OutputStream& out) { return out.writeText (newContent, false, false, nullptr); });
}

// What a target name may already hold, and whether the safe writer and the batch replace it.
struct TargetCase
{
    const char* what;
    std::function<bool (const juce::File& target)> make; // false: the system would not make it
    const char* refusedBecause;                           // nullptr: replaced by the safe writer
    const char* kindAfter;                                // after the safe writer
    const char* batchRefusedBecause;                      // nullptr: replaced by the batch
    const char* kindAfterBatch;
};

std::vector<TargetCase> targetCases()
{
    const auto makeOldFile = [] (const juce::File& file) { return file.replaceWithText ("old"); };

    return {
        { "a new name", [] (const juce::File&) { return true; }, nullptr, "file", nullptr, "file" },
        { "a regular file", makeOldFile, nullptr, "file", nullptr, "file" },
        { "a link to a regular file",
          [=] (const juce::File& target)
          { return makeOldFile (target.getSiblingFile ("real")) && target.getSiblingFile ("real").createSymbolicLink (target, true); },
          nullptr, "link to real", "a link", "link to real" },
        { "an empty folder", [] (const juce::File& target) { return target.createDirectory().wasOk(); }, "a folder", "folder", "a folder", "folder" },
        { "a link to a folder",
          [] (const juce::File& target)
          { return target.getSiblingFile ("real").createDirectory().wasOk() && target.getSiblingFile ("real").createSymbolicLink (target, true); },
          "a folder", "link to real", "a folder", "link to real" },
        { "a named pipe", [] (const juce::File& target) { return mkfifo (target.getFullPathName().toRawUTF8(), 0644) == 0; },
          "a named pipe", "pipe", "a named pipe", "pipe" },
        { "a copy of /dev/null",
          [] (const juce::File& target) { return mknod (target.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0; },
          "a device", "device 1,3", "a device", "device 1,3" },
        { "a link to nothing", [] (const juce::File& target) { return juce::File ("/nonexistent/nothing").createSymbolicLink (target, true); },
          "a link to nothing", "link to nothing", "a link to nothing", "link to nothing" },
    };
}

// Every case's target made in a folder of its own, then checked by the caller; names is what the
// folder must hold afterwards, the target's name included. A case this system would not make is
// skipped with a word.
void forEachTarget (const std::function<void (const TargetCase&, const juce::File& target, const juce::StringArray& names)>& check)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& c : targetCases())
    {
        SCOPED_TRACE (c.what);
        const auto caseFolder = folder.getChildFile (juce::String (c.what).replaceCharacter (' ', '-'));
        ASSERT_TRUE (caseFolder.createDirectory());
        const auto target = caseFolder.getChildFile ("target");

        if (! c.make (target))
        {
            std::cout << "[ skipped  ] " << c.what << ": this system would not make it (" << std::strerror (errno) << ")\n";
            continue;
        }

        auto names = namesIn (caseFolder);
        names.addIfNotAlreadyThere ("target");
        names.sort (false);
        check (c, target, names);
    }
}
} // namespace

TEST (VoskFileWriting, OnlyARegularFileOrANewNameIsReplacedAndALinkIsWrittenThrough)
{
    forEachTarget ([] (const TargetCase& c, const juce::File& target, const juce::StringArray& namesExpected)
    {
        const auto result = writeNewContent (target);

        EXPECT_EQ (kindOf (target), juce::String (c.kindAfter));
        EXPECT_EQ (namesIn (target.getParentDirectory()), namesExpected) << "a temporary was left, or a name went";

        if (c.refusedBecause == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), newContent);
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().contains (c.refusedBecause)) << result.getErrorMessage();
            EXPECT_FALSE (vosk::replaceFileSafely (target, newContent.toRawUTF8(), newContent.getNumBytesAsUTF8()));
        }
    });
}

// A restore replaces through the batch: the same refusals, and a link is not even written
// through, since the staged file lies beside the link and not beside what it leads to.
TEST (VoskFileWriting, ABatchReplacesOnlyARegularFileOrANewName)
{
    forEachTarget ([] (const TargetCase& c, const juce::File& target, const juce::StringArray& namesExpected)
    {
        vosk::SafeFileBatch batch;
        ASSERT_TRUE (batch.stage (target, newContent.toRawUTF8(), newContent.getNumBytesAsUTF8()).wasOk());
        std::vector<juce::Result> replaced;
        ASSERT_TRUE (batch.commit (replaced));
        ASSERT_EQ (replaced.size(), 1u);

        EXPECT_EQ (kindOf (target), juce::String (c.kindAfterBatch));
        EXPECT_EQ (namesIn (target.getParentDirectory()), namesExpected) << "a temporary was left, or a name went";

        if (c.batchRefusedBecause == nullptr)
        {
            EXPECT_TRUE (replaced[0].wasOk()) << replaced[0].getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), newContent);
        }
        else
        {
            EXPECT_TRUE (replaced[0].getErrorMessage().contains (c.batchRefusedBecause)) << replaced[0].getErrorMessage();

            // Nor is the file a link leads to changed.
            if (target.getSiblingFile ("real").existsAsFile())
            {
                EXPECT_EQ (target.getSiblingFile ("real").loadFileAsString(), "old");
            }
        }
    });
}

// A replaced file keeps who may read it and whose it is: a private file must not come back
// readable by everyone, nor owned by root because root wrote it. Checked for the safe writer
// and for the batch a restore replaces through.
TEST (VoskFileWriting, AReplacedFileKeepsItsModeAndOwner)
{
    struct Case
    {
        const char* what;
        mode_t mode;        // 0: a new name
        bool giveToUser;    // chowned to uid and gid 1000 first (only root may)
        bool throughLink;   // the target is a link to the file
    };

    const auto defaultMode = [] { const auto mask = umask (0); umask (mask); return (mode_t) (0644 & ~mask); }();
    const bool isRoot = geteuid() == 0;

    const Case cases[] = {
        { "a new name", 0, false, false },
        { "a 0600 file", 0600, false, false },
        { "a 0640 file", 0640, false, false },
        { "a 0755 file", 0755, false, false },
        { "a link to a 0600 file", 0600, false, true },
        { "a 0600 file of uid 1000", 0600, true, false },
    };

    const std::function<juce::Result (const juce::File&)> writers[] = {
        [] (const juce::File& target) { return writeNewContent (target); },
        [] (const juce::File& target)
        {
            vosk::SafeFileBatch batch;
            std::vector<juce::Result> replaced;

            if (const auto staged = batch.stage (target, newContent.toRawUTF8(), newContent.getNumBytesAsUTF8()); staged.failed())
                return staged;

            return batch.commit (replaced) ? replaced[0] : juce::Result::fail ("not committed");
        },
    };

    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& c : cases)
    {
        for (size_t w = 0; w < std::size (writers); ++w)
        {
            SCOPED_TRACE (juce::String (c.what) + (w == 0 ? " (safe writer)" : " (batch)"));

            if (c.giveToUser && ! isRoot)
            {
                std::cout << "[ skipped  ] " << c.what << ": only root may give a file to another user\n";
                continue;
            }

            // The batch writes through no link, so it has nothing to keep there.
            if (c.throughLink && w == 1)
                continue;

            const auto target = folder.getChildFile ("target");
            const auto real = folder.getChildFile ("real");
            const auto file = c.throughLink ? real : target;
            target.deleteFile();
            real.deleteFile();

            if (c.mode != 0)
            {
                ASSERT_TRUE (file.replaceWithText ("old"));
                ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);

                if (c.giveToUser)
                {
                    ASSERT_EQ (chown (file.getFullPathName().toRawUTF8(), 1000, 1000), 0);
                }

                if (c.throughLink)
                {
                    ASSERT_TRUE (real.createSymbolicLink (target, true));
                }
            }

            struct stat before {};
            ASSERT_EQ (c.mode != 0 ? stat (file.getFullPathName().toRawUTF8(), &before) : 0, 0);

            const auto result = writers[w] (target);
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (file.loadFileAsString(), newContent);

            struct stat after {};
            ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &after), 0);
            EXPECT_EQ (after.st_mode & 07777, c.mode != 0 ? c.mode : defaultMode) << std::oct << (after.st_mode & 07777);

            if (c.mode != 0)
            {
                EXPECT_EQ (after.st_uid, before.st_uid);
                EXPECT_EQ (after.st_gid, before.st_gid);
            }
        }
    }
}

TEST (VoskFileWriting, AWriterMayGoBackButOneThatFailsHalfWayChangesNothing)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("out.bin");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // As a WAV writer does: the body first, then back to the header.
    const auto headerLast = vosk::replaceFileSafelyWith (target, [] (juce::OutputStream& out)
    {
        return out.writeText ("....BODY", false, false, nullptr) && out.setPosition (0) && out.writeText ("HEAD", false, false, nullptr);
    });

    EXPECT_TRUE (headerLast.wasOk()) << headerLast.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), "HEADBODY");

    const auto halfWay = vosk::replaceFileSafelyWith (target, [] (juce::OutputStream& out)
    {
        out.writeText ("half of it", false, false, nullptr);
        return false;
    });

    EXPECT_TRUE (halfWay.failed());
    EXPECT_EQ (target.loadFileAsString(), "HEADBODY");
    EXPECT_EQ (namesIn (folder), juce::StringArray { "out.bin" });
}

TEST (VoskFileWriting, AFullDiskLeavesTheOldFileWholeAndNoTemporary)
{
    const testsupport::SmallFileSystem disk;

    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    const auto old = disk.getFolder().getChildFile ("old.state");
    juce::MemoryBlock oldBytes (20000);
    juce::Random (5).fillBitsRandomly (oldBytes.getData(), oldBytes.getSize());
    ASSERT_TRUE (old.replaceWithData (oldBytes.getData(), oldBytes.getSize()));
    ASSERT_TRUE (disk.fill());

    const juce::MemoryBlock newBytes (40000, true);

    for (const auto& target : { old, disk.getFolder().getChildFile ("new.state") })
    {
        SCOPED_TRACE (target.getFileName());
        const auto result = vosk::replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.write (newBytes.getData(), newBytes.getSize()); });

        EXPECT_TRUE (result.getErrorMessage().contains ("No space left")) << result.getErrorMessage();
        EXPECT_EQ (namesIn (disk.getFolder()), (juce::StringArray { "filler", "old.state" }));

        juce::MemoryBlock after;
        EXPECT_TRUE (old.loadFileAsData (after));
        EXPECT_TRUE (after == oldBytes) << "the old file changed";
    }
}

// A copy or a move of a tree passes over what a writer left, and only that: a user's own hidden
// files, of any name, are theirs.
TEST (VoskFileWriting, AWritersTemporaryIsToldFromAUsersHiddenFile)
{
    const juce::File folder ("/presets/User");
    const auto target = folder.getChildFile ("Warm Pad.xml");

    EXPECT_TRUE (vosk::isWriterTemporary (vosk::makeTemporarySibling (target)));
    EXPECT_TRUE (vosk::isWriterTemporary (folder.getChildFile (".Warm Pad.xml2.tmp")));
    EXPECT_TRUE (vosk::isWriterTemporary (folder.getChildFile (".Warm Pad.xml.4242-7.staging")));

    for (const auto* name : { ".notes.tmp", ".tmp", "..tmp", ".hidden", ".DS_Store", "Warm Pad.xml.tmp", ".x.4242.staging", "notes.xml" })
        EXPECT_FALSE (vosk::isWriterTemporary (folder.getChildFile (name))) << name;
}
