/*
 * Writes to a borrowed descriptor and tracks the position and the furthest end itself, so getEnd
 * can be compared with the file's size on disk. After the first failure, every write and seek
 * returns false.
 */
#include "framework/files/writing/VoskDescriptorOutputStream.h"

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <cstring>
 #include <unistd.h>

namespace vosk
{
bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (status.failed())
        return false;

    const auto* bytes = static_cast<const char*> (data);

    for (size_t done = 0; done < numBytes;)
    {
        const auto written = ::write (descriptor, bytes + done, numBytes - done);

        if (written < 0 && errno == EINTR)
            continue;

        // A write of zero bytes counts as a failure, since retrying it could loop forever.
        if (written <= 0)
        {
            status = juce::Result::fail (written < 0 ? juce::String (std::strerror (errno)) : juce::String ("no more bytes could be written"));
            return false;
        }

        done += (size_t) written;
    }

    // Advanced only after every byte is out. Writing 10 bytes, seeking to 4 and writing 2 leaves
    // position 6 and end 10.
    position += (juce::int64) numBytes;
    end = juce::jmax (end, position);
    return true;
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    if (status.failed())
        return false;

    if (lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        status = juce::Result::fail (std::strerror (errno));
        return false;
    }

    position = newPosition;
    return true;
}
} // namespace vosk
#endif
