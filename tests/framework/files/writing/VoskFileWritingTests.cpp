// The one writer every file the plug-in and its tools replace goes through: it replaces only a
// regular file or a new name, writes through a link to a file, and on any failure leaves the
// old file whole and no temporary behind. The batch a restore writes through replaces no more.
#include "framework/files/writing/VoskWriting.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <vector>
#include <cstdio>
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
            EXPECT_TRUE (vosk::replaceFileSafely (target, newContent.toRawUTF8(), newContent.getNumBytesAsUTF8()).getErrorMessage().contains (c.refusedBecause));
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

namespace
{
int noHardLinks (const char*, const char*)
{
    errno = EPERM; // what FAT answers
    return -1;
}

int noRenameWithoutReplacing (const char*, const char*)
{
    errno = EINVAL; // what a file system without RENAME_NOREPLACE answers
    return -1;
}

int renamesWithoutReplacing = 0;

int countedRenameWithoutReplacing (const char* from, const char* to)
{
    ++renamesWithoutReplacing;
    return renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// The seams back as the system has them, whatever the test did.
struct SeamsSetFor
{
    SeamsSetFor (int (*hardLink) (const char*, const char*), int (*rename) (const char*, const char*))
    {
        vosk::fileWritingSeams().hardLink = hardLink;
        vosk::fileWritingSeams().renameWithoutReplacing = rename;
    }

    ~SeamsSetFor() { vosk::fileWritingSeams() = {}; }
};

juce::Result writeText (const juce::File& target, const juce::String& text, vosk::Placing placing, juce::File* landed = nullptr)
{
    return vosk::writeFileSafely (target, [&] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); }, placing, landed);
}
} // namespace

// A new name is claimed so that a file of that name, or a link there, is never replaced nor
// written through, on every file system: with a hard link where it has them, else with a rename
// that refuses to replace, else with an empty file created exclusively under the name.
TEST (VoskFileWriting, ANameIsClaimedWithoutReplacingAnythingOnEveryKindOfFileSystem)
{
    struct Way
    {
        const char* what;
        int (*hardLink) (const char*, const char*);
        int (*rename) (const char*, const char*);
        bool renames; // the rename that refuses to replace does the work
    };

    const Way ways[] = {
        { "hard links", nullptr, countedRenameWithoutReplacing, false },
        { "no hard links", noHardLinks, countedRenameWithoutReplacing, true },
        { "neither hard links nor a rename that refuses to replace", noHardLinks, noRenameWithoutReplacing, false },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        const juce::TemporaryFile scratch;
        const auto folder = scratch.getFile();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("Taken.xml").replaceWithText ("old"));
        ASSERT_TRUE (folder.getChildFile ("real").replaceWithText ("old"));
        ASSERT_TRUE (folder.getChildFile ("real").createSymbolicLink (folder.getChildFile ("Link.xml"), true));
        ASSERT_TRUE (juce::File ("/nonexistent/nothing").createSymbolicLink (folder.getChildFile ("Dangling.xml"), true));

        const SeamsSetFor seams (way.hardLink, way.rename);
        renamesWithoutReplacing = 0;

        EXPECT_TRUE (writeText (folder.getChildFile ("New.xml"), "new", vosk::Placing::onlyIfFree).wasOk());
        EXPECT_EQ (folder.getChildFile ("New.xml").loadFileAsString(), "new");

        for (const auto* taken : { "Taken.xml", "Link.xml", "Dangling.xml" })
        {
            SCOPED_TRACE (taken);
            const auto refused = writeText (folder.getChildFile (taken), "new", vosk::Placing::onlyIfFree);
            EXPECT_TRUE (refused.getErrorMessage().contains ("is there already")) << refused.getErrorMessage();

            juce::File landed;
            EXPECT_TRUE (writeText (folder.getChildFile (taken), "numbered", vosk::Placing::firstFreeNumber, &landed).wasOk());
            EXPECT_EQ (landed.getFileName(), juce::String (taken).replace (".xml", " (2).xml"));
            EXPECT_EQ (landed.loadFileAsString(), "numbered");
        }

        // The batch an import or a pack install writes through claims the same way.
        vosk::SafeFileBatch batch;
        ASSERT_TRUE (batch.stage (folder.getChildFile ("Taken.xml"), "batch", 5, vosk::Placing::firstFreeNumber).wasOk());
        ASSERT_TRUE (batch.stage (folder.getChildFile ("Link.xml"), "batch", 5, vosk::Placing::onlyIfFree).wasOk());
        std::vector<juce::Result> placed;
        std::vector<juce::File> landed;
        ASSERT_TRUE (batch.commit (placed, &landed));
        EXPECT_TRUE (placed[0].wasOk()) << placed[0].getErrorMessage();
        EXPECT_EQ (landed[0].getFileName(), "Taken (3).xml");
        EXPECT_TRUE (placed[1].failed());

        EXPECT_EQ (renamesWithoutReplacing > 0, way.renames);
        EXPECT_EQ (folder.getChildFile ("Taken.xml").loadFileAsString(), "old");
        EXPECT_EQ (folder.getChildFile ("real").loadFileAsString(), "old") << "written through a link";
        EXPECT_EQ (kindOf (folder.getChildFile ("Link.xml")), "link to real");
        EXPECT_EQ (kindOf (folder.getChildFile ("Dangling.xml")), "link to nothing");
        EXPECT_EQ (namesIn (folder), (juce::StringArray { "Dangling (2).xml", "Dangling.xml", "Link (2).xml", "Link.xml", "New.xml",
                                                          "Taken (2).xml", "Taken (3).xml", "Taken.xml", "real" }))
            << "a temporary or a placeholder was left";
    }
}

