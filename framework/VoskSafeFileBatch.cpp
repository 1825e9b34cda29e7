#include "framework/VoskSafeFileBatch.h"

#include <algorithm>
#include <cstdio>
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

bool moveOver (const juce::File& temporary, const juce::File& target)
{
   #if JUCE_WINDOWS
    // A virus scanner may still hold a file just written; TemporaryFile gives it a few tries too.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (temporary.replaceFileIn (target))
            return true;

        juce::Thread::sleep (100);
    }

    return false;
   #else
    // Not File::replaceFileIn: when the rename fails it deletes the target and copies, which
    // could leave a cut-off file.
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}
} // namespace

SafeFileBatch::~SafeFileBatch()
{
    discard();
}

juce::File SafeFileBatch::makeTemporaryFor (const juce::File& target) const
{
    // Hidden and not "*.xml", so a folder scan never lists a leftover. A dangling link of
    // that name counts as taken: writing through it would land wherever it points.
    const auto folder = target.getParentDirectory();
    auto candidate = folder.getChildFile ("." + target.getFileName() + ".tmp");

    for (int number = 2; candidate.exists() || candidate.isSymbolicLink()
                         || stagedTargets.count (candidate.getFullPathName()) > 0; ++number)
        candidate = folder.getChildFile ("." + target.getFileName() + "-" + juce::String (number) + ".tmp");

    return candidate;
}

bool SafeFileBatch::stage (const juce::File& target, const void* data, size_t numBytes)
{
    const auto temporary = makeTemporaryFor (target);
    auto written = false;

    {
        juce::FileOutputStream out (temporary);

        if (out.openedOk())
        {
            written = out.write (data, numBytes);

           #if ! JUCE_LINUX
            // No filesystem-wide sync to rely on at commit: each file goes to disk now.
            out.flush();
           #endif

            written = written && out.getStatus().wasOk();
        }
    }

    // A short write (a full disk) sets no error on the stream; only the size shows it.
    if (! written || temporary.getSize() != (juce::int64) numBytes)
    {
        temporary.deleteFile();
        return false;
    }

    staged.push_back ({ target, temporary });
    stagedTargets.insert (target.getFullPathName());
    return true;
}

bool SafeFileBatch::willReplace (const juce::File& target) const
{
    return stagedTargets.count (target.getFullPathName()) > 0;
}

bool SafeFileBatch::commit (std::vector<bool>& replaced)
{
    replaced.assign (staged.size(), false);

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
        replaced[i] = moveOver (staged[i].temporary, staged[i].target);

        if (! replaced[i])
            staged[i].temporary.deleteFile();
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
