#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace vosk
{
struct OpenedFile
{
    std::unique_ptr<juce::InputStream> stream; // null when the file is not one to read
    juce::String whyNot;
    bool isOtherKind = false; // there, but a pipe, a device, a socket or a folder
};

/** Opens a file for reading only when it is a regular file (through a link or not), without
    ever waiting: a named pipe, a device such as /dev/zero or a socket is refused, because
    reading one can block for good or never end. The check is made on the opened file, so it
    cannot be swapped for something else in between. The stream ends at the size the file had
    when it was opened. */
OpenedFile openRegularFile (const juce::File& file);
/** The same for a path as the disk's own bytes, which a juce::File may not be able to hold. */
OpenedFile openRegularFile (const std::filesystem::path& path);

#if JUCE_LINUX || JUCE_MAC
/** What a file of this st_mode is, for a message: "a folder, not a file", "a named pipe, not a
    regular file"... */
juce::String describeFileKind (unsigned int mode);
#endif

/** True when the path leads (through a link or not) to a regular file. Looks without opening,
    so it never waits; a reader must still open through openRegularFile. */
bool isRegularFile (const juce::File& file);

/** The whole of a regular file, when it holds at most maxBytes; otherwise a failure that says
    why (not a regular file, too large, unreadable). Never reads more than maxBytes + 1. */
juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
juce::Result readRegularFile (const std::filesystem::path& path, juce::int64 maxBytes, juce::MemoryBlock& data);

/** The text of a regular file of at most maxBytes, decoded as juce::File::loadFileAsString
    does; an empty string for anything readRegularFile refuses. */
juce::String readRegularText (const juce::File& file, juce::int64 maxBytes);

/** A settings file holds a path or a version: a few hundred bytes at most. */
constexpr juce::int64 maxSettingsFileBytes = 8 * 1024;

/** The text of a small settings file, or an empty string when it is missing, not a regular
    file (a pipe, a link to a device), over maxSettingsFileBytes or unreadable, so that the
    caller's default applies. Text is decoded as juce::File::loadFileAsString does. */
juce::String readSettingsText (const juce::File& file);
} // namespace vosk
