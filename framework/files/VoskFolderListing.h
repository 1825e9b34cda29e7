#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vosk
{
/** One child of a folder, as the disk holds it. */
struct ListedChild
{
    juce::File file;        // named as shown: a name that is not UTF-8 has U+FFFD for each bad byte
    std::filesystem::path pathOnDisk; // the child's path in the disk's own bytes
    bool nameIsUtf8 = true;
    bool shownLikeAnother = false; // another child of the folder shows the same name
};

/** A file name's bytes as text: well-formed UTF-8 as it is, each byte of anything else as
    U+FFFD. */
juce::String textOfName (const std::string& bytes);

/** Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing past
    U+10FFFF, no NUL. JUCE's own check lets overlong forms through, which its strings then
    read as other characters ("\xc0\xaf" as '/'). */
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);

/** The files (or the folders, links to folders included) directly in a folder, whose names
    end in the suffix (ignoring case; an empty suffix takes all), sorted by full path ignoring
    case. Unlike juce::File::findChildFiles it never hands JUCE a name that is not UTF-8: JUCE's
    strings measure such a name one way and copy it another, which cuts characters off or
    runs past the end of the heap block. */
std::vector<ListedChild> listChildren (const juce::File& folder, bool folders, const juce::String& suffix = {});

/** The path the disk knows a listed file or folder by: its own when it is there as named,
    else the one child of its folder (found the same way) that shows its name. Empty when
    there is none, or more than one. */
std::filesystem::path pathOnDisk (const juce::File& listed);

/** The child of the folder with that name, taken as it stands: juce::File::getChildFile reads
    a name that starts with '~' as a home folder, which would put "~Pads" somewhere else. */
juce::File childFile (const juce::File& folder, const juce::String& name);

/** The file's path as it is named, for std::filesystem. */
std::filesystem::path pathOf (const juce::File& file);

/** Whether a folder on the way from top down to the path (top and the path itself not counted)
    is a symbolic link, so that writing at the path would land wherever the link points. A path
    that is not below top counts as passing through one. */
bool passesThroughLink (const juce::File& top, const juce::File& path);

/** Whether the file is named as the disk names it, so that JUCE can act on it. */
bool isNamedAsOnDisk (const juce::File& file);

/** A path below top in the disk's own bytes, as the reports show a name that is not UTF-8. */
juce::String shownBytesBelow (const std::filesystem::path& onDisk, const juce::File& top);
} // namespace vosk
