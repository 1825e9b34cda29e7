/*
 * Builds the preset browser panel, with a folder list beside a preset list. Each list is backed by
 * a small model that forwards row counts and clicks to the browser. folderKeys is copied from the
 * manager's categories and folderPresets holds the selected folder's presets, so refreshFolders
 * must run before refreshPresets, and updateButtons then enables actions by selection and
 * protection. Saving and replacing go through async dialogs whose callbacks carry safe pointers
 * and re-enter the browser only while it exists. Tree changes are reported through onSaved, and
 * hiding the panel reports once more so the bar can relist.
 */
#include "framework/presets/VoskPresetBrowser.h"

#include "framework/files/VoskFolderListing.h"
#include "framework/presets/VoskPresetNames.h"

#include "FontData.h"

namespace
{
// Keys as stored in the manager's categories; the empty key stands for the presets root.
const juce::String factoryKey { "Factory" };
const juce::String userKey { "User" };
const juce::String expansionsPrefix { "Expansions" };
const juce::String titleText { "PRESETS" };

// Factory and any key beginning with the Expansions prefix never receive saves, and
// getSaveTargetFolder redirects them to User.
bool isProtectedFolder (const juce::String& key)
{
    return key == factoryKey || key.startsWith (expansionsPrefix);
}
} // namespace

//==============================================================================
int VoskPresetBrowser::FolderModel::getNumRows()
{
    // Row counts come straight from the browser's arrays, so updateContent must follow each change
    // to them.
    return browser.folderKeys.size();
}

void VoskPresetBrowser::FolderModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    browser.folderClicked (row);
}

void VoskPresetBrowser::FolderModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // A double click on a folder does the same as a single click.
    browser.folderClicked (row);
}

int VoskPresetBrowser::PresetModel::getNumRows()
{
    return browser.folderPresets.size();
}

void VoskPresetBrowser::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    browser.presetClicked (row);
}

void VoskPresetBrowser::PresetModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // A double click on a preset selects it and then loads it.
    browser.presetDoubleClicked (row);
}

