#include "framework/files/zip/VoskZipExtractor.h"

#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/writing/VoskWriting.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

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

    // "~/x" and "~name/x" are read as a home folder by the shell and by juce::File. A file name
    // that starts with '~' is an ordinary name: targets are made without that reading.
    if (path.startsWithChar ('~') && path.containsChar ('/'))
        return "starts with a folder named ~..., which reads as a home folder";

    for (const auto& segment : juce::StringArray::fromTokens (path, "/", {}))
        if (segment == "..")
            return "contains ..";

    return {};
}

juce::String notWritten (const juce::Result& why)
{
    return "could not be written (" + why.getErrorMessage() + "); nothing was replaced";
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

    // Through the regular-file reader: a pipe in the tree reports a size of 0 and would block.
    juce::MemoryBlock onDisk;
    return readRegularFile (file, (juce::int64) data.getSize(), onDisk).wasOk() && onDisk == data;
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

bool isValidUtf8 (const juce::String& name)
{
    const auto* raw = name.toRawUTF8();
    return isWellFormedUtf8 (raw, std::strlen (raw));
}

// Archives made on Windows may separate folders with backslashes. A name that separates them
// with slashes means a backslash as part of a file or folder name, which would land one folder
// deeper than it was, where no list shows it.
bool mixesSeparators (const juce::String& name)
{
    return name.containsChar ('/') && name.containsChar ('\\');
}

// Counted on the bytes: a name thousands of folders deep must cost no more than its length.
int segmentCount (const juce::String& path)
{
    int count = 0;
    auto inSegment = false;

    for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
    {
        if (*c == '/')
        {
            inSegment = false;
        }
        else if (! inSegment)
        {
            inSegment = true;
            ++count;
        }
    }

    return count;
}

juce::String describeSize (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

// Calls visit (entry, path) for every entry with a readable name that the rule gives a path
// below the destination, in archive order: what the checks on the archive as a whole count.
template <typename Visit>
void forEachPickedEntry (juce::ZipFile& zip, const ZipEntryRule& rule, Visit&& visit)
{
    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr || ! isValidUtf8 (entry->filename) || mixesSeparators (entry->filename))
            continue;

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (const auto path = name.isEmpty() ? juce::String() : rule (name); path.isNotEmpty())
            visit (*entry, path);
    }
}

// Why the archive as a whole may not be unpacked, from the sizes its entries declare: the
// exact-size check on every entry makes those the most it can write.
juce::String checkArchiveTotal (juce::ZipFile& zip, const juce::File& destination, const ZipEntryRule& rule,
                                juce::StringArray& pickedNames)
{
    juce::int64 declaredBytes = 0;

    forEachPickedEntry (zip, rule, [&] (const juce::ZipFile::ZipEntry& entry, const juce::String& path)
    {
        // Folder entries write nothing; an entry over its own bound is refused by itself.
        if (path.endsWithChar ('/') || entry.uncompressedSize > maxZipEntryBytes)
            return;

        declaredBytes += entry.uncompressedSize;
        pickedNames.add (entry.filename);
    });

    if (declaredBytes > maxZipArchiveBytes)
        return "the archive would unpack to " + describeSize (declaredBytes) + " in all, more than the "
               + describeSize (maxZipArchiveBytes) + " one archive may write";

    // Every file takes at least a block, and is staged beside the one it replaces.
    constexpr juce::int64 blockBytes = 4096;
    const auto neededBytes = declaredBytes + blockBytes * pickedNames.size();
    const auto freeBytes = freeBytesAt (destination);

    if (freeBytes >= 0 && neededBytes > freeBytes)
        return "the archive needs " + describeSize (neededBytes) + " on the disk, where " + describeSize (freeBytes) + " are free";

    return {};
}

