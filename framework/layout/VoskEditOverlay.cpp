/*
 * Runs the layout editor's edit mode as a layer the size of the editor, painted over it and taking
 * its mouse input. It hit-tests the editor's bindings, keeps a selection of SafePointers, and
 * turns presses and drags into one of four gestures: lasso, move, single resize or group scale.
 * Rectangles are read and set in editor coordinates through boundsInEditor and setBoundsInEditor,
 * and only on mouseUp are they written to the layout store, as fractions of the layout area. Moves
 * and resizes snap to nearby edges and centres, to a grid, or both, leaving guide lines for paint.
 * After each selection change, updateSelectionPanels decides whether the text field or the
 * animation inspector is shown.
 */
#include "framework/layout/VoskEditOverlay.h"

#include "framework/layout/VoskLayoutEditableEditor.h"

#include <algorithm>
#include <cmath>

namespace vosk
{
namespace
{
// Same accent colour value as the dark panels use.
const juce::Colour accent (0xff35e0c0);
// Side of the square resize handle at a selection's bottom-right corner, in pixels.
constexpr int handleSize = 12;

// Used to rank stacked hits so that the smallest component wins.
int areaOf (juce::Rectangle<int> r)
{
    return r.getWidth() * r.getHeight();
}

// Interiors overlap; touching edges do not count.
bool overlaps (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // e.g. {0,0,10,10} and {10,0,10,10} share only the line x = 10 and do not overlap; an empty
    // rectangle overlaps nothing.
    return a.getWidth() > 0 && a.getHeight() > 0 && b.getWidth() > 0 && b.getHeight() > 0
        && a.getX() < b.getRight() && b.getX() < a.getRight()
        && a.getY() < b.getBottom() && b.getY() < a.getBottom();
}
} // namespace

// Components whose key starts with "panel_" make storeGestureResult ask the editor to lay itself
// out again after they move.
bool VoskEditOverlay::isPanelKey (const juce::String& key)
{
    return key.startsWith ("panel_");
}

VoskEditOverlay::VoskEditOverlay()
{
    // Lets the overlay take keyboard focus, as mouseDown does after double-clicking a tab.
    setWantsKeyboardFocus (true);
}

juce::TextEditor& VoskEditOverlay::getTextField()
{
    // Created on first use as a hidden child sent to the back; later calls reuse the same field.
    if (textField == nullptr)
    {
        textField = std::make_unique<juce::TextEditor>();
        addChildComponent (*textField);
        textField->toBack();
    }

    return *textField;
}

VoskToolPanel& VoskEditOverlay::getToolPanel()
{
    // Created on first use; until then refreshToolPanel does nothing.
    if (toolPanel == nullptr)
        toolPanel = std::make_unique<VoskToolPanel>();

    return *toolPanel;
}

VoskEditOverlay::~VoskEditOverlay()
{
    // Detaching here removes the component listener, so the old editor no longer calls back into
    // an overlay being destroyed.
    setEditor (nullptr);
}

// Moves the component listener from the old editor to the new one and matches the new editor's
// size at once.
void VoskEditOverlay::setEditor (VoskLayoutEditableEditor* editorToEdit)
{
    if (editor != nullptr)
        editor->removeComponentListener (this);

    editor = editorToEdit;

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        followEditor();
    }
}

void VoskEditOverlay::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only resizes matter, because the overlay fills the editor's local bounds, and a move leaves
    // those unchanged.
    if (wasResized)
        followEditor();
}

void VoskEditOverlay::enterEditModeWhenShowing()
{
    // A host shows the editor some time after making it; the timer dies with the overlay.
    startTimer (100);
}

void VoskEditOverlay::timerCallback()
{
    // Polls every 100 ms until the editor is showing, then switches edit mode on once and stops.
    if (editor == nullptr || ! editor->isShowing())
        return;

    stopTimer();
    editor->setEditMode (true);
}

void VoskEditOverlay::followEditor()
{
    if (editor == nullptr)
        return;

    setBounds (editor->getLocalBounds());
    // Keeps the edit button in the editor's top-right corner, 8 pixels from the right edge.
    editor->getEditButton().setBounds (editor->getWidth() - 52, 4, 44, 18);
}

