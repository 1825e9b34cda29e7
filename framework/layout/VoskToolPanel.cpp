/*
 * Gives the layout editor's floating palette its controls, lays them out and passes each click or
 * typed value to the editor as an operation. Buttons get their caption, tooltip, colour and action
 * from one table, and every action first checks that the editor is set. The six typed fields share
 * three pending-edit records: the first keystroke captures the selection, and Return or focus loss
 * applies the value to that captured selection and then clears the record. refresh pulls the
 * selection, grid and layout entries back into the controls, skipping any field whose edit is
 * still pending. The title strip drags the panel, and its right end folds or unfolds it.
 */
#include "framework/layout/VoskToolPanel.h"

#include "framework/layout/VoskDarkPanel.h"
#include "framework/layout/VoskLayoutEditableEditor.h"

namespace vosk
{
namespace
{
using darkpanel::accent;
using darkpanel::placeFour;
using darkpanel::titleStripHeight;
// Height of the folded panel, which leaves only the title strip showing.
constexpr int collapsedHeight = 22;

void styleTitle (juce::Label& title, const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
    title.setFont (juce::Font (10.5f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, accent);
}

void styleAxisLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (10.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));
    label.setJustificationType (juce::Justification::centred);
}

// Cuts a row into a left and a right half with 4 pixels between them.
void placePair (juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
{
    // A 100 px row gives halves of 48, at 0–48 and 52–100; with an odd width such as 101 the
    // middle gap grows to 5.
    const int half = (row.getWidth() - 4) / 2;
    left.setBounds (row.removeFromLeft (half));
    right.setBounds (row.removeFromRight (half));
}

double fontScaleOf (const juce::DynamicObject* entry)
{
    // A missing entry or a missing fontScale counts as 1.0, which is the unscaled font.
    return entry != nullptr && entry->hasProperty ("fontScale") ? (double) entry->getProperty ("fontScale") : 1.0;
}
} // namespace

VoskToolPanel::VoskToolPanel()
{
    setLookAndFeel (&lookAndFeel);

    styleTitle (actionsTitle, "ACCIONES");
    styleTitle (alignTitle, "ALINEAR / DISTRIBUIR");
    addAndMakeVisible (actionsTitle);
    addAndMakeVisible (alignTitle);

    // The editor pointer is read at click time, not when the button is built, so the buttons work
    // once the editor is set later.
    const auto withEditor = [this] (std::function<void (VoskLayoutEditableEditor&)> action)
    {
        return [this, action]
        {
            if (editor != nullptr)
                action (*editor);
        };
    };

    struct ButtonSpec
    {
        juce::TextButton& button;
        const char* caption;
        const char* tooltip;
        juce::uint32 colour;
        std::function<void (VoskLayoutEditableEditor&)> action;
    };

    // Each row gives a button its caption, tooltip, ARGB fill colour and editor action; the loop
    // below applies the rows.
    const ButtonSpec specs[] = {
        { saveButton, "Guardar", "Guardar al JSON (Ctrl+S)", 0xff1a472a, [] (auto& e) { e.saveLayout(); } },
        { discardButton, "Descartar", "Descartar lo no guardado (R)", 0xff5c1a1a, [] (auto& e) { e.revertToFile(); } },
        { resetButton, "Borrar", "Reset/borrar la seleccion (Supr)", 0xff2a2a3e, [] (auto& e)
          {
              // Resets the entry of every selected key, then updates the selection panels once,
              // after all of them.
              for (const auto& key : e.getEditOverlay().selectedKeys())
                  e.resetSelectedEntry (key);

              e.getEditOverlay().updateSelectionPanels();
          } },
        { undoButton, "Undo", "Deshacer (Ctrl+Z)", 0xff2a2a3e, [] (auto& e)
          {
              // The overlay is repainted so that it draws the layout the undo went back to.
              e.getLayoutStore().undo();
              e.getEditOverlay().repaint();
          } },
        { redoButton, "Redo", "Rehacer (Ctrl+Y)", 0xff2a2a3e, [] (auto& e)
          {
              e.getLayoutStore().redo();
              e.getEditOverlay().repaint();
          } },
        { frontButton, "Frente", "Traer al frente (RePag)", 0xff2a2a3e, [] (auto& e) { e.getEditOverlay().setZOrder (true); } },
        { backButton, "Atras", "Enviar atras (AvPag)", 0xff2a2a3e, [] (auto& e) { e.getEditOverlay().setZOrder (false); } },
        { addAnimButton, "+ Anim", "Anadir animacion (N)", 0xff3a2050, [] (auto& e) { e.addAnimWidget(); } },
        { imageButton, "Imagen", "Asignar imagen/filmstrip (I)", 0xff2a2a3e,
          [] (auto& e) { e.assignImageToSelection (e.getEditOverlay().selectedKeys()); } },
        { removeImageButton, "Quitar img", "Quitar imagen (Shift+I)", 0xff2a2a3e,
          [] (auto& e) { e.removeImageFromSelection (e.getEditOverlay().selectedKeys()); } },
        { backgroundButton, "Fondo", "Color de fondo (B)", 0xff2a2a3e, [] (auto& e) { e.pickBackgroundColour(); } },
        { backgroundImageButton, "Fondo img", "Imagen de fondo (Shift+B)", 0xff2a2a3e, [] (auto& e) { e.pickBackgroundImage(); } },
        { themeButton, "Tema", "Color de tema/acento (T)", 0xff2a2a3e, [] (auto& e) { e.pickThemeColour(); } },
        { dragButton, "Drag: H", "Modo de arrastre del slider seleccionado: H / HV / V", 0xff2a2a3e,
          [] (auto& e) { e.getEditOverlay().cycleSliderDrag(); } },
        { gridButton, "Grid", "Cuadricula Off/5/10/20/50 (G)", 0xff2a2a3e, [] (auto& e) { e.getEditOverlay().cycleGrid(); } },
        { exitButton, "Salir", "Salir del modo edicion (F2/Esc)", 0xff2a2a3e, [] (auto& e) { e.setEditMode (false); } },
        { textColourButton, "Texto", "Color de texto del/los control(es) seleccionados", 0xff2a2a3e,
          [] (auto& e) { e.pickTextColour(); } },
        { textColourResetButton, "Texto def", "Quitar el color de texto (volver al de fabrica)", 0xff2a2a3e,
          [] (auto& e) { e.resetTextColour(); } },
        { colour2Button, "Color 2", "Segundo color (p.ej. el selector de loop del visor de onda)", 0xff2a2a3e,
          [] (auto& e) { e.pickTextColour2(); } },
        { colour2ResetButton, "Color 2 def", "Quitar el segundo color", 0xff2a2a3e, [] (auto& e) { e.resetTextColour2(); } },
    };

    for (const auto& spec : specs)
    {
        spec.button.setButtonText (spec.caption);
        spec.button.setTooltip (spec.tooltip);
        spec.button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        spec.button.setColour (juce::TextButton::buttonColourId, juce::Colour (spec.colour));
        spec.button.onClick = withEditor (spec.action);
    }

    // Children in the order they are declared.
    for (auto* button : { &saveButton, &discardButton, &resetButton, &undoButton, &redoButton, &frontButton,
                          &backButton, &addAnimButton, &imageButton, &removeImageButton, &backgroundButton,
                          &backgroundImageButton, &themeButton, &dragButton, &gridButton, &exitButton })
        addAndMakeVisible (button);

    // Indexed by align mode, so the order must match the mode numbers that alignSelection takes.
    const char* alignTips[] = { "Alinear a la izquierda", "Centrar horizontalmente", "Alinear a la derecha",
                                "Alinear arriba", "Centrar verticalmente", "Alinear abajo",
                                "Distribuir horizontalmente (3+)", "Distribuir verticalmente (3+)" };

    for (int mode = 0; mode < (int) alignButtons.size(); ++mode)
    {
        auto& button = alignButtons[(size_t) mode];
        button.mode = mode;
        button.setTooltip (alignTips[mode]);
        // The Shift state is read when the button is clicked and passed with the mode.
        button.onClick = [this, mode]
        {
            if (editor != nullptr)
                editor->getEditOverlay().alignSelection (mode, juce::ModifierKeys::currentModifiers.isShiftDown());
        };
        addAndMakeVisible (button);
    }

    styleTitle (positionTitle, "POS & TAMANO (px)");
    addAndMakeVisible (positionTitle);

    for (auto [label, text] : { std::pair { &xLabel, "X" }, { &yLabel, "Y" }, { &wLabel, "W" }, { &hLabel, "H" } })
    {
        styleAxisLabel (*label, text);
        addAndMakeVisible (label);
    }

    for (auto* field : { &xField, &yField, &wField, &hField })
    {
        // All four fields share boundsEdit, so typing in any of them captures the selection once,
        // and Return in any field applies all four values together.
        setUpField (*field, 6, "-0123456789", boundsEdit, &VoskToolPanel::applyTypedBounds);
        addAndMakeVisible (field);
    }

    styleTitle (fontTitle, "FUENTE (px) & TEXTO");
    addAndMakeVisible (fontTitle);
    // Digits and a dot, up to 5 characters, for a pixel height such as 13.5.
    setUpField (fontField, 5, "0123456789.", fontEdit, &VoskToolPanel::applyFontScale);
    fontField.setTooltip ("Tamano de fuente en px del/los control(es). Pon el mismo numero en dos textos para igualarlos.");
    addAndMakeVisible (fontField);

    // These four are set up by the table above but added only here, after the font field.
    for (auto* button : { &textColourButton, &textColourResetButton, &colour2Button, &colour2ResetButton })
        addAndMakeVisible (button);

    styleTitle (framesTitle, "IMG FRAMES");
    addAndMakeVisible (framesTitle);
    // Digits only, up to 4; applyFrames limits the value to 1..512.
    setUpField (framesField, 4, "0123456789", framesEdit, &VoskToolPanel::applyFrames);
    framesField.setTooltip ("Fotogramas del filmstrip asignado con 'Imagen'. Corrige el auto-conteo (obligatorio en tiras anchas de slider, p.ej. 65).");
    addAndMakeVisible (framesField);

    setSize (208, 500);
}

VoskToolPanel::~VoskToolPanel()
{
    // The look-and-feel is a member, so it is detached here before it is destroyed with the panel.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VoskToolPanel::setUpField (juce::TextEditor& field, int maxLength, const juce::String& allowed,
                                PendingEdit& pending, void (VoskToolPanel::*apply)())
{
    field.setInputRestrictions (maxLength, allowed);
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1e1e2e));
    // refresh sets the text without notification, so only the user's typing starts a pending edit.
    field.onTextChange = [this, &pending] { beginEdit (pending); };

    // Return and focus loss both arrive as posted messages, possibly after the selection has
    // changed: only a field typed into applies, and to what was selected when typing began.
    const auto applyIfEdited = [this, &pending, apply]
    {
        if (pending.edited)
            (this->*apply)();
    };

    field.onReturnKey = applyIfEdited;
    field.onFocusLost = applyIfEdited;
    // The caret starts matching the panel's visibility; visibilityChanged keeps it matched from
    // then on.
    field.setCaretVisible (isVisible());
}

