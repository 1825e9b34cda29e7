#pragma once

#include "framework/presets/VoskPresetManager.h"
#include "framework/skin/FilmstripButton.h"
#include "framework/skin/FilmstripLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VoskPresetBrowser;

namespace vosk
{
/** The strip above the editor from which the user picks, steps through and saves presets:
    a list of every preset grouped by folder, "<" and ">", "SAVE" and "BROWSE".

    Works on a preset manager that outlives it; without one every action does nothing.
    Message thread only.
*/
class VoskPresetBar : public juce::Component
{
public:
    VoskPresetBar();
    ~VoskPresetBar() override;

    /** Called just before the bar loads a preset (a choice from the list or a step). */
    std::function<void()> onBeforeLoad;

    /** Stores the manager (it must outlive the bar) and lists its presets. */
    void setPresetManager (VoskPresetManager* manager);
    /** With a browser (it must outlive the bar), SAVE and BROWSE open it. */
    void setBrowser (VoskPresetBrowser* browser) noexcept { presetBrowser = browser; }
    VoskPresetBrowser* getBrowser() const noexcept { return presetBrowser; }

    /** Rebuilds the list from the manager's presets and shows the current one. Never loads
        and never changes the change mark, so it may follow any change to the preset tree.
    */
    void populate();
    /** Posts `populate`, so it never runs inside a caller's loop over the list. */
    void sync();

    void showCurrentName();
    void setDirty (bool isDirty);
    void updateDisplayedName();

    void comboChanged();
    /** Loads the next (direction above 0) or previous preset of the list, wrapping round. */
    void step (int direction);

    void showSaveDialog();
    /** The save dialog's answer: 1 saves under the typed name (asking before it replaces
        another preset), anything else does nothing.
    */
    void onSaveDialogResult (int result);
    /** Saves the current state as a "User" preset; a failure keeps the name and the mark
        and says so in an alert.
    */
    void saveUserPreset (const juce::String& name);

    const juce::String& getShownName() const noexcept { return shownName; }
    bool isDirty() const noexcept { return dirty; }
    int getSelectedId() const noexcept { return selectedId; }

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Draws the list and its pop-up; the editor keeps its scale in step with the window. */
    FilmstripLookAndFeel lookAndFeel;

    juce::ComboBox presetCombo;
    FilmstripButton prevButton { "<" };
    FilmstripButton nextButton { ">" };
    FilmstripButton saveButton { "SAVE" };
    FilmstripButton browseButton { "BROWSE" };

private:
    void saveClicked();
    void browseClicked();
    void openPresetsFolder();
    /** The file of the preset shown, found by its folder and name. */
    juce::File shownPresetFile() const;
    /** After a failed load: the list may hold files that have gone. */
    void relist();

    VoskPresetManager* manager = nullptr;
    VoskPresetBrowser* presetBrowser = nullptr;
    juce::String shownName;
    int selectedId = 2;
    bool updating = false;
    bool dirty = false;

    // The presets as listed, so a choice loads exactly the entry the user saw.
    juce::Array<VoskPresetManager::PresetInfo> listed;
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskPresetBar)
};
} // namespace vosk