//==============================================================================
juce::Rectangle<int> VoskEditOverlay::boundsInEditor (const juce::Component& component) const
{
    auto* parent = component.getParentComponent();

    // Direct children of the editor already use editor coordinates; deeper components are
    // converted from their parent's space, and setBoundsInEditor does the reverse.
    if (editor == nullptr || parent == nullptr || parent == editor)
        return component.getBounds();

    return editor->getLocalArea (parent, component.getBounds());
}

void VoskEditOverlay::setBoundsInEditor (juce::Component& component, juce::Rectangle<int> bounds)
{
    auto* parent = component.getParentComponent();

    if (editor == nullptr || parent == nullptr || parent == editor)
        component.setBounds (bounds);
    else
        component.setBounds (parent->getLocalArea (editor, bounds));
}

juce::String VoskEditOverlay::keyOf (const juce::Component* component) const
{
    if (editor == nullptr || component == nullptr)
        return {};

    // Linear search of the bindings; an unbound component, or no editor, gives an empty key.
    for (const auto& binding : editor->getBindings())
        if (binding.component == component)
            return binding.key;

    return {};
}

bool VoskEditOverlay::isSelected (const juce::Component* component) const
{
    return component != nullptr
        && std::any_of (selection.begin(), selection.end(), [component] (const auto& s) { return s == component; });
}

std::vector<juce::Component*> VoskEditOverlay::getSelection() const
{
    // Returns only the pointers still alive; a stored SafePointer becomes null once its component
    // is deleted.
    std::vector<juce::Component*> live;

    for (const auto& s : selection)
        if (s != nullptr)
            live.push_back (s.getComponent());

    return live;
}

void VoskEditOverlay::setSelection (const std::vector<juce::Component*>& components)
{
    selection.assign (components.begin(), components.end());
    updateSelectionPanels();
    repaint();
}

void VoskEditOverlay::clearSelection()
{
    // Resets the selection and gesture state without repainting or updating the panels.
    selection.clear();
    dragStartBounds.clear();
    startFontScales.clear();
    textTarget = nullptr;
    dragMode = DragMode::none;
}

void VoskEditOverlay::dropDeadSelection()
{
    // Mouse handlers call this first so that no dead pointer is dereferenced later in them.
    selection.erase (std::remove_if (selection.begin(), selection.end(), [] (const auto& s) { return s == nullptr; }),
                     selection.end());
}

juce::Rectangle<int> VoskEditOverlay::selectionBounds() const
{
    // Union of the live selected bounds; empty when nothing is selected.
    juce::Rectangle<int> bounds;

    for (auto* c : getSelection())
        bounds = bounds.getUnion (boundsInEditor (*c));

    return bounds;
}

juce::StringArray VoskEditOverlay::selectedKeys() const
{
    juce::StringArray keys;

    for (auto* c : getSelection())
    {
        const auto key = keyOf (c);

        if (key.isNotEmpty())
            keys.add (key);
    }

    return keys;
}

juce::Rectangle<int> VoskEditOverlay::resizeHandle (juce::Rectangle<int> bounds)
{
    // e.g. bounds {20,30,100,50} give the handle {108,68,12,12}.
    return { bounds.getRight() - handleSize, bounds.getBottom() - handleSize, handleSize, handleSize };
}

std::vector<std::pair<juce::Component*, juce::String>> VoskEditOverlay::liveBindings() const
{
    std::vector<std::pair<juce::Component*, juce::String>> live;

    if (editor == nullptr)
        return live;

    // Only visible bound components take part in hit tests, snapping, the lasso and paint.
    for (const auto& binding : editor->getBindings())
        if (auto* c = binding.component.getComponent(); c != nullptr && c->isVisible())
            live.emplace_back (c, binding.key);

    return live;
}