void VoskToolPanel::visibilityChanged()
{
    // A field's caret blinks on a timer of its own even while nobody can see it, and outside
    // edit mode the panel is never seen: the fields have carets only while it shows.
    for (auto* field : { &xField, &yField, &wField, &hField, &fontField, &framesField })
        field->setCaretVisible (isVisible());
}

void VoskToolPanel::beginEdit (PendingEdit& pending)
{
    // Later keystrokes keep the selection captured by the first one; without an editor nothing is
    // captured and the edit stays unmarked.
    if (pending.edited || editor == nullptr)
        return;

    pending.edited = true;
    pending.targets.clear();

    // SafePointers let a component deleted before the apply turn null, and targetsOf then drops
    // it.
    for (auto* c : editor->getEditOverlay().getSelection())
        pending.targets.emplace_back (c);
}

std::vector<juce::Component*> VoskToolPanel::targetsOf (PendingEdit& pending)
{
    std::vector<juce::Component*> targets;

    // A typed edit applies to the captured components that still exist; an apply with nothing
    // typed falls back to the current selection.
    if (pending.edited)
    {
        for (const auto& t : pending.targets)
            if (t != nullptr)
                targets.push_back (t.getComponent());
    }
    else if (editor != nullptr)
    {
        targets = editor->getEditOverlay().getSelection();
    }

    // Clearing the record lets refresh write the field again and lets the next keystroke capture a
    // fresh selection.
    pending.edited = false;
    pending.targets.clear();
    return targets;
}

