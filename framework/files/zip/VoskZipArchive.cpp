#include "framework/files/zip/VoskZipArchive.h"

#include <cstring>
#include <limits>
#include <zlib.h>

namespace vosk
{
namespace
{
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryRecordSignature = 0x02014b50;
constexpr int endOfDirectorySize = 22;
constexpr int directoryRecordSize = 46;

juce::uint32 littleEndian32 (const void* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 littleEndian16 (const void* p) { return juce::ByteOrder::littleEndianShort (p); }

struct DirectoryRecord
{
    juce::String name;
    juce::int64 uncompressedSize;
    juce::uint32 crc;
};

struct EndRecord
{
    juce::int64 directoryPos = -1; // -1: no end record in the archive's final MiB
    int numEntries = 0;           // as the plain end record counts them: modulo 65,536
    juce::int64 zip64Entries = -1; // what a zip64 end record counts, when there is one
};

// A zip64 writer puts its own end record, and a locator pointing at it, just before the plain
// one; only there is a count of more than 65,535 entries written down.
juce::int64 readZip64Count (juce::InputStream& in, juce::int64 endRecordPos)
{
    constexpr juce::uint32 locatorSignature = 0x07064b50;
    constexpr juce::uint32 zip64EndSignature = 0x06064b50;
    constexpr int locatorSize = 20, zip64EndSize = 56;
    char buffer[zip64EndSize] = {};

    if (endRecordPos < locatorSize)
        return -1;

    in.setPosition (endRecordPos - locatorSize);

    if (in.read (buffer, locatorSize) != locatorSize || littleEndian32 (buffer) != locatorSignature)
        return -1;

    const auto zip64EndPos = (juce::int64) juce::ByteOrder::littleEndianInt64 (buffer + 8);

    if (zip64EndPos < 0 || zip64EndPos > endRecordPos - locatorSize - zip64EndSize)
        return -1;

    in.setPosition (zip64EndPos);

    if (in.read (buffer, zip64EndSize) != zip64EndSize || littleEndian32 (buffer) != zip64EndSignature)
        return -1;

    return (juce::int64) juce::jmin ((juce::uint64) juce::ByteOrder::littleEndianInt64 (buffer + 32),
                                     (juce::uint64) std::numeric_limits<juce::int64>::max());
}

// Finds the central directory the way juce::ZipFile does (the last end record within the
// archive's final MiB, the same allowance for an offset that points past the signature), so
// that the records come out in ZipFile's order.
EndRecord findDirectory (juce::InputStream& input)
{
    juce::BufferedInputStream in (input, 8192);
    in.setPosition (in.getTotalLength());
    auto pos = in.getPosition();
    const auto lowestPos = juce::jmax ((juce::int64) 0, pos - 1048576);
    char buffer[32] = {};

    while (pos > lowestPos)
    {
        in.setPosition (pos - endOfDirectorySize);
        pos = in.getPosition();
        std::memcpy (buffer + endOfDirectorySize, buffer, 4);

        if (in.read (buffer, endOfDirectorySize) != endOfDirectorySize)
            return {};

        for (int i = 0; i < endOfDirectorySize; ++i)
        {
            if (littleEndian32 (buffer + i) != endOfDirectorySignature)
                continue;

            EndRecord end;
            in.setPosition (pos + i);
            in.read (buffer, endOfDirectorySize);
            end.numEntries = littleEndian16 (buffer + 10);
            end.directoryPos = (juce::int64) littleEndian32 (buffer + 16);

            if (end.directoryPos >= 4)
            {
                in.setPosition (end.directoryPos);

                if ((juce::uint32) in.readInt() != directoryRecordSignature)
                {
                    in.setPosition (end.directoryPos - 4);

                    if ((juce::uint32) in.readInt() == directoryRecordSignature)
                        end.directoryPos -= 4;
                }
            }

            end.zip64Entries = readZip64Count (in, pos + i);
            return end;
        }
    }

    return {};
}

// The records one after another from the start of the directory, however many the end record
// says: JUCE's count wraps at 65,536, the records themselves do not.
juce::int64 countDirectoryRecords (const char* bytes, size_t size)
{
    juce::int64 count = 0;

    for (size_t pos = 0; pos + directoryRecordSize <= size && littleEndian32 (bytes + pos) == directoryRecordSignature; ++count)
        pos += (size_t) directoryRecordSize + littleEndian16 (bytes + pos + 28) + littleEndian16 (bytes + pos + 30)
               + littleEndian16 (bytes + pos + 32);

    return count;
}

struct Directory
{
    std::vector<DirectoryRecord> records; // the ones ZipFile reads, in its order
    juce::int64 numEntriesHeld = 0;
    bool readable = true; // false: ZipFile would read gigabytes looking for it
};

Directory readDirectory (juce::InputStream& in)
{
    Directory found;
    const auto end = findDirectory (in);
    found.numEntriesHeld = juce::jmax ((juce::int64) end.numEntries, end.zip64Entries);

    // Without an end record ZipFile takes the directory to start at the file's first byte and
    // reads the whole file into memory; so it would for an end record that points far back.
    if (end.directoryPos < 0 || in.getTotalLength() - end.directoryPos > maxZipDirectoryBytes)
    {
        found.readable = false;
        return found;
    }

    if (end.directoryPos >= in.getTotalLength())
        return found;

    const auto size = (size_t) (in.getTotalLength() - end.directoryPos);
    in.setPosition (end.directoryPos);
    juce::MemoryBlock directory;

    if (in.readIntoMemoryBlock (directory, (ssize_t) size) != size)
        return found;

    const auto* bytes = static_cast<const char*> (directory.getData());
    found.numEntriesHeld = juce::jmax (found.numEntriesHeld, countDirectoryRecords (bytes, size));
    size_t pos = 0;

    for (int i = 0; i < end.numEntries; ++i)
    {
        if (pos + directoryRecordSize > size)
            break;

        const auto* record = bytes + pos;
        const auto nameLength = littleEndian16 (record + 28);

        if (pos + directoryRecordSize + nameLength > size)
            break;

        found.records.push_back ({ juce::String::fromUTF8 (record + directoryRecordSize, nameLength),
                                   (juce::int64) littleEndian32 (record + 24),
                                   littleEndian32 (record + 16) });

        pos += (size_t) directoryRecordSize + nameLength + littleEndian16 (record + 30) + littleEndian16 (record + 32);
    }

    return found;
}
} // namespace

ZipArchive::ZipArchive (std::unique_ptr<juce::InputStream> stream)
{
    jassert (stream != nullptr);
    const auto directory = readDirectory (*stream);
    const auto& records = directory.records;

    if (! directory.readable)
    {
        zip = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (juce::MemoryBlock(), false), true);
        return;
    }

