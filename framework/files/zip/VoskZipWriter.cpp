#include "framework/files/zip/VoskZipWriter.h"

#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/writing/VoskWriting.h"

namespace vosk
{
namespace
{
constexpr int backupCompressionLevel = 6;
}

ZipWriter::ZipWriter (ZipEntryRule restoreRule, ZipPathCheck restoreCheck, FileReport& reportTo)
    : rule (std::move (restoreRule)), check (std::move (restoreCheck)), report (reportTo)
{
}

bool ZipWriter::fail (const juce::String& why)
{
    return report.fail (why);
}

bool ZipWriter::tooLarge()
{
    return fail ("the files come to more than the " + juce::File::descriptionOfSizeInBytes (maxZipArchiveBytes)
                 + " one restore may write");
}

bool ZipWriter::fitsOneArchive (const std::vector<juce::File>& files)
{
    // No restore could read more: an archive's plain end record counts to 65,535, and JUCE
    // writes no zip64 one.
    if ((int) files.size() > maxReadableZipEntries)
        return fail (juce::String ((int) files.size()) + " files, more than the " + juce::String (maxReadableZipEntries)
                     + " one backup can hold");

    // Nor could one write more bytes than this: told from the sizes first, so that nothing is
    // read for a backup that cannot be, and again from what was read.
    juce::int64 declaredBytes = 0;

    for (const auto& file : files)
        if (const auto size = file.getSize(); size <= maxZipEntryBytes)
            declaredBytes += size;

    if (declaredBytes > maxZipArchiveBytes)
        return tooLarge();

    return true;
}

juce::String ZipWriter::refusalOf (const juce::String& storedPath) const
{
    return placeZipEntry (storedPath, rule, check).refusal;
}

void ZipWriter::leaveOut (const juce::String& shownPath, const juce::String& why)
{
    report.refused.add (shownPath + ": " + why);
}

bool ZipWriter::add (const juce::File& file, const juce::String& storedPath)
{
    // Read here, and only a regular file within a preset's size: the builder would store
    // a link as a link, wait on a pipe for good and read a device without end.
    const auto opened = openRegularFile (file);

    if (opened.stream == nullptr)
    {
        const auto why = whyLeftOut (file, opened);

        // The destination is not at fault: the preset is named.
        if (why.isEmpty())
            return fail ("the preset " + printableText (storedPath) + " could not be read: " + opened.whyNot);

        leaveOut (printableText (storedPath), why);
        return true;
    }

    const auto size = opened.stream->getTotalLength();

    if (size > maxZipEntryBytes)
    {
        leaveOut (printableText (storedPath), "larger than any preset, which no restore would take");
        return true;
    }

    totalBytes += size;

    if (totalBytes > maxZipArchiveBytes)
        return tooLarge();

    juce::MemoryBlock data;

    if (opened.stream->readIntoMemoryBlock (data, (ssize_t) size) != (size_t) size)
        return fail ("the preset " + printableText (storedPath) + " could not be read whole");

    builder.addEntry (new juce::MemoryInputStream (std::move (data)), backupCompressionLevel, storedPath,
                      zipEntryTime (file.getLastModificationTime()));
    return true;
}

bool ZipWriter::writeTo (const juce::File& zipFile)
{
    // Built whole in memory first: a preset removed since the scan stops the writer half-way,
    // and that must not become the backup, nor spoil an older one.
    juce::MemoryOutputStream archive;

    if (! builder.writeToStream (archive, nullptr))
        return fail ("a preset could not be read while the archive was made");

    const auto written = replaceFileSafelyWith (zipFile, [&] (juce::OutputStream& out) { return out.write (archive.getData(), archive.getDataSize()); });

    return written.wasOk()
        || fail ("the file could not be written (" + written.getErrorMessage() + "); the old one, if any, is as it was");
}
} // namespace vosk
