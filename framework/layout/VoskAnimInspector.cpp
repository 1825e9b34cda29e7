/*
 * Builds the animation inspector's controls and keeps them in step with one AnimWidgetComponent
 * and its layout entry. Two tables drive most of it. sliderSpecs pairs each slider and label with
 * its range, its entry key and the widget field it edits, all through pointers to members. presets
 * pairs each preset button with three palette colours and a background. Every control handler
 * writes the widget field, repaints, then calls setProperty, which reaches the editor's layout
 * store only when both an editor and a key are set. loadFrom fills the controls without
 * notifications. Colours are picked in a call-out ColourSelector that this window listens to until
 * closeColourPicker.
 */
#include "framework/layout/VoskAnimInspector.h"

#include "framework/layout/VoskDarkPanel.h"
#include "framework/layout/VoskLayoutEditableEditor.h"

namespace vosk
{
namespace
{
using darkpanel::accent;
using darkpanel::placeFour;
using darkpanel::titleStripHeight;
// Dark fill shared by the slider backgrounds and the preset buttons.
const juce::Colour controlBackground (0xff2a2a3e);
// Background text used when there is no editor, or the entry has no "bg" property; it is the same
// text that the first preset's background gives through toString.
constexpr auto defaultBackgroundText = "ff050810";

// One slider row: the slider and label as members of the inspector, a caption, the range, the key
// written into the layout entry, and the widget field the slider edits.
struct SliderSpec
{
    juce::Slider VoskAnimInspector::*slider;
    juce::Label VoskAnimInspector::*label;
    const char* caption;
    double minimum, maximum;
    const char* entryKey;
    float AnimWidgetComponent::*field;
};

// The order here is also the row order that resized() lays out from top to bottom.
const SliderSpec sliderSpecs[] = {
    { &VoskAnimInspector::speedSlider, &VoskAnimInspector::speedLabel, "Speed", 0.1, 3.0, "speed", &AnimWidgetComponent::speed },
    { &VoskAnimInspector::sizeSlider, &VoskAnimInspector::sizeLabel, "Size", 0.1, 3.0, "size", &AnimWidgetComponent::size },
    { &VoskAnimInspector::reactivitySlider, &VoskAnimInspector::reactivityLabel, "React", 0.0, 2.0, "reactivity",
      &AnimWidgetComponent::reactivity },
    { &VoskAnimInspector::brightnessSlider, &VoskAnimInspector::brightnessLabel, "Bright", 0.3, 2.5, "brightness",
      &AnimWidgetComponent::brightness },
    { &VoskAnimInspector::cornerSlider, &VoskAnimInspector::cornerLabel, "Corner", 0.0, 20.0, "corner",
      &AnimWidgetComponent::cornerRadius },
};

// A preset button and what it applies: three palette colours and a background, as ARGB values.
struct Preset
{
    juce::TextButton VoskAnimInspector::*button;
    juce::uint32 c1, c2, c3, background;
};

const Preset presets[] = {
    { &VoskAnimInspector::bluePreset, 0xff0096ff, 0xff7700ff, 0xff00e5cc, 0xff050810 },
    { &VoskAnimInspector::amberPreset, 0xffff6600, 0xffffaa00, 0xffff2200, 0xff0e0800 },
    { &VoskAnimInspector::matrixPreset, 0xff00ff41, 0xff00cc33, 0xff00ff88, 0xff000d00 },
    { &VoskAnimInspector::neonPreset, 0xffff00cc, 0xff00ffff, 0xffffff00, 0xff0a000a },
};

// Entry keys for palette colours 1 to 3, indexed by palette position minus one in
// changeListenerCallback.
const juce::Identifier paletteKeys[] = { "colour1", "colour2", "colour3" };
} // namespace

// Sets up every control and its handler; each handler that touches the widget returns early while
// no widget is loaded.
VoskAnimInspector::VoskAnimInspector()
{
    // The member LookAndFeel serves this window and its children; the destructor detaches it
    // before the member itself is destroyed.
    setLookAndFeel (&lookAndFeel);

    // Combo ids are type + 1 because ComboBox treats id 0 as no selection, so type 0 gets id 1 and
    // loadFrom selects with the same offset.
    for (int type = 0; type < GLBackground::numAnimTypes; ++type)
        typeCombo.addItem (juce::String (animTypeNames[(size_t) type]), type + 1);

    typeCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e1e2e));
    typeCombo.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    typeCombo.setColour (juce::ComboBox::outlineColourId, accent);
    typeCombo.onChange = [this]
    {
        if (widget == nullptr)
            return;

        // getSelectedId returns 0 when nothing is selected, which gives -1 here and is rejected
        // below.
        const int type = typeCombo.getSelectedId() - 1;

        // No item selected (a type outside the list was loaded): nothing was chosen.
        if (type < 0)
            return;

        widget->animType = type;
        widget->initState();
        widget->repaint();
        setProperty ("animType", type);
    };
    addAndMakeVisible (typeCombo);

    // Configures each slider from its table row; a step of 0.0 leaves the value continuous within
    // the range.
    for (const auto& spec : sliderSpecs)
    {
        auto& slider = this->*spec.slider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setRange (spec.minimum, spec.maximum, 0.0);
        slider.setNumDecimalPlacesToDisplay (2);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 18);
        slider.setColour (juce::Slider::trackColourId, accent);
        slider.setColour (juce::Slider::backgroundColourId, controlBackground);
        // The slider is captured by reference and the field and key by value, so one lambda shape
        // serves all five rows.
        slider.onValueChange = [this, &slider, field = spec.field, entryKey = spec.entryKey]
        {
            if (widget == nullptr)
                return;

            // Writes through the member pointer, e.g. the Speed row sets the widget's speed to the
            // slider value as float, while the entry receives the double.
            widget.getComponent()->*field = (float) slider.getValue();
            widget->repaint();
            setProperty (entryKey, slider.getValue());
        };
        addAndMakeVisible (slider);
    }

    for (auto [label, text] : { std::pair { &speedLabel, "Speed" }, { &sizeLabel, "Size" }, { &reactivityLabel, "React" },
                                { &brightnessLabel, "Bright" }, { &cornerLabel, "Corner" }, { &coloursLabel, "Colores" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (11.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.8f));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    // Builds one click handler per swatch: 0 is the background and 1 to 3 are palette colours, the
    // same numbering pickingColour uses in changeListenerCallback.
    const auto swatchAction = [this] (int which)
    {
        return [this, which]
        {
            // The selector opens on the current colour: the widget's bg for the background,
            // otherwise getPaletteColour with which - 1.
            if (widget != nullptr)
                pickColour (which, which == 0 ? widget->bg : widget->getPaletteColour (which - 1));
        };
    };

    colour1Button.onClick = swatchAction (1);
    colour2Button.onClick = swatchAction (2);
    colour3Button.onClick = swatchAction (3);
    bgButton.onClick = swatchAction (0);

    for (auto* swatch : { &colour1Button, &colour2Button, &colour3Button, &bgButton })
        addAndMakeVisible (swatch);

    borderToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    borderToggle.onClick = [this]
    {
        if (widget == nullptr)
            return;

        widget->showBorder = borderToggle.getToggleState();
        widget->repaint();
        setProperty ("border", borderToggle.getToggleState());
    };
    addAndMakeVisible (borderToggle);

    transparentToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    transparentToggle.onClick = [this]
    {
        if (widget == nullptr)
            return;

        // The flag is stored in the entry only; applyBackground then rebuilds the widget's bg from
        // the stored colour, with alpha 0 while the toggle is on.
        setProperty ("transpBg", transparentToggle.getToggleState());
        applyBackground();
    };
    addAndMakeVisible (transparentToggle);

    for (const auto& preset : presets)
    {
        auto& button = this->*preset.button;
        button.setColour (juce::TextButton::buttonColourId, controlBackground);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        // Captures the preset row by value; applyColours writes all four colours and then reloads
        // the controls.
        button.onClick = [this, preset]
        {
            applyColours (juce::Colour (preset.c1), juce::Colour (preset.c2), juce::Colour (preset.c3),
                          juce::Colour (preset.background));
        };
        addAndMakeVisible (button);
    }

    // Last, so that it lies on top.
    addAndMakeVisible (resizer);

    // Initial size; the corner resizer lets the user change it afterwards.
    setSize (274, 292);
}

VoskAnimInspector::~VoskAnimInspector()
{
    setLookAndFeel (nullptr);
    closeColourPicker();
}

//==============================================================================
void VoskAnimInspector::setProperty (const juce::Identifier& name, const juce::var& value)
{
    // Without an editor or with an empty key the write is dropped, so the inspector still drives a
    // widget that has no entry.
    if (editor != nullptr && key.isNotEmpty())
        editor->getLayoutStore().setProperty (key, name, value);
}

// Parses the entry's "bg" text with Colour::fromString, falling back to the default text when
// there is no editor, no entry or no "bg" property.
juce::Colour VoskAnimInspector::storedBackground() const
{
    juce::String text (defaultBackgroundText);

    if (editor != nullptr)
        if (const auto* entry = editor->getLayoutStore().getEntry (key); entry != nullptr && entry->hasProperty ("bg"))
            text = entry->getProperty ("bg").toString();

    return juce::Colour::fromString (text);
}

void VoskAnimInspector::applyBackground()
{
    // Needs an editor as well, because the colour is read from the entry; without one the widget's
    // bg stays as it is.
    if (widget == nullptr || editor == nullptr)
        return;

    const auto stored = storedBackground();
    // Only the widget's copy loses its alpha; the BG swatch keeps showing the stored colour
    // opaque.
    widget->bg = transparentToggle.getToggleState() ? stored.withAlpha (0.0f) : stored;
    bgButton.setColour (juce::TextButton::buttonColourId, stored);
    widget->repaint();
}

// The palette colours go straight onto the widget, but the background travels through the entry:
// it is stored as "bg" and applyBackground reads it back, so the transparent toggle still applies.
void VoskAnimInspector::applyColours (juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour background)
{
    if (widget == nullptr)
        return;

    widget->colour1 = c1;
    widget->colour2 = c2;
    widget->colour3 = c3;

    setProperty ("colour1", c1.toString());
    setProperty ("colour2", c2.toString());
    setProperty ("colour3", c3.toString());
    setProperty ("bg", background.toString());

    applyBackground();
    // Reloads the same widget and key so that the swatch buttons show the new colours.
    loadFrom (widget.getComponent(), key);
    widget->repaint();
}

void VoskAnimInspector::loadFrom (AnimWidgetComponent* widgetToEdit, const juce::String& keyOfWidget)
{
    // Widget and key are replaced before the null check, so a null widget also clears what later
    // handlers act on.
    widget = widgetToEdit;
    key = keyOfWidget;

    if (widget == nullptr)
        return;

    // dontSendNotification here and below keeps the control handlers from writing the loaded
    // values back into the entry.
    typeCombo.setSelectedId (widget->animType + 1, juce::dontSendNotification);

    for (const auto& spec : sliderSpecs)
        (this->*spec.slider).setValue (widget.getComponent()->*spec.field, juce::dontSendNotification);

    borderToggle.setToggleState (widget->showBorder, juce::dontSendNotification);

    // The transparent flag lives only in the entry, not on the widget, so it is off without an
    // editor or without the property.
    bool transparent = false;

    if (editor != nullptr)
        if (const auto* entry = editor->getLayoutStore().getEntry (key); entry != nullptr && entry->hasProperty ("transpBg"))
            transparent = (bool) entry->getProperty ("transpBg");

    transparentToggle.setToggleState (transparent, juce::dontSendNotification);

    colour1Button.setColour (juce::TextButton::buttonColourId, widget->colour1);
    colour2Button.setColour (juce::TextButton::buttonColourId, widget->colour2);
    colour3Button.setColour (juce::TextButton::buttonColourId, widget->colour3);
    // Without an editor the swatch shows the widget's own bg made opaque.
    bgButton.setColour (juce::TextButton::buttonColourId,
                        editor != nullptr ? storedBackground() : widget->bg.withAlpha (1.0f));
}

//==============================================================================
void VoskAnimInspector::pickColour (int which, juce::Colour current)
{
    // Any open selector is closed first, so only one is listened to and pickingColour names the
    // slot being picked.
    closeColourPicker();
    pickingColour = which;

    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                                | juce::ColourSelector::showSliders
                                                                | juce::ColourSelector::showColourspace,
                                                            4, 7);
    selector->setCurrentColour (current, juce::sendNotification);
    selector->addChangeListener (this);
    selector->setSize (280, 360);

    // A SafePointer to the selector is kept before ownership moves into the call-out box, which is
    // launched over this window's screen area with no parent.
    colourSelector = selector.get();
    colourBox = &juce::CallOutBox::launchAsynchronously (std::move (selector), getScreenBounds(), nullptr);
}