//==============================================================================
VoskPresetBrowser::VoskPresetBrowser()
{
    lookAndFeel.owner = this;
    // The typeface is built from font data compiled into the program.
    customTypeface = juce::Typeface::createSystemTypefaceFor (FontData::UnicaOneRegular_ttf,
                                                              (size_t) FontData::UnicaOneRegular_ttfSize);
    // Both models hold a reference to the browser, and the destructor detaches them from the
    // lists.
    folderModel = std::make_unique<FolderModel> (*this);
    presetModel = std::make_unique<PresetModel> (*this);
    loadThemeColours();

    titleLabel.setText (titleText, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    closeXButton.onClick = [this] { hideBrowser(); };
    addAndMakeVisible (closeXButton);

    // These are parallel tables of five entries indexed by button position. The loop runs to
    // themeButtons.size(), which must not exceed five.
    static const char* const themeCaptions[] = { "A", "I", "T", "G", "N" };
    static const char* const themeNames[] = { "Warm Amber", "Deep Indigo", "Slate Teal", "Light Green", "Night" };
    static const juce::uint32 themeButtonColours[] = { 0xffc87832, 0xff8855dd, 0xff2a9aaa, 0xff2e8a3e, 0xff7df0e0 };

    for (int i = 0; i < (int) themeButtons.size(); ++i)
    {
        auto& button = themeButtons[(size_t) i];
        button.setButtonText (themeCaptions[i]);
        button.setTooltip (themeNames[i]);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (themeButtonColours[i]));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setLookAndFeel (&lookAndFeel);
        // i is captured by value, so each button sets its own theme.
        button.onClick = [this, i] { setTheme (i); };
        addAndMakeVisible (button);
    }

    foldersLabel.setText ("FOLDERS", juce::dontSendNotification);
    addAndMakeVisible (foldersLabel);

    for (auto* list : { &folderList, &presetList })
    {
        list->setOutlineThickness (0);
        // Shows a vertical scroll bar only.
        list->getViewport()->setScrollBarsShown (true, false, false, false);
    }

    folderList.setModel (folderModel.get());
    addAndMakeVisible (folderList);

    addFolderButton.onClick = [this] { doAddFolder(); };
    renameFolderButton.onClick = [this] { doRenameFolder(); };
    deleteFolderButton.onClick = [this] { doDeleteFolder(); };
    exportButton.onClick = [this] { doExport(); };
    importButton.onClick = [this] { doImport(); };
    installExpansionButton.onClick = [this] { doInstallExpansion(); };

    for (auto* button : { &addFolderButton, &renameFolderButton, &deleteFolderButton, &exportButton, &importButton, &installExpansionButton })
        addAndMakeVisible (button);

    presetsLabel.setText (titleText, juce::dontSendNotification);
    addAndMakeVisible (presetsLabel);
    presetList.setModel (presetModel.get());
    addAndMakeVisible (presetList);

    loadButton.onClick = [this] { doLoadPreset(); };
    saveButton.onClick = [this] { doSavePreset(); };
    renamePresetButton.onClick = [this] { doRenamePreset(); };
    replaceButton.onClick = [this] { doReplacePreset(); };
    deletePresetButton.onClick = [this] { doDeletePreset(); };
    openFolderButton.onClick = [this] { doOpenFolder(); };
    moveFolderButton.onClick = [this] { doMoveFolder(); };
    backupButton.onClick = [this] { doBackup(); };
    restoreButton.onClick = [this] { doRestore(); };
    closeButton.onClick = [this] { hideBrowser(); };

    for (auto* button : { &loadButton, &saveButton, &renamePresetButton, &replaceButton, &deletePresetButton,
                          &openFolderButton, &moveFolderButton, &backupButton, &restoreButton, &closeButton })
        addAndMakeVisible (button);

    // Content is first built without a manager, as a single root folder, and the panel stays
    // hidden until show.
    applyTheme();
    refreshFolders();
    refreshPresets();
    setVisible (false);
}

VoskPresetBrowser::~VoskPresetBrowser()
{
    // Every child and both lists are detached from the look-and-feel and the models before the
    // members that own them are destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    folderList.setModel (nullptr);
    presetList.setModel (nullptr);
}

//==============================================================================
void VoskPresetBrowser::setPresetManager (VoskPresetManager* manager)
{
    // Does not rescan: the lists show the manager's presets as they currently stand.
    presetManager = manager;
    refreshFolders();
    refreshPresets();
    updateButtons();
}

void VoskPresetBrowser::setDirty (bool dirty)
{
    dirtyMark = dirty;
    // The title carries "  *" while dirty is set.
    titleLabel.setText (dirty ? titleText + "  *" : titleText, juce::dontSendNotification);
}

void VoskPresetBrowser::show()
{
    if (presetManager != nullptr)
    {
        // Rescans the disk first, so the panel opens on the tree as it is now.
        presetManager->scanPresets();
        refreshFolders();
        refreshPresets();
        updateButtons();

        const auto currentKey = currentFolderKey();

        // Selects the row of the current folder. If no row matches, the previous selection stays.
        for (int row = 0; row < folderKeys.size(); ++row)
        {
            if (folderKeys[row] == currentKey)
            {
                selectedFolder = row;
                folderList.selectRow (row);
                refreshPresets();
            }
        }

        // The matching preset row is picked one message later, once the list has laid out its
        // rows.
        if (presetManager->currentPresetName.isNotEmpty())
        {
            // The list lays its rows out first; the selection follows once it has.
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VoskPresetBrowser> (this)]
                                             {
                                                 if (safeThis != nullptr)
                                                     safeThis->selectCurrentPresetRow();
                                             });
        }
    }

    setVisible (true);
    toFront (false);
    // Warnings about skipped files and incomplete content are raised only after the panel is
    // visible.
    noteSkippedPresets();
    noteInstallNotice();
}

