/*
 * Opens and reads files only when they are regular files, and otherwise gives a reason that names
 * what they are. On Linux and macOS, openRegularFile opens the path without blocking, checks its
 * kind with fstat on the same descriptor, and wraps it in a stream whose length is fixed at the
 * size it had then. readWhole takes the OpenedFile, refuses one larger than the limit and fills a
 * MemoryBlock in one read. readRegularText and readSettingsText build on that read and give an
 * empty string for any failure. On other systems, a juce::FileInputStream stands in, after a
 * folder check.
 */
#include "framework/files/VoskRegularFile.h"

#include <limits>

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
#if JUCE_LINUX || JUCE_MAC
// Reads no further than the size the file had when it was opened, so a file that keeps
// growing while it is read still ends.
class RegularFileInputStream final : public juce::InputStream
{
public:
    // Takes ownership of the descriptor; the destructor closes it.
    RegularFileInputStream (int openDescriptor, juce::int64 sizeWhenOpened)
        : descriptor (openDescriptor), size (sizeWhenOpened)
    {
    }

    ~RegularFileInputStream() override { close (descriptor); }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Always succeeds: with size 10, asking for 15 puts the position at 10.
        position = juce::jlimit ((juce::int64) 0, size, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        // With size 100, position 90 and maxBytes 64, only 10 bytes are wanted; a negative
        // maxBytes asks for none.
        const auto wanted = (size_t) juce::jmin ((juce::int64) juce::jmax (0, maxBytes), size - position);
        size_t total = 0;

        while (total < wanted)
        {
            // pread reads at an explicit offset and leaves the descriptor's own file offset alone.
            const auto got = pread (descriptor, static_cast<char*> (destination) + total, wanted - total, (off_t) (position + (juce::int64) total));

            if (got < 0 && errno == EINTR)
                continue;

            // Zero means the file ended early, for example after it shrank; an error also stops.
            // The short count is then returned.
            if (got <= 0)
                break;

            total += (size_t) got;
        }

        position += (juce::int64) total;
        return (int) total;
    }

private:
    const int descriptor;
    const juce::int64 size;
    juce::int64 position = 0;
};
#endif
} // namespace

#if JUCE_LINUX || JUCE_MAC
juce::String describeFileKind (unsigned int mode)
{
    if (S_ISDIR (mode))
        return "a folder, not a file";

    if (S_ISFIFO (mode))
        return "a named pipe, not a regular file";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device, not a regular file";

    if (S_ISSOCK (mode))
        return "a socket, not a regular file";

    return "not a regular file";
}

OpenedFile openRegularFile (const std::filesystem::path& path)
{
    OpenedFile opened;

    // Non-blocking, so that opening a pipe with nobody writing to it returns at once.
    const auto descriptor = open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
    {
        // A folder cannot be opened for reading on every system; say what it is all the same.
        opened.isOtherKind = errno == EISDIR;
        // errno is read here before any other call can change it.
        opened.whyNot = opened.isOtherKind ? juce::String ("a folder, not a file") : juce::String (std::strerror (errno));
        return opened;
    }

    struct stat info {};

    // When fstat fails, info stays zeroed, so mode 0 gives the generic "not a regular file".
    if (fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        opened.isOtherKind = true;
        opened.whyNot = describeFileKind (info.st_mode);
        close (descriptor);
        return opened;
    }

    // The size comes from the same fstat, so the stream's length is fixed from this point on.
    opened.stream = std::make_unique<RegularFileInputStream> (descriptor, (juce::int64) info.st_size);
    return opened;
}

OpenedFile openRegularFile (const juce::File& file)
{
    return openRegularFile (std::filesystem::path (file.getFullPathName().toStdString()));
}
#else
OpenedFile openRegularFile (const std::filesystem::path& path)
{
    // The wide form of the path is turned into a juce::File, so both overloads share one code path
    // on this system.
    return openRegularFile (juce::File (juce::String (path.wstring().c_str())));
}

OpenedFile openRegularFile (const juce::File& file)
{
    OpenedFile opened;

    if (file.isDirectory())
    {
        opened.isOtherKind = true;
        opened.whyNot = "a folder, not a file";
        return opened;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
    {
        // A failure to open leaves isOtherKind false, so callers see an ordinary error.
        opened.whyNot = stream->getStatus().getErrorMessage();
        return opened;
    }

    opened.stream = std::move (stream);
    return opened;
}
#endif

bool isRegularFile (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_MAC
    struct stat info {};
    // stat follows links, so a link to a regular file counts as one.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return file.existsAsFile();
   #endif
}

namespace
{
juce::Result readWhole (const OpenedFile& opened, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const auto& stream = opened.stream;

    if (stream == nullptr)
        return juce::Result::fail (opened.whyNot);

    const auto size = stream->getTotalLength();

    // The int limit exists because read takes an int count; with a 1 MB limit, a 2 MB file fails
    // here before any memory is allocated.
    if (size > maxBytes || size > std::numeric_limits<int>::max())
        return juce::Result::fail ("larger than " + juce::File::descriptionOfSizeInBytes (maxBytes));

    data.setSize ((size_t) size);

    // A shorter read, such as from a file that shrank since it was opened, is a failure and not
    // partial data.
    if (size > 0 && stream->read (data.getData(), (int) size) != (int) size)
        return juce::Result::fail ("could not be read whole");

    return juce::Result::ok();
}
} // namespace

juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    return readWhole (openRegularFile (file), maxBytes, data);
}

juce::Result readRegularFile (const std::filesystem::path& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    return readWhole (openRegularFile (path), maxBytes, data);
}

juce::String readRegularText (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock data;

    // A failure and an empty file both give an empty string.
    if (readRegularFile (file, maxBytes, data).failed())
        return {};

    // createStringFromData uses a byte-order mark where there is one, and otherwise reads the
    // bytes as UTF-8.
    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

juce::String readSettingsText (const juce::File& file)
{
    return readRegularText (file, maxSettingsFileBytes);
}
} // namespace vosk
