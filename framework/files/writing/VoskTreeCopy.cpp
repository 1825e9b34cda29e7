/*
 * Copies a folder tree of regular files into a target folder in two stages: the constructor walks
 * the source and plans, and copy() carries the plan out. Planning reads each folder in sorted
 * order and gathers the folders to make, parents first, and the files to write. It also gathers
 * the reasons that block the copy, the items left alone, and an estimate of disk bytes. copy()
 * refuses while anything blocks or the disk is short, then writes. On any failure, undo removes
 * what this copy made, newest first.
 */
#include "framework/files/writing/VoskTreeCopy.h"

#include "framework/files/writing/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <sys/statvfs.h>
#endif

namespace fs = std::filesystem;

namespace vosk
{
// An empty string means the file has no reason to be left out; otherwise it gives the opened
// file's reason, or names a link whose target is gone.
juce::String whyLeftOut (const juce::File& file, const OpenedFile& opened)
{
    if (opened.isOtherKind)
        return opened.whyNot;

    if (file.isSymbolicLink() && ! file.exists())
        return "a link to nothing";

    return {};
}

namespace
{
// A tree nested deeper than this is no tree of presets anyone made, and would take the copy
// past the longest path a file system takes.
constexpr int maxFolderDepth = 32;

// What a file system charges at least for a file, a folder or the safe writer's temporary.
constexpr juce::int64 blockBytes = 4096;

// Rounds up to whole blocks: 1 gives 4096, 4096 stays 4096, 4097 gives 8192, and 0 stays 0.
juce::int64 roundedUpToBlocks (juce::int64 bytes)
{
    return (bytes + blockBytes - 1) / blockBytes * blockBytes;
}

juce::String describeSpecialFile (fs::file_type type)
{
    switch (type)
    {
        case fs::file_type::fifo:      return "a named pipe";
        case fs::file_type::block:
        case fs::file_type::character: return "a device";
        case fs::file_type::socket:    return "a socket";
        default:                       return "not a regular file";
    }
}

// Names what stands at a target path; types other than folder, link and regular file fall through
// to the special-file wording.
juce::String describeInTheWay (fs::file_type type)
{
    switch (type)
    {
        case fs::file_type::directory: return "a folder";
        case fs::file_type::symlink:   return "a symbolic link";
        case fs::file_type::regular:   return "a file";
        default:                       return describeSpecialFile (type);
    }
}
} // namespace

// The loop walks up from the target while a path neither exists nor is a link, inserting at the
// front so parents come first. With only /a present, a target /a/b/c plans [/a/b, /a/b/c]. It
// stops at the root, whose parent is itself.
TreeCopy::TreeCopy (const juce::File& sourceFolder, const juce::File& targetFolder)
    : source (sourceFolder), target (targetFolder)
{
    // The target itself may be a link to a folder, as the presets root may be; the folders and
    // files below it may not.
    for (auto folder = target; ! folder.exists() && ! folder.isSymbolicLink() && folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        foldersToMake.insert (foldersToMake.begin(), folder);

    // A file, a link to a non-folder or a dangling link at the target root blocks the copy, but
    // planning still runs so that every other blocking item is listed too.
    if (! target.isDirectory() && (target.exists() || target.isSymbolicLink()))
        block ({}, "the target " + printableText (target.getFullPathName()) + " is no folder");

    // Each folder to be made is charged one block.
    bytesNeeded += blockBytes * (juce::int64) foldersToMake.size();
    planFolder (pathOf (source), {}, 0);
}

juce::File TreeCopy::targetOf (const juce::String& below) const
{
    // Not getChildFile, which reads a name starting with '~' as a home folder.
    return juce::File (target.getFullPathName() + "/" + below);
}

// An empty path stands for the target root and is shown as ".".
void TreeCopy::block (const juce::String& shown, const juce::String& why)
{
    blocking.add ((shown.isEmpty() ? juce::String (".") : shown) + ": " + why);
}

// depth counts the folders between the source and this folder; the source itself is planned at 0.
void TreeCopy::planFolder (const fs::path& folder, const juce::String& below, int depth)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;

    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        entries.push_back (*it);

    // Entries read before an error are dropped: an unreadable folder blocks once and none of its
    // contents are planned.
    if (error)
    {
        block (below, "the folder could not be read (" + juce::String (error.message()) + ")");
        return;
    }

    // In one order on every run, so that what is named reads the same each time.
    std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.path() < b.path(); });

    for (const auto& entry : entries)
    {
        const auto bytes = entry.path().filename().string();

        // Names are kept as raw bytes until checked, so a name that does not decode blocks instead
        // of being copied under a changed name.
        if (! isWellFormedUtf8 (bytes.data(), bytes.size()))
        {
            block (shownBytesBelow (entry.path(), source), "its name is not valid UTF-8; rename it, then move the tree");
            continue;
        }

        const auto name = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        const auto shown = below.isEmpty() ? name : below + "/" + name;
        const auto shownText = printableText (shown);
        // symlink_status looks at the entry itself, so a link is seen as a link and never as what
        // it leads to.
        const auto status = entry.symlink_status (error);

        if (error)
        {
            block (shownText, "could not be looked at (" + juce::String (error.message()) + ")");
            continue;
        }

        if (fs::is_symlink (status))
        {
            const auto pointsAt = fs::status (entry.path(), error).type();

            leftAlone.add (shownText + ": " + (pointsAt == fs::file_type::directory   ? "a linked folder, left where the link points"
                                               : pointsAt == fs::file_type::not_found ? "a link to nothing, left as it is"
                                                                                      : "a symbolic link, left as it is; links are never followed"));
        }
        else if (fs::is_directory (status))
        {
            // A folder found at depth 32, the 33rd level below the source, blocks and is not
            // descended into.
            if (depth >= maxFolderDepth)
            {
                block (shownText, "folders nested more than " + juce::String (maxFolderDepth) + " deep");
                continue;
            }

            // Nothing is looked at through what stands in the folder's place.
            if (planTargetFolder (targetOf (shown), shownText))
                planFolder (entry.path(), shown, depth + 1);
        }
        else if (fs::is_regular_file (status))
        {
            // What a writer was writing, or left when it was killed, is nobody's file.
            if (! isWritersTemporary (juce::File (source.getFullPathName() + "/" + shown)))
                planFile (entry.path(), shownText, (juce::int64) entry.file_size (error));
        }
        else
        {
            leftAlone.add (shownText + ": " + describeSpecialFile (status.type()) + ", left as it is; only regular files are copied");
        }
    }
}

