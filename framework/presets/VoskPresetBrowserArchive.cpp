// The browser's folder, file and archive actions: each opens its dialog or chooser and
// hands the answer to a named method, which runs the manager's operation and refreshes.
#include "framework/presets/VoskPresetBrowser.h"

#include "framework/files/VoskCaseFolding.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskUserPaths.h"
#include "framework/files/writing/VoskWriting.h"
#include "framework/files/zip/VoskZipExtractor.h"

namespace
{
// The two folder keys the browser treats specially: "Factory" can never be renamed or deleted
// here, and a single preset file imported into it lands in "User" instead.
const juce::String factoryKey { "Factory" };
const juce::String userKey { "User" };

// Most choosers start here: export and backup propose a file on the desktop, while import, install
// and restore open on it.
juce::File desktop()
{
    return vosk::getUserDesktopFolder();
}

// A few of the entries an action left out, by name, one a line, for its message.
juce::String listed (const juce::StringArray& items)
{
    // Caps the listing at eight names, each made printable first; with 11 items the text holds
    // eight lines and then "... and 3 more", while with 8 or fewer nothing is added after the
    // names.
    constexpr int shownAtMost = 8;
    juce::String text;

    for (int i = 0; i < juce::jmin (items.size(), shownAtMost); ++i)
        text << "\n" << vosk::printableText (items[i]);

    if (items.size() > shownAtMost)
        text << "\n... and " << (items.size() - shownAtMost) << " more";

    return text;
}

// "the other 2 were", "the other one was".
juce::String theOthers (int count)
{
    // The count is how many entries were written; 1 gives the singular wording, and every other
    // count, zero included, gives the plural.
    return count == 1 ? juce::String ("the other one was") : "the other " + juce::String (count) + " were";
}

juce::String quoted (const juce::File& file)
{
    // Only the file name, not the full path, goes into messages.
    return "\"" + vosk::printableText (file.getFileName()) + "\"";
}

// Why an archive gave nothing, for the failure message.
juce::String whyNothingCameFrom (const vosk::FileReport& report)
{
    // A recorded failure wins over refusals; with neither, the archive simply had no preset, e.g.
    // an empty refused list and no failure give "it holds no preset."
    if (report.failed())
        return report.failure + ".";

    if (report.refused.isEmpty())
        return "it holds no preset.";

    return "every entry was refused:" + listed (report.refused);
}

// saveFile asks the chooser itself to warn before overwriting, so export and backup need no
// overwrite confirmation of their own.
constexpr int openFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFile = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

void VoskPresetBrowser::doAddFolder()
{
    if (presetManager == nullptr)
        return;

    // The callback gets the browser back as a reference, so the typed answer is handled by
    // addFolderNamed and can be driven without a dialog.
    openTextDialog ("New Folder", "Folder name:", {}, "Create",
                    [] (VoskPresetBrowser& browser, const juce::String& typed) { browser.addFolderNamed (typed); });
}

void VoskPresetBrowser::addFolderNamed (const juce::String& typed)
{
    // Trimming means a name of only spaces counts as empty and is dropped without a message.
    const auto name = typed.trim();

    if (presetManager == nullptr || name.isEmpty())
        return;

    if (const auto outcome = presetManager->createFolder (name); outcome.wasOk())
        refreshFolders();
    else
        showMessage (juce::MessageBoxIconType::WarningIcon, "Folder Not Created", "Could not create \"" + name + "\": " + outcome.getErrorMessage() + ".");

    // Runs after both success and failure, so listeners re-list either way.
    treeChanged();
}

void VoskPresetBrowser::doRenameFolder()
{
    // Needs a manager and a folder row that exists; otherwise the button does nothing.
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedFolder, folderKeys.size()))
        return;

    const auto key = folderKeys[selectedFolder];

    // An empty key or the Factory folder is never renamed.
    if (key.isEmpty() || key == factoryKey)
        return;

    // A pack stays a pack, so its dialog offers the pack's own name.
    openTextDialog ("Rename Folder", "New name:", key.fromLastOccurrenceOf ("/", false, false), "OK",
                    [key] (VoskPresetBrowser& browser, const juce::String& typed) { browser.renameFolderTo (key, typed); });
}

