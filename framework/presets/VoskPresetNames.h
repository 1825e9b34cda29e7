#pragma once

#include <juce_core/juce_core.h>

/** The rules for the names in a preset tree: one set for every way a name comes to be (saved,
    renamed, made, imported, unpacked from an archive or restored from a backup). */
namespace vosk
{
inline const juce::String factoryFolderName { "Factory" };
inline const juce::String userFolderName { "User" };
inline const juce::String expansionsFolderName { "Expansions" };
inline const juce::String presetExtension { ".xml" };
// Backups store the presets lying in the root itself under this folder name.
inline const juce::String rootEntryFolder { "Root" };
inline const juce::String expansionsRefusal { "Expansions holds only expansion packs, which install-expansion installs" };
inline const juce::String deeperRefusal { "presets lie at most one folder below the root (two in Expansions), where the list shows them" };

/** How many folders below the root the list looks for presets, under a top-level folder of this
    name: the folder itself, or in Expansions its packs. Nothing deeper is listed or backed up. */
int listedFolderDepth (const juce::String& topFolderName);

juce::String makePresetFileName (const juce::String& name);
/** Why a name cannot be a preset's (a backslash, a control character, a file name over 255
    bytes), or an empty string when it can. Save and rename refuse such a name, never cut it. */
juce::String checkPresetName (const juce::String& name);

/** A name for a folder of its own: trimmed, one path segment, nothing the backup or the
    file system reads specially. Empty when the name cannot be used. */
juce::String makeFolderName (const juce::String& name);

/** The one rule for a folder that the list shows (a top-level folder or a pack), however it
    comes to be: made, renamed, imported into, saved into or unpacked from an archive. Not
    blank, no slash or backslash, not "~...", "." or "..", and not "Root", which backups use
    for the presets lying in the root itself. Why not, or an empty string when it may. */
juce::String checkFolderName (const juce::String& name);
bool isUsableFolderName (const juce::String& name);

/** Why a path below the root may not be written ("Root/x.xml", "Expansions/Root/",
    "Expansions/x.xml", "User/A\\B.xml"); an empty string when it may. No name in it holds a
    backslash, the listed folder it would make or fill passes checkFolderName, no file lies
    directly in "Expansions", which the list shows only the packs of, and no file lies deeper
    than listedFolderDepth, where the list does not look. */
juce::String checkListedFolder (const juce::String& pathBelowRoot);
} // namespace vosk
