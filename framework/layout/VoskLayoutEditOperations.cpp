// The layout editable editor's edit mode and the edit operations its overlay and tool panel run.
#include "framework/layout/VoskLayoutEditableEditor.h"

#include "framework/files/VoskUserPaths.h"
#include "framework/skin/VoskLookAndFeel.h"
#include "framework/skin/VoskSkin.h"

namespace vosk
{
namespace
{
// The period of the store's timer, which records undo steps while edit mode is on.
constexpr int storeTimerMs = 100;
// The modulus used to wrap the stepped animation type.
constexpr int animTypeCount = 69;
} // namespace

// Calling this again is harmless, because the overlay already points at this editor. The overlay
// is added hidden and stays so until edit mode turns on.
void VoskLayoutEditableEditor::enableLayoutEditing()
{
    if (overlay.editor == this)
        return;

    overlay.setEditor (this);
    addChildComponent (overlay);
    setupEditOverlay();

    editButton.onClick = [this] { setEditMode (true); };
    addAndMakeVisible (editButton);

    // Undo, redo and a reload replace the layout: lay everything out again from it.
    store.onReload = [this]
    {
        rebuildAnimWidgets();
        overlay.refreshToolPanel();
        overlay.repaint();
    };
}

// The inspector and tool panel are added hidden at fixed positions in overlay coordinates.
// `getToolPanel()` creates the panel on this first request.
void VoskLayoutEditableEditor::setupEditOverlay()
{
    overlay.inspector.editor = this;
    overlay.addChildComponent (overlay.inspector);
    overlay.inspector.setBounds (300, 40, 274, 292);
    auto& toolPanel = overlay.getToolPanel();
    toolPanel.editor = this;
    overlay.addChildComponent (toolPanel);
    toolPanel.setBounds (12, 30, 208, 500);
    overlay.refreshToolPanel();
}

void VoskLayoutEditableEditor::setEditMode (bool on)
{
    // Without the overlay in place there is nothing to edit with.
    if (on && overlay.getParentComponent() != this)
        return;

    editMode = on;
    overlay.setVisible (on);
    // When off, the overlay stops taking clicks, so they reach the editor's own components again.
    overlay.setInterceptsMouseClicks (on, on);
    overlay.setAlwaysOnTop (on);
    // The tool panel is only touched once the overlay is attached, so turning edit mode off
    // earlier does not create it.
    if (overlay.getParentComponent() == this)
        overlay.getToolPanel().setVisible (on);

    if (on)
    {
        // It stands in for edit mode while it is off; while editing, the header's "SIN GUARDAR"
        // sits where it is.
        editButton.setVisible (false);
        // Covering the whole editor lets the overlay receive every mouse event. The focus grab
        // below sends it the shortcuts.
        overlay.setBounds (getLocalBounds());
        overlay.toFront (true);
        overlay.grabKeyboardFocus();
        overlay.refreshToolPanel();

        // The state on entry is the first undo step; the timer then records each change.
        store.commitSnapshot();
        store.startTimer (storeTimerMs);
    }
    else
    {
        // The timer stops before the selection is cleared. Focus then returns to the editor, so
        // the hidden overlay no longer receives keys.
        store.stopTimer();
        overlay.clearSelection();
        overlay.updateSelectionPanels();
        editButton.setVisible (true);
        editButton.toFront (false);
        grabKeyboardFocus();
    }

    overlay.repaint();
}

void VoskLayoutEditableEditor::enterEditModeWhenShowing()
{
    overlay.enterEditModeWhenShowing();
}

//==============================================================================
float VoskLayoutEditableEditor::currentFontHeight (juce::Component* component)
{
    // For labels using VoskLookAndFeel, the font height is multiplied by the look-and-feel's scale
    // and the label's own font scale. Combo boxes report their look-and-feel font, and any other
    // component gives 0.
    if (auto* label = dynamic_cast<juce::Label*> (component))
    {
        auto height = label->getFont().getHeight();

        if (auto* vosk = dynamic_cast<VoskLookAndFeel*> (&label->getLookAndFeel()))
            height *= vosk->scale * getFontScale (*label);

        return height;
    }

    if (auto* combo = dynamic_cast<juce::ComboBox*> (component))
        return combo->getLookAndFeel().getComboBoxFont (*combo).getHeight();

    return 0.0f;
}

// Writes only to the store. Callers lay the editor out afterwards, through `relayoutAfterEdit()`
// or `reskinAfterEdit()`.
void VoskLayoutEditableEditor::writeToSelection (const juce::Identifier& name, const juce::var& value)
{
    for (const auto& key : overlay.selectedKeys())
        store.setProperty (key, name, value);
}

void VoskLayoutEditableEditor::removeFromSelection (const juce::Identifier& name)
{
    for (const auto& key : overlay.selectedKeys())
        store.removeProperty (key, name);
}

void VoskLayoutEditableEditor::relayoutAfterEdit()
{
    resized();
    overlay.repaint();
    overlay.refreshToolPanel();
}

// Unlike `relayoutAfterEdit()`, this also sends a look-and-feel change, so components redraw with
// new images.
void VoskLayoutEditableEditor::reskinAfterEdit()
{
    resized();
    overlay.refreshToolPanel();
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void VoskLayoutEditableEditor::assignImageToSelection (const juce::StringArray& keys)
{
    if (keys.isEmpty())
        return;

    // The chooser is kept as a member so it lives on while the dialog runs asynchronously.
    chooser = std::make_unique<juce::FileChooser> ("Elige un filmstrip (PNG/JPG)",
                                                   vosk::getUserPicturesFolder(),
                                                   "*.png;*.jpg;*.jpeg", true, false);

    // The callback may run after the editor is gone; the safe pointer then turns it into a no-op.
    juce::Component::SafePointer<VoskLayoutEditableEditor> safeThis (this);
    auto assign = [safeThis, keys] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->assignImageFile (keys, file);
    };

    // A `launchImageChooser` hook, when set, replaces JUCE's asynchronous dialog.
    if (launchImageChooser)
    {
        launchImageChooser (*chooser, std::move (assign));
        return;
    }

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [assign] (const juce::FileChooser& fc) { assign (fc.getResult()); });
}