void VoskEditOverlay::storeRect (juce::Component& component)
{
    if (editor == nullptr)
        return;

    // Stores the rectangle as fractions of the layout area: an area {0,0,400,200} and bounds
    // {100,50,200,100} give {0.25,0.25,0.5,0.5}. Nothing is written for an empty area or an
    // unbound component.
    const auto area = editor->getLayoutArea();

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto key = keyOf (&component);

    if (key.isEmpty())
        return;

    const auto b = boundsInEditor (component).toFloat();
    editor->getLayoutStore().setRect (key, { (b.getX() - area.getX()) / area.getWidth(),
                                             (b.getY() - area.getY()) / area.getHeight(),
                                             b.getWidth() / area.getWidth(),
                                             b.getHeight() / area.getHeight() });
}

std::pair<juce::Component*, juce::String> VoskEditOverlay::componentAt (juce::Point<int> point) const
{
    std::pair<juce::Component*, juce::String> best { nullptr, {} };
    int bestArea = 0;

    // Among the visible bindings that contain the point, the smallest area wins; on equal areas
    // the earlier binding is kept.
    for (const auto& [c, key] : liveBindings())
    {
        const auto b = boundsInEditor (*c);

        if (b.contains (point) && (best.first == nullptr || areaOf (b) < bestArea))
        {
            best = { c, key };
            bestArea = areaOf (b);
        }
    }

    return best;
}

std::pair<juce::Component*, juce::String> VoskEditOverlay::nextComponentAt (juce::Point<int> point,
                                                                             const juce::Component* current) const
{
    // Ranks everything under the point from smallest to largest (stable_sort keeps binding order
    // on ties) and returns the entry after current, wrapping to the smallest; if current is not
    // under the point, the smallest is returned.
    auto under = liveBindings();
    under.erase (std::remove_if (under.begin(), under.end(),
                                 [&] (const auto& b) { return ! boundsInEditor (*b.first).contains (point); }),
                 under.end());

    if (under.empty())
        return { nullptr, {} };

    std::stable_sort (under.begin(), under.end(), [this] (const auto& a, const auto& b)
                      { return areaOf (boundsInEditor (*a.first)) < areaOf (boundsInEditor (*b.first)); });

    for (size_t i = 0; i < under.size(); ++i)
        if (under[i].first == current)
            return under[(i + 1) % under.size()];

    return under.front();
}

//==============================================================================
int VoskEditOverlay::snapToGrid (int value) const
{
    // Rounds to the nearest multiple: with gridSize 10, 14 gives 10 and 17 gives 20.
    return gridSize * juce::roundToInt (value / (double) gridSize);
}

