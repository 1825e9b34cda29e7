#include "framework/files/VoskTreeWriteLock.h"

#include "framework/files/VoskPrintableText.h"

#include <cstring>
#include <map>

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
struct HeldLock
{
    int descriptor = -1;
    int depth = 0;
};

// Per thread: a thread that holds the lock may take it again (an operation made of others),
// while another thread of the same process opens the file afresh and waits like any process.
std::map<std::string, HeldLock>& locksHeldByThisThread()
{
    thread_local std::map<std::string, HeldLock> held;
    return held;
}

#if JUCE_LINUX || JUCE_MAC
// The lock file, opened without following a link and without waiting on a pipe: anything but a
// regular file there is refused. -1 with errno set when it cannot be opened.
int openLockFile (const std::string& path)
{
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    auto descriptor = open (path.c_str(), O_RDWR | O_CREAT | flags, 0644);

    if (descriptor < 0 && (errno == EACCES || errno == EROFS))
        descriptor = open (path.c_str(), O_RDONLY | flags);

    return descriptor;
}
#endif
} // namespace

TreeWriteLock::TreeWriteLock (const juce::File& lockFile, int maxWaitMs)
    : path (lockFile.getFullPathName().toStdString())
{
    auto& locks = locksHeldByThisThread();

    if (const auto found = locks.find (path); found != locks.end())
    {
        ++found->second.depth;
        counted = true;
        return;
    }

   #if JUCE_LINUX || JUCE_MAC
    lockFile.getParentDirectory().createDirectory();
    const auto descriptor = openLockFile (path);

    if (descriptor < 0)
    {
        // A lock file that cannot be made: nobody may write where a move records its tree.
        if (errno == ENOENT || errno == EACCES || errno == EROFS || errno == ENOTDIR)
            return;

        status = juce::Result::fail ("the lock file " + printableText (lockFile.getFullPathName()) + " could not be opened: " + juce::String (std::strerror (errno)));
        return;
    }

    struct stat info {};

    if (fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        close (descriptor);
        status = juce::Result::fail ("the lock file " + printableText (lockFile.getFullPathName()) + " is not a regular file; remove it");
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxWaitMs;

    for (;;)
    {
        if (flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            break;

        // A file system without locks (some network shares): nothing to wait for.
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            close (descriptor);
            return;
        }

        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            close (descriptor);
            status = juce::Result::fail ("another Sombrel (the plug-in in a host, or sombrel-host presets) has been changing the presets for more than "
                                         + juce::String (maxWaitMs / 1000) + " s; nothing was done, try again once it is done");
            return;
        }

        juce::Thread::sleep (10);
    }

    locks[path] = { descriptor, 1 };
    counted = true;
   #else
    juce::ignoreUnused (maxWaitMs);
   #endif
}

void TreeWriteLock::makeLockFile (const juce::File& lockFile)
{
   #if JUCE_LINUX || JUCE_MAC
    if (const auto descriptor = openLockFile (lockFile.getFullPathName().toStdString()); descriptor >= 0)
        close (descriptor);
   #else
    juce::ignoreUnused (lockFile);
   #endif
}

TreeWriteLock::~TreeWriteLock()
{
    if (! counted)
        return;

    auto& locks = locksHeldByThisThread();
    const auto found = locks.find (path);

    if (found == locks.end() || --found->second.depth > 0)
        return;

   #if JUCE_LINUX || JUCE_MAC
    // Closing the descriptor lets the lock go.
    close (found->second.descriptor);
   #endif
    locks.erase (found);
}
} // namespace vosk
