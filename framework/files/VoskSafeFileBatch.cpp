/*
 * Writes each target's bytes into a StagedFile beside it, then on commit makes them durable, moves
 * each over its target in the order staged and syncs every target folder so the new names last. On
 * Linux staging skips the per-file sync and commit issues one syncfs per device instead.
 * clearedFolders makes abandoned temporaries get cleared once per folder, and stagedTargets
 * mirrors staged by full path for willReplace.
 */
#include "framework/files/VoskSafeFileBatch.h"

#include <algorithm>
#include <set>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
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

        // Folders on the same device share one syncfs: two preset folders on one disk cost a
        // single flush.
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
} // namespace

SafeFileBatch::~SafeFileBatch()
{
    discard();
}

juce::Result SafeFileBatch::stage (const juce::File& target, const void* data, size_t numBytes, Placing placing)
{
    // insert(...).second is true only the first time a folder is seen, so each folder is cleared
    // once.
    if (const auto folder = target.getParentDirectory(); clearedFolders.insert (folder.getFullPathName()).second)
        clearAbandonedTemporaries (folder);

   #if JUCE_LINUX
    // The file system is synced once, at commit.
    constexpr auto sync = StagedFile::Sync::byCaller;
   #else
    constexpr auto sync = StagedFile::Sync::file;
   #endif

    StagedFile file;
    const auto written = file.write (target, [&] (juce::OutputStream& out) { return out.write (data, numBytes); },
                                     placing == Placing::replace ? target : juce::File(), sync);

    if (written.failed())
        return written;

    // Only a write that succeeded is kept, so a failed stage leaves the batch as it was.
    staged.push_back ({ target, std::move (file), placing });
    stagedTargets.insert (target.getFullPathName());
    return written;
}

bool SafeFileBatch::willReplace (const juce::File& target) const
{
    return stagedTargets.count (target.getFullPathName()) > 0;
}

bool SafeFileBatch::commit (std::vector<juce::Result>& replaced, std::vector<juce::File>* landed)
{
    // Pre-filled with the flush failure, so every entry already says why when the sync below
    // fails.
    replaced.assign (staged.size(), juce::Result::fail ("the disk could not be flushed"));

    if (landed != nullptr)
        landed->assign (staged.size(), juce::File());

    std::set<juce::String> folders;

    for (const auto& file : staged)
        folders.insert (file.target.getParentDirectory().getFullPathName());

   #if JUCE_LINUX
    if (! syncFileSystemsOf (folders))
    {
        // A failed flush places nothing; the staged files are dropped and the targets keep their
        // bytes.
        discard();
        return false;
    }
   #endif

    for (size_t i = 0; i < staged.size(); ++i)
    {
        auto& file = staged[i];
        replaced[i] = file.file.place (file.target, file.placing, landed != nullptr ? &(*landed)[i] : nullptr);
    }

    // Runs after all moves, once per folder rather than once per file.
    for (const auto& folder : folders)
        syncFolder (juce::File (folder));

    staged.clear();
    stagedTargets.clear();
    return true;
}

void SafeFileBatch::discard()
{
    staged.clear();
    stagedTargets.clear();
}
} // namespace vosk
