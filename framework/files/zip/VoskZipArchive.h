#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace vosk
{
/** The most entries juce::ZipFile reads from one archive: the count in a zip's plain end
    record has 16 bits, and JUCE reads no zip64 record. */
constexpr int maxReadableZipEntries = 65535;

/** The most a central directory (with the end record and comment after it) may take up: 65,535
    entries with long names fit in a few MiB. An archive with a larger one, or with no end
    record, reads as holding no entries, which ZipFile would otherwise find by reading the
    whole file into memory. */
constexpr juce::int64 maxZipDirectoryBytes = 64 * 1024 * 1024;

/** A zip archive as juce::ZipFile reads it, together with what ZipFile reads from the central
    directory and does not keep: the CRC-32 stored for each entry. ZipFile itself checks no
    checksum, so one flipped bit in a backup would otherwise restore as a good preset. */
class ZipArchive
{
public:
    /** Reads the archive from the stream, which it keeps: one open file serves both the
        directory read here and ZipFile, so the two cannot see different files. */
    explicit ZipArchive (std::unique_ptr<juce::InputStream> stream);

    juce::ZipFile& getZip() noexcept { return *zip; }
    int getNumEntries() const noexcept { return zip->getNumEntries(); }

    /** The entries the archive holds, which can be more than ZipFile reads: the records its
        central directory really has, or what a zip64 end record counts. */
    juce::int64 getNumEntriesHeld() const noexcept { return numEntriesHeld; }

    /** The CRC-32 the archive stores for ZipFile's entry of that index; nothing when the
        directory record could not be matched to the entry. */
    std::optional<juce::uint32> getStoredCrc (int index) const;

private:
    std::unique_ptr<juce::ZipFile> zip;
    std::vector<juce::uint32> storedCrcs; // in ZipFile's entry order; empty when they do not match up
    juce::int64 numEntriesHeld = 0;
};

/** The years a zip entry's date can hold. */
constexpr int firstZipYear = 1980;
constexpr int lastZipYear = 2107;

/** What to hand juce::ZipFile::Builder as an entry's time so that the archive stores that time
    (local, to the even second, as a zip does), or the nearest one a zip can hold. Every time
    given to the builder goes through this first. */
juce::Time zipEntryTime (juce::Time time);

/** zlib's CRC-32 of the bytes, as a zip stores it. */
juce::uint32 crc32Of (const void* data, size_t numBytes);
} // namespace vosk
