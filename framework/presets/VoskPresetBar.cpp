/*
 * Drives the preset strip. populate copies the manager's preset list into `listed` and builds the
 * combo from it, with one heading per run of equal categories and each item's id set to its list
 * index plus 2. Choosing an item, stepping with the arrows or saving each goes through the manager
 * and then updates shownName, selectedId and dirty. showCurrentName and updateDisplayedName turn
 * those into either a selected item or free text carrying a " *" mark. A failed load makes the bar
 * rescan and rebuild through relist, and SAVE and BROWSE hand over to the attached browser when
 * one is set.
 */
#include "framework/presets/VoskPresetBar.h"

#include "framework/presets/VoskPresetBrowser.h"

namespace vosk
{
namespace
{
// Used as the combo's empty-state text, and set again whenever no preset name is known.
const juce::String nothingSelectedText { "--SELECT PRESET--" };
// Folder passed to the manager for every save made through the bar's own dialog.
const juce::String userFolder { "User" };

// Maps a category to a list heading, with the empty category standing for the root; for example
// "pads" gives "-- PADS --".
juce::String headingFor (const juce::String& category)
{
    if (category.isEmpty())
        return "-- ROOT --";

    return "-- " + category.toUpperCase() + " --";
}
} // namespace

// Styles the combo and its pop-up, wires the four buttons to stepping, saving and browsing, and
// adds every child.
VoskPresetBar::VoskPresetBar()
{
    presetCombo.setTextWhenNothingSelected (nothingSelectedText);
    presetCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x18ffffff));
    presetCombo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x30ffffff));
    presetCombo.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffff00));
    presetCombo.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xb31c1628));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe8e0f0));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff5533aa));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    // The combo draws its pop-up with the bar's own look-and-feel member, which the destructor
    // detaches again.
    presetCombo.setLookAndFeel (&lookAndFeel);
    presetCombo.onChange = [this] { comboChanged(); };

    for (auto* button : { &prevButton, &nextButton, &saveButton, &browseButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x15ffffff));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xc0c8c4d8));
    }

    prevButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    saveButton.onClick = [this] { saveClicked(); };
    browseButton.onClick = [this] { browseClicked(); };

    for (auto* child : std::initializer_list<juce::Component*> { &presetCombo, &prevButton, &nextButton, &saveButton, &browseButton })
        addAndMakeVisible (child);
}

VoskPresetBar::~VoskPresetBar()
{
    // Detaches the combo so that no child still points at lookAndFeel while the members are being
    // destroyed.
    presetCombo.setLookAndFeel (nullptr);
}

// Null is accepted: populate then returns at once and the combo keeps whatever it last showed.
void VoskPresetBar::setPresetManager (VoskPresetManager* newManager)
{
    manager = newManager;
    populate();
}

void VoskPresetBar::populate()
{
    if (manager == nullptr)
        return;

    // Filling the list must never look like a choice.
    presetCombo.onChange = nullptr;
    presetCombo.clear (juce::dontSendNotification);

    // The list is kept as a copy so that an item id maps back to exactly the entry the user saw,
    // even after the manager's array changes.
    listed = manager->presets;
    // This sentinel differs from any empty category, so the first preset opens a group even when
    // it sits in the root.
    juce::String lastCategory { "##unset##" };
    bool firstGroup = true;

    for (int k = 0; k < listed.size(); ++k)
    {
        const auto& preset = listed.getReference (k);

        if (preset.category != lastCategory)
        {
            if (! firstGroup)
                presetCombo.addSeparator();

            presetCombo.addSectionHeading (headingFor (preset.category));
            lastCategory = preset.category;
            firstGroup = false;
        }

        // Ids map back by subtracting 2: index 0 is id 2 and index 5 is id 7. A separator goes
        // only between groups, never before the first one.
        presetCombo.addItem (preset.name, k + 2);
    }

    // Takes the manager's current name but leaves dirty as it was, so rebuilding the list never
    // clears the change mark.
    shownName = manager->currentPresetName;
    showCurrentName();

    // The handler is reattached only after the selection is set, so the rebuild raises no
    // onChange.
    presetCombo.onChange = [this] { comboChanged(); };
}

void VoskPresetBar::sync()
{
    if (manager == nullptr)
        return;

    // The rebuild runs on a later message, and the safe pointer skips it if the bar was deleted in
    // the meantime.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VoskPresetBar> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->populate();
                                     });
}

