#include "framework/files/VoskSafeFileBatch.h"

#include "framework/files/VoskFileWriting.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#if JUCE_LINUX || JUCE_MAC
 #include <fcntl.h>
 #include <signal.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
// A temporary is named "." + (the target's name, shortened) + "." + writer's process id + "-" +
// number + this ending. The process id tells a leftover from a file another process is
// writing right now.
const juce::String temporaryEnding { ".staging" };

// Longest file name, in bytes, that every file system the presets live on takes.
constexpr int maxNameBytes = 255;

// A leftover this old is cleared whoever wrote it (a process id may be in use again).
constexpr int staleAfterHours = 24;

int currentProcessId()
{
   #if JUCE_WINDOWS
    return (int) GetCurrentProcessId();
   #else
    return (int) getpid();
   #endif
}

// The writer's process id of a temporary's name, or 0 when the name is no temporary's.
int writerOfTemporary (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporaryEnding))
        return 0;

    const auto stamp = fileName.dropLastCharacters (temporaryEnding.length()).fromLastOccurrenceOf (".", false, false);
    const auto processId = stamp.upToFirstOccurrenceOf ("-", false, false);
    const auto number = stamp.fromFirstOccurrenceOf ("-", false, false);

    if (processId.isEmpty() || number.isEmpty() || ! processId.containsOnly ("0123456789")
        || ! number.containsOnly ("0123456789") || processId.length() > 9)
        return 0;

    return processId.getIntValue();
}

bool isProcessGone (int processId)
{
   #if JUCE_LINUX || JUCE_MAC
    return kill ((pid_t) processId, 0) != 0 && errno == ESRCH;
   #else
    juce::ignoreUnused (processId);
    return false;
   #endif
}

bool isStaleTemporary (const juce::File& file)
{
    const auto writer = writerOfTemporary (file.getFileName());

    if (writer <= 0 || writer == currentProcessId())
        return false;

    return isProcessGone (writer)
        || file.getLastModificationTime() < juce::Time::getCurrentTime() - juce::RelativeTime::hours (staleAfterHours);
}

#if JUCE_LINUX
// One syncfs per filesystem the folders live on: it writes out every staged file there and
// waits for the device, which costs about what a single fsync does.
bool syncFileSystemsOf (const std::set<juce::String>& folders)
{
    std::vector<dev_t> synced;

    for (const auto& folder : folders)
    {
        const auto fd = open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd < 0)
            return false;

        struct stat info {};
        auto ok = fstat (fd, &info) == 0;

        if (ok && std::find (synced.begin(), synced.end(), info.st_dev) == synced.end())
        {
            ok = syncfs (fd) == 0;
            synced.push_back (info.st_dev);
        }

        close (fd);

        if (! ok)
            return false;
    }

    return true;
}
#endif

juce::Result moveOver (const juce::File& temporary, const juce::File& target)
{
    // What replaceFileSafely would replace, and nothing else: a pipe or a device that has the
    // name stays as it is.
    juce::File replaced;

    if (const auto replaceable = findReplaceableFile (target, replaced); replaceable.failed())
        return replaceable;

    // The temporary lies beside the name, not beside the file a link there leads to.
    if (replaced != target)
        return juce::Result::fail ("a link; nothing is replaced through one");

   #if JUCE_WINDOWS
    // A virus scanner may still hold a file just written; TemporaryFile gives it a few tries too.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (temporary.replaceFileIn (target))
            return juce::Result::ok();

        juce::Thread::sleep (100);
    }

    return juce::Result::fail ("the file is in use");
   #else
    // Not File::replaceFileIn: when the rename fails it deletes the target and copies, which
    // could leave a cut-off file.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    return juce::Result::fail (std::strerror (errno));
   #endif
}
} // namespace

SafeFileBatch::~SafeFileBatch()
{
    discard();
}

bool SafeFileBatch::isTemporaryFile (const juce::File& file)
{
    return writerOfTemporary (file.getFileName()) > 0;
}

