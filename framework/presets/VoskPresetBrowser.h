#pragma once

#include "framework/presets/VoskPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The full-window preset browser: the folders of the preset tree on the left, the chosen
    folder's presets on the right, buttons for every preset, folder and archive operation,
    and five colour themes.

    It works on a preset manager that outlives it; without one every list and footer action
    does nothing. Dialogs and choosers hand their answers to named methods, so what each
    answer does can be exercised without a window. Message thread only.
*/
class VoskPresetBrowser : public juce::Component
{
public:
    /** Rounded buttons whose text is set in the browser's own font at the browser's scale. */
    class RoundedLnF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

        VoskPresetBrowser* owner = nullptr;
    };

    class FolderModel : public juce::ListBoxModel
    {
    public:
        explicit FolderModel (VoskPresetBrowser& b) : browser (b) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    private:
        VoskPresetBrowser& browser;
    };

    class PresetModel : public juce::ListBoxModel
    {
    public:
        explicit PresetModel (VoskPresetBrowser& b) : browser (b) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    private:
        VoskPresetBrowser& browser;
    };

    VoskPresetBrowser();
    ~VoskPresetBrowser() override;

    /** After a preset was loaded from the browser. */
    std::function<void (const VoskPresetManager::PresetInfo&)> onLoaded;
    /** After the browser changed the preset tree, and when it hides: the preset bar re-lists. */
    std::function<void()> onSaved;
    /** After a close button hid the browser. */
    std::function<void()> onClosed;

    void setPresetManager (VoskPresetManager* manager);
    VoskPresetManager* getPresetManager() const noexcept { return presetManager; }

    void setTheme (int index);
    int getTheme() const noexcept { return themeIndex; }
    void setDirty (bool dirty);
    bool isDirty() const noexcept { return dirtyMark; }

    void show();
    void showForSave();
    void hideBrowser();

    void refreshFolders();
    void refreshPresets();
    void updateButtons();
    void refreshAll();

    // Row clicks, as the lists' models report them.
    void folderClicked (int row);
    void presetClicked (int row);
    void presetDoubleClicked (int row);

    // Button actions; each opens its dialog or chooser when its precondition holds.
    void doAddFolder();
    void doRenameFolder();
    void doDeleteFolder();
    void doExport();
    void doImport();
    void doInstallExpansion();
    void doLoadPreset();
    void doSavePreset();
    void doRenamePreset();
    void doReplacePreset();
    void doDeletePreset();
    void doOpenFolder();
    void doMoveFolder();
    void doBackup();
    void doRestore();

    // What the dialogs' answers do. Text dialogs pass the typed text (only on their
    // confirming button), confirmations the button result, choosers the chosen file.
    void addFolderNamed (const juce::String& typed);
    void renameFolderTo (const juce::String& key, const juce::String& typed);
    void renamePresetTo (const VoskPresetManager::PresetInfo& preset, const juce::String& typed);
    void savePresetNamed (const juce::String& typed, const juce::String& folderKey);
    void overwriteAnswered (int result, const juce::String& name, const juce::String& folderKey);
    void deleteFolderAnswered (int result, const juce::String& key);
    void deletePresetAnswered (int result, const VoskPresetManager::PresetInfo& preset);
    void replacePresetAnswered (int result, const VoskPresetManager::PresetInfo& preset);
    void exportChosenFile (const VoskPresetManager::PresetInfo& preset, const juce::File& target);
    void importChosenFile (const juce::File& file, const juce::String& folderKey);
    void installChosenExpansion (const juce::File& zip);
    void moveChosenFolder (const juce::File& parent);
    void backupChosenFile (const juce::File& zip);
    void restoreChosenFile (const juce::File& zip);

    /** The folder a save started now writes into: "User" for no folder, "Factory" or a pack. */
    juce::String getSaveTargetFolder() const;
    juce::String getFolderRowText (int row) const;
    int getFolderRowIndent (int row) const;

    int getSelectedFolder() const noexcept { return selectedFolder; }
    int getSelectedPreset() const noexcept { return selectedPreset; }
    const juce::StringArray& getFolderKeys() const noexcept { return folderKeys; }
    const juce::Array<VoskPresetManager::PresetInfo>& getFolderPresets() const noexcept { return folderPresets; }
    float getUiScale() const noexcept { return uiScale; }
    juce::Colour getThemeColour (int role) const { return themeColours[(size_t) juce::jlimit (0, 11, role)]; }

    void setCustomTypeface (juce::Typeface::Ptr typeface);
    juce::Typeface::Ptr getCustomTypeface() const { return customTypeface; }
    juce::Font makeFont (float size, int styleFlags) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void loadThemeColours();
    void applyTheme();
    void updateFonts();

    void selectFolderRow (int row);
    void selectPresetRow (int row);
    void selectCurrentPresetRow();
    void treeChanged();

    juce::File currentPresetFile() const;
    juce::String currentFolderKey() const;
    void openTextDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         const juce::String& confirmText, std::function<void (VoskPresetBrowser&, const juce::String&)> onConfirm);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  std::function<void (VoskPresetBrowser&, int)> onAnswer);
    void chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns, int chooserFlags,
                     std::function<void (VoskPresetBrowser&, const juce::File&)> onChosen);
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    /** Names the preset files the last scan refused, once for each new set of them. */
    void noteSkippedPresets();
    /** Shows what the content install could not write, the first time the browser opens. */
    void noteInstallNotice();

    float uiScale = 1.0f;
    VoskPresetManager* presetManager = nullptr;
    int themeIndex = 1;
    juce::Typeface::Ptr customTypeface;
    juce::StringArray folderKeys;
    juce::Array<VoskPresetManager::PresetInfo> folderPresets;
    int selectedFolder = 0;
    int selectedPreset = -1;
    bool dirtyMark = false;
    juce::StringArray skippedPresetsNoted;

public:
    RoundedLnF lookAndFeel;

    juce::Label titleLabel;
    juce::TextButton closeXButton { "X" };
    std::array<juce::TextButton, 5> themeButtons;
    juce::Label foldersLabel;
    juce::ListBox folderList;
    juce::TextButton addFolderButton { "Add" };
    juce::TextButton renameFolderButton { "Rename" };
    juce::TextButton deleteFolderButton { "Delete" };
    juce::TextButton exportButton { "Export" };
    juce::TextButton importButton { "Import" };
    juce::TextButton installExpansionButton { "Install Expansion..." };
    juce::Label presetsLabel;
    juce::ListBox presetList;
    juce::TextButton loadButton { "Load" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton renamePresetButton { "Rename" };
    juce::TextButton replaceButton { "Replace" };
    juce::TextButton deletePresetButton { "Delete" };
    juce::TextButton openFolderButton { "Open Folder" };
    juce::TextButton moveFolderButton { "Move Folder..." };
    juce::TextButton backupButton { "Backup" };
    juce::TextButton restoreButton { "Restore" };
    juce::TextButton closeButton { "X  Close" };

    std::unique_ptr<FolderModel> folderModel;
    std::unique_ptr<PresetModel> presetModel;

private:
    std::array<juce::Colour, 12> themeColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskPresetBrowser)
};