juce::StringArray VoskToolPanel::keysOf (const std::vector<juce::Component*>& components) const
{
    juce::StringArray keys;

    for (auto* c : components)
    {
        // Components without a layout key come back empty and are skipped. This dereferences
        // editor, so callers check it first.
        const auto key = editor->getEditOverlay().keyOf (c);

        if (key.isNotEmpty())
            keys.add (key);
    }

    return keys;
}

void VoskToolPanel::relayout()
{
    // Dereferences editor, so callers check it first. The editor lays its components out again
    // from the changed store before the panel refreshes.
    editor->resized();
    editor->getEditOverlay().repaint();
    refresh();
}

void VoskToolPanel::applyTypedBounds()
{
    // Called before the editor check, so the pending record is cleared even when there is no
    // editor.
    const auto targets = targetsOf (boundsEdit);

    if (editor == nullptr)
        return;

    // Typed bounds apply only to exactly one target; with none or several, refresh rewrites the
    // fields.
    if (targets.size() == 1)
    {
        auto& overlay = editor->getEditOverlay();
        auto* target = targets.front();
        const int w = wField.getText().getIntValue();
        const int h = hField.getText().getIntValue();

        // A width or height of 4 or less, including an empty field read as 0, becomes 4; 5 and
        // above pass unchanged.
        overlay.setBoundsInEditor (*target, { xField.getText().getIntValue(), yField.getText().getIntValue(),
                                              w < 5 ? 4 : w, h < 5 ? 4 : h });
        overlay.storeRect (*target);

        // Components keyed "panel_…" also make the whole editor lay itself out again.
        if (overlay.keyOf (target).startsWith ("panel_"))
            editor->resized();

        overlay.repaint();
    }

    refresh();
}

