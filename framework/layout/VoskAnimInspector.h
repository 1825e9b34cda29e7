#pragma once

#include "framework/anim/AnimWidgetComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>

namespace vosk
{
class VoskLayoutEditableEditor;

/** The layout editor's floating window for one animation widget: type, speed, size,
    reactivity, brightness, corner, border, transparent background, the palette and four
    colour presets. Every change goes into the widget at once, so it repaints with it, and
    into the widget's layout entry. Without an editor it changes the widget only; without a
    widget it does nothing. Dragged by its title strip, resized from its bottom-right corner. */
class VoskAnimInspector : public juce::Component,
                          public juce::ChangeListener
{
public:
    VoskAnimInspector();
    ~VoskAnimInspector() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows and edits the widget, whose layout entry is the key; stores nothing. */
    void loadFrom (AnimWidgetComponent* widgetToEdit, const juce::String& keyOfWidget);

    /** Writes one value into the inspected entry, when there is an editor and a key. */
    void setProperty (const juce::Identifier& name, const juce::var& value);

    /** The widget's background from the entry's colour, made transparent while
        "Fondo transparente" is on. */
    void applyBackground();

    void applyColours (juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour background);

    /** Opens a colour selector for the background (0) or a palette colour (1 to 3). */
    void pickColour (int which, juce::Colour current);

    /** Closes the colour selector, if one is open, without taking anything more from it. */
    void closeColourPicker();

    //==============================================================================
    VoskLayoutEditableEditor* editor = nullptr;
    juce::Component::SafePointer<AnimWidgetComponent> widget;
    juce::String key;
    int pickingColour = 0;
    juce::LookAndFeel_V4 lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };

    juce::ComboBox typeCombo;
    juce::Slider speedSlider, sizeSlider, reactivitySlider, brightnessSlider, cornerSlider;
    juce::Label speedLabel, sizeLabel, reactivityLabel, brightnessLabel, cornerLabel, coloursLabel;
    juce::TextButton colour1Button { "C1" }, colour2Button { "C2" }, colour3Button { "C3" }, bgButton { "BG" };
    juce::ToggleButton borderToggle { "Borde" }, transparentToggle { "Fondo transparente" };
    juce::TextButton bluePreset { "Blue" }, amberPreset { "Amber" }, matrixPreset { "Matrix" }, neonPreset { "Neon" };
    juce::ResizableCornerComponent resizer { this, nullptr };
    juce::ComponentDragger dragger;
    bool dragging = false;

    /** The open selector and its box. The box has no parent, so it can outlive this window:
        the destructor stops listening and closes it. */
    juce::Component::SafePointer<juce::CallOutBox> colourBox;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

private:
    juce::Colour storedBackground() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskAnimInspector)
};
} // namespace vosk