void VoskPresetBrowser::noteInstallNotice()
{
    if (presetManager == nullptr || presetManager->installNotice.isEmpty())
        return;

    // Once: the next start tries the install again and says so then if it must.
    showMessage (juce::MessageBoxIconType::WarningIcon, "Factory Content Incomplete", presetManager->installNotice);
    presetManager->installNotice.clear();
}

void VoskPresetBrowser::selectCurrentPresetRow()
{
    if (presetManager == nullptr)
        return;

    // Names are compared trimmed and only within the folder shown, so a preset in another folder
    // is not selected.
    const auto current = presetManager->currentPresetName.trim();

    for (int row = 0; row < folderPresets.size(); ++row)
    {
        if (folderPresets.getReference (row).name.trim() == current)
        {
            selectedPreset = row;
            presetList.selectRow (row);
            presetList.scrollToEnsureRowIsOnscreen (row);
            updateButtons();
        }
    }
}

juce::String VoskPresetBrowser::currentFolderKey() const
{
    if (presetManager == nullptr)
        return {};

    // With a folder set, or no preset named, the manager's folder is the answer, possibly the
    // empty root key.
    if (presetManager->currentCategory.isNotEmpty() || presetManager->currentPresetName.isEmpty())
        return presetManager->currentCategory;

    // A host restore names the current preset but not its folder: the first copy listed, as
    // the preset bar shows it.
    for (const auto& preset : presetManager->presets)
        if (preset.name == presetManager->currentPresetName)
            return preset.category;

    return {};
}

void VoskPresetBrowser::showForSave()
{
    // Read before show, which rescans. A protected current folder moves the selection to User, so
    // the list shows where the save will go.
    const auto category = currentFolderKey();
    show();

    if (category == factoryKey || category.startsWith (expansionsPrefix))
        for (int row = 0; row < folderKeys.size(); ++row)
            if (folderKeys[row] == userKey)
                folderClicked (row);
}

void VoskPresetBrowser::hideBrowser()
{
    // Hiding always fires onSaved and then onClosed, and either may be unset.
    setVisible (false);

    // Whatever happened in here, the bar lists the tree as it is now.
    if (onSaved != nullptr)
        onSaved();

    if (onClosed != nullptr)
        onClosed();
}

//==============================================================================
void VoskPresetBrowser::refreshFolders()
{
    // The chosen folder stays chosen when a new folder sorts in before it.
    const auto previousKey = juce::isPositiveAndBelow (selectedFolder, folderKeys.size()) ? folderKeys[selectedFolder] : juce::String();

    // Without a manager the list holds only the root.
    if (presetManager != nullptr)
        folderKeys = presetManager->categories;
    else
        folderKeys = juce::StringArray { juce::String() };

    // The previous key is followed to its new row. If it is gone, an out-of-range row falls back
    // to 0: with 5 folders shrinking to 3 and row 4 selected, the result is row 0.
    if (const auto index = folderKeys.indexOf (previousKey); index >= 0)
        selectedFolder = index;
    else if (selectedFolder >= folderKeys.size())
        selectedFolder = 0;

    folderList.updateContent();
    folderList.selectRow (selectedFolder);
    folderList.repaint();

    // Skipped files are reported here only while the panel is shown, since show reports them
    // itself on opening.
    if (isVisible())
        noteSkippedPresets();
}

void VoskPresetBrowser::noteSkippedPresets()
{
    // Said once for each new set of skipped files, not every time the lists refresh.
    if (presetManager == nullptr || presetManager->skippedPresets == skippedPresetsNoted)
        return;

    // Stored before the empty check, so an emptied set also counts as noted and is not compared
    // again.
    skippedPresetsNoted = presetManager->skippedPresets;

    if (skippedPresetsNoted.isEmpty())
        return;

    // An alert taller than the screen would hide its own button.
    constexpr int maxNamesShown = 10;
    // For example, 13 skipped files show the first 10 names followed by "... and 3 more".
    auto names = skippedPresetsNoted.joinIntoString ("\n", 0, maxNamesShown);

    if (skippedPresetsNoted.size() > maxNamesShown)
        names << "\n... and " << (skippedPresetsNoted.size() - maxNamesShown) << " more";

    showMessage (juce::MessageBoxIconType::WarningIcon, "Presets Not Listed",
                 "These files were not read, so that they cannot harm the plug-in:\n\n" + names);
}