// An absent target folder is queued to be made; recursion is depth-first, so it lands after its
// parent. An existing real folder is used as is. Anything else, including a link to a folder,
// blocks, and false stops the subtree from being planned.
bool TreeCopy::planTargetFolder (const juce::File& folder, const juce::String& shown)
{
    std::error_code error;
    const auto status = fs::symlink_status (pathOf (folder), error);

    if (status.type() == fs::file_type::not_found)
    {
        foldersToMake.push_back (folder);
        bytesNeeded += blockBytes;
        return true;
    }

    if (fs::is_directory (status))
        return true;

    block (shown, "in its place the target holds " + describeInTheWay (status.type())
                      + (fs::is_symlink (status) ? "; nothing is written through one" : juce::String()));
    return false;
}

// An absent target or a regular file there is accepted. A file reached through the target as the
// same source file is skipped.
void TreeCopy::planFile (const fs::path& file, const juce::String& shown, juce::int64 size)
{
    const auto targetFile = targetOf (shown);
    std::error_code error;
    const auto status = fs::symlink_status (pathOf (targetFile), error);

    if (status.type() != fs::file_type::not_found && ! fs::is_regular_file (status))
    {
        block (shown, "in its place the target holds " + describeInTheWay (status.type()) + "; a move replaces only a regular file");
        return;
    }

    // The same file reached by another path (the target is the tree itself) is already there.
    if (fs::is_regular_file (status) && fs::equivalent (file, pathOf (targetFile), error))
        return;

    files.push_back ({ file, targetFile, size });
    // A planned file costs its rounded size plus one block for the writer's temporary: 5000 bytes
    // are charged 8192 + 4096 = 12288.
    bytesNeeded += roundedUpToBlocks (size) + blockBytes;
}

