#pragma once

#include "framework/anim/AnimWidgetComponent.h"
#include "framework/layout/VoskLayoutStore.h"
#include "framework/layout/VoskResizableEditor.h"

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

protected:
    VoskLayoutStore store;
    std::vector<LayoutBinding> bindings;
    juce::OwnedArray<AnimWidgetComponent> animWidgets;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void bind (juce::Component& component, const juce::String& key);
    juce::Rectangle<int> entryBounds (const juce::Component& component, const juce::DynamicObject& entry);
    static void applyEntryTextColour (juce::Component& component, const juce::String& colourText);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskLayoutEditableEditor)
};
} // namespace vosk