juce::Rectangle<int> VoskEditOverlay::snapRect (juce::Rectangle<int> r, bool resizing)
{
    // Guides are cleared on every call and refilled only for axes that snap to an edge.
    guides.clear();

    if (editor == nullptr || (! snapToEdges && ! gridOn))
        return r;

    // Candidates are the left, centre and right x, and the top, centre and bottom y, of the layout
    // area and of every unselected visible binding.
    std::vector<int> xs, ys;
    const auto addCandidates = [&] (juce::Rectangle<int> b)
    {
        xs.insert (xs.end(), { b.getX(), b.getX() + b.getWidth() / 2, b.getX() + b.getWidth() });
        ys.insert (ys.end(), { b.getY(), b.getY() + b.getHeight() / 2, b.getY() + b.getHeight() });
    };

    const auto area = editor->getLayoutArea();
    addCandidates ({ juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                     juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) });

    for (const auto& [c, key] : liveBindings())
        if (! isSelected (c))
            addCandidates (boundsInEditor (*c));

    // Returns the candidate snapped to, if any, and the offset from the probe that matched.
    struct Snap { bool snapped = false; int candidate = 0; int offset = 0; };

    const auto nearest = [this] (const std::vector<int>& probes, const std::vector<int>& candidates)
    {
        Snap snap;
        // Starting one past the limit means only distances up to snapDistance can win; among
        // equally near pairs the first found is kept.
        int best = snapDistance + 1;

        for (auto probe : probes)
            for (auto candidate : candidates)
                if (std::abs (candidate - probe) < best)
                {
                    best = std::abs (candidate - probe);
                    snap = { true, candidate, candidate - probe };
                }

        snap.snapped = best <= snapDistance;
        return snap;
    };

    Snap sx, sy;

    if (snapToEdges)
    {
        if (resizing)
        {
            // A resize probes only the right and bottom edges, moving them and keeping each side
            // at least 10; a move probes all three lines per axis and shifts the whole rectangle.
            sx = nearest ({ r.getRight() }, xs);
            sy = nearest ({ r.getBottom() }, ys);

            if (sx.snapped)
                r.setWidth (juce::jmax (10, sx.candidate - r.getX()));
            if (sy.snapped)
                r.setHeight (juce::jmax (10, sy.candidate - r.getY()));
        }
        else
        {
            sx = nearest ({ r.getX(), r.getX() + r.getWidth() / 2, r.getRight() }, xs);
            sy = nearest ({ r.getY(), r.getY() + r.getHeight() / 2, r.getBottom() }, ys);

            if (sx.snapped)
                r.translate (sx.offset, 0);
            if (sy.snapped)
                r.translate (0, sy.offset);
        }
    }

    if (gridOn)
    {
        // The grid is used only on an axis that did not snap to an edge.
        if (! sx.snapped)
        {
            if (resizing)
                r.setWidth (juce::jmax (10, snapToGrid (r.getRight()) - r.getX()));
            else
                r.setX (snapToGrid (r.getX()));
        }

        if (! sy.snapped)
        {
            if (resizing)
                r.setHeight (juce::jmax (10, snapToGrid (r.getBottom()) - r.getY()));
            else
                r.setY (snapToGrid (r.getY()));
        }
    }

    // Each guide spans the whole overlay at the snapped coordinate.
    if (sx.snapped)
        guides.emplace_back ((float) sx.candidate, 0.0f, (float) sx.candidate, (float) getHeight());
    if (sy.snapped)
        guides.emplace_back (0.0f, (float) sy.candidate, (float) getWidth(), (float) sy.candidate);

    return r;
}

//==============================================================================
void VoskEditOverlay::mouseDown (const juce::MouseEvent& e)
{
    // The gesture is chosen in priority order: a double-click on a tab binding, the single resize
    // handle, the group handle, a hit component, and otherwise a lasso.
    dropDeadSelection();
    const auto p = e.getPosition();
    const bool shift = e.mods.isShiftDown();

    if (e.getNumberOfClicks() > 1)
    {
        const auto [hit, key] = componentAt (p);

        // Double-clicking a button whose key starts with "tab" clicks it, raises the overlay again
        // and clears the selection, without starting a drag.
        if (auto* tab = dynamic_cast<juce::Button*> (hit); tab != nullptr && key.startsWith ("tab"))
        {
            tab->triggerClick();
            toFront (false);
            grabKeyboardFocus();
            selection.clear();
            updateSelectionPanels();
            dragMode = DragMode::none;
            repaint();
            return;
        }
    }

    // The handles are checked before component hits, so a press on a handle resizes even where
    // another component lies underneath.
    if (selection.size() == 1 && resizeHandle (boundsInEditor (*selection.front())).contains (p))
    {
        dragMode = DragMode::resize;
        resizeStart = boundsInEditor (*selection.front());
        return;
    }

    if (selection.size() > 1 && resizeHandle (selectionBounds()).contains (p))
    {
        dragMode = DragMode::scaleGroup;
        groupStart = selectionBounds();
        dragStartBounds.clear();
        startFontScales.clear();

        // Remembers each member's start rectangle and its entry's fontScale, 1.0 when absent, for
        // scaling during the drag and for storing on mouseUp.
        for (auto* c : getSelection())
        {
            dragStartBounds[c] = boundsInEditor (*c);
            const auto* entry = editor != nullptr ? editor->getLayoutStore().getEntry (keyOf (c)) : nullptr;
            startFontScales[c] = entry != nullptr && entry->hasProperty ("fontScale")
                                   ? (double) entry->getProperty ("fontScale") : 1.0;
        }

        groupScale = 1.0;
        return;
    }

    auto hit = componentAt (p).first;

    // A plain click again on the single selected component picks the next one under the point, so
    // repeated clicks walk through stacked components.
    if (! shift && selection.size() == 1 && selection.front() == hit)
        if (auto* next = nextComponentAt (p, hit).first)
            hit = next;

    if (hit != nullptr)
    {
        if (shift)
        {
            // Shift toggles the hit in or out of the selection; a plain click on a component that
            // is already selected keeps a multi-selection, so the whole group can be dragged.
            if (isSelected (hit))
                selection.erase (std::remove_if (selection.begin(), selection.end(),
                                                 [hit] (const auto& s) { return s == hit; }),
                                 selection.end());
            else
                selection.emplace_back (hit);
        }
        else if (! isSelected (hit))
        {
            selection.assign (1, hit);
        }

        dragMode = DragMode::move;
        dragStart = p;
        dragStartBounds.clear();

        // Start bounds of every selected component; a move offsets all of them by the same amount.
        for (auto* c : getSelection())
            dragStartBounds[c] = boundsInEditor (*c);
    }
    else
    {
        // With Shift the current selection stays, so the lasso adds to it.
        if (! shift)
            selection.clear();

        dragMode = DragMode::lasso;
        dragStart = p;
        lasso = { p.x, p.y, 0, 0 };
    }

    updateSelectionPanels();
    repaint();
}