void VoskLayoutEditableEditor::assignImageFile (const juce::StringArray& keys, const juce::File& file)
{
    const auto image = loadImageFile (file);

    if (! image.isValid())
        return;

    // The frame count comes from a count named in the file, else 2 for buttons, else the ratio of
    // the image's sides. Example: a 640×64 strip gives 10, and a square image gives 1. `jmax`
    // keeps a zero side from dividing by zero.
    const int named = frameCountInName (file.getFileName());
    const int longer = juce::jmax (image.getWidth(), image.getHeight());
    const int shorter = juce::jmin (image.getWidth(), image.getHeight());
    const int bySides = juce::jmax (1, longer / juce::jmax (1, shorter));

    for (const auto& key : keys)
    {
        // An entry counts as a button when its key is bound to a `juce::Button`.
        const bool isButton = std::any_of (bindings.begin(), bindings.end(), [&key] (const LayoutBinding& b)
                                           { return b.key == key && dynamic_cast<juce::Button*> (b.component.getComponent()) != nullptr; });

        store.setProperty (key, "image", file.getFullPathName());
        store.setProperty (key, "frames", named >= 1 ? named : (isButton ? 2 : bySides));
    }

    reskinAfterEdit();
}

// Strips the path, then the extension unless the dot comes first, then lowercases the name. It
// scans runs of digits followed by "f" or "frames" with no letter or digit after. Example:
// "knob_64f" and "knob_64frames_v2" give 64, and "knob_64fx" gives 0. The last matching run wins
// and is clamped to int range.
int VoskLayoutEditableEditor::frameCountInName (const juce::String& fileName)
{
    auto name = fileName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (name.lastIndexOfChar ('.') > 0)
        name = name.upToLastOccurrenceOf (".", false, false);

    name = name.toLowerCase();
    const int length = name.length();
    int count = 0;

    for (int i = 0; i < length;)
    {
        if (! juce::CharacterFunctions::isDigit (name[i]))
        {
            ++i;
            continue;
        }

        const int start = i;

        while (i < length && juce::CharacterFunctions::isDigit (name[i]))
            ++i;

        // A run not followed by 'f' is skipped; the outer loop resumes at the non-digit that ended
        // it.
        if (i >= length || name[i] != 'f')
            continue;

        const int after = name.substring (i).startsWith ("frames") ? i + 6 : i + 1;

        if (after >= length || ! juce::CharacterFunctions::isLetterOrDigit (name[after]))
            count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(),
                                        name.substring (start, i).getLargeIntValue());
    }

    return count;
}

void VoskLayoutEditableEditor::removeImageFromSelection (const juce::StringArray& keys)
{
    for (const auto& key : keys)
    {
        store.removeProperty (key, "image");
        store.removeProperty (key, "frames");
    }

    reskinAfterEdit();
}

//==============================================================================
void VoskLayoutEditableEditor::pickTextColour()
{
    openColourPicker (textColourListener, "textColour");
}

void VoskLayoutEditableEditor::pickTextColour2()
{
    openColourPicker (textColour2Listener, "textColour2");
}

void VoskLayoutEditableEditor::openColourPicker (TextColourListener& listener, const juce::Identifier& property)
{
    // An empty selection opens nothing. The starting colour is the first selected entry's value,
    // or white if it has none.
    const auto selected = overlay.getSelection();

    if (selected.empty())
        return;

    const auto* entry = store.getEntry (overlay.keyOf (selected.front()));
    const auto text = entry != nullptr ? entry->getProperty (property).toString() : juce::String();

    // The callout is anchored on the tool panel's screen area.
    listener.open (*this, text.isNotEmpty() ? juce::Colour::fromString (text) : juce::Colours::white,
                   overlay.getToolPanel().getScreenBounds());
}