namespace
{
// Each folder synced, with the names it held at that moment.
std::vector<std::pair<juce::File, juce::StringArray>> syncedFolders;

void recordSyncedFolder (const juce::File& folder)
{
    syncedFolders.emplace_back (folder, namesIn (folder));
}
} // namespace

// A rename is on disk only once its folder is: every writer syncs the folder after the file has
// its name, and a batch syncs each folder it wrote into once.
TEST (VoskFileWriting, EveryWriterSyncsTheFolderOnceTheFileHasItsName)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();

    for (const auto* name : { "a", "b", "c", "d" })
        ASSERT_TRUE (folder.getChildFile (name).createDirectory());

    ASSERT_TRUE (folder.getChildFile ("c/Old.xml").replaceWithText ("old"));
    vosk::fileWritingSeams().folderSynced = recordSyncedFolder;

    const auto synced = [] (const juce::File& f)
    {
        juce::StringArray seen;

        for (const auto& [syncedFolder, names] : syncedFolders)
            if (syncedFolder == f)
                seen.add (names.joinIntoString ("|"));

        return seen;
    };

    EXPECT_TRUE (vosk::replaceFileSafely (folder.getChildFile ("a/Saved.xml"), "x", 1).wasOk());
    EXPECT_TRUE (writeText (folder.getChildFile ("b/Imported.xml"), "x", vosk::Placing::firstFreeNumber).wasOk());

    vosk::SafeFileBatch batch;

    for (const auto* path : { "c/Old.xml", "c/New.xml", "d/One.xml", "d/Two.xml" })
        ASSERT_TRUE (batch.stage (folder.getChildFile (path), "x", 1).wasOk());

    std::vector<juce::Result> placed;
    ASSERT_TRUE (batch.commit (placed));
    vosk::fileWritingSeams() = {};

    EXPECT_EQ (synced (folder.getChildFile ("a")), juce::StringArray { "Saved.xml" });
    EXPECT_EQ (synced (folder.getChildFile ("b")), juce::StringArray { "Imported.xml" });
    EXPECT_EQ (synced (folder.getChildFile ("c")), juce::StringArray { "New.xml|Old.xml" });
    EXPECT_EQ (synced (folder.getChildFile ("d")), juce::StringArray { "One.xml|Two.xml" });
}
