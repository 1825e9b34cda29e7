#pragma once

#include "framework/layout/VoskLayoutEditableEditor.h"
#include "support/MinimalPlugin.h"

#include <ostream>
#include <vector>

namespace juce
{
// Readable failures for the values the edit-mode tests compare.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
inline void PrintTo (const Point<int>& p, std::ostream* os) { *os << p.toString(); }
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "[" << a.joinIntoString (" | ") << "]"; }
} // namespace juce

namespace testsupport
{
// A 1000x600 layout-editable editor whose layout area is its whole bounds. It lays out what a
// test places on it, and its animation widgets under their component IDs, on every resize,
// the way a plug-in's editor does; a reload of the layout file rebuilds the widgets.
class EditModeTestEditor : public vosk::VoskLayoutEditableEditor
{
public:
    explicit EditModeTestEditor (VoskPluginBase& p)
        : vosk::VoskLayoutEditableEditor (p, 1000, 600, 1000, 600, 2000, 1200) {}

    juce::Rectangle<float> getLayoutArea() override { return getLocalBounds().toFloat(); }

    void reapplyLayout() override { rebuildAnimWidgets(); }

    void place (juce::Component& component, const juce::String& key, juce::Rectangle<int> builtIn)
    {
        placed.push_back ({ &component, key, builtIn });
        addAndMakeVisible (component);
        applyLayoutEntry (component, key, builtIn);
    }

    void resized() override
    {
        VoskResizableEditor::resized();
        ++resizedCount;

        for (auto& p : placed)
            if (p.component != nullptr)
                applyLayoutEntry (*p.component, p.key, p.builtIn);

        for (auto* widget : animWidgets)
            applyLayoutEntry (*widget, widget->getComponentID(), {});
    }

    using vosk::VoskLayoutEditableEditor::animWidgets;
    using vosk::VoskLayoutEditableEditor::textColourListener;
    using vosk::VoskLayoutEditableEditor::textColour2Listener;

    int resizedCount = 0;

private:
    struct Placed
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::String key;
        juce::Rectangle<int> builtIn;
    };

    std::vector<Placed> placed;
};

inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<int> position,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position.toFloat(), now, clicks, false };
}

// Drives the overlay the way a user does: presses, drags and releases, and keys.
struct OverlayDriver
{
    vosk::VoskEditOverlay& overlay;

    void press (juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        overlay.mouseDown (mouseAt (overlay, p, mods, clicks));
    }

    void click (juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        press (p, mods, clicks);
        overlay.mouseUp (mouseAt (overlay, p, mods, clicks));
    }

    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        overlay.mouseDrag (mouseAt (overlay, to, mods));
        overlay.mouseUp (mouseAt (overlay, to, mods));
    }

    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
    {
        return overlay.keyPressed (juce::KeyPress (code, mods, character));
    }
};
// A property of a component's stored layout entry, or void when the entry is missing.
inline juce::var storedProperty (const vosk::VoskLayoutStore& store, const juce::String& key, const char* property)
{
    auto* entry = store.getEntry (key);
    return entry != nullptr ? entry->getProperty (property) : juce::var();
}

// The colour pickers of edit mode open as call-out boxes on the desktop.
inline int countCallOutBoxes()
{
    int boxes = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)) != nullptr)
            ++boxes;

    return boxes;
}
} // namespace testsupport