void VoskPresetBrowser::renameFolderTo (const juce::String& key, const juce::String& typed)
{
    const auto name = typed.trim();

    // Typing the same last segment is no rename; for key "A/B", typing "B" returns at once.
    if (presetManager == nullptr || name.isEmpty() || name == key.fromLastOccurrenceOf ("/", false, false))
        return;

    // Snapshot of the keys so the renamed folder can be found after the refresh as the key that
    // was not there before.
    const auto keysBefore = folderKeys;

    if (const auto outcome = presetManager->renameFolder (key, name); outcome.failed())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Folder Not Renamed", "Could not rename \"" + key + "\": " + outcome.getErrorMessage() + ".");
    else
    {
        refreshFolders();

        // The renamed folder, the one key that is new, stays the chosen one.
        for (int row = 0; row < folderKeys.size(); ++row)
        {
            // The loop does not stop at the first match, so if several keys are new, the last of
            // them ends up selected.
            if (! keysBefore.contains (folderKeys[row]))
            {
                selectedFolder = row;
                folderList.selectRow (row);
            }
        }

        // Runs after the selection is set, so the preset list shows the renamed folder's contents.
        refreshPresets();
    }

    treeChanged();
}

void VoskPresetBrowser::doDeleteFolder()
{
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedFolder, folderKeys.size()))
        return;

    const auto key = folderKeys[selectedFolder];

    if (key.isEmpty() || key == factoryKey)
        return;

    confirm ("Delete Folder", "Delete folder \"" + key + "\" and all its presets?", "Delete",
             [key] (VoskPresetBrowser& browser, int result) { browser.deleteFolderAnswered (result, key); });
}

void VoskPresetBrowser::deleteFolderAnswered (int result, const juce::String& key)
{
    // Only result 1, the confirming button, deletes; any other answer leaves everything as it was.
    if (result != 1 || presetManager == nullptr)
        return;

    if (const auto outcome = presetManager->deleteFolder (key); outcome.failed())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Folder Not Deleted", "Could not delete \"" + key + "\": " + outcome.getErrorMessage() + ".");

    // Back to the first folder with no preset chosen, even when the delete failed, so the
    // selection never points at a row that may be gone.
    selectedFolder = 0;
    selectedPreset = -1;
    refreshFolders();
    refreshPresets();
    treeChanged();
}

void VoskPresetBrowser::doRenamePreset()
{
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedPreset, folderPresets.size()))
        return;

    // The preset is copied and captured by value, so the answer acts on the preset chosen when the
    // dialog opened even if the list is refreshed meanwhile.
    const auto preset = folderPresets[selectedPreset];

    // Factory presets cannot be renamed or deleted; the action just returns.
    if (preset.isFactory)
        return;

    openTextDialog ("Rename Preset", "New name:", preset.name, "OK",
                    [preset] (VoskPresetBrowser& browser, const juce::String& typed) { browser.renamePresetTo (preset, typed); });
}

void VoskPresetBrowser::renamePresetTo (const VoskPresetManager::PresetInfo& preset, const juce::String& typed)
{
    const auto name = typed.trim();

    // An empty name or the current name changes nothing and shows nothing.
    if (presetManager == nullptr || name.isEmpty() || name == preset.name)
        return;

    // The manager gets a copy, so the captured preset and the old name in the failure message stay
    // untouched.
    auto renamed = preset;

    if (const auto outcome = presetManager->renamePreset (renamed, name); outcome.wasOk())
    {
        refreshPresets();
        // On failure neither the list nor listeners are told, since the tree is taken as
        // unchanged.
        treeChanged();
    }
    else
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Preset Not Renamed", "Could not rename \"" + preset.name + "\": " + outcome.getErrorMessage() + ".");
    }
}

void VoskPresetBrowser::doDeletePreset()
{
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedPreset, folderPresets.size()))
        return;

    const auto preset = folderPresets[selectedPreset];

    if (preset.isFactory)
        return;

    confirm ("Delete Preset", "Delete \"" + preset.name + "\"? This action cannot be undone.", "Delete",
             [preset] (VoskPresetBrowser& browser, int result) { browser.deletePresetAnswered (result, preset); });
}

void VoskPresetBrowser::deletePresetAnswered (int result, const VoskPresetManager::PresetInfo& preset)
{
    // Same rule as the folder delete: only result 1 removes the preset.
    if (result != 1 || presetManager == nullptr)
        return;

    if (const auto outcome = presetManager->deletePreset (preset); outcome.failed())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Preset Not Deleted", "Could not delete \"" + preset.name + "\": " + outcome.getErrorMessage() + ".");

    // The preset selection is cleared whether or not the delete worked.
    selectedPreset = -1;
    refreshPresets();
    treeChanged();
}