void VoskAnimInspector::closeColourPicker()
{
    // Listening stops before the box is dismissed, so a selector that is still alive while its box
    // closes sends nothing more here.
    if (colourSelector != nullptr)
        colourSelector->removeChangeListener (this);

    if (colourBox != nullptr)
        colourBox->dismiss();

    colourSelector = nullptr;
    colourBox = nullptr;
}

// Routes each colour change from the open selector: slots 1 to 3 go to the widget field, its
// swatch and the entry; slot 0 goes to the entry's "bg" and then through applyBackground.
void VoskAnimInspector::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);

    if (selector == nullptr || widget == nullptr)
        return;

    const auto colour = selector->getCurrentColour();

    if (pickingColour >= 1 && pickingColour <= 3)
    {
        juce::Colour AnimWidgetComponent::*const fields[] = { &AnimWidgetComponent::colour1, &AnimWidgetComponent::colour2,
                                                              &AnimWidgetComponent::colour3 };
        juce::TextButton* const swatches[] = { &colour1Button, &colour2Button, &colour3Button };
        // e.g. pickingColour 2 gives index 1: colour2, colour2Button and the key "colour2".
        const auto index = (size_t) (pickingColour - 1);

        widget.getComponent()->*fields[index] = colour;
        swatches[index]->setColour (juce::TextButton::buttonColourId, colour);
        setProperty (paletteKeys[index], colour.toString());
        widget->repaint();
    }
    else if (pickingColour == 0)
    {
        setProperty ("bg", colour.toString());
        applyBackground();
    }
}

