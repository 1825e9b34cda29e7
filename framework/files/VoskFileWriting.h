#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>

namespace vosk
{
/** Writes the bytes beside the target and moves them over it only once they are all on disk,
    so that a failed write (a full disk, a blocked target) leaves the old file whole. The
    temporary file is hidden and not "*.xml", so a folder scan never lists a leftover.
    Only a regular file or a name not yet taken is ever replaced: a folder, a device, a pipe
    or a link to nothing is refused. A link to a regular file is written through, so the
    file it leads to gets the bytes and the link stays as its owner made it.
    Returns false when the target was not replaced. */
bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** The same, for content that writeContent puts into a stream that can seek (a WAV writer
    goes back to its header). It returns false when it could not write it all. A failure
    says why, and leaves neither a temporary file nor a changed target behind. */
juce::Result replaceFileSafelyWith (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);

/** The file replaceFileSafely replaces for this target: the target itself when it is a regular
    file or a name not yet taken, the file a link leads to when that is a regular file.
    Otherwise a failure that says what the target is ("a folder, not a file"). */
juce::Result findReplaceableFile (const juce::File& target, juce::File& replaced);

/** Gives a file just made to replace another the permission bits of that one and, where the
    process may (root, or the same owner), its owner and group; nothing when what it replaces is
    no regular file, so a new name keeps the mode the umask gives it. Windows keeps its own. */
juce::Result takeModeAndOwnerOf (const juce::File& replaced, const juce::File& temporary);

/** The hidden file beside the target that replaceFileSafely writes first: not "*.xml", so a
    folder scan never lists a leftover, and short enough for any file system even when the
    target's own name is near the longest allowed. */
juce::File makeTemporarySibling (const juce::File& target);

/** Whether the file is a temporary of one of the safe writers (this one's or a SafeFileBatch's),
    there while a write runs or left by a writer that was killed. No user made it: a backup, a
    copy or a move of a tree passes it over without naming it. */
bool isWriterTemporary (const juce::File& file);

/** The longest start of a file name that fits in maxBytes of UTF-8, cut between characters. */
juce::String fitFileName (const juce::String& name, int maxBytes);

/** "Name (2).ext" for 2 and so on: the name a clash gives the second copy of a file. The stem is
    shortened, between characters, so that the numbered name still fits in 255 bytes. */
juce::File makeNumberedSibling (const juce::File& file, int number);

/** Gives a finished file the target's name only when nothing has it yet: a hard link, which
    fails when another writer got there first, then the old name is removed. Never replaces
    anything, so two writers can never both report the same file. */
juce::Result moveWithoutReplacing (const juce::File& source, const juce::File& target);
/** The same for paths in the disk's own bytes, which a juce::File may not be able to hold. */
juce::Result moveWithoutReplacing (const std::filesystem::path& source, const std::filesystem::path& target);

/** moveWithoutReplacing to the target, or else to the first free of makeNumberedSibling (2, 3,
    ...); claimed is the name the file has now. */
juce::Result moveToFreeName (const juce::File& source, const juce::File& target, juce::File& claimed);

/** The XML document, written with replaceFileSafely. */
bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target);
} // namespace vosk
