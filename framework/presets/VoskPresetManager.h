#pragma once

#include "framework/files/VoskFileReport.h"
#include "framework/files/writing/VoskWriting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace vosk
{
struct ListedChild;
struct XmlReadResult;
}

/** One plug-in's preset store: finds or creates the preset folder tree under the user's
    Documents folder, lists its files, loads them into the parameter state, saves the
    current state as a preset and remembers which preset is current.

    Message thread only; the audio thread never reaches it.
*/
class VoskPresetManager
{
public:
    struct PresetInfo
    {
        juce::String name;
        juce::String category;
        juce::File file;
        juce::String author;
        juce::String description;
        juce::String date;
        bool isFactory = false;
        bool isExpansion = false;
    };

    VoskPresetManager (juce::AudioProcessorValueTreeState& state,
                       const juce::String& productName,
                       const juce::String& companyName);

    juce::File getPresetsRoot() const;
    juce::File getDefaultPresetsRoot() const;
    juce::File getProductFolder() const;
    /** Where a product's folder is, for tools that must look before a manager exists. */
    static juce::File getProductFolder (const juce::String& productName, const juce::String& companyName);
    /** The folder that the product folder's preset_location.txt names, there or not; an empty
        File when it names none. getPresetsRoot uses it only when it is a folder. */
    static juce::File getConfiguredPresetsRoot (const juce::File& productFolder);
    /** When preset_location.txt names a folder that is not there: says so, and which folder is used
        instead. An empty string otherwise. */
    static juce::String describeMissingPresetsRoot (const juce::File& productFolder);
    void ensureFolders();

    void scanPresets();
    void scanFolder (const juce::File& folder, const juce::String& category, bool isFactory, bool isExpansion);
    void setCurrentPresetName (const juce::String& name);

    /** Loads exactly the listed file, so a name shared by two folders loads the chosen copy. */
    bool applyPreset (const PresetInfo& preset);
    /** Loads the first listed preset with this exact name. */
    bool loadPreset (const juce::String& name);
    bool loadNextPreset();
    bool loadPreviousPreset();

    /** Replaces a preset of the same name in that folder. A failure says why nothing was saved. */
    juce::Result savePreset (const juce::String& name, const juce::String& folder,
                             const juce::String& author, const juce::String& description);
    /** A failure says why the file was not replaced. */
    juce::Result writePresetFile (const juce::File& file, const juce::String& presetName,
                                  const juce::String& author, const juce::String& description);

    juce::File getUserPresetFile (const juce::String& name) const;
    void markDirty();

    // Operations on the tree as a whole. No folder key, name or archive entry reaches
    // outside the presets root; each rescans when it changed the presets.
    // The name is trimmed first; a failure says why nothing was done.
    /** A folder already there is left as it is (alreadyThere, when given, says so); a link in
        its place is refused, as nothing is made through one. */
    juce::Result createFolder (const juce::String& name, bool* alreadyThere = nullptr);
    juce::Result renameFolder (const juce::String& oldKey, const juce::String& newName);
    juce::Result deleteFolder (const juce::String& key);
    juce::Result deletePreset (const PresetInfo& info);
    /** Renames the file to the legal form of the name; the caller's info follows. */
    juce::Result renamePreset (PresetInfo& info, const juce::String& newName);
    juce::Array<PresetInfo> getPresetsInCategory (const juce::String& key) const;