void VoskEditOverlay::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (dragMode == DragMode::lasso)
    {
        lasso = juce::Rectangle<int> (dragStart, p);
        repaint();
        return;
    }

    dropDeadSelection();

    if (selection.empty() || dragMode == DragMode::none)
        return;

    if (dragMode == DragMode::scaleGroup)
    {
        const auto& g = groupStart;
        // Scale factors come from the pointer's distance to the group's top-left, at least 20
        // pixels, over the group size; e.g. a width of 100 and a pointer 150 to the right give sx
        // 1.5.
        const double sx = juce::jmax (20, p.x - g.getX()) / (double) juce::jmax (1, g.getWidth());
        const double sy = juce::jmax (20, p.y - g.getY()) / (double) juce::jmax (1, g.getHeight());
        // Only the vertical factor is kept as the font scale stored on mouseUp.
        groupScale = sy;

        for (auto* c : getSelection())
        {
            const auto found = dragStartBounds.find (c);

            if (found == dragStartBounds.end())
                continue;

            const auto r = found->second;
            // Each member keeps its position relative to the group's top-left, scaled, and stays
            // at least 4 pixels wide and high.
            setBoundsInEditor (*c, { g.getX() + juce::roundToInt ((r.getX() - g.getX()) * sx),
                                     g.getY() + juce::roundToInt ((r.getY() - g.getY()) * sy),
                                     juce::jmax (4, juce::roundToInt (r.getWidth() * sx)),
                                     juce::jmax (4, juce::roundToInt (r.getHeight() * sy)) });
        }
    }
    else if (dragMode == DragMode::resize)
    {
        juce::Rectangle<int> r (resizeStart.getX(), resizeStart.getY(),
                                juce::jmax (10, p.x - resizeStart.getX()),
                                juce::jmax (10, p.y - resizeStart.getY()));

        // Holding Shift turns snapping off for this drag step.
        if (e.mods.isShiftDown())
            guides.clear();
        else
            r = snapRect (r, true);

        setBoundsInEditor (*selection.front(), r);
    }
    else if (dragMode == DragMode::move)
    {
        int dx = p.x - dragStart.x;
        int dy = p.y - dragStart.y;
        guides.clear();

        juce::Rectangle<int> united;
        // The union of the start bounds is snapped as one box, and the same correction applies to
        // every member, so the group keeps its shape.
        for (const auto& [c, start] : dragStartBounds)
            united = united.getUnion (start);

        if (! e.mods.isShiftDown())
        {
            const auto moved = united.translated (dx, dy);
            const auto snapped = snapRect (moved, false);
            // e.g. a snap 3 pixels to the left turns a dx of 40 into 37.
            dx += snapped.getX() - moved.getX();
            dy += snapped.getY() - moved.getY();
        }

        for (auto* c : getSelection())
            if (const auto found = dragStartBounds.find (c); found != dragStartBounds.end())
                setBoundsInEditor (*c, found->second.translated (dx, dy));
    }

    repaint();
}