void VoskPresetBrowser::refreshPresets()
{
    // Keeps the manager's order, filtered to the selected folder's key.
    folderPresets.clearQuick();

    if (presetManager != nullptr)
    {
        const auto key = juce::isPositiveAndBelow (selectedFolder, folderKeys.size()) ? folderKeys[selectedFolder] : juce::String();

        for (const auto& preset : presetManager->presets)
            if (preset.category == key)
                folderPresets.add (preset);
    }

    // A selection past the new end becomes -1, meaning none.
    if (selectedPreset >= folderPresets.size())
        selectedPreset = -1;

    presetList.updateContent();
    presetList.repaint();
    updateButtons();
}

void VoskPresetBrowser::updateButtons()
{
    // Factory and expansion presets are read-only: they can be loaded and exported, but not
    // renamed, replaced or deleted. Folder edits need a selected folder that is neither the root
    // nor Factory.
    const bool hasPreset = juce::isPositiveAndBelow (selectedPreset, folderPresets.size());
    const bool readOnly = hasPreset && (folderPresets.getReference (selectedPreset).isFactory
                                        || folderPresets.getReference (selectedPreset).isExpansion);
    const bool folderEditable = juce::isPositiveAndBelow (selectedFolder, folderKeys.size())
                                && folderKeys[selectedFolder].isNotEmpty() && folderKeys[selectedFolder] != factoryKey;

    loadButton.setEnabled (hasPreset);
    exportButton.setEnabled (hasPreset);
    renamePresetButton.setEnabled (hasPreset && ! readOnly);
    replaceButton.setEnabled (hasPreset && ! readOnly);
    deletePresetButton.setEnabled (hasPreset && ! readOnly);
    renameFolderButton.setEnabled (folderEditable);
    deleteFolderButton.setEnabled (folderEditable);
}

void VoskPresetBrowser::refreshAll()
{
    // A full reload from disk, followed by both lists and the buttons.
    if (presetManager != nullptr)
        presetManager->scanPresets();

    refreshFolders();
    refreshPresets();
    updateButtons();
}

void VoskPresetBrowser::treeChanged()
{
    // Only reports the change; callers refresh the browser's own lists themselves.
    if (onSaved != nullptr)
        onSaved();
}

//==============================================================================
void VoskPresetBrowser::folderClicked (int row)
{
    if (presetManager == nullptr)
        return;

    // A new folder clears the preset selection before the preset list is refilled.
    selectedFolder = row;
    selectedPreset = -1;
    folderList.selectRow (row);
    refreshPresets();
    updateButtons();
}

void VoskPresetBrowser::presetClicked (int row)
{
    if (presetManager == nullptr)
        return;

    selectedPreset = row;
    presetList.selectRow (row);
    updateButtons();
}

void VoskPresetBrowser::presetDoubleClicked (int row)
{
    // Selecting first makes the double-clicked row the selectedPreset that doLoadPreset reads.
    presetClicked (row);
    doLoadPreset();
}

juce::String VoskPresetBrowser::getFolderRowText (int row) const
{
    if (! juce::isPositiveAndBelow (row, folderKeys.size()))
        return {};

    const auto& key = folderKeys[row];
    // Shows the last path segment and the folder's preset count: key "Expansions/Pads" holding 12
    // presets gives "Pads (12)", and the root reads "Root". The count scans the full list on every
    // call.
    const auto label = key.isEmpty() ? juce::String ("Root") : key.fromLastOccurrenceOf ("/", false, false);
    int count = 0;

    if (presetManager != nullptr)
        for (const auto& preset : presetManager->presets)
            if (preset.category == key)
                ++count;

    auto text = label + " (" + juce::String (count) + ")";

    // Only the Factory row gets a fixed prefix.
    if (key == factoryKey)
        text = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x94\x92 ")) + text;

    return text;
}