    zip = std::make_unique<juce::ZipFile> (stream.release(), true);
    numEntriesHeld = juce::jmax (directory.numEntriesHeld, (juce::int64) zip->getNumEntries());

    if ((int) records.size() != zip->getNumEntries())
        return;

    // Read twice, and the file's bytes could have changed in between: every record must be
    // ZipFile's own.
    for (int i = 0; i < zip->getNumEntries(); ++i)
    {
        const auto* entry = zip->getEntry (i);

        // Byte for byte: a name that is broken UTF-8 must not meet JUCE's string comparison.
        if (entry == nullptr || std::strcmp (entry->filename.toRawUTF8(), records[(size_t) i].name.toRawUTF8()) != 0
            || entry->uncompressedSize != records[(size_t) i].uncompressedSize)
            return;
    }

    for (const auto& record : records)
        storedCrcs.push_back (record.crc);
}

std::optional<juce::uint32> ZipArchive::getStoredCrc (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) storedCrcs.size()))
        return std::nullopt;

    return storedCrcs[(size_t) index];
}

juce::uint32 crc32Of (const void* data, size_t numBytes)
{
    auto crc = crc32 (0L, nullptr, 0);
    const auto* bytes = static_cast<const Bytef*> (data);

    // zlib takes at most a uInt at a time.
    while (numBytes > 0)
    {
        const auto chunk = (uInt) juce::jmin (numBytes, (size_t) 1 << 30);
        crc = crc32 (crc, bytes, chunk);
        bytes += chunk;
        numBytes -= chunk;
    }

    return (juce::uint32) crc;
}

juce::Time zipEntryTime (juce::Time time)
{
    // JUCE's writer stores the local year less 1980 in seven bits and shifts it without a check:
    // before 1980 that is undefined behaviour (in practice a date in 2098), after 2107 it wraps.
    // It also stores the seconds where a zip keeps half of them, so that 56 s reads back a
    // minute and 48 s later (and 23:59:58 on the last day as the next year): it is given them
    // halved.
    const auto year = time.getYear();

    if (year < firstZipYear)
        return juce::Time (firstZipYear, 0, 1, 0, 0, 0, 0, true);

    if (year > lastZipYear)
        time = juce::Time (lastZipYear, 11, 31, 23, 59, 58, 0, true);

    return juce::Time (time.getYear(), time.getMonth(), time.getDayOfMonth(), time.getHours(), time.getMinutes(),
                       time.getSeconds() / 2, 0, true);
}
} // namespace vosk
