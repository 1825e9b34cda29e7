// The overlay's keyboard shortcuts and the edits it makes to the selection as a whole.
#include "framework/layout/VoskEditOverlay.h"

#include "framework/layout/VoskLayoutEditableEditor.h"

#include <algorithm>

namespace vosk
{
namespace
{
// Matches the key code against either case of the letter: `upperCase - 'A' + 'a'` gives the
// lower-case code, so 'S' accepts both 83 and 115.
bool isLetter (int keyCode, char upperCase)
{
    // On X11 an unshifted letter arrives lower-case, on Windows upper-case.
    return keyCode == upperCase || keyCode == upperCase - 'A' + 'a';
}
} // namespace

//==============================================================================
bool VoskEditOverlay::keyPressed (const juce::KeyPress& key)
{
    // With no editor there is no store or edit mode, so the key is left unhandled for other
    // listeners.
    if (editor == nullptr)
        return false;

    // Deleted components are dropped first, so the emptiness checks and `selectedKeys()` below see
    // only live ones.
    dropDeadSelection();
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCtrlDown();
    const bool shift = mods.isShiftDown();
    auto& store = editor->getLayoutStore();

    // Escape and F2 leave edit mode whatever is selected or held.
    if (code == juce::KeyPress::escapeKey || code == juce::KeyPress::F2Key)
    {
        editor->setEditMode (false);
        return true;
    }

    if (! selection.empty())
    {
        // Shift moves ten pixels per arrow press instead of one. With nothing selected the arrows
        // fall through and end up unhandled.
        const int step = shift ? 10 : 1;

        if (code == juce::KeyPress::leftKey)  { nudgeSelection (-step, 0); return true; }
        if (code == juce::KeyPress::rightKey) { nudgeSelection (step, 0);  return true; }
        if (code == juce::KeyPress::upKey)    { nudgeSelection (0, -step); return true; }
        if (code == juce::KeyPress::downKey)  { nudgeSelection (0, step);  return true; }
    }

    // Ctrl shortcuts are kept apart from the plain letters, so Ctrl+R or Ctrl+G does not revert or
    // cycle the grid. Ctrl+Shift+Z and Ctrl+Y both redo. The repaint shows the layout the store
    // now holds.
    if (ctrl)
    {
        if (isLetter (code, 'S')) { editor->saveLayout(); return true; }
        if (isLetter (code, 'Z')) { shift ? store.redo() : store.undo(); repaint(); return true; }
        if (isLetter (code, 'Y')) { store.redo(); repaint(); return true; }
    }
    else
    {
        // Shift does not block these letters: Shift+B picks a background image where plain B picks
        // a colour.
        if (isLetter (code, 'R')) { editor->revertToFile(); return true; }
        if (isLetter (code, 'G')) { cycleGrid(); return true; }
        if (isLetter (code, 'B')) { shift ? editor->pickBackgroundImage() : editor->pickBackgroundColour(); return true; }
        if (isLetter (code, 'N')) { editor->addAnimWidget(); return true; }
        if (isLetter (code, 'T')) { editor->pickThemeColour(); return true; }
    }

    // Page Up brings the selection to the front and Page Down sends it to the back, and the choice
    // is also written to the store.
    if (! selection.empty() && (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey))
    {
        setZOrder (code == juce::KeyPress::pageUpKey);
        return true;
    }

    // With nothing selected the key list is empty: assigning then returns at once, and removing
    // only lays the editor out again.
    if (! ctrl && isLetter (code, 'I'))
    {
        if (shift)
            editor->removeImageFromSelection (selectedKeys());
        else
            editor->assignImageToSelection (selectedKeys());

        return true;
    }

    // Comma and period are matched on the typed character rather than the key code. They step the
    // animation type only when exactly one entry is selected and it is an AnimWidget; otherwise
    // they fall through.
    const auto character = key.getTextCharacter();

    if ((character == ',' || character == '.') && selection.size() == 1)
    {
        const auto k = keyOf (selection.front());

        if (auto* entry = store.getEntry (k); entry != nullptr && entry->getProperty ("widget").toString() == "AnimWidget")
        {
            editor->stepAnimType (k, character == ',' ? -1 : 1);
            return true;
        }
    }

    // Ctrl+A replaces the selection with every live, visible bound component, in binding order.
    if (ctrl && isLetter (code, 'A'))
    {
        selection.clear();
        for (const auto& [c, k] : liveBindings())
            selection.emplace_back (c);

        updateSelectionPanels();
        repaint();
        return true;
    }

    // The keys are taken before the selection is cleared, and the selection is cleared before
    // resetting. Resetting an AnimWidget entry rebuilds the widgets, and the selection must not
    // still point at them.
    if (! selection.empty() && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        const auto keys = selectedKeys();
        selection.clear();

        for (const auto& k : keys)
            editor->resetSelectedEntry (k);

        updateSelectionPanels();
        repaint();
        return true;
    }

    // Unhandled keys return false, so JUCE passes them on up the component hierarchy.
    return false;
}

// Each selected component is shifted in editor coordinates, and its rectangle is stored as
// fractions of the layout area.
void VoskEditOverlay::nudgeSelection (int dx, int dy)
{
    bool panelMoved = false;

    for (auto* c : getSelection())
    {
        setBoundsInEditor (*c, boundsInEditor (*c).translated (dx, dy));
        storeRect (*c);
        // Only records whether any moved component is a panel. The editor then lays out once after
        // the loop, not once per component.
        panelMoved = panelMoved || isPanelKey (keyOf (c));
    }

    if (panelMoved)
        editor->resized();

    updateSelectionPanels();
    repaint();
}

//==============================================================================
void VoskEditOverlay::commitText()
{
    // The key is empty when the text target is gone or not bound; in that case nothing is written.
    const auto key = keyOf (textTarget.getComponent());

    if (editor == nullptr || key.isEmpty())
        return;

    const auto text = getTextField().getText();

    // Buttons and labels show the new text at once, without a change notification for labels. Any
    // other component type only gets the store's "text" property.
    if (auto* button = dynamic_cast<juce::Button*> (textTarget.getComponent()))
        button->setButtonText (text);
    else if (auto* label = dynamic_cast<juce::Label*> (textTarget.getComponent()))
        label->setText (text, juce::dontSendNotification);

    auto& store = editor->getLayoutStore();
    store.getOrCreateEntry (key)->setProperty ("text", text);
    store.markChanged();
    repaint();
}

//==============================================================================
void VoskEditOverlay::alignSelection (int mode, bool againstArea)
{
    dropDeadSelection();

    // Modes outside the range from alignLeft to distributeVertically are ignored.
    if (editor == nullptr || selection.empty() || mode < VoskAlignButton::alignLeft || mode > VoskAlignButton::distributeVertically)
        return;

    const auto live = getSelection();
    const auto areaF = editor->getLayoutArea();
    // The layout area is rounded to whole pixels so the offsets below stay integers.
    const juce::Rectangle<int> a (juce::roundToInt (areaF.getX()), juce::roundToInt (areaF.getY()),
                                  juce::roundToInt (areaF.getWidth()), juce::roundToInt (areaF.getHeight()));
    const bool distribute = mode == VoskAlignButton::distributeHorizontally || mode == VoskAlignButton::distributeVertically;

    // Lays the editor out once if any aligned component is a panel, so its contents follow it.
    const auto relayoutPanels = [this, &live]
    {
        for (auto* c : live)
            if (isPanelKey (keyOf (c)))
            {
                editor->resized();
                return;
            }
    };

    if (distribute)
    {
        // The two outermost components stay where they are and the inner ones are spaced between
        // them, so fewer than three leaves nothing to move.
        if (live.size() < 3)
            return;

        const bool horizontal = mode == VoskAlignButton::distributeHorizontally;
        const auto centreOf = [this, horizontal] (juce::Component* c)
        {
            const auto b = boundsInEditor (*c);
            return horizontal ? b.getX() + b.getWidth() / 2 : b.getY() + b.getHeight() / 2;
        };

        auto sorted = live;
        // A stable sort keeps selection order among components whose centres are equal.
        std::stable_sort (sorted.begin(), sorted.end(), [&] (auto* x, auto* y) { return centreOf (x) < centreOf (y); });

        const int c0 = centreOf (sorted.front());
        const int c1 = centreOf (sorted.back());
        const auto n = (int) sorted.size();

        for (int i = 1; i < n - 1; ++i)
        {
            auto* c = sorted[(size_t) i];
            // Example: outer centres 0 and 90 with n = 4 give the inner centres 30 and 60.
            const int centre = c0 + juce::roundToInt (i * (c1 - c0) / (double) (n - 1));
            auto b = boundsInEditor (*c);

            if (horizontal)
                b.setX (centre - b.getWidth() / 2);
            else
                b.setY (centre - b.getHeight() / 2);

            setBoundsInEditor (*c, b);
            storeRect (*c);
        }
    }
    else if (againstArea || live.size() == 1)
    {
        // With one component, or against the area, the whole selection moves as one block and
        // keeps its inner spacing.
        const auto r = live.size() == 1 ? boundsInEditor (*live.front()) : selectionBounds();
        int dx = 0, dy = 0;

        switch (mode)
        {
            case VoskAlignButton::alignLeft:          dx = a.getX() - r.getX(); break;
            // Example: area x = 0, width 400, and a block at x = 20, width 100, gives dx = 200 −
            // 50 − 20 = 130. The block then spans 150 to 250, centred on 200.
            case VoskAlignButton::centreHorizontally: dx = a.getX() + a.getWidth() / 2 - r.getWidth() / 2 - r.getX(); break;
            case VoskAlignButton::alignRight:         dx = a.getX() + a.getWidth() - r.getX() - r.getWidth(); break;
            case VoskAlignButton::alignTop:           dy = a.getY() - r.getY(); break;
            case VoskAlignButton::centreVertically:   dy = a.getY() + a.getHeight() / 2 - r.getHeight() / 2 - r.getY(); break;
            case VoskAlignButton::alignBottom:        dy = a.getY() + a.getHeight() - r.getHeight() - r.getY(); break;
            default: break;
        }

        for (auto* c : live)
        {
            setBoundsInEditor (*c, boundsInEditor (*c).translated (dx, dy));
            storeRect (*c);
        }

        relayoutPanels();
    }
    else
    {
        // With several components, each one is aligned to the matching edge or centre of the
        // selection's bounding box.
        const auto r = selectionBounds();

        for (auto* c : live)
        {
            auto b = boundsInEditor (*c);

            switch (mode)
            {
                case VoskAlignButton::alignLeft:          b.setX (r.getX()); break;
                case VoskAlignButton::centreHorizontally: b.setX (r.getX() + r.getWidth() / 2 - b.getWidth() / 2); break;
                case VoskAlignButton::alignRight:         b.setX (r.getX() + r.getWidth() - b.getWidth()); break;
                case VoskAlignButton::alignTop:           b.setY (r.getY()); break;
                case VoskAlignButton::centreVertically:   b.setY (r.getY() + r.getHeight() / 2 - b.getHeight() / 2); break;
                case VoskAlignButton::alignBottom:        b.setY (r.getY() + r.getHeight() - b.getHeight()); break;
                default: break;
            }

            setBoundsInEditor (*c, b);
            storeRect (*c);
        }

        relayoutPanels();
    }

    refreshToolPanel();
    repaint();
}

void VoskEditOverlay::setZOrder (bool front)
{
    if (editor == nullptr)
        return;

    auto& store = editor->getLayoutStore();

    // Each component is moved in selection order, so the last selected ends topmost for front and
    // bottommost for back. Bringing it to front does not take focus.
    for (auto* c : getSelection())
    {
        if (front)
            c->toFront (false);
        else
            c->toBack();

        const auto key = keyOf (c);

        // Only bound components get the "z" property recorded.
        if (key.isNotEmpty())
        {
            store.getOrCreateEntry (key)->setProperty ("z", front ? "front" : "back");
            store.markChanged();
        }
    }

    repaint();
}

void VoskEditOverlay::cycleSliderDrag()
{
    if (editor == nullptr)
        return;

    auto& store = editor->getLayoutStore();
    const auto live = getSelection();
    const auto firstSlider = std::find_if (live.begin(), live.end(),
                                           [] (auto* c) { return dynamic_cast<juce::Slider*> (c) != nullptr; });

    if (firstSlider == live.end())
        return;

    // The first selected slider's "drag" value sets the cycle: h → hv → v → h. A missing value
    // counts as "h", and any unknown value restarts at "h".
    const auto* entry = store.getEntry (keyOf (*firstSlider));
    const auto current = entry != nullptr && entry->hasProperty ("drag") ? entry->getProperty ("drag").toString()
                                                                         : juce::String ("h");
    const juce::String next = current == "h" ? "hv" : current == "hv" ? "v" : "h";

    // Every selected slider gets the same next value, so a mixed selection becomes uniform.
    for (auto* c : live)
    {
        const auto key = keyOf (c);

        if (dynamic_cast<juce::Slider*> (c) != nullptr && key.isNotEmpty())
        {
            store.getOrCreateEntry (key)->setProperty ("drag", next);
            store.markChanged();
        }
    }

    editor->resized();
    refreshToolPanel();
}
} // namespace vosk