juce::File SafeFileBatch::makeTemporaryFor (const juce::File& target)
{
    // Hidden and not "*.xml", so a folder scan never lists a leftover. A dangling link of
    // that name counts as taken: writing through it would land wherever it points. The
    // target's name is shortened so that a name near the longest allowed still has room.
    const auto folder = target.getParentDirectory();

    for (;;)
    {
        const auto stamp = "." + juce::String (currentProcessId()) + "-" + juce::String (++temporariesMade) + temporaryEnding;
        const auto room = maxNameBytes - 1 - (int) stamp.getNumBytesAsUTF8();
        const auto candidate = folder.getChildFile ("." + fitFileName (target.getFileName(), room) + stamp);

        if (! candidate.exists() && ! candidate.isSymbolicLink() && stagedTargets.count (candidate.getFullPathName()) == 0)
            return candidate;
    }
}

void SafeFileBatch::removeStaleTemporariesOnce (const juce::File& folder)
{
    if (! clearedFolders.insert (folder.getFullPathName()).second)
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*" + temporaryEnding))
        if (isStaleTemporary (file))
            file.deleteFile();
}

juce::Result SafeFileBatch::stage (const juce::File& target, const void* data, size_t numBytes, Placing placing)
{
    removeStaleTemporariesOnce (target.getParentDirectory());

    const auto temporary = makeTemporaryFor (target);
    auto result = juce::Result::ok();

    {
        // Unbuffered, and on after a short write, so that a full disk leaves its reason in
        // the stream's status.
        juce::FileOutputStream out (temporary, 0);
        const auto* bytes = static_cast<const char*> (data);

        // Before any byte, as the safe writer does: the file it replaces keeps its readers.
        if (out.openedOk() && placing == Placing::replace)
            result = takeModeAndOwnerOf (target, temporary);

        for (size_t done = 0; result.wasOk() && out.openedOk() && out.getStatus().wasOk() && done < numBytes;)
        {
            const auto before = out.getPosition();
            out.write (bytes + done, numBytes - done);
            const auto advanced = out.getPosition() - before;

            if (advanced <= 0)
                break;

            done += (size_t) advanced;
        }

       #if ! JUCE_LINUX
        // No filesystem-wide sync to rely on at commit: each file goes to disk now.
        if (out.openedOk())
            out.flush();
       #endif

        if (result.wasOk())
            result = out.getStatus();
    }

    // Bytes that waited in the stream and found a full disk on closing show only in the size.
    if (result.wasOk() && temporary.getSize() != (juce::int64) numBytes)
        result = juce::Result::fail ("only " + juce::String (temporary.getSize()) + " of " + juce::String ((juce::int64) numBytes)
                                     + " bytes could be written (is the disk full?)");

    if (result.failed())
    {
        temporary.deleteFile();
        return result;
    }

    staged.push_back ({ target, temporary, placing });
    stagedTargets.insert (target.getFullPathName());
    return result;
}

bool SafeFileBatch::willReplace (const juce::File& target) const
{
    return stagedTargets.count (target.getFullPathName()) > 0;
}

bool SafeFileBatch::commit (std::vector<juce::Result>& replaced, std::vector<juce::File>* landed)
{
    replaced.assign (staged.size(), juce::Result::fail ("the disk could not be flushed"));

    if (landed != nullptr)
        landed->assign (staged.size(), juce::File());

   #if JUCE_LINUX
    std::set<juce::String> folders;

    for (const auto& file : staged)
        folders.insert (file.temporary.getParentDirectory().getFullPathName());

    if (! syncFileSystemsOf (folders))
    {
        discard();
        return false;
    }
   #endif

    for (size_t i = 0; i < staged.size(); ++i)
    {
        const auto& file = staged[i];
        auto landedAt = file.target;

        // Another writer may take a name at any moment, so a name is claimed by an operation
        // that fails when it is taken, never looked at first and then written.
        if (file.placing == Placing::replace)
            replaced[i] = moveOver (file.temporary, file.target);
        else if (file.placing == Placing::onlyIfFree)
            replaced[i] = moveWithoutReplacing (file.temporary, file.target);
        else
            replaced[i] = moveToFreeName (file.temporary, file.target, landedAt);

        if (replaced[i].failed())
            file.temporary.deleteFile();
        else if (landed != nullptr)
            (*landed)[i] = landedAt;
    }

    staged.clear();
    stagedTargets.clear();
    return true;
}

void SafeFileBatch::discard()
{
    for (const auto& file : staged)
        file.temporary.deleteFile();

    staged.clear();
    stagedTargets.clear();
}
} // namespace vosk
