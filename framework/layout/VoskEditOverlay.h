#pragma once

#include "framework/layout/VoskAnimInspector.h"
#include "framework/layout/VoskToolPanel.h"

#include <map>
#include <utility>
#include <vector>

namespace vosk
{
class VoskLayoutEditableEditor;

/** The layout editor in place: a transparent layer over the editor that takes every mouse and
    key event while edit mode is on. It selects the components the layout placed, moves them
    with snapping to the edges and centres of the others and to a grid, resizes one from its
    corner, scales a group with its fonts, and writes every change back into the layout store
    as fractions of the layout area. Its coordinates are the editor's. */
class VoskEditOverlay : public juce::Component,
                        private juce::ComponentListener,
                        private juce::Timer
{
public:
    enum class DragMode
    {
        none = 0,
        move,
        resize,
        lasso,
        scaleGroup
    };

    VoskEditOverlay();
    ~VoskEditOverlay() override;

    /** Points the overlay at the editor it edits; from then on it follows the editor's size. */
    void setEditor (VoskLayoutEditableEditor* editorToEdit);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    juce::Rectangle<int> boundsInEditor (const juce::Component& component) const;
    void setBoundsInEditor (juce::Component& component, juce::Rectangle<int> bounds);
    juce::String keyOf (const juce::Component* component) const;
    bool isSelected (const juce::Component* component) const;
    juce::Rectangle<int> selectionBounds() const;
    juce::StringArray selectedKeys() const;
    static juce::Rectangle<int> resizeHandle (juce::Rectangle<int> bounds);

    /** Writes the component's bounds into the store as fractions of the layout area. */
    void storeRect (juce::Component& component);

    /** The smallest bound component under the point, and its key. */
    std::pair<juce::Component*, juce::String> componentAt (juce::Point<int> point) const;

    /** The next larger bound component under the point after current, for clicking through. */
    std::pair<juce::Component*, juce::String> nextComponentAt (juce::Point<int> point, const juce::Component* current) const;

    juce::Rectangle<int> snapRect (juce::Rectangle<int> rect, bool resizing);
    int snapToGrid (int value) const;

    void cycleGrid();
    void updateSelectionPanels();
    void refreshToolPanel();
    void commitText();

    void alignSelection (int mode, bool againstArea);
    void setZOrder (bool front);
    void cycleSliderDrag();

    /** The live selected components, in selection order. */
    std::vector<juce::Component*> getSelection() const;
    void setSelection (const std::vector<juce::Component*>& components);

    /** Forgets the selection, the gesture's start rectangles and the text target, for when the
        components they point at are about to be deleted. */
    void clearSelection();

    /** Puts the editor into edit mode as soon as it is on screen. */
    void enterEditModeWhenShowing();

    //==============================================================================
    VoskLayoutEditableEditor* editor = nullptr;
    std::vector<juce::Component::SafePointer<juce::Component>> selection;
    std::map<juce::Component*, juce::Rectangle<int>> dragStartBounds;
    DragMode dragMode = DragMode::none;
    juce::Point<int> dragStart;
    juce::Rectangle<int> lasso;
    juce::Rectangle<int> resizeStart;
    juce::Rectangle<int> groupStart;
    std::map<juce::Component*, double> startFontScales;
    double groupScale = 1.0;
    bool gridOn = true;
    bool snapToEdges = true;
    int gridSize = 10;
    int snapDistance = 7;
    std::vector<juce::Line<float>> guides;
    juce::Component::SafePointer<juce::Component> textTarget;
    VoskAnimInspector inspector;

    /** The caption field and the tool panel are made when first asked for (setting editing up
        asks for the panel): JUCE has every juce::TextEditor poll the pointer's position ten
        times a second for as long as it lives, which an editor whose layout is never edited
        should not pay for. */
    juce::TextEditor& getTextField();
    VoskToolPanel& getToolPanel();

private:
    std::unique_ptr<juce::TextEditor> textField;
    std::unique_ptr<VoskToolPanel> toolPanel;

    static bool isPanelKey (const juce::String& key);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;
    void followEditor();

    /** The bound components that are alive and visible, with their keys, in binding order. */
    std::vector<std::pair<juce::Component*, juce::String>> liveBindings() const;
    void dropDeadSelection();
    void nudgeSelection (int dx, int dy);
    void storeGestureResult (bool wasGroupScale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskEditOverlay)
};
} // namespace vosk
