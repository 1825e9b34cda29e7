#include "framework/files/VoskTreeCopy.h"

#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"

#include <filesystem>

namespace vosk
{
FileCopy notCopied (const juce::File& file, const OpenedFile& opened)
{
    if (opened.isOtherKind)
        return { false, opened.whyNot };

    if (file.isSymbolicLink() && ! file.exists())
        return { false, "a link to nothing" };

    return {};
}

namespace
{
// Through the one safe writer, so a full disk never leaves a cut-off copy. Only a regular file
// is read, and no further than the size it had when it was opened. What the new tree already
// holds in the file's place is replaced only when it is a regular file: a folder, a pipe, a
// device or a link stays as it is, and the file is left out and named.
FileCopy copyFileWhole (const juce::File& source, const juce::File& target, const TreeCopyFilter& filter)
{
    if (source == target)
        return { true, {} };

    const auto opened = openRegularFile (source);
    const auto& in = opened.stream;

    if (in == nullptr)
        return notCopied (source, opened);

    // Opened, never read, when the filter leaves it out.
    if (const auto why = filter != nullptr ? filter (source) : juce::String(); why.isNotEmpty())
        return { false, why };

    juce::File replaced;

    if (const auto replaceable = findReplaceableFile (target, replaced); replaceable.failed())
    {
        if (target.exists() || target.isSymbolicLink())
            return { false, "in its place the new tree holds " + replaceable.getErrorMessage() };

        return { false, {}, printableText (target.getFullPathName()) + " could not be written: " + replaceable.getErrorMessage() };
    }

    // A link there would lead the copy out of the new tree.
    if (replaced != target)
        return { false, "in its place the new tree holds a link; nothing is written through one" };

    const auto size = in->getTotalLength();
    const auto written = replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.writeFromInputStream (*in, size) == size; });

    if (written.failed())
        return { false, {}, printableText (target.getFullPathName()) + " could not be written: " + written.getErrorMessage() };

    return { true, {} };
}

// The copy behind copyFolderRecursively; what it leaves out is named by its path below top.
bool copyTree (const juce::File& top, const juce::File& source, const juce::File& target, juce::StringArray* notCopied,
               const TreeCopyFilter& filter, juce::String* failure)
{
    if (const auto made = target.createDirectory(); made.failed())
    {
        if (failure != nullptr)
            *failure = "the folder " + printableText (target.getFullPathName()) + " could not be made: " + made.getErrorMessage();

        return false;
    }

    const auto leaveOut = [&] (const juce::File& file, const juce::String& why)
    {
        if (notCopied != nullptr)
            notCopied->add (printableText (file.getRelativePathFrom (top).replaceCharacter ('\\', '/')) + ": " + why);
    };

    const auto notUtf8 = "its name is not valid UTF-8; rename it to copy it";

    for (const auto& child : listChildren (source, false))
    {
        const auto& file = child.file;

        // What an interrupted write left behind is no part of the tree.
        if (isWritersTemporary (file))
            continue;

        if (! child.nameIsUtf8)
        {
            if (notCopied != nullptr)
                notCopied->add (shownBytesBelow (child.pathOnDisk, top) + ": " + notUtf8);

            continue;
        }

        const auto copied = copyFileWhole (file, childFile (target, file.getFileName()), filter);

        if (copied.leftOutBecause.isNotEmpty())
        {
            leaveOut (file, copied.leftOutBecause);
        }
        else if (! copied.ok)
        {
            if (failure != nullptr)
                *failure = copied.failure;

            return false;
        }
    }

    for (const auto& child : listChildren (source, true))
    {
        const auto& folder = child.file;

        if (! child.nameIsUtf8)
        {
            if (notCopied != nullptr)
                notCopied->add (shownBytesBelow (child.pathOnDisk, top) + "/: " + notUtf8);

            continue;
        }

        // A linked folder may lead anywhere, back into the tree being copied included.
        if (folder.isSymbolicLink())
        {
            leaveOut (folder, "a linked folder, left where the link points");
            continue;
        }

        const auto folderCopy = childFile (target, folder.getFileName());

        // The new tree's own linked folder may lead anywhere too; nothing is written through it.
        if (folderCopy.isSymbolicLink())
        {
            leaveOut (folder, "in its place the new tree holds a linked folder; nothing is written through one");
            continue;
        }

        if (! copyTree (top, folder, folderCopy, notCopied, filter, failure))
            return false;
    }

    return true;
}
} // namespace

// Also true when a link in either path makes one lie inside the other.
bool liesInside (const juce::File& inner, const juce::File& outer)
{
    if (inner.isAChildOf (outer))
        return true;

    std::error_code error;
    const auto innerPath = std::filesystem::weakly_canonical (inner.getFullPathName().toStdString(), error);
    const auto outerPath = std::filesystem::weakly_canonical (outer.getFullPathName().toStdString(), error);

    if (error)
        return false;

    const auto relative = innerPath.lexically_relative (outerPath);
    return ! relative.empty() && relative != "." && *relative.begin() != "..";
}

bool copyFolderRecursively (const juce::File& source, const juce::File& target, juce::StringArray* notCopied,
                            const TreeCopyFilter& filter, juce::String* failure)
{
    return copyTree (source, source, target, notCopied, filter, failure);
}
} // namespace vosk