int VoskPresetBrowser::getFolderRowIndent (int row) const
{
    const auto key = folderKeys[row];

    // Root rows use a fixed 8 pixels. Folders below Expansions indent deeper than top-level
    // folders, and both scale with uiScale, so at 1.5 they are 36 and 21.
    if (key.isEmpty())
        return 8;

    if (key.startsWith (expansionsPrefix) && key != expansionsPrefix)
        return juce::roundToInt (24.0f * uiScale);

    return juce::roundToInt (14.0f * uiScale);
}

//==============================================================================
juce::String VoskPresetBrowser::getSaveTargetFolder() const
{
    // No valid selection falls back to User.
    if (! juce::isPositiveAndBelow (selectedFolder, folderKeys.size()))
        return userKey;

    const auto& key = folderKeys[selectedFolder];
    return isProtectedFolder (key) ? userKey : key;
}

juce::File VoskPresetBrowser::currentPresetFile() const
{
    // Matches name and folder as the bar does, returning an empty File when nothing matches.
    if (presetManager == nullptr || presetManager->currentPresetName.isEmpty())
        return {};

    for (const auto& preset : presetManager->presets)
        if (preset.name == presetManager->currentPresetName && preset.category == presetManager->currentCategory)
            return preset.file;

    return {};
}

void VoskPresetBrowser::doLoadPreset()
{
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedPreset, folderPresets.size()))
        return;

    // A copy, so onLoaded receives an entry that does not depend on folderPresets.
    const auto preset = folderPresets[selectedPreset];

    // Neither onLoaded nor clearing the mark happens unless the manager reports success.
    if (! presetManager->applyPreset (preset))
        return;

    if (onLoaded != nullptr)
        onLoaded (preset);

    setDirty (false);
}

void VoskPresetBrowser::doSavePreset()
{
    if (presetManager == nullptr)
        return;

    // The target folder is fixed when the dialog opens, not when it is confirmed.
    const auto folderKey = getSaveTargetFolder();
    // Prefills the current preset's name, or a default when none is loaded.
    const auto initial = presetManager->currentPresetName.isNotEmpty() ? presetManager->currentPresetName : juce::String ("My Preset");

    openTextDialog ("Save Preset", "Preset name:", initial, "Save",
                    [folderKey] (VoskPresetBrowser& browser, const juce::String& typed)
                    { browser.savePresetNamed (typed, folderKey); });
}

void VoskPresetBrowser::savePresetNamed (const juce::String& typed, const juce::String& folderKey)
{
    const auto name = typed.trim();

    if (presetManager == nullptr || name.isEmpty())
        return;

    const auto root = presetManager->getPresetsRoot();
    // The empty key means the root itself.
    const auto folder = folderKey.isEmpty() ? root : root.getChildFile (folderKey);
    const auto target = vosk::childFile (folder, vosk::makePresetFileName (name) + ".xml");

    // Saving the current preset again is what Save is for; replacing another one is asked first.
    if (! target.existsAsFile() || target == currentPresetFile())
    {
        overwriteAnswered (1, name, folderKey);
        return;
    }

    confirm ("Overwrite preset?",
             "A preset named \"" + target.getFileNameWithoutExtension() + "\" already exists. Overwrite it?",
             "Overwrite",
             [name, folderKey] (VoskPresetBrowser& browser, int result)
             { browser.overwriteAnswered (result, name, folderKey); });
}

void VoskPresetBrowser::overwriteAnswered (int result, const juce::String& name, const juce::String& folderKey)
{
    // Result 1 means confirmed. This save passes an empty author and description, unlike a
    // replace, which keeps the preset's own.
    if (result != 1 || presetManager == nullptr)
        return;

    // problem is scoped to the if statement and filled by the manager when the save fails.
    if (juce::String problem; ! presetManager->savePreset (name, folderKey, {}, {}, &problem))
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Preset Not Saved", "Could not save \"" + name + "\": " + problem + ".");
        return;
    }

    setDirty (false);
    // Folders are refreshed before presets because the preset list filters by the selected folder
    // key.
    refreshFolders();
    refreshPresets();
    treeChanged();
}