// Calls add (folder) for every folder on the way to the path, and for the path itself when it
// names a folder: "a/b/c.xml" gives a and a/b, "a/b/" gives a and a/b. Empty and "." segments are
// no folders of their own, so "a//b/" and "a/./b/" name a/b too.
template <typename Add>
void forEachFolderOf (const juce::String& path, Add&& add)
{
    std::string folder;
    std::string segment;

    for (const auto* c = path.toRawUTF8();; ++c)
    {
        if (*c != '/' && *c != 0)
        {
            segment += *c;
            continue;
        }

        // The last segment of a file's path is the file.
        if (*c == 0)
            return;

        if (! segment.empty() && segment != ".")
        {
            folder += (folder.empty() ? "" : "/") + segment;
            add (folder);
        }

        segment.clear();
    }
}

// How many folders the archive's folder entries would make below the destination that none of
// its files needs, counted on their names before any is made. The folders its files need are
// bounded by the entries themselves (at most 65,535, each a few levels deep), and every tree
// the manager makes has presets in its folders; entries of folders alone would each cost the
// disk an inode and the scan a listing, with nothing in them to restore.
juce::int64 countFoldersNoFileNeeds (juce::ZipFile& zip, const juce::File& destination, const ZipEntryRule& rule,
                                     const ZipPathCheck& checkPath)
{
    std::unordered_set<std::string> needed, alone;

    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr)
            continue;

        // An entry refused for its name makes no folder.
        const auto placed = placeZipEntry (entry->filename, rule, checkPath);

        if (placed.path.isEmpty())
            continue;

        auto& into = placed.path.endsWithChar ('/') ? alone : needed;
        forEachFolderOf (placed.path, [&into] (const std::string& folder) { into.insert (folder); });
    }

    juce::int64 toMake = 0;

    for (const auto& folder : alone)
        if (needed.count (folder) == 0 && ! childFile (destination, juce::String::fromUTF8 (folder.data(), (int) folder.size())).exists())
            ++toMake;

    return toMake;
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
            kept.insert (folder.getFullPathName().toStdString());

        return folder.createDirectory().wasOk();
    }

    /** Removes every empty folder made; those the archive asked for stay unless told otherwise. */
    void removeEmptyOnes (bool evenAskedFor) const
    {
        // deleteFile on a folder is rmdir, which leaves one with anything in it alone.
        for (int i = created.size(); --i >= 0;)
            if ((evenAskedFor || kept.count (created[i].getFullPathName().toStdString()) == 0)
                && created[i].isDirectory() && ! created[i].isSymbolicLink())
                created[i].deleteFile();
    }

private:
    juce::Array<juce::File> created;
    std::unordered_set<std::string> kept;
};
} // namespace

ZipEntryPlacement placeZipEntry (const juce::String& storedName, const ZipEntryRule& rule, const ZipPathCheck& checkPath)
{
    const auto refused = [] (const juce::String& why) { return ZipEntryPlacement { {}, why }; };

    if (! isValidUtf8 (storedName))
        return refused ("name is not valid UTF-8");

    if (mixesSeparators (storedName))
        return refused ("a backslash in a name: Windows reads it as a folder separator, so it cannot be placed as it was");

    const auto name = storedName.replaceCharacter ('\\', '/');

    if (name.isEmpty())
        return refused ("empty name");

    const auto path = rule (name);

    if (path.isEmpty())
        return {};

    if (segmentCount (path) > maxZipEntryDepth)
        return refused ("more than " + juce::String (maxZipEntryDepth) + " levels deep");

    auto problem = checkStoredPath (name);

    if (problem.isEmpty())
        problem = checkStoredPath (path);

    if (problem.isEmpty() && checkPath != nullptr)
        problem = checkPath (path);

    if (problem.isNotEmpty())
        return refused (problem);

    return { path, {} };
}

namespace
{
// One extraction, as its steps: the bounds on the archive as a whole, then every entry placed,
// read and staged, then the staged files moved into place together, then the clean-up.
class ZipExtraction
{
public:
    ZipExtraction (ZipArchive& archiveToRead, const juce::File& destinationFolder, const ZipEntryRule& entryRule,
                   ZipOverwrite overwriteMode, FileReport* reportWanted, const ZipPathCheck& pathCheck)
        : archive (archiveToRead), zip (archiveToRead.getZip()), destination (destinationFolder), rule (entryRule),
          overwrite (overwriteMode), report (reportWanted != nullptr ? *reportWanted : unusedReport), checkPath (pathCheck)
    {
    }

