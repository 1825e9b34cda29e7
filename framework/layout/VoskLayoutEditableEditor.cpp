/*
 * Applies a JSON layout to the editor's components and builds animation widgets from it.
 * applyLayoutEntry first binds a component to its key. It then reads that key's entry from the
 * store and sets bounds, stacking, text, slider style and skin properties that other code reads
 * back off the component. A missing entry or property falls back to the built-in rectangle or a
 * default. Text colours replace the component's own colours, which are recorded first so that
 * clearing the layout colour restores them. rebuildAnimWidgets drops overlay references and
 * bindings before deleting widgets, then makes one widget per "AnimWidget" entry and lays the
 * editor out again.
 */
#include "framework/layout/VoskLayoutEditableEditor.h"

#include <algorithm>

namespace vosk
{
const juce::Identifier VoskLayoutEditableEditor::layoutKeyProperty ("layoutKey");
const juce::Identifier VoskLayoutEditableEditor::fontScaleProperty ("voskFontScale");
const juce::Identifier VoskLayoutEditableEditor::textColourProperty ("voskTextColour");
const juce::Identifier VoskLayoutEditableEditor::textColour2Property ("voskTextColour2");
const juce::Identifier VoskLayoutEditableEditor::skinImageProperty ("voskSkinImage");
const juce::Identifier VoskLayoutEditableEditor::skinFramesProperty ("voskSkinFrames");

namespace
{
const juce::String animWidgetKind ("AnimWidget");

// Accepts a null entry, so callers can pass the store's getEntry result without checking it first.
juce::var propertyOr (const juce::DynamicObject* entry, const juce::Identifier& name, const juce::var& fallback)
{
    if (entry != nullptr && entry->hasProperty (name))
        return entry->getProperty (name);

    return fallback;
}

juce::String textOf (const juce::DynamicObject* entry, const juce::Identifier& name)
{
    // A missing entry or property becomes a void var, which reads as empty text; callers treat
    // empty text as "not set".
    return propertyOr (entry, name, {}).toString();
}
} // namespace

VoskLayoutEditableEditor::VoskLayoutEditableEditor (VoskPluginBase& p,
                                                    int baseW, int baseH,
                                                    int minimumWidth, int minimumHeight,
                                                    int maximumWidth, int maximumHeight)
    : VoskResizableEditor (p, baseW, baseH, minimumWidth, minimumHeight, maximumWidth, maximumHeight)
{
}

VoskLayoutEditableEditor::~VoskLayoutEditableEditor() = default;

juce::Identifier VoskLayoutEditableEditor::baseTextColourProperty (int colourId)
{
    // The ID is written in decimal, so each colour ID of a component gets its own slot.
    return juce::Identifier ("voskBaseTxt_" + juce::String (colourId));
}

// Any other component type gets an empty array, so a layout text colour is only stored as a
// property and recolours nothing.
juce::Array<int> VoskLayoutEditableEditor::textColourIdsFor (const juce::Component& component)
{
    if (dynamic_cast<const juce::Label*> (&component) != nullptr)
        return { juce::Label::textColourId };

    if (dynamic_cast<const juce::ComboBox*> (&component) != nullptr)
        return { juce::ComboBox::textColourId };

    if (dynamic_cast<const juce::Slider*> (&component) != nullptr)
        return { juce::Slider::textBoxTextColourId };

    if (dynamic_cast<const juce::TextButton*> (&component) != nullptr)
        return { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId };

    return {};
}

//==============================================================================
void VoskLayoutEditableEditor::bind (juce::Component& component, const juce::String& key)
{
    // One binding per key and per component; bindings whose component is gone go too.
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const LayoutBinding& b)
                                    {
                                        // Matching on the key as well as the component means that
                                        // binding a key to a new component drops the old
                                        // component's binding.
                                        return b.component == nullptr || b.component == &component || b.key == key;
                                    }),
                    bindings.end());

    // The new binding goes last, so bindings follow the order in which keys were last bound.
    bindings.push_back ({ key, &component });
}