void VoskPresetBar::showCurrentName()
{
    if (shownName.isEmpty())
    {
        presetCombo.setText (nothingSelectedText, juce::dontSendNotification);
        return;
    }

    // Folder and name pick the entry: a factory preset saved to "User" under its own name
    // is listed twice. A name alone (after a host restore) takes the first copy.
    const auto currentCategory = manager != nullptr ? manager->currentCategory : juce::String();
    int found = -1;

    // First pass: the same name in the manager's current folder. The second pass, run only if
    // nothing matched, takes the first entry of that name. If neither matches, selectedId keeps
    // its old value and updateDisplayedName falls back to showing text.
    for (int k = 0; k < listed.size() && found < 0; ++k)
        if (listed.getReference (k).name == shownName && listed.getReference (k).category == currentCategory)
            found = k;

    for (int k = 0; k < listed.size() && found < 0; ++k)
        if (listed.getReference (k).name == shownName)
            found = k;

    if (found >= 0)
        selectedId = found + 2;

    updateDisplayedName();
}

void VoskPresetBar::setDirty (bool isDirty)
{
    dirty = isDirty;
    updateDisplayedName();
}

void VoskPresetBar::updateDisplayedName()
{
    if (shownName.isEmpty())
        return;

    const int index = selectedId - 2;
    // The stored id counts only if it still points at an entry with the shown name, which a
    // rebuild that shifted the list can break.
    const bool entryShown = juce::isPositiveAndBelow (index, listed.size()) && listed.getReference (index).name == shownName;

    // Selecting by id keeps the chosen copy of a duplicated name; setting the text would
    // select the first item of that name.
    if (entryShown && ! dirty)
        presetCombo.setSelectedId (selectedId, juce::dontSendNotification);
    else
        presetCombo.setText (dirty ? shownName + " *" : shownName, juce::dontSendNotification);
}

void VoskPresetBar::comboChanged()
{
    // `updating` blocks re-entry while a load is under way. Headings and separators have no id, so
    // an out-of-range index is simply ignored.
    if (manager == nullptr || updating)
        return;

    const int id = presetCombo.getSelectedId();
    const int index = id - 2;

    if (! juce::isPositiveAndBelow (index, listed.size()) || listed.getReference (index).name.isEmpty())
        return;

    // Copied, so the entry handed to the manager does not alias the array that populate reassigns.
    const auto chosen = listed[index];
    // Resets updating to false on every way out of this method.
    const juce::ScopedValueSetter<bool> loading (updating, true);

    if (onBeforeLoad != nullptr)
        onBeforeLoad();

    // On success the bar keeps the exact id the user picked, so a duplicated name stays on the
    // chosen copy. On failure it rescans, since the file may be gone.
    if (manager->applyPreset (chosen))
    {
        shownName = manager->currentPresetName;
        selectedId = id;
        dirty = false;
        updateDisplayedName();
    }
    else
    {
        relist();
    }
}

void VoskPresetBar::step (int direction)
{
    if (manager == nullptr)
        return;

    if (onBeforeLoad != nullptr)
        onBeforeLoad();

    // Any positive direction goes forward, while zero and negatives go back. The bar then re-finds
    // the new preset by name and folder.
    const bool loaded = direction > 0 ? manager->loadNextPreset() : manager->loadPreviousPreset();

    if (! loaded)
    {
        relist();
        return;
    }

    shownName = manager->currentPresetName;
    dirty = false;
    showCurrentName();
}

// Reached only from comboChanged and step, after each has checked that manager is set.
void VoskPresetBar::relist()
{
    // The parameters, the current preset and the mark are untouched: only the list and
    // the selection of what is still current are refreshed.
    manager->scanPresets();
    populate();
}

void VoskPresetBar::showSaveDialog()
{
    // saveDialog is a safe pointer, so it reads null again once the dialog is deleted, and only
    // one save dialog can be open at a time.
    if (manager == nullptr || saveDialog != nullptr)
        return;

    auto* dialog = new juce::AlertWindow ("Save Preset", "Preset name:", juce::MessageBoxIconType::NoIcon, this);
    // Prefilled with the shown name, or a default when there is none, and fully selected so that
    // typing replaces it.
    dialog->addTextEditor ("name", shownName.isNotEmpty() ? shownName : juce::String ("New Preset"));
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* field = dialog->getTextEditor ("name"))
        field->selectAll();

    saveDialog = dialog;
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<VoskPresetBar> (this)] (int result)
                                                                  {
                                                                      if (safeThis != nullptr)
                                                                          safeThis->onSaveDialogResult (result);
                                                                  }),
                             true);
}

