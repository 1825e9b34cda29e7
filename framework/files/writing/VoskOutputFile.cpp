#include "framework/files/writing/VoskOutputFile.h"

#include "framework/files/writing/VoskDescriptorOutputStream.h"
#include "framework/files/writing/VoskFileWriting.h"

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <csignal>
 #include <cstring>
 #include <ctime>
 #include <fcntl.h>
 #include <pthread.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
// A missing folder would only show when the output is written, after all the work.
juce::Result checkFolderOf (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    return folder.isDirectory() ? juce::Result::ok()
                                : juce::Result::fail ("its folder " + folder.getFullPathName() + " does not exist");
}
} // namespace

#if JUCE_LINUX || JUCE_MAC
namespace
{
// How long a named pipe is waited for a reader before the write is given up.
constexpr int pipeReaderWaitMs = 10000;

bool isStream (const juce::File& target)
{
    struct stat info {};
    return stat (target.getFullPathName().toRawUTF8(), &info) == 0
        && (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode) || S_ISFIFO (info.st_mode));
}

// Without waiting: a pipe nobody reads would block the open for good.
int openStream (const juce::File& target, juce::Result& result)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) pipeReaderWaitMs;

    for (;;)
    {
        const auto descriptor = open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (descriptor >= 0)
        {
            struct stat info {};

            // Something else may have taken the name since it was looked at: a regular file
            // opened here would be overwritten in place.
            if (fstat (descriptor, &info) != 0 || ! (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode) || S_ISFIFO (info.st_mode)))
            {
                close (descriptor);
                result = juce::Result::fail ("it changed while it was being opened");
                return -1;
            }

            fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
            return descriptor;
        }

        if (errno == EINTR)
            continue;

        if (errno != ENXIO || juce::Time::getMillisecondCounter() > deadline)
        {
            result = juce::Result::fail (errno == ENXIO ? juce::String ("nobody reads the named pipe")
                                                        : juce::String (std::strerror (errno)));
            return -1;
        }

        juce::Thread::sleep (20);
    }
}

// A reader that goes away would otherwise end the process with SIGPIPE; blocked on this
// thread only, the write fails with a reason instead.
class ScopedPipeSignalBlock
{
public:
    ScopedPipeSignalBlock()
    {
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        sigpending (&pendingBefore);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);
    }

    ~ScopedPipeSignalBlock()
    {
        // Takes back only a SIGPIPE the write raised, then lets the thread see signals as before.
        sigset_t pending;
        sigpending (&pending);

        if (sigismember (&pending, SIGPIPE) && ! sigismember (&pendingBefore, SIGPIPE))
        {
            const timespec noWait {};
            sigtimedwait (&pipeSignal, nullptr, &noWait);
        }

        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t pipeSignal, previous, pendingBefore;
};

juce::Result writeStream (const juce::File& target, const void* data, size_t numBytes)
{
    auto result = juce::Result::ok();
    const auto descriptor = openStream (target, result);

    if (descriptor < 0)
        return result;

    {
        const ScopedPipeSignalBlock noPipeSignal;
        DescriptorOutputStream out (descriptor);
        out.write (data, numBytes);
        result = out.getStatus();
    }

    if (close (descriptor) != 0 && result.wasOk())
        result = juce::Result::fail (std::strerror (errno));

    return result;
}
} // namespace

juce::Result checkOutputFile (const juce::File& target)
{
    if (isStream (target))
        return juce::Result::ok();

    juce::File replaced;
    const auto replaceable = findReplaceableFile (target, replaced);
    return replaceable.failed() ? replaceable : checkFolderOf (replaced);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::Result writeOutputFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (! isStream (target))
        return replaceFileSafelyWith (target, writeContent);

    // A stream cannot go back, and a writer may (to a header): the content is made whole first.
    juce::MemoryOutputStream content;

    if (! writeContent (content))
        return juce::Result::fail ("the content could not be made");

    return writeStream (target, content.getData(), content.getDataSize());
}

juce::Result writeOutputFile (const juce::File& target, const void* data, size_t numBytes)
{
    if (isStream (target))
        return writeStream (target, data, numBytes);

    return replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.write (data, numBytes); });
}
#else
juce::Result checkOutputFile (const juce::File& target)
{
    juce::File replaced;
    const auto replaceable = findReplaceableFile (target, replaced);
    return replaceable.failed() ? replaceable : checkFolderOf (replaced);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return a.exists() && a.getLinkedTarget() == b.getLinkedTarget();
}

juce::Result writeOutputFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    return replaceFileSafelyWith (target, writeContent);
}

juce::Result writeOutputFile (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.write (data, numBytes); });
}
#endif
} // namespace vosk