    // Bounds on the archive as a whole come first: one that breaks them inflates nothing.
    bool breaksArchiveBounds()
    {
        juce::StringArray pickedNames;

        if (const auto problem = checkArchiveTotal (zip, destination, rule, pickedNames); problem.isNotEmpty())
        {
            for (const auto& name : pickedNames)
                report.refused.add (printableText (name) + ": " + problem);

            return true;
        }

        if (const auto folders = countFoldersNoFileNeeds (zip, destination, rule, checkPath); folders > maxZipFoldersMade)
        {
            report.failure = "the archive would make " + juce::String (folders) + " folders that none of its files needs, more than the "
                             + juce::String (maxZipFoldersMade) + " such folders one archive may make";
            report.refusedUnnamed = zip.getNumEntries();
            return true;
        }

        return false;
    }

    // Every accepted entry is staged first and all are moved into place together at the end,
    // so that one flush of the disk serves them all. An entry that cannot be staged (a full
    // disk, a name too long) is refused alone; the file it would have replaced stays whole.
    // False when what the entries really held broke the bound on the whole archive.
    bool stageEntries()
    {
        for (int index = 0; index < zip.getNumEntries(); ++index)
            if (! stageEntry (index))
                return false;

        return true;
    }

    // An archive that broke the bound on the whole writes nothing at all.
    void discardAll()
    {
        batch.discard();
        createdFolders.removeEmptyOnes (true);
        reportRefusals();
    }

    // When the disk cannot be flushed, nothing is moved and every staged entry says so.
    int moveStagedIntoPlace()
    {
        std::vector<juce::Result> replaced;
        std::vector<juce::File> landed;
        batch.commit (replaced, &landed);
        size_t stagedIndex = 0;
        int filesWritten = 0;

        for (const auto& accepted : acceptedEntries)
        {
            auto path = accepted.path;

            if (accepted.staged)
            {
                const auto& outcome = replaced[stagedIndex];
                const auto& landedAt = landed[stagedIndex++];

                if (outcome.failed())
                {
                    refusals.emplace_back (accepted.index, accepted.shownName + ": " + notWritten (outcome));
                    continue;
                }

                path = landedAt.getRelativePathFrom (destination).replaceCharacter ('\\', '/');
            }

            ++filesWritten;
            report.written.add (path);
        }

        return filesWritten;
    }

    // Folders alone, with no preset in them, are no restore: they would only look like one.
    void cleanUp (int filesWritten)
    {
        createdFolders.removeEmptyOnes (filesWritten == 0);
        reportRefusals();
    }

private:
    struct AcceptedEntry
    {
        int index;
        juce::String shownName;
        juce::String path; // below the destination
        bool staged;       // false: the file already held these bytes
    };

    // False only when the archive as a whole must write nothing.
    bool stageEntry (int index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr)
            return true;

        // JUCE's string functions walk past the end of broken UTF-8: such a name is shown by its
        // bytes, and placeZipEntry refuses it before anything else reads it.
        const auto shownName = isValidUtf8 (entry->filename) ? printableText (entry->filename)
                                                             : printableBytes (entry->filename.toRawUTF8());

        const auto refuse = [&] (const juce::String& reason)
        {
            refusals.emplace_back (index, shownName + ": " + reason);
            return true;
        };

        const auto placed = placeZipEntry (entry->filename, rule, checkPath);

        if (placed.refusal.isNotEmpty())
            return refuse (placed.refusal);

        const auto& path = placed.path;

        if (path.isEmpty())
        {
            ++report.passedOver;
            return true;
        }

        const auto target = childFile (destination, path);
        const auto isFolderEntry = path.endsWithChar ('/');

        if (const auto why = checkTarget (*entry, target, isFolderEntry); why.isNotEmpty())
            return refuse (why);

