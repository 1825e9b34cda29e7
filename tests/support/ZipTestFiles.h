#pragma once

// Archives with any stored name, links and lying sizes.
#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace testzip
{
class ArchiveBuilder
{
public:
    ArchiveBuilder& add (const juce::String& storedName, const juce::MemoryBlock& data, int level = 6)
    {
        // A real time: the default Time() trips a shift in the date writer.
        // Copy-constructed and moved in: assigning an empty block passes null to memcpy.
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (data)), level, storedName,
                          juce::Time (2026, 6, 1, 12, 0));
        return *this;
    }

    ArchiveBuilder& add (const juce::String& storedName, const juce::String& text, int level = 6)
    {
        return add (storedName, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), level);
    }

    /** The builder stores a link entry only for a link that exists on disk. */
    ArchiveBuilder& addLink (const juce::File& linkOnDisk, const juce::String& storedName)
    {
        builder.addFile (linkOnDisk, 0, storedName);
        return *this;
    }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    bool writeTo (const juce::File& file) const
    {
        const auto data = build();
        return file.replaceWithData (data.getData(), data.getSize());
    }

private:
    juce::ZipFile::Builder builder;
};

inline juce::uint32 readLittleEndian32 (const juce::MemoryBlock& zip, size_t at)
{
    const auto* b = static_cast<const juce::uint8*> (zip.getData()) + at;
    return (juce::uint32) b[0] | ((juce::uint32) b[1] << 8) | ((juce::uint32) b[2] << 16) | ((juce::uint32) b[3] << 24);
}

inline juce::uint16 readLittleEndian16 (const juce::MemoryBlock& zip, size_t at)
{
    const auto* b = static_cast<const juce::uint8*> (zip.getData()) + at;
    return (juce::uint16) (b[0] | (b[1] << 8));
}

inline void writeLittleEndian32 (juce::MemoryBlock& zip, size_t at, juce::uint32 value)
{
    auto* b = static_cast<juce::uint8*> (zip.getData()) + at;

    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) (value >> (8 * i));
}

/** Calls patch (offset of the header, whether it is a local one) for the local and the central
    header of the named entry. Returns how many there were. */
template <typename Patch>
int forEachHeaderOf (juce::MemoryBlock& zip, const juce::String& storedName, Patch&& patch)
{
    const auto name = storedName.toStdString();
    int found = 0;

    for (size_t at = 0; at + 46 <= zip.getSize(); ++at)
    {
        const auto signature = readLittleEndian32 (zip, at);
        const bool local = signature == 0x04034b50;

        if (! local && signature != 0x02014b50)
            continue;

        const auto nameLength = readLittleEndian16 (zip, at + (local ? 26 : 28));
        const size_t nameAt = at + (local ? 30 : 46);

        if (nameLength == name.size() && nameAt + nameLength <= zip.getSize()
            && std::memcmp (static_cast<const char*> (zip.getData()) + nameAt, name.data(), name.size()) == 0)
        {
            patch (at, local);
            ++found;
        }
    }

    return found;
}

/** Rewrites the uncompressed size that the local and the central header of the named entry
    declare. Returns how many headers were patched. */
inline int setDeclaredSize (juce::MemoryBlock& zip, const juce::String& storedName, juce::uint32 size)
{
    return forEachHeaderOf (zip, storedName, [&] (size_t at, bool local) { writeLittleEndian32 (zip, at + (local ? 22 : 24), size); });
}

/** Overwrites the stored name of an entry, in its local and central header, with raw bytes of
    the same length (a name the builder could not write, such as broken UTF-8). */
inline int replaceNameBytes (juce::MemoryBlock& zip, const std::string& oldName, const std::string& newBytes)
{
    if (oldName.size() != newBytes.size())
        return 0;

    int replaced = 0;
    auto* bytes = static_cast<char*> (zip.getData());

    for (size_t at = 0; at + oldName.size() <= zip.getSize(); ++at)
    {
        if (std::memcmp (bytes + at, oldName.data(), oldName.size()) == 0)
        {
            std::memcpy (bytes + at, newBytes.data(), newBytes.size());
            ++replaced;
        }
    }

    return replaced;
}

/** Where the local header of the named entry starts, or 0 when there is none (an archive's
    first header starts at 0, so callers look for names that are not first). */
inline size_t findLocalHeader (const juce::MemoryBlock& zip, const juce::String& storedName)
{
    const auto name = storedName.toStdString();

    for (size_t at = 0; at + 30 + name.size() <= zip.getSize(); ++at)
        if (readLittleEndian32 (zip, at) == 0x04034b50 && readLittleEndian16 (zip, at + 26) == name.size()
            && std::memcmp (static_cast<const char*> (zip.getData()) + at + 30, name.data(), name.size()) == 0)
            return at;

    return 0;
}

