/*
 * Reads a ZIP archive's central directory without juce::ZipFile to get each entry's stored CRC.
 * The constructor parses the directory first, then gives the stream to a ZipFile. It keeps the
 * CRCs only when both readings agree on the entry count and on every name and size. Otherwise
 * getStoredCrc answers nullopt for every index. crc32Of computes a checksum of bytes in memory
 * with zlib.
 */
#include "framework/files/VoskZipArchive.h"

#include <cstring>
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

// One central-directory record, holding only the fields the constructor compares and the CRC it
// keeps.
struct DirectoryRecord
{
    juce::String name;
    juce::int64 uncompressedSize;
    juce::uint32 crc;
};

// Finds the central directory the way juce::ZipFile does (the last end record within the
// archive's final MiB, the same allowance for an offset that points past the signature), so
// that the records come out in ZipFile's order.
juce::int64 findDirectory (juce::InputStream& input, int& numEntries)
{
    juce::BufferedInputStream in (input, 8192);
    in.setPosition (in.getTotalLength());
    auto pos = in.getPosition();
    const auto lowestPos = juce::jmax ((juce::int64) 0, pos - 1048576);
    // The room past the 22-byte window holds the first four bytes of the window read just before,
    // so a signature that straddles two windows is still matched.
    char buffer[32] = {};

    // Steps backwards 22 bytes at a time, no lower than one MiB before the end. In a 100-byte file
    // the first windows start at 78, 56, 34 and 12.
    while (pos > lowestPos)
    {
        in.setPosition (pos - endOfDirectorySize);
        pos = in.getPosition();
        std::memcpy (buffer + endOfDirectorySize, buffer, 4);

        if (in.read (buffer, endOfDirectorySize) != endOfDirectorySize)
            return 0;

        for (int i = 0; i < endOfDirectorySize; ++i)
        {
            if (littleEndian32 (buffer + i) != endOfDirectorySignature)
                continue;

            in.setPosition (pos + i);
            in.read (buffer, endOfDirectorySize);
            numEntries = littleEndian16 (buffer + 10);
            auto offset = (juce::int64) littleEndian32 (buffer + 16);

            // When the recorded offset does not land on a directory record but one sits four bytes
            // earlier, the earlier position is used. An offset below 4 is returned unchecked.
            if (offset >= 4)
            {
                in.setPosition (offset);

                if ((juce::uint32) in.readInt() != directoryRecordSignature)
                {
                    in.setPosition (offset - 4);

                    if ((juce::uint32) in.readInt() == directoryRecordSignature)
                        offset -= 4;
                }
            }

            return offset;
        }
    }

    return 0;
}

std::vector<DirectoryRecord> readDirectory (juce::InputStream& in)
{
    std::vector<DirectoryRecord> records;
    int numEntries = 0;
    const auto directoryPos = findDirectory (in, numEntries);

    if (directoryPos < 0 || directoryPos >= in.getTotalLength())
        return records;

    // Everything from the directory to the end of the stream is read at once. numEntries, not the
    // buffer's length, decides how many records are taken.
    const auto size = (size_t) (in.getTotalLength() - directoryPos);
    in.setPosition (directoryPos);
    juce::MemoryBlock directory;

    if (in.readIntoMemoryBlock (directory, (ssize_t) size) != size)
        return records;

    const auto* bytes = static_cast<const char*> (directory.getData());
    size_t pos = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        // Each record is checked to fit before its fields are read. A truncated directory
        // therefore yields fewer records, which the constructor's count check rejects.
        if (pos + directoryRecordSize > size)
            break;

        const auto* record = bytes + pos;
        const auto nameLength = littleEndian16 (record + 28);

        if (pos + directoryRecordSize + nameLength > size)
            break;

        records.push_back ({ juce::String::fromUTF8 (record + directoryRecordSize, nameLength),
                             (juce::int64) littleEndian32 (record + 24),
                             littleEndian32 (record + 16) });

        // The next record follows the fixed part, the name and the two further lengths stored at
        // 30 and 32. With a 10-byte name and both lengths zero, it starts 56 bytes on.
        pos += (size_t) directoryRecordSize + nameLength + littleEndian16 (record + 30) + littleEndian16 (record + 32);
    }

    return records;
}
} // namespace

ZipArchive::ZipArchive (std::unique_ptr<juce::InputStream> stream)
{
    jassert (stream != nullptr);
    // Read before ZipFile takes the stream. The true argument gives ZipFile ownership of it from
    // here on.
    const auto records = readDirectory (*stream);
    zip = std::make_unique<juce::ZipFile> (stream.release(), true);

    // On any disagreement storedCrcs stays empty, so no CRC is offered for any entry.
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
    // This also refuses negative indices.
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
        // 1 << 30 fits in a uInt. A buffer of 3 GiB takes three calls of 1 GiB each.
        const auto chunk = (uInt) juce::jmin (numBytes, (size_t) 1 << 30);
        crc = crc32 (crc, bytes, chunk);
        bytes += chunk;
        numBytes -= chunk;
    }

    return (juce::uint32) crc;
}
} // namespace vosk
