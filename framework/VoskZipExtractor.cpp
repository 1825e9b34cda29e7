#include "framework/VoskZipExtractor.h"

#include "framework/VoskFileWriting.h"

#include <cstring>
#include <memory>

namespace vosk
{
namespace
{
// Why a stored path may not be used, or an empty string when it may.
juce::String checkStoredPath (const juce::String& path)
{
    if (path.isEmpty())
        return "empty name";

    if (path.startsWithChar ('/') || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'))
        return "absolute path";

    // juce::File reads a leading "~" as the home folder.
    if (path.startsWithChar ('~'))
        return "starts with ~";

    for (const auto& segment : juce::StringArray::fromTokens (path, "/", {}))
        if (segment == "..")
            return "contains ..";

    return {};
}

juce::String printableBytes (const char* raw)
{
    juce::String shown;

    for (auto* c = raw; *c != 0; ++c)
        shown += (*c > 0x1f && *c < 0x7f) ? juce::String::charToString ((juce::juce_wchar) *c) : juce::String ("?");

    return shown;
}

bool passesThroughLink (const juce::File& destination, const juce::File& target)
{
    for (auto folder = target.getParentDirectory(); folder != destination; folder = folder.getParentDirectory())
        if (folder.isSymbolicLink())
            return true;

    return false;
}

// The whole entry, or false when it is unreadable or its data does not match its declared
// size: a lying header must not produce a cut-off file.
bool readWholeEntry (juce::ZipFile& zip, int index, juce::int64 declaredSize, juce::MemoryBlock& data)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return false;

    juce::MemoryOutputStream out (data, false);
    juce::HeapBlock<char> buffer (32768);
    juce::int64 total = 0;

    // One byte past the declared size is enough to tell that there is more.
    while (total <= declaredSize)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) 32768, declaredSize + 1 - total);
        const auto got = in->read (buffer, wanted);

        if (got <= 0)
            break;

        out.write (buffer, (size_t) got);
        total += got;
    }

    out.flush();
    return total == declaredSize;
}
} // namespace

juce::File makeClashFreeSibling (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    auto candidate = file;

    for (int number = 2; candidate.exists() || candidate.isSymbolicLink(); ++number)
        candidate = folder.getChildFile (stem + " (" + juce::String (number) + ")" + extension);

    return candidate;
}

int extractZipSafely (juce::ZipFile& zip, const juce::File& destination, const ZipEntryRule& rule,
                      ZipOverwrite overwrite, ZipExtractionReport* report)
{
    int filesWritten = 0;

    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr)
            continue;

        // JUCE's string functions walk past the end of broken UTF-8, so nothing may touch
        // such a name but this check.
        const auto* rawName = entry->filename.toRawUTF8();
        const auto validName = juce::CharPointer_UTF8::isValidString (rawName, (int) std::strlen (rawName));
        const auto shownName = validName ? entry->filename : printableBytes (rawName);

        const auto refuse = [&] (const juce::String& reason)
        {
            if (report != nullptr)
                report->refused.add (shownName + ": " + reason);
        };

        if (! validName)
        {
            refuse ("name is not valid UTF-8");
            continue;
        }

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (name.isEmpty())
        {
            refuse ("empty name");
            continue;
        }

        const auto path = rule (name);

        if (path.isEmpty())
            continue;

        auto problem = checkStoredPath (name);

        if (problem.isEmpty())
            problem = checkStoredPath (path);

        if (problem.isNotEmpty())
        {
            refuse (problem);
            continue;
        }

        auto target = destination.getChildFile (path);

        if (! target.isAChildOf (destination))
        {
            refuse ("leads outside the destination");
            continue;
        }

        if (entry->isSymbolicLink)
        {
            refuse ("symbolic link entry");
            continue;
        }

        if (passesThroughLink (destination, target))
        {
            refuse ("passes through a symbolic link");
            continue;
        }

        if (target.isSymbolicLink())
        {
            refuse ("target is a symbolic link");
            continue;
        }

        if (target.isDirectory() && ! path.endsWithChar ('/') && overwrite == ZipOverwrite::replace)
        {
            refuse ("a folder of that name is in the way");
            continue;
        }

        if (path.endsWithChar ('/'))
        {
            if (! target.createDirectory())
                refuse ("could not create the folder");

            continue;
        }

        if (entry->uncompressedSize > maxZipEntryBytes)
        {
            refuse ("larger than " + juce::String (maxZipEntryBytes / (1024 * 1024)) + " MiB");
            continue;
        }

        juce::MemoryBlock data;

        if (! readWholeEntry (zip, index, entry->uncompressedSize, data))
        {
            refuse ("data does not match its declared size");
            continue;
        }

        if (overwrite == ZipOverwrite::keepBoth && target.exists())
            target = makeClashFreeSibling (target);

        if (! target.getParentDirectory().createDirectory())
        {
            refuse ("could not create its folder");
            continue;
        }

        // An empty block has no data pointer, and the writer hands it to memcpy.
        static const char noBytes = 0;

        if (! replaceFileSafely (target, data.getSize() > 0 ? data.getData() : &noBytes, data.getSize()))
        {
            refuse ("could not be written");
            continue;
        }

        ++filesWritten;

        if (report != nullptr)
            report->written.add (target.getRelativePathFrom (destination).replaceCharacter ('\\', '/'));
    }

    return filesWritten;
}
} // namespace vosk