void VoskEditOverlay::mouseUp (const juce::MouseEvent&)
{
    dropDeadSelection();
    const auto gesture = dragMode;

    // A lasso adds every unselected visible binding it overlaps; the three edit gestures are
    // stored; then all gesture state is reset.
    if (gesture == DragMode::lasso)
    {
        for (const auto& [c, key] : liveBindings())
            if (! isSelected (c) && overlaps (lasso, boundsInEditor (*c)))
                selection.emplace_back (c);
    }
    else if (gesture == DragMode::move || gesture == DragMode::resize || gesture == DragMode::scaleGroup)
    {
        storeGestureResult (gesture == DragMode::scaleGroup);
    }

    dragMode = DragMode::none;
    guides.clear();
    lasso = {};
    dragStartBounds.clear();
    startFontScales.clear();
    updateSelectionPanels();
    repaint();
}

void VoskEditOverlay::storeGestureResult (bool wasGroupScale)
{
    if (editor == nullptr)
        return;

    // Writes every selected rectangle, then for a group scale multiplies each entry's starting
    // fontScale by groupScale, clamped to 0.2 to 8.0, e.g. 1.2 times 1.5 gives 1.8.
    const auto live = getSelection();
    auto* first = live.empty() ? nullptr : live.front();

    // A click that moved nothing must not rewrite the rectangles, rounded, and call them unsaved.
    const bool changed = std::any_of (live.begin(), live.end(), [this, first] (juce::Component* c)
    {
        // dragMode still holds the gesture here because mouseUp resets it only after this call; a
        // resize compares just the first component with resizeStart.
        if (dragMode == DragMode::resize)
            return c == first && boundsInEditor (*c) != resizeStart;

        const auto found = dragStartBounds.find (c);
        return found != dragStartBounds.end() && boundsInEditor (*c) != found->second;
    });

    if (! changed)
        return;

    bool panelMoved = false;

    for (auto* c : live)
    {
        storeRect (*c);
        panelMoved = panelMoved || isPanelKey (keyOf (c));
    }

    // A scale within 0.001 of 1 leaves the stored font scales untouched.
    if (wasGroupScale && groupScale > 0.0 && std::abs (groupScale - 1.0) > 0.001)
    {
        auto& store = editor->getLayoutStore();

        for (auto* c : live)
        {
            const auto key = keyOf (c);

            if (key.isEmpty())
                continue;

            const auto found = startFontScales.find (c);
            const double start = found != startFontScales.end() ? found->second : 1.0;
            store.getOrCreateEntry (key)->setProperty ("fontScale", juce::jlimit (0.2, 8.0, start * groupScale));
            store.markChanged();
        }
    }

    // The editor lays itself out again when a panel moved or when fonts were scaled.
    if (panelMoved || wasGroupScale)
        editor->resized();
}

