#include "framework/presets/VoskPresetNames.h"

#include "framework/files/VoskPrintableText.h"

namespace vosk
{
namespace
{
const juce::String backslashRefusal { "a name cannot hold a backslash: Windows reads it as a folder separator, "
                                      "so the preset would not come back from a backup" };

// Names are made on Linux but must also be names on Windows, where a preset comes back from a
// backup: no control character, and no more than the 255 bytes most file systems take.
constexpr int maxFileNameBytes = 255;

bool holdsControlCharacter (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() < 0x20)
            return true;

    return false;
}

const juce::String controlRefusal { "a name cannot hold a control character (a line break, a tab): "
                                    "Windows takes none in a file name" };

juce::String checkNameLength (const juce::String& fileName)
{
    const auto bytes = (int) fileName.getNumBytesAsUTF8();

    if (bytes <= maxFileNameBytes)
        return {};

    return "the name is too long: as a file name it takes " + juce::String (bytes) + " bytes, more than the "
           + juce::String (maxFileNameBytes) + " a file system takes";
}
} // namespace

juce::String makePresetFileName (const juce::String& name)
{
    // The characters juce::File::createLegalFileName drops, without its cut at 128 characters,
    // which cost a name of non-ASCII letters far more than its bytes.
    const auto legal = name.trim().removeCharacters ("\"#@,;:<>*^|?\\/");
    return legal.isEmpty() ? juce::String ("Untitled") : legal;
}

juce::String checkPresetName (const juce::String& name)
{
    if (name.containsChar ('\\'))
        return backslashRefusal;

    if (holdsControlCharacter (name))
        return controlRefusal;

    return checkNameLength (makePresetFileName (name) + presetExtension);
}

juce::String makeFolderName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return isUsableFolderName (trimmed) ? trimmed : juce::String();
}

bool isUsableFolderName (const juce::String& name)
{
    return checkFolderName (name).isEmpty();
}

juce::String checkFolderName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "a folder name cannot be blank";

    if (name.containsChar ('\\'))
        return backslashRefusal;

    if (holdsControlCharacter (name))
        return controlRefusal;

    if (name.containsChar ('/'))
        return "a folder name cannot hold a slash";

    if (const auto why = checkNameLength (name); why.isNotEmpty())
        return why;

    if (name.startsWithChar ('~'))
        return "a folder name cannot start with ~";

    if (name == "." || name == "..")
        return "'" + name + "' names no folder of its own";

    // "Root" would collide with the backups' folder for the root's own presets: a backup would
    // hold two "Root/Init.xml", and restoring it would overwrite the root's own.
    if (name == rootEntryFolder)
        return "a folder cannot be named " + rootEntryFolder + ": backups use that name for the presets in the root itself";

    return {};
}

int listedFolderDepth (const juce::String& topFolderName)
{
    return topFolderName == expansionsFolderName ? 2 : 1;
}

juce::String checkListedFolder (const juce::String& pathBelowRoot)
{
    auto segments = juce::StringArray::fromTokens (pathBelowRoot, "/", {});
    segments.removeEmptyStrings (false);

    // Archive names reach here with backslashes read as slashes already; a file or folder name
    // made any other way must not hold one.
    for (const auto& segment : segments)
    {
        if (segment.containsChar ('\\'))
            return backslashRefusal;

        if (holdsControlCharacter (segment))
            return controlRefusal + " ('" + printableText (segment) + "')";
    }

    const auto numFolders = pathBelowRoot.endsWithChar ('/') ? segments.size() : segments.size() - 1;
    const auto listedLevel = listedFolderDepth (segments[0]) - 1;

    // The list shows only the packs inside "Expansions", never a file lying there.
    if (listedLevel == 1 && numFolders == 1 && ! pathBelowRoot.endsWithChar ('/'))
        return expansionsRefusal;

    if (numFolders <= listedLevel)
        return {};

    // A folder entry alone holds no preset that could go unseen.
    if (numFolders > listedLevel + 1 && ! pathBelowRoot.endsWithChar ('/'))
        return deeperRefusal;

    if (const auto why = checkFolderName (segments[listedLevel]); why.isNotEmpty())
        return why + " ('" + printableText (segments[listedLevel]) + "')";

    return {};
}
} // namespace vosk