void VoskToolPanel::applyFontScale()
{
    const auto targets = targetsOf (fontEdit);

    if (editor == nullptr)
        return;

    const float typed = fontField.getText().getFloatValue();

    // An empty field reads as 0, so it is ignored like any value ≤ 0, and refresh shows the
    // current size again.
    if (targets.empty() || typed <= 0.0f)
    {
        refresh();
        return;
    }

    auto& store = editor->getLayoutStore();

    for (auto* c : targets)
    {
        const auto key = editor->getEditOverlay().keyOf (c);

        if (key.isEmpty())
            continue;

        const double current = fontScaleOf (store.getEntry (key));
        const double height = VoskLayoutEditableEditor::currentFontHeight (c);
        // Example: an 18 px font at fontScale 1.5 has a base of 12 px, so typing 24 gives a scale
        // of 2.0. The divisor is kept at 0.01 or more and the base at 0.5 or more.
        const double base = height / juce::jmax (current, 0.01);
        // With no measurable font height, the typed number is taken as the scale itself.
        const double scale = height > 0.5 ? typed / juce::jmax (base, 0.5) : (double) typed;

        // Limited to 0.2..8.0. getOrCreateEntry does not mark the change, so markChanged follows
        // each write.
        store.getOrCreateEntry (key)->setProperty ("fontScale", juce::jlimit (0.2, 8.0, scale));
        store.markChanged();
    }

    relayout();
}

void VoskToolPanel::applyFrames()
{
    const auto targets = targetsOf (framesEdit);

    if (editor == nullptr)
        return;

    if (targets.empty())
    {
        refresh();
        return;
    }

    // An empty field reads as 0 and becomes 1; a value such as 999 becomes 512.
    const int frames = juce::jlimit (1, 512, framesField.getText().getIntValue());
    auto& store = editor->getLayoutStore();

    for (const auto& key : keysOf (targets))
    {
        store.getOrCreateEntry (key)->setProperty ("frames", frames);
        store.markChanged();
    }

    relayout();
}

