/*
 * Tests the layout editor's tool panel through a real edit-mode editor built on a minimal plug-in.
 * The fixture turns on layout editing and edit mode, then takes references to the overlay, its
 * tool panel and the layout store, and drives selection with an OverlayDriver that clicks into the
 * overlay, with shift to extend the selection. Each test places components under store keys,
 * selects them by clicking or through setSelection, types into the panel's fields as a user would,
 * and reads back component bounds, field text and stored properties. Two tests build their own
 * editor or panel to cover a panel with no editor and the carets of its fields.
 */
#include "framework/skin/VoskLookAndFeel.h"
#include "support/EditModeTestEditor.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::EditModeTestEditor;
using testsupport::MinimalPlugin;
using testsupport::OverlayDriver;
using testsupport::pumpMessages;

// Held down on a click to add a component to the selection instead of replacing it.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

struct ToolPanelTest : ::testing::Test
{
    // Layout editing is enabled before edit mode is switched on, the same order the caret test
    // below uses.
    ToolPanelTest()
    {
        editor.enableLayoutEditing();
        editor.setEditMode (true);
    }

    // Members are built in declaration order: the editor comes after the plug-in and
    // look-and-feel, and the references after the editor; moving them above it would bind them to
    // an unbuilt object.
    MinimalPlugin plugin;
    // Set on the labels in the font test, which clear it again before the test ends.
    VoskLookAndFeel vectorLook;
    EditModeTestEditor editor { plugin };
    vosk::VoskEditOverlay& overlay = editor.getEditOverlay();
    vosk::VoskToolPanel& panel = overlay.getToolPanel();
    vosk::VoskLayoutStore& store = editor.getLayoutStore();
    OverlayDriver user { overlay };

    // Returns a void var when the key never had that property written.
    juce::var stored (const juce::String& key, const char* property) { return testsupport::storedProperty (store, key, property); }

    // Typing as a user does: the text changes, then Return.
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // setText with notification lets change listeners run on the pumped loop before Return
        // commits the text.
        field.setText (text, true);
        pumpMessages (20);
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);
    }

    // Five named buttons plus every align button; the first test expects 13 in all, so 8 align
    // buttons.
    std::vector<juce::Component*> selectionControls()
    {
        std::vector<juce::Component*> controls { &panel.resetButton, &panel.frontButton, &panel.backButton,
                                                 &panel.imageButton, &panel.removeImageButton };
        for (auto& b : panel.alignButtons)
            controls.push_back (&b);
        return controls;
    }
};

juce::Point<int> centreOf (juce::Component& c) { return c.getBounds().getCentre(); }
} // namespace

TEST_F (ToolPanelTest, AnEmptySelectionDisablesWhatNeedsOne)
{
    panel.refresh();
    const auto controls = selectionControls();
    // 13 controls: five buttons and eight align buttons.
    ASSERT_EQ (controls.size(), 13u);

    for (auto* c : controls)
        EXPECT_FALSE (c->isEnabled());

    for (auto* c : { &panel.textColourButton, &panel.textColourResetButton, &panel.colour2Button, &panel.colour2ResetButton })
        EXPECT_FALSE (c->isEnabled()) << c->getButtonText();

    for (auto* field : { &panel.xField, &panel.yField, &panel.wField, &panel.hField, &panel.fontField, &panel.framesField })
    {
        EXPECT_FALSE (field->isEnabled());
        EXPECT_TRUE (field->getText().isEmpty());
    }

    EXPECT_FALSE (panel.dragButton.isEnabled());
    // With nothing selected the drag button still shows a style: H.
    EXPECT_EQ (panel.dragButton.getButtonText(), "Drag: H");
    // Saving needs no selection, so it stays enabled.
    EXPECT_TRUE (panel.saveButton.isEnabled());
}

// The drag button follows the first slider in the selection, skipping non-sliders such as the
// button placed first here.
TEST_F (ToolPanelTest, TheDragButtonShowsAndCyclesTheFirstSlidersStyle)
{
    juce::TextButton button ("B");
    juce::Slider slider;
    store.setProperty ("knob", "drag", "hv");
    editor.place (button, "btn", { 50, 50, 60, 20 });
    editor.place (slider, "knob", { 100, 100, 60, 60 });

    overlay.setSelection ({ &button, &slider });
    EXPECT_TRUE (panel.dragButton.isEnabled());
    EXPECT_EQ (panel.dragButton.getButtonText(), "Drag: HV");

    // One click cycles the stored style from "hv" to "v", and the button label follows.
    panel.dragButton.onClick();
    EXPECT_EQ (stored ("knob", "drag").toString(), "v");
    EXPECT_EQ (panel.dragButton.getButtonText(), "Drag: V");
}

