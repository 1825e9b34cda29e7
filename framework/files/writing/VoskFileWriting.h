#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>

namespace vosk
{
/** How a finished file takes its name. */
enum class Placing
{
    replace,         // over a regular file of the name, or a new name; a folder, a pipe, a device or a link stays as it is
    onlyIfFree,      // never over anything: fails when the name is taken by then
    firstFreeNumber  // the name, or else "Name (2).ext", "Name (3).ext", ... whichever is free then
};

/** One file on its way to its name, the step under every write of this product: the bytes go
    into a new hidden file beside the target, created there exclusively and never through a
    link, every write checked to its last byte; only then is it given the target's name, by a
    rename (which leaves the old file whole until the new one is complete) or by a claim that
    fails when the name is taken. A temporary never placed is removed with this object. */
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile (StagedFile&&) noexcept;
    StagedFile& operator= (StagedFile&&) noexcept;

    enum class Sync
    {
        file,     // the file is on disk when write returns
        byCaller  // the caller makes many written files durable at once before placing them
    };

    /** Writes the content beside the target (its folder must exist). The new file takes the
        permission bits and, where the process may, the owner of modeFrom when that is a regular
        file, before any byte is written. A failure says why and leaves no temporary. */
    juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                        const juce::File& modeFrom, Sync sync = Sync::file);

    /** Gives the written file its name as placing says; landed, when given, is the name it has
        now. The folder is not synced here: syncFolder, once per folder, makes the names durable.
        On failure the temporary is removed and the target keeps what it had. */
    juce::Result place (const juce::File& target, Placing placing, juce::File* landed = nullptr);

    /** Removes the temporary, if any. */
    void discard();

    const juce::File& getTemporary() const noexcept { return temporary; }

private:
    juce::File temporary;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};

/** A file written whole, placed, and its folder synced: when this returns ok, the file and its
    name survive a power cut. A link at the target is never written through (a replace refuses
    it, a claim counts it as taken). Stale temporaries in the folder are cleared first. */
juce::Result writeFileSafely (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                              Placing placing, juce::File* landed = nullptr);

/** Makes the names in the folder durable: a rename is only on disk once its folder is. */
void syncFolder (const juce::File& folder);

/** Removes the temporaries in the folder whose writer is gone: its process no longer runs here,
    or it is a day old (a process id may be in use again, and an earlier version's temporary
    names no writer). A temporary of a writer still at work is never touched. */
void clearAbandonedTemporaries (const juce::File& folder);

/** Whether the file is a temporary of the safe writer or of an earlier version of it (a hidden
    name of a set shape), finished or not, whose writer may be gone. A list, a backup or a copy
    of a tree passes over it: it is never a user's file. */
bool isWritersTemporary (const juce::File& file);

/** Writes the bytes beside the target and moves them over it only once they are all on disk,
    so that a failed write (a full disk, a blocked target) leaves the old file whole.
    Only a regular file or a name not yet taken is ever replaced: a folder, a device, a pipe
    or a link to nothing is refused. A link to a regular file is written through, so the
    file it leads to gets the bytes and the link stays as its owner made it: this is the writer
    for outputs and for the plug-in's own save. A failure says why the target was not replaced. */
juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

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

/** The longest start of a file name that fits in maxBytes of UTF-8, cut between characters. */
juce::String fitFileName (const juce::String& name, int maxBytes);

/** "Name (2).ext" for 2 and so on: the name a clash gives the second copy of a file. The stem is
    shortened, between characters, so that the numbered name still fits in 255 bytes. */
juce::File makeNumberedSibling (const juce::File& file, int number);

/** Gives a finished file the target's name only when nothing has it yet: a hard link, which
    fails when another writer got there first, then the old name is removed. Where the file
    system has no hard links, a rename that refuses to replace, and where it has neither, an
    empty file created exclusively under the name, then replaced. Never replaces anything a
    user has, so two writers can never both report the same file. */
juce::Result moveWithoutReplacing (const juce::File& source, const juce::File& target);
/** The same for paths in the disk's own bytes, which a juce::File may not be able to hold. */
juce::Result moveWithoutReplacing (const std::filesystem::path& source, const std::filesystem::path& target);

/** moveWithoutReplacing to the target, or else to the first free of makeNumberedSibling (2, 3,
    ...); claimed is the name the file has now. */
juce::Result moveToFreeName (const juce::File& source, const juce::File& target, juce::File& claimed);

/** The XML document, written with replaceFileSafely. */
juce::Result writeXmlSafely (const juce::XmlElement& xml, const juce::File& target);

/** For tests only: the system calls the writer claims names and syncs folders with. A test sets
    them to act out a file system without hard links or without a rename that refuses to
    replace, or to see which folders were synced; null means the system's own call. */
struct FileWritingSeams
{
    int (*hardLink) (const char* existing, const char* newName) = nullptr;
    int (*renameWithoutReplacing) (const char* from, const char* to) = nullptr;
    void (*folderSynced) (const juce::File& folder) = nullptr;
};

FileWritingSeams& fileWritingSeams();
} // namespace vosk
