/*
 * Loads a file into the memory block only when it is a regular file within the byte bound, and
 * returns an empty string on success or a short reason on failure. On Windows the kind and size
 * are checked by path before a JUCE stream reads the file. Elsewhere the path is opened once, and
 * the open descriptor reports its kind and size, so the checks and the read apply to the same
 * opened file. Every failure clears the block.
 */
#include "framework/VoskBoundedFileRead.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
juce::String tooLarge (size_t maxBytes)
{
    return "larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes);
}
} // namespace

juce::String readRegularFileBounded (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    // Cleared first so that an early return leaves no bytes from an earlier call.
    data.reset();

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return "not a regular file";

    if (file.getSize() > (juce::int64) maxBytes)
        return tooLarge (maxBytes);

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return "cannot be read";

    // One byte past the bound tells a file that grew since it was measured.
    if (in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1) > maxBytes)
    {
        data.reset();
        return tooLarge (maxBytes);
    }

    return {};
   #else
    // Non-blocking, so that opening a named pipe returns at once; fstat then tells what it is.
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return "cannot be read";

    juce::String problem;
    struct stat info {};

    if (fstat (fd, &info) != 0)
        problem = "cannot be read";
    else if (! S_ISREG (info.st_mode))
        problem = "not a regular file";
    else if (info.st_size > (off_t) maxBytes)
        problem = tooLarge (maxBytes);

    if (problem.isEmpty())
    {
        // Writes straight into data, starting from its beginning rather than appending.
        juce::MemoryOutputStream out (data, false);
        char buffer[16384];

        for (;;)
        {
            const auto got = read (fd, buffer, sizeof (buffer));

            // A read cut short by a signal is tried again rather than taken as a failure.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                problem = "cannot be read";
                break;
            }

            if (got == 0)
                break;

            out.write (buffer, (size_t) got);

            // Checked after each chunk as well as against st_size, so a file that grew after fstat
            // is still stopped. With a 10-byte bound, the first full 16384-byte chunk fails at
            // once.
            if (out.getDataSize() > maxBytes)
            {
                problem = tooLarge (maxBytes);
                break;
            }
        }
    }

    // Reached on every path once the open succeeded, whether the read worked or not.
    close (fd);

    if (problem.isNotEmpty())
        data.reset();

    return problem;
   #endif
}
} // namespace vosk