void VoskPresetBrowser::doReplacePreset()
{
    if (presetManager == nullptr || ! juce::isPositiveAndBelow (selectedPreset, folderPresets.size()))
        return;

    const auto preset = folderPresets[selectedPreset];

    if (preset.isFactory)
        return;

    // preset is captured by value, so the answer saves under the name and folder named in the
    // question.
    confirm ("Replace Preset", "Overwrite \"" + preset.name + "\" with the current settings?", "Replace",
             [preset] (VoskPresetBrowser& browser, int result)
             { browser.replacePresetAnswered (result, preset); });
}

void VoskPresetBrowser::replacePresetAnswered (int result, const VoskPresetManager::PresetInfo& preset)
{
    if (result != 1 || presetManager == nullptr)
        return;

    // A failed write keeps the old file and the current preset, so the mark stays too.
    if (juce::String problem; presetManager->savePreset (preset.name, preset.category, preset.author, preset.description, &problem))
        setDirty (false);
    else
        showMessage (juce::MessageBoxIconType::WarningIcon, "Preset Not Saved", "Could not replace \"" + preset.name + "\": " + problem + ".");

    // treeChanged runs whether or not the write succeeded.
    treeChanged();
    refreshPresets();
}

//==============================================================================
void VoskPresetBrowser::openTextDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                                        const juce::String& confirmText,
                                        std::function<void (VoskPresetBrowser&, const juce::String&)> onConfirm)
{
    // The dialog is attached to this browser and, with the last argument true, is deleted by the
    // modal system when dismissed.
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", initialText);
    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Selection and focus are applied one message later, after the dialog has come up.
    juce::MessageManager::callAsync ([safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)]
                                     {
                                         if (safeDialog == nullptr)
                                             return;

                                         if (auto* field = safeDialog->getTextEditor ("name"))
                                         {
                                             field->selectAll();
                                             field->grabKeyboardFocus();
                                         }
                                     });

    // Both the browser and the dialog are checked before the text is read, and onConfirm only ever
    // sees trimmed text.
    const juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<VoskPresetBrowser> (this), safeDialog, onConfirm] (int result)
                                 {
                                     if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                                         return;

                                     onConfirm (*safeThis, safeDialog->getTextEditorContents ("name").trim());
                                 }),
                             true);
}

void VoskPresetBrowser::confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                 std::function<void (VoskPresetBrowser&, int)> onAnswer)
{
    // Callers treat result 1 as the confirm button.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (confirmText)
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safeThis = juce::Component::SafePointer<VoskPresetBrowser> (this), onAnswer] (int result)
                                  {
                                      if (safeThis != nullptr)
                                          onAnswer (*safeThis, result);
                                  });
}

void VoskPresetBrowser::chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns, int chooserFlags,
                                    std::function<void (VoskPresetBrowser&, const juce::File&)> onChosen)
{
    // The callback holds the shared pointer, so the chooser lives until its result arrives. A
    // cancelled choice gives an empty File, and then nothing is called.
    auto chooser = std::make_shared<juce::FileChooser> (title, initial, patterns, true, false, nullptr);

    chooser->launchAsync (chooserFlags,
                          [chooser, safeThis = juce::Component::SafePointer<VoskPresetBrowser> (this), onChosen] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult();

                              if (safeThis != nullptr && chosen != juce::File())
                                  onChosen (*safeThis, chosen);
                          });
}

void VoskPresetBrowser::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // A plain notice with no callback.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