//==============================================================================
void VoskEditOverlay::paint (juce::Graphics& g)
{
    // Dims the editor, outlines every visible binding (selected ones thicker, in accent), then
    // draws the handle and caption or group box, the lasso, the guides, the text field's backing
    // and the header.
    g.fillAll (juce::Colours::black.withAlpha (0.25f));

    for (const auto& [c, key] : liveBindings())
    {
        const bool selected = isSelected (c);
        g.setColour (selected ? accent : juce::Colours::white.withAlpha (0.4f));
        g.drawRect (boundsInEditor (*c), selected ? 2 : 1);
    }

    const auto live = getSelection();

    if (live.size() == 1)
    {
        const auto b = boundsInEditor (*live.front());
        g.setColour (accent);
        g.fillRect (resizeHandle (b));
        g.setFont (juce::Font (12.0f));
        // Caption above a single selection: its key followed by width x height, at least 120
        // pixels wide.
        g.drawText (keyOf (live.front()) + "  " + juce::String (b.getWidth()) + "x" + juce::String (b.getHeight()),
                    juce::Rectangle<int> (b.getX(), b.getY() - 16, juce::jmax (120, b.getWidth()), 14),
                    juce::Justification::topLeft, false);
    }
    else if (live.size() > 1)
    {
        const auto b = selectionBounds();
        g.setColour (accent.withAlpha (0.85f));
        g.drawRect (b.expanded (2), 1);
        g.fillRect (resizeHandle (b));
    }

    if (dragMode == DragMode::lasso)
    {
        g.setColour (accent.withAlpha (0.15f));
        g.fillRect (lasso);
        g.setColour (accent);
        g.drawRect (lasso, 1);
    }

    g.setColour (juce::Colour (0xffff3b9a));
    for (const auto& line : guides)
        g.drawLine (line, 1.0f);

    if (textField != nullptr && textField->isVisible())
    {
        // Backing drawn around where updateSelectionPanels places the field: 6 pixels to its left
        // and 4 above it.
        const juce::Rectangle<float> back ((float) juce::jmax (8, getWidth() - 270) - 6.0f, 48.0f, 272.0f, 34.0f);
        g.setColour (juce::Colour (0xf00b0e11));
        g.fillRoundedRectangle (back, 6.0f);
        g.setColour (accent.withAlpha (0.6f));
        g.drawRoundedRectangle (back, 6.0f, 1.0f);
    }

    const int stripHeight = juce::jmin (22, getHeight());
    const juce::Rectangle<int> header (8, 2, juce::jmax (0, getWidth() - 16), juce::jmax (0, stripHeight - 4));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.setColour (accent);
    g.drawText ("EDIT MODE  -  seleccion: " + juce::String ((int) live.size()) + "  (clic/lazo, Shift suma, Ctrl+A todo)",
                header, juce::Justification::centredLeft, true);

    // Warns while the store holds changes that have not been saved.
    if (editor != nullptr && editor->getLayoutStore().dirty)
    {
        g.setColour (juce::Colour (0xffffc107));
        g.drawText ("SIN GUARDAR", header, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void VoskEditOverlay::cycleGrid()
{
    // Steps off, 5, 10, 20, 50, off; the range checks also move any other size up to the next
    // step, e.g. 7 goes to 10.
    if (! gridOn)
    {
        gridOn = true;
        gridSize = 5;
    }
    else if (gridSize <= 9)
        gridSize = 10;
    else if (gridSize <= 19)
        gridSize = 20;
    else if (gridSize <= 49)
        gridSize = 50;
    else
        gridOn = false;

    refreshToolPanel();
    repaint();
}

void VoskEditOverlay::updateSelectionPanels()
{
    dropDeadSelection();
    textTarget = nullptr;
    AnimWidgetComponent* inspected = nullptr;

    // Only a single selection gets an editing panel: the inspector for an animation widget, the
    // text field for a button or label, and nothing otherwise.
    if (selection.size() == 1)
    {
        auto* only = selection.front().getComponent();
        inspected = dynamic_cast<AnimWidgetComponent*> (only);

        if (inspected == nullptr
            && (dynamic_cast<juce::Button*> (only) != nullptr || dynamic_cast<juce::Label*> (only) != nullptr))
            textTarget = only;
    }

    if (textTarget != nullptr)
    {
        auto& field = getTextField();

        if (auto* button = dynamic_cast<juce::Button*> (textTarget.getComponent()))
            field.setText (button->getButtonText(), juce::dontSendNotification);
        else if (auto* label = dynamic_cast<juce::Label*> (textTarget.getComponent()))
            field.setText (label->getText(), juce::dontSendNotification);

        field.setBounds (juce::jmax (8, getWidth() - 270), 52, 260, 24);
        field.setVisible (true);
    }
    else if (textField != nullptr)
    {
        textField->setVisible (false);
    }

    if (inspected != nullptr)
    {
        // The component ID serves as the widget's layout key in the inspector.
        inspector.loadFrom (inspected, inspected->getComponentID());
        inspector.setVisible (true);
        // toFront(false) raises the inspector without giving it keyboard focus.
        inspector.toFront (false);
    }
    else
    {
        inspector.setVisible (false);
    }

    refreshToolPanel();
}

void VoskEditOverlay::refreshToolPanel()
{
    if (toolPanel != nullptr)
        toolPanel->refresh();
}
} // namespace vosk
