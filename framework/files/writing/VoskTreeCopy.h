#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vosk
{
struct OpenedFile;

/** Why a file that openRegularFile would not open is left out of a backup and named: it cannot
    be a preset file at all (a pipe, a device, a link to nothing). Empty when it could be one,
    and then the failure to read it stops the backup. */
juce::String whyLeftOut (const juce::File& file, const OpenedFile& opened);

/** A copy of a whole folder tree that is either made whole or not at all.

    The constructor looks at both trees and writes nothing: every regular file and folder of the
    source, hidden ones included, is to be copied; a symbolic link, a pipe, a device or a socket
    is never followed and is named in getLeftAlone(); a writer's temporary (isWritersTemporary) is
    passed over. What would stop the copy half-way is found there too and named in getBlocking():
    a name that is not UTF-8, something other than a regular file where the target holds a file's
    name (or other than a folder where it holds a folder's), a folder that cannot be read.

    copy() then refuses before writing anything while anything blocks, or while the target's disk
    has less free than the copy takes; otherwise it makes the folders and writes every file
    through the safe writer. A regular file of the same name in the target is replaced; when the
    copy fails after that, every file and folder it made is removed again, while files it
    replaced keep their new bytes. */
class TreeCopy
{
public:
    TreeCopy (const juce::File& source, const juce::File& target);

    /** "path below the source: what it is", for each link and special file the copy leaves. */
    const juce::StringArray& getLeftAlone() const { return leftAlone; }

    /** "path below the source: why", for each thing that keeps the copy from being whole. */
    const juce::StringArray& getBlocking() const { return blocking; }

    /** Bytes the copy takes on the target's disk. A file is written dense (holes are not kept),
        so a sparse one counts at its length, rounded up to whole blocks. */
    juce::int64 getBytesNeeded() const { return bytesNeeded; }

    int getNumFiles() const { return (int) files.size(); }

    /** Every folder and file, or nothing: a failure says why, and what the copy made is gone. */
    juce::Result copy();

    /** Removes the files and folders copy() made; files it replaced stay as they are now. */
    void undo();

private:
    struct PlannedFile
    {
        std::filesystem::path source;
        juce::File target;
        juce::int64 size;
    };

    void planFolder (const std::filesystem::path& folder, const juce::String& below, int depth);
    bool planTargetFolder (const juce::File& folder, const juce::String& shown);
    void planFile (const std::filesystem::path& file, const juce::String& shown, juce::int64 size);
    void block (const juce::String& shown, const juce::String& why);
    juce::File targetOf (const juce::String& below) const;

    juce::File source, target;
    std::vector<juce::File> foldersToMake; // parents first
    std::vector<PlannedFile> files;
    juce::StringArray leftAlone, blocking;
    juce::int64 bytesNeeded = 0;

    std::vector<juce::File> foldersMade, filesMade;

    JUCE_DECLARE_NON_COPYABLE (TreeCopy)
};

/** Whether inner lies inside outer; also true when a link in either path makes one lie
    inside the other. */
bool liesInside (const juce::File& inner, const juce::File& outer);

/** Bytes this user may still write on the disk that holds the path, or its nearest existing
    parent; negative when it cannot be told. */
juce::int64 freeBytesAt (juce::File path);
} // namespace vosk