juce::Rectangle<int> VoskLayoutEditableEditor::entryBounds (const juce::Component& component, const juce::DynamicObject& entry)
{
    const auto area = getLayoutArea();
    // Fractions are relative to getLayoutArea. For an area at (10, 20) of size 400×300 with x =
    // 0.25 and w = 0.5, the left edge is 0.25·400 + 10 = 110 and the width is 200, both in editor
    // coordinates.
    const auto x = (float) entry.getProperty ("x");
    const auto y = (float) entry.getProperty ("y");
    const auto w = (float) entry.getProperty ("w");
    const auto h = (float) entry.getProperty ("h");

    const juce::Rectangle<int> inEditor (juce::roundToInt (area.getWidth() * x + area.getX()),
                                         juce::roundToInt (area.getHeight() * y + area.getY()),
                                         juce::roundToInt (w * area.getWidth()),
                                         juce::roundToInt (h * area.getHeight()));

    // setBounds takes parent coordinates, so the editor rectangle is converted when the component
    // sits inside another parent; without a parent it is used as is.
    if (auto* parent = component.getParentComponent())
        return parent->getLocalArea (this, inEditor);

    return inEditor;
}

void VoskLayoutEditableEditor::applyEntryTextColour (juce::Component& component, const juce::String& colourText)
{
    auto& componentProperties = component.getProperties();
    const auto ids = textColourIdsFor (component);

    if (colourText.isNotEmpty())
    {
        // The colour text is also kept on the component so it can be read back later.
        componentProperties.set (textColourProperty, colourText);
        const auto colour = juce::Colour::fromString (colourText);

        for (auto id : ids)
        {
            // The component's own colour is kept once, before any layout colour replaces it.
            const auto baseName = baseTextColourProperty (id);

            if (! componentProperties.contains (baseName))
                componentProperties.set (baseName, component.findColour (id, false).toString());

            component.setColour (id, colour);
        }
    }
    else if (componentProperties.contains (textColourProperty))
    {
        // Only a component that had a layout colour is restored; the base properties stay, so a
        // later layout colour keeps the first recorded original.
        componentProperties.remove (textColourProperty);

        for (auto id : ids)
        {
            const auto base = componentProperties[baseTextColourProperty (id)].toString();

            // Without a recorded base colour, the current colour is left as it is.
            if (base.isNotEmpty())
                component.setColour (id, juce::Colour::fromString (base));
        }
    }
}

void VoskLayoutEditableEditor::applyLayoutEntry (juce::Component& component, const juce::String& key, juce::Rectangle<int> builtIn)
{
    // Binding comes first, so the component is bound even when its key has no entry.
    bind (component, key);

    auto& componentProperties = component.getProperties();
    componentProperties.set (layoutKeyProperty, key);

    const auto* entry = store.getEntry (key);

    // Entry bounds are used only when the entry has "x"; otherwise builtIn, already in parent
    // coordinates, is taken unchanged.
    component.setBounds (entry != nullptr && entry->hasProperty ("x") ? entryBounds (component, *entry) : builtIn);

    // Any other z value, including none, leaves the stacking order as it is.
    const auto z = textOf (entry, "z");

    if (z == "front")
        component.toFront (false);
    else if (z == "back")
        component.toBack();

    // Text is applied only when the entry has it. Otherwise the component keeps its current text.
    // Buttons are checked before labels.
    if (entry != nullptr && entry->hasProperty ("text"))
    {
        const auto text = entry->getProperty ("text").toString();

        if (auto* button = dynamic_cast<juce::Button*> (&component))
            button->setButtonText (text);
        else if (auto* label = dynamic_cast<juce::Label*> (&component))
            label->setText (text, juce::dontSendNotification);
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        // A missing or unknown drag value keeps the slider's current style.
        const auto drag = textOf (entry, "drag");

        if (drag == "hv")
            slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        else if (drag == "v")
            slider->setSliderStyle (juce::Slider::LinearVertical);
        else if (drag == "h")
            slider->setSliderStyle (juce::Slider::LinearHorizontal);
    }

    // Always written, defaulting to 1.0, so removing fontScale from an entry resets the scale.
    componentProperties.set (fontScaleProperty, propertyOr (entry, "fontScale", 1.0));

    applyEntryTextColour (component, textOf (entry, "textColour"));

    // The second colour lives only as a property; it changes no component colour here.
    const auto colour2 = textOf (entry, "textColour2");

    if (colour2.isNotEmpty())
        componentProperties.set (textColour2Property, colour2);
    else
        componentProperties.remove (textColour2Property);

    const auto image = textOf (entry, "image");

    if (image.isNotEmpty())
    {
        componentProperties.set (skinImageProperty, image);
        // Frames default to 0 when the entry names an image without a frame count.
        componentProperties.set (skinFramesProperty, propertyOr (entry, "frames", 0));
    }
    else
    {
        // Both properties are removed together, so no frame count is left without an image.
        componentProperties.remove (skinImageProperty);
        componentProperties.remove (skinFramesProperty);
    }
}