//==============================================================================
void VoskPresetBrowser::doExport()
{
    // Unlike rename and delete, export also works on factory presets.
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedPreset, folderPresets.size()))
        return;

    const auto preset = folderPresets[selectedPreset];

    // Proposes "<preset name>.xml" on the desktop, with the XML pattern.
    chooseFile ("Export Preset", desktop().getChildFile (preset.name + ".xml"), "*.xml", saveFile,
                [preset] (VoskPresetBrowser& browser, const juce::File& target) { browser.exportChosenFile (preset, target); });
}

void VoskPresetBrowser::exportChosenFile (const VoskPresetManager::PresetInfo& preset, const juce::File& target)
{
    // An empty file from the chooser means there is nothing to write.
    if (presetManager == nullptr || target == juce::File())
        return;

    // Only a regular file of a preset's size: a link to a device in the tree would otherwise
    // be copied until the disk is full.
    juce::MemoryBlock data;
    const auto read = vosk::readRegularFile (preset.file, vosk::maxZipEntryBytes, data);

    // A failed read is passed on as the result, so one message covers both a read and a write
    // failure, and a target is never written from a failed read.
    const auto written = read.failed() ? read : vosk::replaceFileSafely (target, data.getData(), data.getSize());

    if (written.failed())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Export Failed",
                     "Could not export " + quoted (preset.file) + ": " + written.getErrorMessage() + ".");
}

void VoskPresetBrowser::doImport()
{
    if (presetManager == nullptr)
        return;

    // The folder chosen now is captured; with no valid row the key is empty.
    const auto key = juce::isPositiveAndBelow (selectedFolder, folderKeys.size()) ? folderKeys[selectedFolder] : juce::String();

    chooseFile ("Import Preset or Factory Pack (.xml / .zip)", desktop(), "*.xml;*.zip", openFile,
                [key] (VoskPresetBrowser& browser, const juce::File& file) { browser.importChosenFile (file, key); });
}

void VoskPresetBrowser::importChosenFile (const juce::File& file, const juce::String& folderKey)
{
    if (presetManager == nullptr || file == juce::File())
        return;

    // The extension is checked ignoring case, so "Pack.ZIP" goes the pack route; every other file
    // is imported as a single preset.
    if (vosk::endsWithIgnoringCase (file.getFileName(), ".zip"))
    {
        // A factory pack goes into the chosen folder as it is, "Factory" included.
        vosk::FileReport report;
        presetManager->importFactoryPack (file, folderKey, &report);

        // Nothing written is a failure, whatever the reason; when some entries were written and
        // some refused, e.g. 3 refused and 5 written, the message reads "3 of the entries ...
        // could not be imported; the other 5 were."
        if (report.written.isEmpty())
        {
            showMessage (juce::MessageBoxIconType::WarningIcon, "Import Failed",
                         "Nothing was imported from " + quoted (file) + ": " + whyNothingCameFrom (report));
            return;
        }

        if (! report.refused.isEmpty())
            showMessage (juce::MessageBoxIconType::WarningIcon, "Import Incomplete",
                         juce::String (report.refused.size()) + " of the entries in " + quoted (file)
                             + " could not be imported; " + theOthers (report.written.size()) + "."
                             + listed (report.refused));
    }
    else
    {
        // A single file aimed at Factory is redirected to User, while a pack keeps the folder it
        // was aimed at.
        if (const auto outcome = presetManager->importPresetFile (file, folderKey == factoryKey ? userKey : folderKey); outcome.failed())
            showMessage (juce::MessageBoxIconType::WarningIcon, "Import Failed",
                         "Could not import " + quoted (file) + ": " + outcome.getErrorMessage() + ".");
    }

    // Both lists refresh on every path that reaches here; only the nothing-imported case returns
    // before.
    refreshFolders();
    refreshPresets();
    treeChanged();
}

void VoskPresetBrowser::doInstallExpansion()
{
    if (presetManager == nullptr)
        return;

    chooseFile ("Install Expansion Pack", desktop(), "*.zip", openFile,
                [] (VoskPresetBrowser& browser, const juce::File& zip) { browser.installChosenExpansion (zip); });
}

void VoskPresetBrowser::installChosenExpansion (const juce::File& zip)
{
    if (presetManager == nullptr || zip == juce::File())
        return;

    vosk::FileReport report;

    // The manager's answer decides success; the refused list then picks an info or a warning
    // message.
    if (presetManager->installExpansion (zip, &report))
    {
        const auto pack = "\"" + vosk::printableText (zip.getFileNameWithoutExtension()) + "\"";

        if (report.refused.isEmpty())
            showMessage (juce::MessageBoxIconType::InfoIcon, "Expansion Installed", pack + " installed successfully.");
        else
            showMessage (juce::MessageBoxIconType::WarningIcon, "Expansion Incomplete",
                         pack + " was installed without " + juce::String (report.refused.size())
                             + " of its entries, which could not be written:" + listed (report.refused));

        // Lists refresh only after an install; treeChanged still runs on failure.
        refreshFolders();
        refreshPresets();
    }
    else
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Install Failed",
                     "Could not install. Make sure the .zip is valid.\n\n" + whyNothingCameFrom (report));
    }

    treeChanged();
}

