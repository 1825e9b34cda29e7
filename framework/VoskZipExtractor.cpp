#include "framework/VoskZipExtractor.h"

#include "framework/VoskPrintableText.h"
#include "framework/VoskSafeFileBatch.h"

#include <algorithm>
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

juce::String notWritten (const juce::Result& why)
{
    return "could not be written (" + why.getErrorMessage() + "); nothing was replaced";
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

bool holdsExactly (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.existsAsFile() || file.getSize() != (juce::int64) data.getSize())
        return false;

    juce::MemoryBlock onDisk;
    return file.loadFileAsData (onDisk) && onDisk == data;
}

// Whether the folder, or one of its parents below the destination, is a file the batch is
// about to write.
bool passesThroughStagedFile (const SafeFileBatch& batch, const juce::File& destination, const juce::File& folder)
{
    if (batch.getNumStaged() == 0)
        return false;

    for (auto f = folder; f.isAChildOf (destination); f = f.getParentDirectory())
        if (batch.willReplace (f))
            return true;

    return false;
}

// The folders an extraction made for its files, so that an entry that could not be written
// leaves no empty folder behind. Folders that the archive names as entries of their own stay.
class CreatedFolders
{
public:
    bool create (const juce::File& folder, bool askedForByTheArchive)
    {
        // Outermost first, so that removing in reverse empties children before parents.
        juce::Array<juce::File> missing;

        for (auto f = folder; ! f.exists() && ! f.isSymbolicLink() && f != f.getParentDirectory(); f = f.getParentDirectory())
            missing.insert (0, f);

        created.addArray (missing);

        if (askedForByTheArchive)
            kept.add (folder);

        return folder.createDirectory().wasOk();
    }

    void removeEmptyOnes() const
    {
        // deleteFile on a folder is rmdir, which leaves one with anything in it alone.
        for (int i = created.size(); --i >= 0;)
            if (! kept.contains (created[i]) && created[i].isDirectory() && ! created[i].isSymbolicLink())
                created[i].deleteFile();
    }

private:
    juce::Array<juce::File> created, kept;
};
} // namespace

juce::File makeClashFreeSibling (const juce::File& file, const std::function<bool (const juce::File&)>& isTaken)
{
    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    auto candidate = file;

    for (int number = 2; candidate.exists() || candidate.isSymbolicLink() || (isTaken != nullptr && isTaken (candidate)); ++number)
        candidate = folder.getChildFile (stem + " (" + juce::String (number) + ")" + extension);

    return candidate;
}

int extractZipSafely (juce::ZipFile& zip, const juce::File& destination, const ZipEntryRule& rule,
                      ZipOverwrite overwrite, ZipExtractionReport* report)
{
    // Every accepted entry is staged first and all are moved into place together at the end,
    // so that one flush of the disk serves them all. An entry that cannot be staged (a full
    // disk, a name too long) is refused alone; the file it would have replaced stays whole.
    SafeFileBatch batch;

    struct AcceptedEntry
    {
        int index;
        juce::String shownName;
        juce::String path; // below the destination
        bool staged;       // false: the file already held these bytes
    };

    std::vector<AcceptedEntry> acceptedEntries;
    std::vector<std::pair<int, juce::String>> refusals; // by entry index, to report in archive order
    CreatedFolders createdFolders;

    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr)
            continue;

        // JUCE's string functions walk past the end of broken UTF-8, so nothing may touch
        // such a name but this check.
        const auto* rawName = entry->filename.toRawUTF8();
        const auto validName = juce::CharPointer_UTF8::isValidString (rawName, (int) std::strlen (rawName));
        const auto shownName = validName ? printableText (entry->filename) : printableBytes (rawName);

        const auto refuse = [&] (const juce::String& reason)
        {
            refusals.emplace_back (index, shownName + ": " + reason);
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

        const auto isFolderEntry = path.endsWithChar ('/');

        if (target.isDirectory() && ! isFolderEntry && overwrite == ZipOverwrite::replace)
        {
            refuse ("a folder of that name is in the way");
            continue;
        }

        // An earlier entry's file, not on disk yet, where this one needs a folder.
        if (passesThroughStagedFile (batch, destination, isFolderEntry ? target : target.getParentDirectory()))
        {
            refuse ("a file of that name is in the way");
            continue;
        }

        if (isFolderEntry)
        {
            if (! createdFolders.create (target, true))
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

        // A file that already holds exactly these bytes stays as it is: restoring over a tree
        // that has hardly changed then costs a read per file, not a new file and a rename.
        if (overwrite == ZipOverwrite::replace && ! batch.willReplace (target) && holdsExactly (target, data))
        {
            acceptedEntries.push_back ({ index, shownName, target.getRelativePathFrom (destination).replaceCharacter ('\\', '/'), false });
            continue;
        }

        if (overwrite == ZipOverwrite::keepBoth)
            target = makeClashFreeSibling (target, [&batch] (const juce::File& f) { return batch.willReplace (f); });

        if (! createdFolders.create (target.getParentDirectory(), false))
        {
            refuse ("could not create its folder");
            continue;
        }

        // An empty block has no data pointer, and the writer hands it to memcpy.
        static const char noBytes = 0;

        const auto staged = batch.stage (target, data.getSize() > 0 ? data.getData() : &noBytes, data.getSize());

        if (staged.failed())
        {
            refuse (notWritten (staged));
            continue;
        }

        acceptedEntries.push_back ({ index, shownName, target.getRelativePathFrom (destination).replaceCharacter ('\\', '/'), true });
    }

    // When the disk cannot be flushed, nothing is moved and every staged entry says so.
    std::vector<juce::Result> replaced;
    batch.commit (replaced);
    size_t stagedIndex = 0;
    int filesWritten = 0;

    for (const auto& accepted : acceptedEntries)
    {
        if (accepted.staged)
        {
            const auto& outcome = replaced[stagedIndex++];

            if (outcome.failed())
            {
                refusals.emplace_back (accepted.index, accepted.shownName + ": " + notWritten (outcome));
                continue;
            }
        }

        ++filesWritten;

        if (report != nullptr)
            report->written.add (accepted.path);
    }

    createdFolders.removeEmptyOnes();

    if (report != nullptr)
    {
        std::stable_sort (refusals.begin(), refusals.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (const auto& refusal : refusals)
            report->refused.add (refusal.second);
    }

    return filesWritten;
}
} // namespace vosk