void VoskPresetBar::onSaveDialogResult (int result)
{
    // Result 1 is the Save button or Return; 0 is Cancel or Escape.
    if (result != 1 || saveDialog == nullptr || manager == nullptr)
        return;

    const auto name = saveDialog->getTextEditorContents ("name").trim();

    if (name.isEmpty())
        return;

    const auto file = manager->getUserPresetFile (name);

    // Writes straight away when no file exists yet or the file is the one already shown. Any other
    // existing file is confirmed first, and the name is captured by value for the later answer.
    if (! file.existsAsFile() || file == shownPresetFile())
    {
        saveUserPreset (name);
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Overwrite preset?",
                                        "A preset named \"" + file.getFileNameWithoutExtension()
                                            + "\" already exists. Overwrite it?",
                                        "Overwrite", "Cancel", this,
                                        juce::ModalCallbackFunction::create (
                                            [safeThis = juce::Component::SafePointer<VoskPresetBar> (this), name] (int answer)
                                            {
                                                if (answer == 1 && safeThis != nullptr)
                                                    safeThis->saveUserPreset (name);
                                            }));
}

void VoskPresetBar::saveUserPreset (const juce::String& name)
{
    if (manager == nullptr || name.trim().isEmpty())
        return;

    // Saves into the User folder. On failure, shownName and dirty are left untouched.
    if (const auto outcome = manager->savePreset (name, userFolder, "User", {}); outcome.failed())
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Preset not saved")
                                          .withMessage ("The preset \"" + name + "\" was not saved: " + outcome.getErrorMessage() + ".")
                                          .withButton ("OK")
                                          .withAssociatedComponent (this),
                                      nullptr);
        return;
    }

    // Takes the name back from the manager rather than from the typed text, then relists so that
    // the new file appears.
    shownName = manager->currentPresetName;
    dirty = false;
    populate();
}

juce::File VoskPresetBar::shownPresetFile() const
{
    // Matches folder and name like the first pass of showCurrentName. Without a manager, a name or
    // a match it returns an empty File, which never equals an existing file.
    if (manager == nullptr || shownName.isEmpty())
        return {};

    for (const auto& preset : manager->presets)
        if (preset.name == shownName && preset.category == manager->currentCategory)
            return preset.file;

    return {};
}

void VoskPresetBar::saveClicked()
{
    // When set, the browser takes over saving and browsing; otherwise the bar uses its own dialog
    // or the folder on disk.
    if (presetBrowser != nullptr)
        presetBrowser->showForSave();
    else
        showSaveDialog();
}

void VoskPresetBar::browseClicked()
{
    if (presetBrowser != nullptr)
        presetBrowser->show();
    else
        openPresetsFolder();
}

void VoskPresetBar::openPresetsFolder()
{
    if (manager == nullptr)
        return;

    auto root = manager->getPresetsRoot();
    // Creates the root if it is absent, so the system has a folder to open.
    root.createDirectory();
    root.startAsProcess();
}

void VoskPresetBar::resized()
{
    // Children are placed as fractions of the bar's size. On a 1000 x 30 bar, for example, the
    // combo starts at x 84, is 657 wide and is 28 high.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto place = [w, h] (juce::Component& child, float x, float y, float width, float height)
    {
        child.setBounds (juce::roundToInt (x * w), juce::roundToInt (y * h),
                         juce::roundToInt (width * w), juce::roundToInt (height * h));
    };

    place (prevButton, 0.0f, 0.0f, 0.0648f, 1.0f);
    place (presetCombo, 0.0842f, 0.032f, 0.6566f, 0.934f);
    place (nextButton, 0.7603f, 0.0f, 0.0648f, 1.0f);
    place (saveButton, 0.8897f, 0.132f, 0.0475f, 0.734f);
    place (browseButton, 0.946f, 0.1f, 0.054f, 0.834f);
}
} // namespace vosk