/** Flips one bit in the middle of the named entry's stored data, as a damaged disk or
    download would; the sizes stay as they were. Returns whether the entry was found. */
inline bool flipDataBit (juce::MemoryBlock& zip, const juce::String& storedName)
{
    const auto header = findLocalHeader (zip, storedName);

    if (header == 0)
        return false;

    const auto dataAt = header + 30 + readLittleEndian16 (zip, header + 26) + readLittleEndian16 (zip, header + 28);
    const auto dataSize = readLittleEndian32 (zip, header + 18);
    static_cast<juce::uint8*> (zip.getData())[dataAt + dataSize / 2] ^= 0x08;
    return true;
}

/** Rewrites the CRC-32 that the local and the central header of the named entry store.
    Returns how many headers were patched. */
inline int setStoredCrc (juce::MemoryBlock& zip, const juce::String& storedName, juce::uint32 crc)
{
    return forEachHeaderOf (zip, storedName, [&] (size_t at, bool local) { writeLittleEndian32 (zip, at + (local ? 14 : 16), crc); });
}

/** An archive whose central directory lists `count` entries named prefix0.xml, prefix1.xml, ...
    that all point at one deflated copy of `data`, each declaring `declaredSize`: a few KB
    that claim, or really inflate to, far more. */
inline juce::MemoryBlock sharedDataZip (const juce::String& prefix, int count, const juce::MemoryBlock& data,
                                        juce::uint32 declaredSize)
{
    juce::MemoryOutputStream deflated;
    {
        juce::GZIPCompressorOutputStream compressor (deflated, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        compressor.write (data.getData(), data.getSize());
    }

    const auto crc = (juce::uint32) crc32 (0, static_cast<const Bytef*> (data.getData()), (uInt) data.getSize());
    const auto compressedSize = (juce::uint32) deflated.getDataSize();
    juce::MemoryOutputStream out;

    const auto writeSizes = [&]
    {
        out.writeInt ((int) crc);
        out.writeInt ((int) compressedSize);
        out.writeInt ((int) declaredSize);
    };

    const auto firstName = prefix + "0.xml";
    out.writeInt (0x04034b50);
    out.writeShort (20);
    out.writeShort (0);
    out.writeShort (8);
    out.writeInt (0); // time and date
    writeSizes();
    out.writeShort ((short) firstName.getNumBytesAsUTF8());
    out.writeShort (0);
    out << firstName;
    out << deflated.getMemoryBlock();

    const auto directoryAt = out.getPosition();

    for (int i = 0; i < count; ++i)
    {
        const auto name = prefix + juce::String (i) + ".xml";
        out.writeInt (0x02014b50);
        out.writeShort (20);
        out.writeShort (20);
        out.writeShort (0);
        out.writeShort (8);
        out.writeInt (0);
        writeSizes();
        out.writeShort ((short) name.getNumBytesAsUTF8());
        out.writeShort (0);  // extra
        out.writeShort (0);  // comment
        out.writeShort (0);  // disk
        out.writeShort (0);  // internal attributes
        out.writeInt (0);    // external attributes
        out.writeInt (0);    // every entry's data is the first one's
        out << name;
    }

    const auto directorySize = out.getPosition() - directoryAt;
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) count);
    out.writeShort ((short) count);
    out.writeInt ((int) directorySize);
    out.writeInt ((int) directoryAt);
    out.writeShort (0);
    return out.getMemoryBlock();
}

/** Calls visit (offset of the header) for every local header, in archive order. */
template <typename Visit>
void forEachLocalHeader (const juce::MemoryBlock& zip, Visit&& visit)
{
    for (size_t at = 0; at + 30 <= zip.getSize(); ++at)
        if (readLittleEndian32 (zip, at) == 0x04034b50)
            visit (at);
}

/** The compression method of every local header, in archive order. */
inline juce::Array<int> localHeaderMethods (const juce::MemoryBlock& zip)
{
    juce::Array<int> methods;
    forEachLocalHeader (zip, [&] (size_t at) { methods.add (readLittleEndian16 (zip, at + 8)); });
    return methods;
}

/** Where each entry's stored data lies (offset, compressed size), in archive order. */
inline std::vector<std::pair<size_t, size_t>> entryDataRanges (const juce::MemoryBlock& zip)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    forEachLocalHeader (zip, [&] (size_t at)
    {
        ranges.emplace_back (at + 30 + readLittleEndian16 (zip, at + 26) + readLittleEndian16 (zip, at + 28),
                             readLittleEndian32 (zip, at + 18));
    });
    return ranges;
}
} // namespace testzip