    /** Copies one file into a folder ("Factory" means "User"); a name clash keeps both. Only a
        regular file of a preset's size is read; a failure says why nothing was.
        A key that names no folder yet makes one as createFolder would; importedPath, when
        given, is set to the path below the presets root the preset is now in ("User/A (2).xml"). */
    juce::Result importPresetFile (const juce::File& source, const juce::String& folderKey,
                                   juce::String* importedPath = nullptr);
    /** Extracts the ".xml" entries of a zip into a folder ("Factory" stays "Factory");
        a name clash keeps both. False when nothing was extracted. */
    bool importFactoryPack (const juce::File& zip, const juce::String& folderKey,
                            vosk::FileReport* report = nullptr);
    /** Extracts the ".xml" entries into "Expansions"/(the zip's name). False when nothing
        was extracted. */
    bool installExpansion (const juce::File& zip, vosk::FileReport* report = nullptr);
    /** Every regular ".xml" file where the list looks (the root, each folder in it, each pack in
        Expansions) into one zip, byte for byte, preset or not: a restore gives back exactly
        those bytes; written holds their paths in the archive. A file that should go in and
        cannot (unreadable, over the entry bound, a name a restore would refuse) is named in
        refused: the backup is incomplete. ".xml" files deeper than the list looks, other files
        and anything but regular files are not carried, and named in notes, as are carried files
        the list does not show. Refused whole, with failure saying why, when no restore could
        take the backup back: more files than a zip counts, more bytes than a restore writes. */
    bool backupToZip (const juce::File& zip, vosk::FileReport* report = nullptr);
    /** True when the zip has entries, even when some of them were refused. */
    bool restoreFromZip (const juce::File& zip, vosk::FileReport* report = nullptr);

    /** Copies the whole tree, every regular file and folder, hidden ones included, to
        (targetParent)/(product) " Presets" and uses that tree from then on. Either everything
        regular is copied and the new root is in use, or nothing is: the old root stays in use
        and every file and folder the move made is gone. Into an existing tree, regular files of
        the same names are replaced; anything else in a file's place blocks the move before
        anything is written, as does too little free space; the report's refused names what
        blocked it, its leftOut the links and special files a move never follows. The factory
        samples and markers stay in the product folder. */
    bool movePresetsFolder (const juce::File& targetParent, vosk::FileReport* report = nullptr);
    void openPresetsFolder();

    std::function<void (juce::XmlElement&)> onSaveXml;
    std::function<void (const juce::XmlElement&)> onLoadXml;

    juce::AudioProcessorValueTreeState& apvts;
    juce::String productName;
    juce::String companyName;

    juce::Array<PresetInfo> presets;
    juce::StringArray categories;
    juce::StringArray allPresetNames;
    juce::StringArray rootPresetNames;
    /** "path below the root: reason" for each file the last scan would not read (a document
        type declaration, an oversized or special file, a preset deeper than the list looks);
        none of them is listed. */
    juce::StringArray skippedPresets;
    /** What the plug-in's own content install could not write, in words for the user; empty
        when all of it went in. The browser shows it once, then clears it. */
    juce::String installNotice;

    juce::String currentPresetName;
    juce::String currentCategory;
    int currentIndex = -1;
    /** Atomic: a host may restore its state, which clears the mark, off the message thread. */
    std::atomic<bool> isDirty { false };

private:
    /** Held around every change to the tree, by this and by every other process, and around a
        move: a write then lands in the tree that is in use when it ends. The root is read
        afresh once it is held. */
    vosk::TreeWriteLock lockTree() const;
    /** Why a read document is not one the list shows as a preset (refused by the reader, not
        XML, another root element); empty when it is one. */
    juce::String whyNotAPreset (const vosk::XmlReadResult& read) const;
    int findCurrentEntry() const;
    std::vector<vosk::ListedChild> listShownChildren (const juce::File& folder, bool folders, const juce::String& suffix = {});
    void skip (const juce::File& file, const juce::String& why);
    /** Calls found for each ".xml" file in the folders below a listed one, which the list does
        not show; linked folders are not followed. */
    static void forEachDeeperPreset (const juce::File& listedFolder, const std::function<void (const juce::File&)>& found,
                                     int levelsLeft = -1);
    /** A file a backup carries: its path in the archive and as the list's notes name it. */
    struct BackupFile
    {
        juce::File file;
        juce::String storedPath;
        juce::String shownPath;
        bool inRoot;
    };

    /** Every file the backup carries, where the list looks; what it cannot carry, or does not,
        goes into the report's refused and notes. */
    std::vector<BackupFile> findBackupFiles (vosk::FileReport& report) const;
    bool stepBy (int delta);
    juce::File resolveFolderKey (const juce::String& key) const;
    /** The key of an existing folder as it is; for one still to be made, its names trimmed. */
    juce::String makeFolderKey (const juce::String& key) const;
    /** The key of the folder a preset saved or imported into the given one goes to. */
    juce::String makeSaveFolderKey (const juce::String& key) const;

    JUCE_DECLARE_NON_COPYABLE (VoskPresetManager)
};