//==============================================================================
void VoskToolPanel::refresh()
{
    // With no editor the selection is empty, so these buttons are disabled before the early return
    // below.
    const auto selection = editor != nullptr ? editor->getEditOverlay().getSelection() : std::vector<juce::Component*>();
    const bool active = ! selection.empty();

    for (juce::Component* c : { (juce::Component*) &resetButton, (juce::Component*) &frontButton,
                                (juce::Component*) &backButton, (juce::Component*) &imageButton,
                                (juce::Component*) &removeImageButton })
        c->setEnabled (active);

    for (auto& button : alignButtons)
        button.setEnabled (active);

    if (editor == nullptr)
        return;

    auto& overlay = editor->getEditOverlay();
    auto& store = editor->getLayoutStore();

    // Shows, for example, "Grid:10", or "Grid:off" when the grid is off.
    gridButton.setButtonText (overlay.gridOn ? "Grid:" + juce::String (overlay.gridSize) : juce::String ("Grid:off"));

    juce::Component* firstSlider = nullptr;

    // Only the first Slider in the selection decides the drag label and whether the drag button is
    // enabled.
    for (auto* c : selection)
        if (dynamic_cast<juce::Slider*> (c) != nullptr)
        {
            firstSlider = c;
            break;
        }

    if (firstSlider != nullptr)
    {
        const auto* entry = store.getEntry (overlay.keyOf (firstSlider));
        // A slider entry without a drag property counts as "h", the same as the default label.
        const auto mode = entry != nullptr && entry->hasProperty ("drag") ? entry->getProperty ("drag").toString()
                                                                          : juce::String ("h");
        dragButton.setButtonText ("Drag: " + mode.toUpperCase());
    }
    else
    {
        dragButton.setButtonText ("Drag: H");
    }

    dragButton.setEnabled (firstSlider != nullptr);

    const bool single = selection.size() == 1;

    for (auto* field : { &xField, &yField, &wField, &hField })
        field->setEnabled (single);

    // A pending typed edit keeps its text; otherwise the fields show the one selected component's
    // bounds, or are left blank.
    if (! boundsEdit.edited)
    {
        const auto b = single ? overlay.boundsInEditor (*selection.front()) : juce::Rectangle<int>();
        const auto show = [single] (juce::TextEditor& field, int value)
        { field.setText (single ? juce::String (value) : juce::String(), juce::dontSendNotification); };

        show (xField, b.getX());
        show (yField, b.getY());
        show (wField, b.getWidth());
        show (hField, b.getHeight());
    }

    for (juce::Component* c : { (juce::Component*) &textColourButton, (juce::Component*) &textColourResetButton,
                                (juce::Component*) &colour2Button, (juce::Component*) &colour2ResetButton,
                                (juce::Component*) &fontField, (juce::Component*) &framesField })
        c->setEnabled (active);

    const auto* firstEntry = active ? store.getEntry (overlay.keyOf (selection.front())) : nullptr;

    if (! fontEdit.edited)
    {
        juce::String text;

        if (active)
        {
            const auto height = VoskLayoutEditableEditor::currentFontHeight (selection.front());
            // Shows the rounded pixel height, or, when no height can be measured, the fontScale
            // with two decimals, such as "1.00".
            text = height > 0.5f ? juce::String (juce::roundToInt (height)) : juce::String (fontScaleOf (firstEntry), 2);
        }

        fontField.setText (text, juce::dontSendNotification);
    }

    if (! framesEdit.edited)
    {
        // A missing frames property reads as 0, which leaves the field blank.
        const int frames = firstEntry != nullptr ? (int) firstEntry->getProperty ("frames") : 0;
        framesField.setText (active && frames >= 1 ? juce::String (frames) : juce::String(), juce::dontSendNotification);
    }
}

