#pragma once

#include "framework/files/zip/VoskZipExtractor.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vosk
{
/** A backup archive of preset files, built whole in memory and written through the safe
    writer. It holds nothing its restore would refuse: each entry's name is judged by the rule
    and check that restore reads it with (placeZipEntry), each file is read only as a regular
    file within maxZipEntryBytes, each entry's time is clamped to what a zip can hold, and the
    archive stays within what one restore takes. What is left out is named in the report's
    refused as "path: reason"; its failure says why no archive was written. */
class ZipWriter
{
public:
    ZipWriter (ZipEntryRule restoreRule, ZipPathCheck restoreCheck, FileReport& report);

    /** False, with the failure said, when no restore could take these files back: more than an
        archive counts, or more bytes than a restore writes. Told from the sizes, so that nothing
        is read for a backup that cannot be. */
    bool fitsOneArchive (const std::vector<juce::File>& files);

    /** Why the restore would refuse an entry stored under this name; empty when it would not. */
    juce::String refusalOf (const juce::String& storedPath) const;

    void leaveOut (const juce::String& shownPath, const juce::String& why);

    /** Reads the file and adds it under storedPath. A file that cannot be a preset (no regular
        file, too large) is left out and named; false, with the failure said, when the archive
        cannot be made. */
    bool add (const juce::File& file, const juce::String& storedPath);

    /** Replaces zipFile with the archive, whole or not at all. */
    bool writeTo (const juce::File& zipFile);

private:
    bool fail (const juce::String& why);
    bool tooLarge();

    ZipEntryRule rule;
    ZipPathCheck check;
    FileReport& report;
    juce::ZipFile::Builder builder;
    juce::int64 totalBytes = 0;

    JUCE_DECLARE_NON_COPYABLE (ZipWriter)
};
} // namespace vosk
