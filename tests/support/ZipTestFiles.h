#pragma once

// Archives with any stored name, links and lying sizes, and snapshots of folder trees to
// prove that nothing outside a folder changed.
#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>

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

/** Rewrites the uncompressed size that the local and the central header of the named entry
    declare. Returns how many headers were patched. */
inline int setDeclaredSize (juce::MemoryBlock& zip, const juce::String& storedName, juce::uint32 size)
{
    const auto name = storedName.toStdString();
    int patched = 0;

    for (size_t at = 0; at + 46 <= zip.getSize(); ++at)
    {
        const auto signature = readLittleEndian32 (zip, at);
        const bool local = signature == 0x04034b50;
        const bool central = signature == 0x02014b50;

        if (! local && ! central)
            continue;

        const size_t nameLengthAt = at + (local ? 26 : 28);
        const size_t nameAt = at + (local ? 30 : 46);
        const auto nameLength = readLittleEndian16 (zip, nameLengthAt);

        if (nameAt + nameLength > zip.getSize() || nameLength != name.size()
            || std::memcmp (static_cast<const char*> (zip.getData()) + nameAt, name.data(), name.size()) != 0)
            continue;

        writeLittleEndian32 (zip, at + (local ? 22 : 24), size);
        ++patched;
    }

    return patched;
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

/** The compression method of every local header, in archive order. */
inline juce::Array<int> localHeaderMethods (const juce::MemoryBlock& zip)
{
    juce::Array<int> methods;

    for (size_t at = 0; at + 30 <= zip.getSize(); ++at)
        if (readLittleEndian32 (zip, at) == 0x04034b50)
            methods.add (readLittleEndian16 (zip, at + 8));

    return methods;
}

/** Relative path -> "file:" + bytes, "folder" or "link:" + target, without following links. */
using Tree = std::map<std::string, std::string>;

inline bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

inline void snapshotInto (Tree& tree, const juce::File& top, const juce::File& folder, const juce::File& excluded)
{
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        if (child == excluded)
            continue;

        const auto key = child.getRelativePathFrom (top).toStdString();

        if (child.isSymbolicLink())
        {
            tree[key] = "link:" + child.getNativeLinkedTarget().toStdString();
        }
        else if (child.isDirectory())
        {
            tree[key] = "folder";
            snapshotInto (tree, top, child, excluded);
        }
        else if (! isRegularFile (child))
        {
            // A pipe would block the read, a device never end it.
            tree[key] = "special";
        }
        else
        {
            juce::MemoryBlock data;
            child.loadFileAsData (data);
            tree[key] = "file:" + std::string (static_cast<const char*> (data.getData()), data.getSize());
        }
    }
}

/** The tree below a folder, leaving out one sub-folder (the presets root, say). */
inline Tree snapshot (const juce::File& folder, const juce::File& excluded = {})
{
    Tree tree;
    snapshotInto (tree, folder, folder, excluded);
    return tree;
}
} // namespace testzip