//==============================================================================
void VoskPresetBrowser::resized()
{
    // Sizes are designed for a 900-pixel-wide panel and scaled by width: at 1350 pixels uiScale is
    // 1.5 and r (28) is 42.
    uiScale = (float) getWidth() / 900.0f;
    const auto r = [s = uiScale] (float x) { return juce::roundToInt (x * s); };

    folderList.setRowHeight (r (28));
    presetList.setRowHeight (r (28));
    // Fonts are updated after uiScale is set, so they follow the new scale.
    updateFonts();

    auto area = getLocalBounds();
    auto header = area.removeFromTop (r (40));

    titleLabel.setBounds (header.removeFromLeft (r (130)).reduced (r (10), r (7)));
    closeXButton.setBounds (header.removeFromRight (r (32)).reduced (r (4), r (8)));

    header.removeFromLeft (r (8));

    for (size_t i = 0; i < themeButtons.size(); ++i)
    {
        if (i > 0)
            header.removeFromLeft (r (3));

        const auto slot = header.removeFromLeft (r (24));
        // Buttons are square, 2 pixels narrower than their slot, and centred in the slot and in
        // the header's height.
        const auto side = r (24) - 2;
        themeButtons[i].setBounds (slot.getX() + (slot.getWidth() - side) / 2,
                                   header.getY() + (header.getHeight() - side) / 2,
                                   side, side);
    }

    auto footer = area.removeFromBottom (r (46)).reduced (r (8));
    // Five buttons share four gaps, and the last one takes the remainder. At scale 1 the footer is
    // 884 wide, giving four buttons of 173 and a fifth of 176.
    const auto footerWidth = (footer.getWidth() - 4 * r (4)) / 5;
    juce::TextButton* footerButtons[] = { &openFolderButton, &moveFolderButton, &backupButton, &restoreButton, &closeButton };

    for (int i = 0; i < 5; ++i)
    {
        if (i > 0)
            footer.removeFromLeft (r (4));

        footerButtons[i]->setBounds (i < 4 ? footer.removeFromLeft (footerWidth) : footer);
    }

    // The remaining body splits in half, with folders on the left and presets on the right.
    auto left = area.removeFromLeft (area.getWidth() / 2);
    auto right = area;

    // Three rows of folder actions sit at the foot of the left half, and the first row is taller
    // by one gap.
    auto block = left.removeFromBottom (3 * r (28) + 4 * r (4));
    auto row1 = block.removeFromTop (r (28) + r (4)).reduced (r (6), 2);
    auto row2 = block.removeFromTop (r (28)).reduced (r (6), 2);
    auto row3 = block.reduced (r (6), 2);

    addFolderButton.setBounds (row1.removeFromLeft (row1.getWidth() / 3));
    row1.removeFromLeft (2);
    renameFolderButton.setBounds (row1.removeFromLeft (row1.getWidth() / 2));
    row1.removeFromLeft (2);
    deleteFolderButton.setBounds (row1);

    exportButton.setBounds (row2.removeFromLeft (row2.getWidth() / 2 - 1));
    row2.removeFromLeft (2);
    importButton.setBounds (row2);

    installExpansionButton.setBounds (row3);

    foldersLabel.setBounds (left.removeFromTop (r (26)).reduced (r (10), r (4)));
    folderList.setBounds (left.reduced (r (4), r (2)));

    // One row of preset actions sits at the foot of the right half; four take a fifth each and the
    // last takes what is left.
    auto buttonsRow = right.removeFromBottom (r (28) + 2 * r (4)).reduced (r (6), 2);
    const auto fifth = buttonsRow.getWidth() / 5;
    juce::TextButton* presetButtons[] = { &loadButton, &saveButton, &renamePresetButton, &replaceButton, &deletePresetButton };

    for (int i = 0; i < 5; ++i)
    {
        if (i > 0)
            buttonsRow.removeFromLeft (2);

        presetButtons[i]->setBounds (i < 4 ? buttonsRow.removeFromLeft (fifth) : buttonsRow);
    }

    presetsLabel.setBounds (right.removeFromTop (r (26)).reduced (r (10), r (4)));
    presetList.setBounds (right.reduced (r (4), r (2)));
}
