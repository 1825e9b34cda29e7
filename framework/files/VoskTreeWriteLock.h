#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vosk
{
/** An advisory lock that the writers of one folder tree and a move of that tree take, so that
    neither runs while the other does: every process (two hosts, a host and a command-line tool)
    and every thread that uses the same lock file waits for the one holding it. Taken again on
    the thread that holds it, it is held once more, not waited for.

    The wait is bounded, so that a host is never hung by another process: after maxWait the
    lock is not held and getStatus says why. Message thread (or a tool's own thread) only:
    never take it on the audio thread.

    Where the lock file cannot be made (a folder nobody may write) or the file system offers no
    locks, the holder goes on without one: such a folder holds no file a move could change either.
*/
class TreeWriteLock
{
public:
    static constexpr int defaultMaxWaitMs = 10000;

    explicit TreeWriteLock (const juce::File& lockFile, int maxWaitMs = defaultMaxWaitMs);
    ~TreeWriteLock();

    /** Makes the lock file when it is not there, without taking the lock, so that the first
        writer does not add a file where others already looked. */
    static void makeLockFile (const juce::File& lockFile);

    /** Ok when the caller may go on; otherwise why not (the tree has been busy too long). */
    const juce::Result& getStatus() const noexcept { return status; }
    bool failed() const noexcept { return status.failed(); }

private:
    std::string path;
    bool counted = false;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (TreeWriteLock)
    JUCE_DECLARE_NON_MOVEABLE (TreeWriteLock)
};
} // namespace vosk
