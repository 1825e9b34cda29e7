#include "framework/files/VoskTreeCopy.h"

#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeFileBatch.h"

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
// Written beside the target and moved over it, so a full disk never leaves a cut-off copy.
// Only a regular file is read, and no further than the size it had when it was opened.
FileCopy copyFileWhole (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return { true, {} };

    const auto opened = openRegularFile (source);
    const auto& in = opened.stream;

    if (in == nullptr)
        return notCopied (source, opened);

    const auto size = in->getTotalLength();
    juce::TemporaryFile temporary (target, makeTemporarySibling (target));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return {};

        out.writeFromInputStream (*in, size);
    }

    // A short write (a full disk) shows only in the size.
    if (temporary.getFile().getSize() != size || ! temporary.overwriteTargetFileWithTemporary())
        return {};

    return { true, {} };
}

// The copy behind copyFolderRecursively; what it leaves out is named by its path below top.
bool copyTree (const juce::File& top, const juce::File& source, const juce::File& target, juce::StringArray* notCopied)
{
    if (! target.createDirectory())
        return false;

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
        if (SafeFileBatch::isTemporaryFile (file))
            continue;

        if (! child.nameIsUtf8)
        {
            if (notCopied != nullptr)
                notCopied->add (shownBytesBelow (child.pathOnDisk, top) + ": " + notUtf8);

            continue;
        }

        const auto copied = copyFileWhole (file, childFile (target, file.getFileName()));

        if (copied.leftOutBecause.isNotEmpty())
            leaveOut (file, copied.leftOutBecause);
        else if (! copied.ok)
            return false;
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

        if (! copyTree (top, folder, childFile (target, folder.getFileName()), notCopied))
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

bool copyFolderRecursively (const juce::File& source, const juce::File& target, juce::StringArray* notCopied)
{
    return copyTree (source, source, target, notCopied);
}
} // namespace vosk