juce::Result TreeCopy::copy()
{
    if (! blocking.isEmpty())
        return juce::Result::fail (countOf (blocking.size(), "item stands", "items stand") + " in the way");

    const auto freeBytes = freeBytesAt (target);

    // freeBytesAt returns -1 when it cannot tell, and then the space check is skipped.
    if (freeBytes >= 0 && bytesNeeded > freeBytes)
        return juce::Result::fail ("the copy takes " + juce::File::descriptionOfSizeInBytes (bytesNeeded) + " on the disk of "
                                   + printableText (target.getFullPathName()) + ", where "
                                   + juce::File::descriptionOfSizeInBytes (freeBytes) + " are free");

    // Every failure after the first write passes through here, so nothing this run made outlives a
    // failed copy.
    const auto stop = [this] (const juce::String& why)
    {
        undo();
        return juce::Result::fail (why);
    };

    for (const auto& folder : foldersToMake)
    {
        std::error_code error;

        // create_directory also returns false when the folder appeared since planning, so that
        // case stops the copy as well.
        if (! fs::create_directory (pathOf (folder), error))
            return stop ("the folder " + printableText (folder.getFullPathName()) + " could not be made"
                         + (error ? " (" + juce::String (error.message()) + ")" : juce::String()));

        foldersMade.push_back (folder);
    }

    for (const auto& file : files)
    {
        const auto opened = openRegularFile (file.source);

        if (opened.stream == nullptr)
            return stop (printableText (file.target.getRelativePathFrom (target)) + " could not be read: " + opened.whyNot);

        // Checked again at the moment of writing: a link put there since is not written through.
        juce::File replaced;

        // A target that now resolves to a different file than its own path means a link was put
        // there after planning.
        if (const auto replaceable = findReplaceableFile (file.target, replaced); replaceable.failed() || replaced != file.target)
            return stop ("in the place of " + printableText (file.target.getFullPathName()) + " the target now holds "
                         + (replaceable.failed() ? replaceable.getErrorMessage() : juce::String ("a link")));

        // Taken before writing: only files this copy created are recorded for undo, so an existing
        // file it replaced keeps the new bytes.
        const auto isNew = ! file.target.exists();
        const auto size = opened.stream->getTotalLength();
        const auto written = replaceFileSafelyWith (file.target, [&] (juce::OutputStream& out)
                                                    { return out.writeFromInputStream (*opened.stream, size) == size; });

        if (written.failed())
            return stop (printableText (file.target.getFullPathName()) + " could not be written: " + written.getErrorMessage());

        if (isNew)
            filesMade.push_back (file.target);
    }

    return juce::Result::ok();
}

// Files go first, then folders from deepest up; removing a folder that is not empty fails, and
// errors are ignored so undo always runs to the end.
void TreeCopy::undo()
{
    std::error_code error;

    for (auto it = filesMade.rbegin(); it != filesMade.rend(); ++it)
        fs::remove (pathOf (*it), error);

    // A folder something else has written into since stays, with what is in it.
    for (auto it = foldersMade.rbegin(); it != foldersMade.rend(); ++it)
        fs::remove (pathOf (*it), error);

    filesMade.clear();
    foldersMade.clear();
}

// Also true when a link in either path makes one lie inside the other.
bool liesInside (const juce::File& inner, const juce::File& outer)
{
    // The lexical check answers most cases without touching the disk.
    if (inner.isAChildOf (outer))
        return true;

    std::error_code error;
    const auto innerPath = fs::weakly_canonical (inner.getFullPathName().toStdString(), error);
    const auto outerPath = fs::weakly_canonical (outer.getFullPathName().toStdString(), error);

    if (error)
        return false;

    const auto relative = innerPath.lexically_relative (outerPath);
    // An empty result means different roots; "." means the same path, which is not inside; a first
    // part of ".." means outside. For /x/p/a inside /x/p the result is "a", so it is true.
    return ! relative.empty() && relative != "." && *relative.begin() != "..";
}

// Walks up to the nearest existing folder, so a target not yet made is measured on the disk it
// will be made on. On other systems it returns the blocks free to an unprivileged process times
// the fragment size, or -1 when statvfs fails.
juce::int64 freeBytesAt (juce::File path)
{
    while (! path.isDirectory() && path != path.getParentDirectory())
        path = path.getParentDirectory();

   #if JUCE_WINDOWS
    return path.getBytesFreeOnVolume();
   #else
    struct statvfs info {};

    if (statvfs (path.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
   #endif
}
} // namespace vosk