//==============================================================================
void VoskAnimInspector::resized()
{
    // Lays out rows from top to bottom in a fixed order, first skipping past the title area drawn
    // by paint.
    auto area = getLocalBounds().reduced (8);
    area.removeFromTop (16);
    area.removeFromTop (2);

    typeCombo.setBounds (area.removeFromTop (22));

    for (const auto& spec : sliderSpecs)
    {
        area.removeFromTop (3);
        // Each slider row is 18 pixels high, with its label in the left 52 pixels and the slider
        // in the rest.
        auto row = area.removeFromTop (18);
        (this->*spec.label).setBounds (row.removeFromLeft (52));
        (this->*spec.slider).setBounds (row);
    }

    area.removeFromTop (6);
    coloursLabel.setBounds (area.removeFromTop (14));
    placeFour (area.removeFromTop (22), colour1Button, colour2Button, colour3Button, bgButton);

    area.removeFromTop (4);
    borderToggle.setBounds (area.removeFromTop (20));
    transparentToggle.setBounds (area.removeFromTop (20));

    area.removeFromTop (6);
    placeFour (area.removeFromTop (20), bluePreset, amberPreset, matrixPreset, neonPreset);

    // Pins the resize corner to a 14-pixel square at the bottom right after every resize.
    resizer.setBounds (getWidth() - 14, getHeight() - 14, 14, 14);
}

void VoskAnimInspector::paint (juce::Graphics& g)
{
    darkpanel::paintFrame (g, *this, "ANIMACION  (arrastra)", 8);
}

void VoskAnimInspector::mouseDown (const juce::MouseEvent& e)
{
    // Only a press inside the title strip starts a window drag; the flag carries that decision to
    // mouseDrag, so a press elsewhere never moves the window.
    dragging = e.y < titleStripHeight;

    if (dragging)
        dragger.startDraggingComponent (this, e);
}

void VoskAnimInspector::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}
} // namespace vosk
