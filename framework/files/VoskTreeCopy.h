#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vosk
{
struct OpenedFile;

/** A file in the tree that cannot be a preset file at all (a pipe, a device, a link to
    nothing) is left out of a copy or a backup and named; any other failure to read one stops
    the operation. */
struct FileCopy
{
    bool ok = false;
    juce::String leftOutBecause; // empty for a failure that stops the operation
    juce::String failure;        // why such a failure happened
};

/** Why a file of the tree is not copied (it is no preset the list shows), or an empty string
    when it is. */
using TreeCopyFilter = std::function<juce::String (const juce::File& file)>;

/** What a file that openRegularFile would not open means for a copy or a backup. */
FileCopy notCopied (const juce::File& file, const OpenedFile& opened);

/** Linked folders and anything but regular files are left out (and named in notCopied),
    as are the hidden temporaries of an interrupted write and, when a filter is given, the files
    it says why not to copy. failure, when given, says why the copy stopped. */
bool copyFolderRecursively (const juce::File& source, const juce::File& target,
                            juce::StringArray* notCopied = nullptr, const TreeCopyFilter& filter = nullptr,
                            juce::String* failure = nullptr);

/** Whether inner lies inside outer; also true when a link in either path makes one lie
    inside the other. */
bool liesInside (const juce::File& inner, const juce::File& outer);
} // namespace vosk