TEST_F (ToolPanelTest, PositionFieldsShowAndMoveOneComponent)
{
    juce::Slider slider;
    juce::Label other;
    editor.place (slider, "knob", { 100, 120, 60, 70 });
    editor.place (other, "other", { 400, 400, 60, 20 });

    user.click (centreOf (slider));
    EXPECT_EQ (panel.xField.getText(), "100");
    EXPECT_EQ (panel.yField.getText(), "120");
    EXPECT_EQ (panel.wField.getText(), "60");
    EXPECT_EQ (panel.hField.getText(), "70");

    // The test expects a typed width of 3 to end up as 4.
    type (panel.wField, "3");
    EXPECT_EQ (slider.getWidth(), 4);

    type (panel.xField, "250");
    EXPECT_EQ (slider.getX(), 250);
    // The store holds 0.25 for a pixel x of 250, a proportion rather than pixels, while the field
    // still shows 250.
    EXPECT_DOUBLE_EQ ((double) stored ("knob", "x"), 0.25);
    EXPECT_EQ (panel.xField.getText(), "250");

    // Once two components are selected, the position fields are emptied and disabled.
    user.click (centreOf (other), shift);
    for (auto* field : { &panel.xField, &panel.yField, &panel.wField, &panel.hField })
    {
        EXPECT_FALSE (field->isEnabled());
        EXPECT_TRUE (field->getText().isEmpty());
    }
}

// The field shows base height times scale: l1 has base 10 and stored scale 2, so it shows 20.
TEST_F (ToolPanelTest, FontSizeSetsEachSelectedScaleFromItsOwnBaseHeight)
{
    juce::Label l1, l2;
    juce::TextButton button ("B");
    l1.setFont (juce::Font (10.0f));
    l2.setFont (juce::Font (12.0f));
    l1.setLookAndFeel (&vectorLook);
    l2.setLookAndFeel (&vectorLook);
    store.setProperty ("l1", "fontScale", 2.0);
    editor.place (l1, "l1", { 100, 100, 80, 20 });
    editor.place (l2, "l2", { 100, 140, 80, 20 });
    editor.place (button, "btn", { 300, 100, 80, 20 });

    overlay.setSelection ({ &l1, &l2 });
    EXPECT_EQ (panel.fontField.getText(), "20");

    struct Case { const char* typed; double l1; double l2; };
    // Typing 15 gives 15/10 = 1.5 for l1 and 15/12 = 1.25 for l2; 100 gives 8 for both, so the
    // scale is capped at 8; 0 leaves both at 8.
    for (const auto& c : { Case { "15", 1.5, 1.25 }, Case { "100", 8.0, 8.0 }, Case { "0", 8.0, 8.0 } })
    {
        type (panel.fontField, c.typed);
        EXPECT_DOUBLE_EQ ((double) stored ("l1", "fontScale"), c.l1) << c.typed;
        EXPECT_DOUBLE_EQ ((double) stored ("l2", "fontScale"), c.l2) << c.typed;
    }

    overlay.setSelection ({ &button, &l1 });
    // With a button in the selection, the field shows 1.00 instead of a height.
    EXPECT_EQ (panel.fontField.getText(), "1.00");

    l1.setLookAndFeel (nullptr);
    l2.setLookAndFeel (nullptr);
}

TEST_F (ToolPanelTest, FrameCountGoesToEverySelectedKeyWithinItsLimits)
{
    juce::Slider a, b;
    editor.place (a, "a", { 100, 100, 60, 60 });
    editor.place (b, "b", { 300, 100, 60, 60 });
    overlay.setSelection ({ &a, &b });
    EXPECT_TRUE (panel.framesField.getText().isEmpty());

    // The frames field starts empty for keys with no stored count, and a typed value goes to every
    // selected key.
    type (panel.framesField, "65");
    EXPECT_EQ ((int) stored ("a", "frames"), 65);
    EXPECT_EQ ((int) stored ("b", "frames"), 65);
    EXPECT_EQ (panel.framesField.getText(), "65");

    type (panel.framesField, "9999");
    // 9999 is clamped to 512, in both the store and the field.
    EXPECT_EQ (panel.framesField.getText(), "512");
    EXPECT_EQ ((int) stored ("b", "frames"), 512);
}

// The edit is committed when the field loses focus, while only l1 is selected, so the shift-click
// that adds l2 comes too late to receive it.
TEST_F (ToolPanelTest, AnEditAppliesToWhatWasSelectedWhenTypingBegan)
{
    juce::Label l1, l2;
    l1.setFont (juce::Font (10.0f));
    l2.setFont (juce::Font (12.0f));
    editor.place (l1, "l1", { 100, 100, 80, 20 });
    editor.place (l2, "l2", { 100, 140, 80, 20 });

    user.click (centreOf (l1));
    panel.fontField.setText ("15", true);
    pumpMessages (20);
    // focusLost is called directly, standing in for the click on another component.
    panel.fontField.focusLost (juce::Component::focusChangedByMouseClick);
    user.click (centreOf (l2), shift);
    pumpMessages (20);

    EXPECT_DOUBLE_EQ ((double) stored ("l1", "fontScale"), 1.5);
    EXPECT_TRUE (stored ("l2", "fontScale").isVoid());
    EXPECT_EQ (overlay.getSelection().size(), 2u);

    // A field nobody typed into writes nothing when it loses focus.
    ASSERT_TRUE (panel.framesField.getText().isEmpty());
    // Losing focus with no typing must not store an empty or zero frame count.
    panel.framesField.focusLost (juce::Component::focusChangedByMouseClick);
    user.click (centreOf (l1));
    pumpMessages (20);
    EXPECT_TRUE (stored ("l1", "frames").isVoid());
    EXPECT_TRUE (stored ("l2", "frames").isVoid());
}