//==============================================================================
void VoskLayoutEditableEditor::rebuildAnimWidgets()
{
    // Nothing in the edit overlay may point at a widget about to be deleted.
    overlay.clearSelection();
    overlay.inspector.widget = nullptr;

    // A widget whose entry is gone is not bound again by the next layout pass, so its
    // binding must not outlive it.
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [this] (const LayoutBinding& b)
                                    {
                                        return b.component == nullptr
                                            || animWidgets.contains (dynamic_cast<AnimWidgetComponent*> (b.component.getComponent()));
                                    }),
                    bindings.end());

    // clear (true) deletes the widgets; the bindings that pointed at them were removed above.
    animWidgets.clear (true);

    for (const auto& key : store.keys())
    {
        // Widgets are made in store key order, and each one is added in front of the one before
        // it.
        if (textOf (store.getEntry (key), "widget") != animWidgetKind)
            continue;

        auto* widget = animWidgets.add (std::make_unique<AnimWidgetComponent>());
        // The component ID carries the layout key, which refreshAnimWidgets uses to find the
        // widget's entry again.
        widget->setComponentID (key);
        applyAnimSettings (*widget, key);
        addAndMakeVisible (widget);
    }

    // The new widgets start without bounds, so the editor is laid out again to place them.
    resized();
    repaint();
    overlay.updateSelectionPanels();
}

void VoskLayoutEditableEditor::applyAnimSettings (AnimWidgetComponent& widget, const juce::String& key)
{
    const auto* entry = store.getEntry (key);
    // Colours missing from the entry fall back to the given text, parsed by Colour::fromString.
    const auto colourOf = [entry] (const char* name, const char* fallback)
    {
        return juce::Colour::fromString (propertyOr (entry, name, fallback).toString());
    };

    widget.animType = (int) propertyOr (entry, "animType", 0);
    widget.brightness = (float) propertyOr (entry, "brightness", 1.0);
    widget.speed = (float) propertyOr (entry, "speed", 1.0);
    widget.size = (float) propertyOr (entry, "size", 1.0);
    widget.reactivity = (float) propertyOr (entry, "reactivity", 1.0);
    widget.cornerRadius = (float) propertyOr (entry, "corner", 6.0);
    widget.showBorder = (bool) propertyOr (entry, "border", true);
    widget.colour1 = colourOf ("colour1", "ff0096ff");
    widget.colour2 = colourOf ("colour2", "ff7700ff");
    widget.colour3 = colourOf ("colour3", "ff00e5cc");
    widget.bg = colourOf ("bg", "ff050810");

    // The bg colour keeps its RGB but gets zero alpha.
    if ((bool) propertyOr (entry, "transpBg", false))
        widget.bg = widget.bg.withAlpha (0.0f);

    // initState is called only after every setting has been written.
    widget.initState();
    widget.repaint();
}

void VoskLayoutEditableEditor::refreshAnimWidgets()
{
    // A widget whose key no longer has an entry gets every default value.
    for (auto* widget : animWidgets)
        applyAnimSettings (*widget, widget->getComponentID());
}
} // namespace vosk