        if (isFolderEntry)
        {
            if (! createdFolders.create (target, true))
                return refuse ("could not create the folder");

            ++report.folderEntries;
            return true;
        }

        // Which of two entries of one name would win is anybody's guess; the first one stays.
        if (! filesNamed.insert (target.getFullPathName().toStdString()).second)
            return refuse ("a second entry for " + printableText (target.getRelativePathFrom (destination).replaceCharacter ('\\', '/'))
                           + "; the first one is kept");

        juce::MemoryBlock data;

        if (const auto why = readEntry (index, *entry, data); why.isNotEmpty())
            return refuse (why);

        // The declared total was checked up front and every entry matches its declared size,
        // so this only holds should those checks ever loosen.
        unpackedBytes += (juce::int64) data.getSize();

        if (unpackedBytes > maxZipArchiveBytes)
        {
            refuse ("the archive unpacks to more than " + describeSize (maxZipArchiveBytes) + ", so nothing was written");
            return false;
        }

        if (const auto why = stageFile (index, shownName, target, data); why.isNotEmpty())
            return refuse (why);

        return true;
    }

    // Why the entry may not land where its path leads, from what is on the disk and staged so far.
    juce::String checkTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& target, bool isFolderEntry) const
    {
        if (! target.isAChildOf (destination))
            return "leads outside the destination";

        if (entry.isSymbolicLink)
            return "symbolic link entry";

        if (passesThroughLink (destination, target))
            return "passes through a symbolic link";

        if (target.isSymbolicLink())
            return "target is a symbolic link";

        if (target.isDirectory() && ! isFolderEntry && overwrite == ZipOverwrite::replace)
            return "a folder of that name is in the way";

        // An earlier entry's file, not on disk yet, where this one needs a folder.
        if (passesThroughStagedFile (batch, destination, isFolderEntry ? target : target.getParentDirectory()))
            return "a file of that name is in the way";

        return {};
    }

    // The entry's bytes, whole and as the archive stored them, or why not.
    juce::String readEntry (int index, const juce::ZipFile::ZipEntry& entry, juce::MemoryBlock& data) const
    {
        if (entry.uncompressedSize > maxZipEntryBytes)
            return "larger than " + juce::String (maxZipEntryBytes / (1024 * 1024)) + " MiB";

        if (! readWholeEntry (zip, index, entry.uncompressedSize, data))
            return "data does not match its declared size";

        // A damaged archive can inflate to the right size and still hold the wrong bytes.
        const auto storedCrc = archive.getStoredCrc (index);

        if (! storedCrc.has_value() || crc32Of (data.getData(), data.getSize()) != *storedCrc)
            return "damaged: its data does not match the archive's checksum";

        return {};
    }

    // Stages the file beside its target, or why it could not be.
    juce::String stageFile (int index, const juce::String& shownName, const juce::File& target, const juce::MemoryBlock& data)
    {
        const auto path = target.getRelativePathFrom (destination).replaceCharacter ('\\', '/');

        // A file that already holds exactly these bytes stays as it is: restoring over a tree
        // that has hardly changed then costs a read per file, not a new file and a rename.
        if (overwrite == ZipOverwrite::replace && ! batch.willReplace (target) && holdsExactly (target, data))
        {
            acceptedEntries.push_back ({ index, shownName, path, false });
            return {};
        }

        if (! createdFolders.create (target.getParentDirectory(), false))
            return "could not create its folder";

        // An empty block has no data pointer, and the writer hands it to memcpy.
        static const char noBytes = 0;

        // A clash is numbered when the file is moved into place, where another writer's file
        // of the same name is seen for sure.
        const auto placing = overwrite == ZipOverwrite::keepBoth ? SafeFileBatch::Placing::firstFreeNumber
                                                                 : SafeFileBatch::Placing::replace;
        const auto staged = batch.stage (target, data.getSize() > 0 ? data.getData() : &noBytes, data.getSize(), placing);

        if (staged.failed())
            return notWritten (staged);

        acceptedEntries.push_back ({ index, shownName, path, true });
        return {};
    }

    // In archive order, whichever step refused them.
    void reportRefusals()
    {
        std::stable_sort (refusals.begin(), refusals.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (const auto& refusal : refusals)
            report.refused.add (refusal.second);
    }

    ZipArchive& archive;
    juce::ZipFile& zip;
    const juce::File destination;
    const ZipEntryRule& rule;
    const ZipOverwrite overwrite;
    FileReport unusedReport;
    FileReport& report;
    const ZipPathCheck& checkPath;

    SafeFileBatch batch;
    std::vector<AcceptedEntry> acceptedEntries;
    std::vector<std::pair<int, juce::String>> refusals; // by entry index
    CreatedFolders createdFolders;
    std::unordered_set<std::string> filesNamed; // targets of the entries so far, to tell a second one
    juce::int64 unpackedBytes = 0;              // what the entries read so far really held
};
} // namespace