//==============================================================================
void VoskToolPanel::resized()
{
    // While folded the children are hidden and the panel is 22 px tall; unfolding resizes it,
    // which runs this layout again.
    if (collapsed)
        return;

    // The stack below, with an 8 px margin on each side, takes 490 px and so fits the 500 px
    // starting height.
    auto area = getLocalBounds().reduced (8);
    const auto gap = [&area] (int h) { area.removeFromTop (h); };

    gap (14);
    actionsTitle.setBounds (area.removeFromTop (14));
    gap (2);

    // Eight rows of two buttons, each row 24 px high.
    const std::pair<juce::Component*, juce::Component*> pairs[] = {
        { &saveButton, &discardButton }, { &undoButton, &redoButton }, { &resetButton, &exitButton },
        { &frontButton, &backButton }, { &addAnimButton, &gridButton }, { &imageButton, &removeImageButton },
        { &backgroundButton, &backgroundImageButton }, { &themeButton, &dragButton }
    };

    for (const auto& [left, right] : pairs)
    {
        placePair (area.removeFromTop (24), *left, *right);
        gap (3);
    }

    gap (4);
    alignTitle.setBounds (area.removeFromTop (14));
    gap (2);

    for (size_t row = 0; row < 2; ++row)
    {
        // Row 0 holds align modes 0–3 and row 1 holds modes 4–7, following the order of alignTips.
        placeFour (area.removeFromTop (22), alignButtons[row * 4], alignButtons[row * 4 + 1],
                   alignButtons[row * 4 + 2], alignButtons[row * 4 + 3]);
        gap (3);
    }

    gap (6);
    positionTitle.setBounds (area.removeFromTop (14));
    gap (1);
    placeFour (area.removeFromTop (11), xLabel, yLabel, wLabel, hLabel);
    placeFour (area.removeFromTop (20), xField, yField, wField, hField);

    gap (6);
    fontTitle.setBounds (area.removeFromTop (14));
    gap (1);
    {
        auto row = area.removeFromTop (22);
        // The font field takes a fixed 40 px; the two text-colour buttons share the rest of the
        // row.
        fontField.setBounds (row.removeFromLeft (40));
        row.removeFromLeft (4);
        placePair (row, textColourButton, textColourResetButton);
    }

    gap (3);
    placePair (area.removeFromTop (20), colour2Button, colour2ResetButton);

    gap (5);
    framesTitle.setBounds (area.removeFromTop (14));
    gap (1);
    framesField.setBounds (area.removeFromTop (20).removeFromLeft (60));
}

void VoskToolPanel::paint (juce::Graphics& g)
{
    // The right end of the title strip holds the collapse marker.
    darkpanel::paintFrame (g, *this, collapsed ? "HERRAMIENTAS" : "HERRAMIENTAS  (arrastra)", 20);

    // The marker sits 14 px from the right edge. It points down while folded and up while open.
    const float cx = (float) getWidth() - 14.0f;
    juce::Path marker;

    if (collapsed)
        marker.addTriangle (cx - 4.0f, 7.0f, cx + 4.0f, 7.0f, cx, 14.0f);
    else
        marker.addTriangle (cx - 4.0f, 13.0f, cx + 4.0f, 13.0f, cx, 6.0f);

    g.fillPath (marker);
}

void VoskToolPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // A click in the title strip within 26 px of the right edge only folds or unfolds the panel
    // and starts no drag.
    if (p.y < titleStripHeight && p.x > getWidth() - 26)
    {
        dragging = false;
        setCollapsed (! collapsed);
        return;
    }

    // Any other click in the title strip starts a drag; a click below it clears the flag, so
    // mouseDrag leaves the panel in place.
    dragging = p.y < titleStripHeight;

    if (dragging)
        dragger.startDraggingComponent (this, e);
}

void VoskToolPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void VoskToolPanel::setCollapsed (bool shouldBeCollapsed)
{
    if (shouldBeCollapsed == collapsed)
        return;

    // The height is remembered only when it is above the folded height, so that unfolding never
    // restores 22 px.
    if (shouldBeCollapsed && getHeight() > collapsedHeight)
        expandedHeight = getHeight();

    collapsed = shouldBeCollapsed;

    // Every child is hidden or shown; resized skips the layout while the panel is folded.
    for (auto* child : getChildren())
        child->setVisible (! collapsed);

    setSize (getWidth(), collapsed ? collapsedHeight : expandedHeight);
    repaint();
}
} // namespace vosk