// The panel sits at (12, 30) and is 208x500. The save and discard buttons are 94 wide with a
// 4-pixel gap. Align buttons are 48 wide, four to a row from x 8 to 200, with rows 25 apart.
TEST_F (ToolPanelTest, LaysOutFoldsAndDragsByItsTitle)
{
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (12, 30, 208, 500));
    EXPECT_EQ (panel.saveButton.getBounds(), juce::Rectangle<int> (8, 38, 94, 24));
    EXPECT_EQ (panel.discardButton.getBounds(), juce::Rectangle<int> (106, 38, 94, 24));
    EXPECT_EQ (panel.alignButtons[3].getBounds(), juce::Rectangle<int> (152, 274, 48, 22));
    EXPECT_EQ (panel.alignButtons[7].getBounds(), juce::Rectangle<int> (152, 299, 48, 22));
    EXPECT_LE (panel.framesField.getBottom(), 492);

    // A press in the title strip, here at y 10, folds the panel to its 22-pixel title and hides
    // the rest; a second press unfolds it, with children back at their old bounds.
    panel.mouseDown (testsupport::mouseAt (panel, { 200, 10 }));
    EXPECT_EQ (panel.getHeight(), 22);
    EXPECT_FALSE (panel.saveButton.isVisible());
    panel.mouseDown (testsupport::mouseAt (panel, { 200, 10 }));
    EXPECT_EQ (panel.getHeight(), 500);
    EXPECT_TRUE (panel.saveButton.isVisible());
    EXPECT_EQ (panel.saveButton.getBounds(), juce::Rectangle<int> (8, 38, 94, 24));

    panel.mouseDown (testsupport::mouseAt (panel, { 50, 10 }));
    // The drag moves the panel by the mouse's delta: (30, 30) takes it from (12, 30) to (42, 60).
    panel.mouseDrag (testsupport::mouseAt (panel, { 80, 40 }));
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (42, 60));
    // Puts the panel back so the next check starts from a known position.
    panel.setTopLeftPosition (12, 30);

    // Below the title strip a press moves nothing.
    panel.mouseDown (testsupport::mouseAt (panel, { 50, 100 }));
    panel.mouseDrag (testsupport::mouseAt (panel, { 80, 130 }));
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (12, 30));
}

// A panel with no editor is refreshed, has every button's onClick fired and every apply method
// called; the test passes if none of these calls fails.
TEST (ToolPanel, WithoutAnEditorEveryActionDoesNothing)
{
    vosk::VoskToolPanel panel;
    panel.refresh();
    EXPECT_FALSE (panel.resetButton.isEnabled());
    EXPECT_FALSE (panel.alignButtons[0].isEnabled());

    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->onClick)
            button->onClick();

    panel.applyTypedBounds();
    panel.applyFontScale();
    panel.applyFrames();
    SUCCEED();
}

// A caret blinks on a timer of its own, running from the moment its enabled field has a
// size, whether or not the field can be seen: outside edit mode no field keeps one, and in
// edit mode, with one component selected, every field has one again.
TEST (ToolPanel, ItsFieldsKeepNoBlinkingCaretOutsideEditMode)
{
    MinimalPlugin plugin;
    EditModeTestEditor editor { plugin };
    juce::Slider slider;
    editor.place (slider, "knob", { 100, 120, 60, 70 });
    auto& panel = editor.getEditOverlay().getToolPanel();
    const std::vector<juce::TextEditor*> fields { &panel.xField, &panel.yField, &panel.wField, &panel.hField,
                                                  &panel.fontField, &panel.framesField };

    // Walks each field's child tree depth-first with an explicit stack and counts CaretComponents
    // at any depth.
    auto carets = [&fields]
    {
        int found = 0;

        for (auto* field : fields)
        {
            std::vector<juce::Component*> pending { field };

            while (! pending.empty())
            {
                auto* c = pending.back();
                pending.pop_back();

                if (dynamic_cast<juce::CaretComponent*> (c) != nullptr)
                    ++found;

                for (auto* child : c->getChildren())
                    pending.push_back (child);
            }
        }

        return found;
    };

    EXPECT_EQ (carets(), 0) << "with layout editing never enabled, as in the plug-in";

    editor.enableLayoutEditing();
    EXPECT_EQ (carets(), 0) << "before edit mode";

    editor.setEditMode (true);
    OverlayDriver user { editor.getEditOverlay() };
    user.click (slider.getBounds().getCentre());
    // Clicking one component gives every field, each now enabled, a caret.
    EXPECT_EQ (carets(), (int) fields.size()) << "in edit mode";

    editor.setEditMode (false);
    // Leaving edit mode removes every caret again.
    EXPECT_EQ (carets(), 0) << "after edit mode";
}
