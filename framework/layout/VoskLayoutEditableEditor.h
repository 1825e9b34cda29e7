#pragma once

#include "framework/anim/AnimWidgetComponent.h"
#include "framework/layout/VoskEditOverlay.h"
#include "framework/layout/VoskLayoutStore.h"
#include "framework/layout/VoskResizableEditor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace vosk
{
/** The editor base whose components are placed and skinned from a JSON layout. Each placed
    component is bound to its layout key; applyLayoutEntry gives it the key's rectangle,
    stacking, text, slider style and the skin properties that the look-and-feels read.
    Layout entries whose "widget" is "AnimWidget" become animation widgets. */
class VoskLayoutEditableEditor : public VoskResizableEditor
{
public:
    VoskLayoutEditableEditor (VoskPluginBase& processor,
                              int baseWidth, int baseHeight,
                              int minimumWidth, int minimumHeight,
                              int maximumWidth, int maximumHeight);
    ~VoskLayoutEditableEditor() override;

    /** A component placed by the layout. A component deleted behind the editor's back
        reads as null and counts as absent. */
    struct LayoutBinding
    {
        juce::String key;
        juce::Component::SafePointer<juce::Component> component;
    };

    /** Binds the component to the key and applies the key's entry; builtIn is the rectangle,
        in the parent's coordinates, that the component takes when the entry has none. */
    void applyLayoutEntry (juce::Component& component, const juce::String& key, juce::Rectangle<int> builtIn);

    /** Deletes the animation widgets and builds one for every animation entry of the layout,
        then lays the editor out again. */
    void rebuildAnimWidgets();

    /** Copies the key's animation settings into the widget. */
    void applyAnimSettings (AnimWidgetComponent& widget, const juce::String& key);

    /** applyAnimSettings for every animation widget, under its component ID. */
    void refreshAnimWidgets();

    VoskLayoutStore& getLayoutStore() noexcept { return store; }

    const std::vector<LayoutBinding>& getBindings() const noexcept { return bindings; }
    const juce::OwnedArray<AnimWidgetComponent>& getAnimWidgets() const noexcept { return animWidgets; }

    /** The area, in editor coordinates, to which the layout fractions refer. */
    virtual juce::Rectangle<float> getLayoutArea() = 0;

    /** Runs after the layout was reloaded from its file. */
    virtual void reapplyLayout() {}

    virtual void pickBackgroundColour() {}
    virtual void pickBackgroundImage() {}
    virtual void pickThemeColour() {}

    // Skin and binding properties written on the placed components.
    static const juce::Identifier layoutKeyProperty;
    static const juce::Identifier fontScaleProperty;
    static const juce::Identifier textColourProperty;
    static const juce::Identifier textColour2Property;
    static const juce::Identifier skinImageProperty;
    static const juce::Identifier skinFramesProperty;

    /** "voskBaseTxt_" followed by the colour ID: the component's own colour for that ID,
        recorded before a layout colour first replaced it. */
    static juce::Identifier baseTextColourProperty (int colourId);

    /** The colour IDs that a layout text colour replaces on this kind of component. */
    static juce::Array<int> textColourIdsFor (const juce::Component& component);

    //==============================================================================
    // Edit mode: the layout edited in place through an overlay. Nothing enters it until
    // enableLayoutEditing has been called.

    using LayoutEditOverlay = VoskEditOverlay;
    using ToolPanel = VoskToolPanel;
    using AnimInspector = VoskAnimInspector;
    using AlignButton = VoskAlignButton;
    using AlignMode = VoskAlignButton::Mode;

    /** Adds the hidden overlay over the whole editor and the "EDIT" button that enters edit
        mode, and lets undo, redo and reloads lay the editor out again. */
    void enableLayoutEditing();

    /** Entering commits the current layout as the first undo step and starts the store's
        timer; leaving stops it and shows the "EDIT" button again. */
    void setEditMode (bool on);
    bool isEditMode() const noexcept { return editMode; }

    /** Enters edit mode as soon as the editor is on screen (a host shows it after making it). */
    void enterEditModeWhenShowing();

    /** Gives the animation inspector and the tool panel their editor and adds them to the
        overlay, hidden. */
    void setupEditOverlay();

    LayoutEditOverlay& getEditOverlay() noexcept { return overlay; }
    juce::TextButton& getEditButton() noexcept { return editButton; }

    // Edit operations, run from the overlay's keys and the tool panel.

    /** The component's font height in pixels as drawn, or 0 when it shows no font of its own. */
    static float currentFontHeight (juce::Component* component);

    /** Asks for a film-strip image and gives it to the keys. */
    void assignImageToSelection (const juce::StringArray& keys);

    /** Gives the image file to the keys, with its frame count; a file that is no readable
        image changes nothing. */
    void assignImageFile (const juce::StringArray& keys, const juce::File& file);

    /** The frame count written in an image's file name ("strip_65f", "strip_64frames"), or 0. */
    static int frameCountInName (const juce::String& fileName);

    void removeImageFromSelection (const juce::StringArray& keys);
    void pickTextColour();
    void pickTextColour2();
    void applyTextColour (juce::Colour colour);
    void applyTextColour2 (juce::Colour colour);
    void resetTextColour();
    void resetTextColour2();
    void resetSelectedEntry (const juce::String& key);
    void addAnimWidget();
    void stepAnimType (const juce::String& key, int step);

    /** Goes back to the layout file; without a file holding a layout, changes nothing. */
    bool revertToFile();

    /** Writes the layout file; the layout counts as saved only when the file was written. */
    bool saveLayout();

    /** Opens the image chooser and hands the chosen file on; replaceable where no dialog
        may open. */
    std::function<void (juce::FileChooser&, std::function<void (const juce::File&)>)> launchImageChooser;

    /** Receives a text-colour selector's changes. The selector's call-out box has no parent,
        so it can outlive the editor: the listener closes it when it goes. */
    struct TextColourListener : public juce::ChangeListener
    {
        explicit TextColourListener (bool forSecondColour) : secondColour (forSecondColour) {}
        ~TextColourListener() override;

        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void open (VoskLayoutEditableEditor& owner, juce::Colour colour, juce::Rectangle<int> screenArea);
        void close();

        VoskLayoutEditableEditor* editor = nullptr;
        juce::Component::SafePointer<juce::CallOutBox> box;
        juce::Component::SafePointer<juce::ColourSelector> selector;
        const bool secondColour;
    };

protected:
    VoskLayoutStore store;
    bool editMode = false;
    juce::TextButton editButton { "EDIT" };
    std::vector<LayoutBinding> bindings;
    TextColourListener textColourListener { false };
    TextColourListener textColour2Listener { true };
    juce::OwnedArray<AnimWidgetComponent> animWidgets;
    std::unique_ptr<juce::FileChooser> chooser;
    LayoutEditOverlay overlay;

private:
    void bind (juce::Component& component, const juce::String& key);
    juce::Rectangle<int> entryBounds (const juce::Component& component, const juce::DynamicObject& entry);
    static void applyEntryTextColour (juce::Component& component, const juce::String& colourText);
    void writeToSelection (const juce::Identifier& name, const juce::var& value);
    void removeFromSelection (const juce::Identifier& name);
    void openColourPicker (TextColourListener& listener, const juce::Identifier& property);
    void relayoutAfterEdit();
    void reskinAfterEdit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskLayoutEditableEditor)
};
} // namespace vosk
