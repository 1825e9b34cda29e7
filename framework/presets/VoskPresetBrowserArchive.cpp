// Folder and archive actions: connected once the manager offers those operations.
#include "framework/presets/VoskPresetBrowser.h"

void VoskPresetBrowser::addFolderNamed (const juce::String&) {}
void VoskPresetBrowser::renameFolderTo (const juce::String& , const juce::String&) {}
void VoskPresetBrowser::deleteFolderAnswered (int , const juce::String&) {}
void VoskPresetBrowser::renamePresetTo (const VoskPresetManager::PresetInfo& , const juce::String&) {}
void VoskPresetBrowser::deletePresetAnswered (int , const VoskPresetManager::PresetInfo&) {}
void VoskPresetBrowser::exportChosenFile (const VoskPresetManager::PresetInfo& , const juce::File&) {}
void VoskPresetBrowser::importChosenFile (const juce::File& , const juce::String&) {}
void VoskPresetBrowser::installChosenExpansion (const juce::File&) {}
void VoskPresetBrowser::moveChosenFolder (const juce::File&) {}
void VoskPresetBrowser::backupChosenFile (const juce::File&) {}
void VoskPresetBrowser::restoreChosenFile (const juce::File&) {}
void VoskPresetBrowser::doAddFolder() {}
void VoskPresetBrowser::doRenameFolder() {}
void VoskPresetBrowser::doDeleteFolder() {}
void VoskPresetBrowser::doRenamePreset() {}
void VoskPresetBrowser::doDeletePreset() {}
void VoskPresetBrowser::doExport() {}
void VoskPresetBrowser::doImport() {}
void VoskPresetBrowser::doInstallExpansion() {}
void VoskPresetBrowser::doMoveFolder() {}
void VoskPresetBrowser::doBackup() {}
void VoskPresetBrowser::doRestore() {}
void VoskPresetBrowser::doOpenFolder() {}