void VoskPresetBrowser::doMoveFolder()
{
    if (presetManager == nullptr)
        return;

    // Picks a parent directory, starting in the user's documents folder, rather than a file.
    chooseFile ("Move presets folder to...", vosk::getUserDocumentsFolder(), {},
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                [] (VoskPresetBrowser& browser, const juce::File& parent) { browser.moveChosenFolder (parent); });
}

void VoskPresetBrowser::moveChosenFolder (const juce::File& parent)
{
    if (presetManager == nullptr || parent == juce::File())
        return;

    vosk::FileReport report;

    // On success the left-out list names what was not carried; on failure the failure text and
    // refused list explain why nothing moved.
    if (presetManager->movePresetsFolder (parent, &report))
    {
        // Links and special files are never followed; the user hears which stayed behind.
        showMessage (juce::MessageBoxIconType::InfoIcon, "Folder Moved",
                     "Presets moved successfully. The original folder is kept as a copy."
                         + (report.leftOut.isEmpty() ? juce::String()
                                                     : "\n\nLinks and special files stay only in the original folder:" + listed (report.leftOut)));

        refreshFolders();
        refreshPresets();
    }
    else
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Move Failed",
                     "Could not move the folder. Check write permissions."
                         + (! report.failed() ? juce::String() : "\n\n" + report.failure + ".") + listed (report.refused)
                         + "\n\nNothing was moved; the presets stay where they were.");
    }

    treeChanged();
}

void VoskPresetBrowser::doBackup()
{
    if (presetManager == nullptr)
        return;

    // Proposes "presets_backup.zip" on the desktop.
    chooseFile ("Backup All Presets", desktop().getChildFile ("presets_backup.zip"), "*.zip", saveFile,
                [] (VoskPresetBrowser& browser, const juce::File& zip) { browser.backupChosenFile (zip); });
}

void VoskPresetBrowser::backupChosenFile (const juce::File& zip)
{
    if (presetManager == nullptr || zip == juce::File())
        return;

    // Files the list does not show are carried as they are, or (deeper than the list looks) were
    // never shown: neither makes a backup incomplete.
    vosk::FileReport report;

    // Only a failed backup or refused files bring a message; a whole backup says nothing.
    if (! presetManager->backupToZip (zip, &report))
        showMessage (juce::MessageBoxIconType::WarningIcon, "Backup Failed",
                     "No backup was written to " + quoted (zip) + (! report.failed() ? "." : ": " + report.failure + "."));
    else if (! report.refused.isEmpty())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Backup Incomplete",
                     "The backup was written without these files:" + listed (report.refused));
}

void VoskPresetBrowser::doRestore()
{
    if (presetManager == nullptr)
        return;

    chooseFile ("Restore from Backup", desktop(), "*.zip", openFile,
                [] (VoskPresetBrowser& browser, const juce::File& zip) { browser.restoreChosenFile (zip); });
}

void VoskPresetBrowser::restoreChosenFile (const juce::File& zip)
{
    if (presetManager == nullptr || zip == juce::File())
        return;

    vosk::FileReport report;
    // The return value is not used; the report alone decides which message, if any, appears.
    presetManager->restoreFromZip (zip, &report);

    // A whole restore says nothing; one that left anything out says what.
    if (report.written.isEmpty())
        showMessage (juce::MessageBoxIconType::WarningIcon, "Restore Failed",
                     "Nothing was restored from " + quoted (zip) + ": " + whyNothingCameFrom (report));
    else if (report.getNumRefused() > 0)
        showMessage (juce::MessageBoxIconType::WarningIcon, "Restore Incomplete",
                     juce::String (report.getNumRefused()) + " of the entries in " + quoted (zip)
                         + " could not be restored; " + theOthers (report.written.size()) + "."
                         + listed (report.refused));

    // Lists refresh and listeners hear of the change even after a restore that wrote nothing.
    refreshFolders();
    refreshPresets();
    treeChanged();
}

void VoskPresetBrowser::doOpenFolder()
{
    // Without a manager the button does nothing.
    if (presetManager != nullptr)
        presetManager->openPresetsFolder();
}