void VoskLayoutEditableEditor::applyTextColour (juce::Colour colour)
{
    writeToSelection ("textColour", colour.toString());
    relayoutAfterEdit();
}

void VoskLayoutEditableEditor::applyTextColour2 (juce::Colour colour)
{
    writeToSelection ("textColour2", colour.toString());
    relayoutAfterEdit();
}

void VoskLayoutEditableEditor::resetTextColour()
{
    removeFromSelection ("textColour");
    relayoutAfterEdit();
}

void VoskLayoutEditableEditor::resetTextColour2()
{
    removeFromSelection ("textColour2");
    relayoutAfterEdit();
}

VoskLayoutEditableEditor::TextColourListener::~TextColourListener()
{
    close();
}

void VoskLayoutEditableEditor::TextColourListener::open (VoskLayoutEditableEditor& owner, juce::Colour colour,
                                                         juce::Rectangle<int> screenArea)
{
    // Any earlier callout is closed first, so only one selector is listening at a time.
    close();
    editor = &owner;

    auto colourSelector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                                      | juce::ColourSelector::showSliders
                                                                      | juce::ColourSelector::showColourspace,
                                                                  4, 7);

    // Opening must not write the first entry's colour to every selected one.
    colourSelector->addChangeListener (this);
    colourSelector->setCurrentColour (colour, juce::dontSendNotification);
    colourSelector->setSize (280, 360);
    selector = colourSelector.get();
    // The callout box takes ownership of the selector. The raw pointers are kept only so `close()`
    // can detach from it and dismiss it.
    box = &juce::CallOutBox::launchAsynchronously (std::move (colourSelector), screenArea, nullptr);
}

void VoskLayoutEditableEditor::TextColourListener::close()
{
    // The listener is removed before dismissing, so a closing selector sends no more colours.
    if (selector != nullptr)
        selector->removeChangeListener (this);

    if (box != nullptr)
        box->dismiss();

    selector = nullptr;
    box = nullptr;
}

void VoskLayoutEditableEditor::TextColourListener::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Each colour change is written straight to the whole selection. `secondColour` chooses which
    // of the two properties receives it.
    auto* changed = dynamic_cast<juce::ColourSelector*> (source);

    if (editor == nullptr || changed == nullptr)
        return;

    if (secondColour)
        editor->applyTextColour2 (changed->getCurrentColour());
    else
        editor->applyTextColour (changed->getCurrentColour());
}

//==============================================================================
void VoskLayoutEditableEditor::resetSelectedEntry (const juce::String& key)
{
    const auto* entry = store.getEntry (key);

    // Entries with a widget are removed outright and the animation widgets rebuilt. Other entries
    // only lose their stored rectangle, and the editor then lays out again.
    if (entry != nullptr && entry->getProperty ("widget").toString().isNotEmpty())
    {
        store.removeEntry (key);
        rebuildAnimWidgets();
        return;
    }

    store.clearRect (key);
    resized();
    overlay.repaint();
}

void VoskLayoutEditableEditor::addAnimWidget()
{
    juce::String key;

    // Takes the first "animN" key that has no entry, or whose entry has no widget.
    for (int n = 1;; ++n)
    {
        key = "anim" + juce::String (n);
        const auto* entry = store.getEntry (key);

        if (entry == nullptr || entry->getProperty ("widget").toString().isEmpty())
            break;
    }

    store.setProperty (key, "widget", "AnimWidget");
    // The new widget spans 0.4 to 0.6 of the layout area on each axis, centred at 0.5, and starts
    // at type 0.
    store.setRect (key, { 0.4f, 0.4f, 0.2f, 0.2f });
    store.setProperty (key, "animType", 0);
    rebuildAnimWidgets();
}

void VoskLayoutEditableEditor::stepAnimType (const juce::String& key, int step)
{
    const auto* entry = store.getEntry (key);
    // Example: a current type of 0 with step −1 gives `(−1 % n + n) % n = n − 1`, wrapping to the
    // last type.
    const int current = entry != nullptr ? (int) entry->getProperty ("animType") : 0;

    // A stored type outside the range still lands inside it.
    store.setProperty (key, "animType", ((current + step) % animTypeCount + animTypeCount) % animTypeCount);
    refreshAnimWidgets();
    overlay.updateSelectionPanels();
    repaint();
}

bool VoskLayoutEditableEditor::revertToFile()
{
    // The store keeps its layout when the file holds none.
    if (! store.revert())
        return false;

    // The layout is reapplied only when the store actually reverted.
    reapplyLayout();
    overlay.repaint();
    return true;
}

bool VoskLayoutEditableEditor::saveLayout()
{
    // The overlay repaints whether or not saving worked, and the result is passed to the caller.
    const bool saved = store.save();
    overlay.repaint();
    return saved;
}
} // namespace vosk