int extractZipSafely (ZipArchive& archive, const juce::File& destination, const ZipEntryRule& rule,
                      ZipOverwrite overwrite, FileReport* report, const ZipPathCheck& checkPath)
{
    ZipExtraction extraction (archive, destination, rule, overwrite, report, checkPath);

    if (extraction.breaksArchiveBounds())
        return 0;

    if (! extraction.stageEntries())
    {
        extraction.discardAll();
        return 0;
    }

    const auto filesWritten = extraction.moveStagedIntoPlace();
    extraction.cleanUp (filesWritten);
    return filesWritten;
}

bool isMacAttributesEntry (const juce::String& entryName)
{
    return entryName.replaceCharacter ('\\', '/').startsWith ("__MACOSX/");
}

juce::String findSharedTopFolder (ZipArchive& archive)
{
    auto& zip = archive.getZip();
    juce::String shared;

    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry (index);

        if (entry == nullptr || isMacAttributesEntry (entry->filename))
            continue;

        const auto name = entry->filename.replaceCharacter ('\\', '/');
        const auto top = name.upToFirstOccurrenceOf ("/", false, false);

        // A file at the top, or a name that leads up or nowhere, holds the archive open.
        if (! name.containsChar ('/') || top.isEmpty() || top == "." || top == ".." || (shared.isNotEmpty() && top != shared))
            return {};

        shared = top;
    }

    return shared;
}

namespace
{
/** Why the archive cannot be read whole; empty when it can. */
juce::String whyNotReadableWhole (ZipArchive& zip)
{
    if (zip.getNumEntriesHeld() > maxReadableZipEntries)
        return "the archive holds " + juce::String (zip.getNumEntriesHeld()) + " entries, more than the "
             + juce::String (maxReadableZipEntries) + " that can be read from one archive";

    if (zip.getNumEntriesHeld() > zip.getNumEntries())
        return "the archive is damaged: its directory holds " + juce::String (zip.getNumEntriesHeld())
             + " entries, its end record counts " + juce::String (zip.getNumEntries());

    if (zip.getNumEntries() == 0)
        return "not a zip archive, or one with no entries";

    return {};
}
} // namespace

std::unique_ptr<ZipArchive> openZipArchive (const juce::File& file, FileReport* report)
{
    FileReport unused;
    auto& done = report != nullptr ? *report : unused;
    auto opened = openRegularFile (file);

    if (opened.stream == nullptr)
    {
        done.fail (opened.whyNot);
        return nullptr;
    }

    auto zip = std::make_unique<ZipArchive> (std::move (opened.stream));

    // Reading only the entries JUCE sees would lose the rest without a word.
    if (zip->getNumEntriesHeld() > zip->getNumEntries())
        done.refusedUnnamed = (int) juce::jmin (zip->getNumEntriesHeld(), (juce::int64) std::numeric_limits<int>::max());

    if (const auto why = whyNotReadableWhole (*zip); why.isNotEmpty())
    {
        done.fail (why);
        return nullptr;
    }

    return zip;
}
} // namespace vosk
