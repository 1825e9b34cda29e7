/*
 * Checks the layout edit overlay by feeding it simulated clicks, drags and key presses through an
 * OverlayDriver, then reading back component bounds, the selection, snap guides and the layout
 * store. Each test builds a fresh editor in edit mode and places plain JUCE components under IDs,
 * and those IDs are the store keys. Positions are stored as fractions of the editor's 1000 by 600
 * layout area, so x 150 is stored as 0.15 and y 300 as 0.5. The save tests start from the embedded
 * layout file and compare what lands on disk byte for byte.
 */
#include "support/EditModeTestEditor.h"
#include "support/FileSizeCap.h"

#include "content/EmbeddedAssets.h"

#include <AssetData.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using testsupport::EditModeTestEditor;
using testsupport::MinimalPlugin;
using testsupport::OverlayDriver;
using vosk::VoskEditOverlay;

// Shared modifier sets. Shift turns off grid and edge snapping on drags and makes arrow nudges
// step 10 pixels instead of 1.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

// An editor in edit mode, with the overlay covering it.
struct EditRig
{
    // Layout editing has to be enabled before setEditMode(true) has any effect, as
    // AnEditorThatNeverEnabledEditingStaysOutOfIt shows.
    EditRig()
    {
        editor.enableLayoutEditing();
        editor.setEditMode (true);
    }

    // The members are built in declaration order, so the editor gets a finished plugin and the
    // overlay, store and driver references get a finished editor.
    MinimalPlugin plugin;
    EditModeTestEditor editor { plugin };
    VoskEditOverlay& overlay = editor.getEditOverlay();
    vosk::VoskLayoutStore& store = editor.getLayoutStore();
    OverlayDriver user { overlay };

    // Reads one numeric property of a stored entry. It gives -1.0 when the key has no entry, so a
    // missing entry fails every fraction comparison instead of crashing.
    double stored (const juce::String& key, const char* property)
    {
        auto* entry = store.getEntry (key);
        return entry != nullptr ? (double) entry->getProperty (property) : -1.0;
    }
};

// Plain fixture: each TEST_F gets a new EditRig and can use its members without a prefix.
struct EditOverlayTest : ::testing::Test, EditRig
{
};

// Uses the parent-relative bounds. These are already overlay coordinates because the overlay fills
// the editor from its origin.
juce::Point<int> centreOf (juce::Component& c) { return c.getBounds().getCentre(); }
} // namespace

// The overlay must track the editor's size, hide the edit button while it is shown, and give the
// button back as the topmost child after Escape.
TEST_F (EditOverlayTest, CoversTheEditorOnlyWhileEditing)
{
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (overlay.getToolPanel().isVisible());
    // The header's unsaved mark lies where the button sits.
    EXPECT_FALSE (editor.getEditButton().isVisible());

    editor.setSize (1500, 900);
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());

    EXPECT_TRUE (user.key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (editor.isEditMode());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (editor.getChildren().getLast(), &editor.getEditButton());
    EXPECT_TRUE (editor.getEditButton().isVisible());

    editor.getEditButton().onClick();
    EXPECT_TRUE (editor.isEditMode());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (editor.getEditButton().isVisible());
}

// Without enableLayoutEditing, setEditMode(true) is ignored and neither the overlay nor the button
// is ever added as a child.
TEST (EditOverlay, AnEditorThatNeverEnabledEditingStaysOutOfIt)
{
    MinimalPlugin plugin;
    EditModeTestEditor editor { plugin };

    editor.setEditMode (true);

    EXPECT_FALSE (editor.isEditMode());
    EXPECT_EQ (editor.getEditOverlay().getParentComponent(), nullptr);
    EXPECT_EQ (editor.getEditButton().getParentComponent(), nullptr);
}

// Each case drags from the component's centre so that its left edge ends at targetLeft. Then it
// checks the snapped left edge, the guide shown during the drag, and the fraction stored on
// release.
TEST (EditOverlay, MovesSnapToGridAndToEdgesWithGuides)
{
    struct Case
    {
        juce::Rectangle<int> start;
        int targetLeft;
        bool withShift;
        int expectedLeft;
        int expectedGuideX; // -1: no guide
    };

    // B sits at x 600-700 (centre 650); the moved component's y stays off every candidate.
    const Case cases[] = {
        { { 100, 250, 40, 20 }, 13, false, 10, -1 },
        { { 100, 250, 40, 20 }, 13, true, 13, -1 },
        { { 200, 250, 30, 20 }, 657, false, 650, 650 },
        { { 200, 250, 30, 20 }, 658, false, 660, -1 },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case, so the layout store and the guides do not carry over between
        // cases.
        EditRig rig;
        juce::Component moved, b;
        rig.editor.place (b, "b", { 600, 400, 100, 30 });
        rig.editor.place (moved, "moved", c.start);

        const auto from = centreOf (moved);
        const auto to = from.translated (c.targetLeft - c.start.getX(), 0);
        const auto mods = c.withShift ? shift : juce::ModifierKeys();
        rig.user.press (from, mods);
        rig.overlay.mouseDrag (testsupport::mouseAt (rig.overlay, to, mods));

        EXPECT_EQ (moved.getX(), c.expectedLeft) << c.targetLeft;
        EXPECT_EQ (moved.getY(), 250);

        if (c.expectedGuideX < 0)
        {
            EXPECT_TRUE (rig.overlay.guides.empty()) << c.targetLeft;
        }
        else
        {
            ASSERT_EQ (rig.overlay.guides.size(), 1u);
            EXPECT_EQ (rig.overlay.guides[0], juce::Line<float> (650.0f, 0.0f, 650.0f, 600.0f));
        }

        rig.overlay.mouseUp (testsupport::mouseAt (rig.overlay, to, mods));
        EXPECT_TRUE (rig.overlay.guides.empty());
        EXPECT_DOUBLE_EQ (rig.stored ("moved", "x"), c.expectedLeft / 1000.0);
    }
}

// The first drag grabs r's handle near its bottom-right corner. Moving 42 px right would put the
// right edge at 502, but it snaps to the layout centre at 500 and shows the guide there. The width
// becomes 100, stored as 0.1. The second drag pulls the handle up and left past the top-left
// corner, and the size stops at the 10 by 10 minimum while the top-left stays put.
TEST_F (EditOverlayTest, ResizeFromTheHandleSnapsTheRightEdgeAndKeepsTenPixels)
{
    juce::Component r;
    editor.place (r, "r", { 400, 250, 60, 20 });
    user.click (centreOf (r));
    ASSERT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &r });

    // Three pixels left of the layout area's centre.
    user.press ({ 455, 265 });
    overlay.mouseDrag (testsupport::mouseAt (overlay, { 497, 265 }));
    EXPECT_EQ (r.getWidth(), 100);
    ASSERT_EQ (overlay.guides.size(), 1u);
    EXPECT_EQ (overlay.guides[0].getStartX(), 500.0f);
    overlay.mouseUp (testsupport::mouseAt (overlay, { 497, 265 }));
    EXPECT_DOUBLE_EQ (stored ("r", "w"), 0.1);

    user.press (VoskEditOverlay::resizeHandle (r.getBounds()).getCentre());
    overlay.mouseDrag (testsupport::mouseAt (overlay, { 395, 200 }));
    overlay.mouseUp (testsupport::mouseAt (overlay, { 395, 200 }));
    EXPECT_EQ (r.getBounds(), juce::Rectangle<int> (400, 250, 10, 10));
}

// Scaling a two-label group from the bottom-right handle stretches the group from 60 to 90 high.
// Each label's fontScale becomes 90/60 = 1.5, and l2's 40 px offset becomes 60, putting it at y
// 160 with height 30.
TEST_F (EditOverlayTest, GroupScaleWritesFontScalesOnlyWhenTheSizeChanged)
{
    juce::Label l1, l2;
    editor.place (l1, "l1", { 100, 100, 100, 20 });
    editor.place (l2, "l2", { 100, 140, 100, 20 });
    store.setProperty ("l1", "fontScale", 1.0);
    store.setProperty ("l2", "fontScale", 1.0);

    user.click (centreOf (l1));
    user.click (centreOf (l2), shift);
    ASSERT_EQ (overlay.selectionBounds(), juce::Rectangle<int> (100, 100, 100, 60));

    const int resizesBefore = editor.resizedCount;
    user.drag ({ 195, 155 }, { 200, 190 });
    EXPECT_DOUBLE_EQ (stored ("l1", "fontScale"), 1.5);
    EXPECT_DOUBLE_EQ (stored ("l2", "fontScale"), 1.5);
    EXPECT_EQ (l2.getBounds(), juce::Rectangle<int> (100, 160, 100, 30));
    EXPECT_GT (editor.resizedCount, resizesBefore);

    // Back at the size it has: nothing is stored.
    store.dirty = store.pending = false;
    // The handle is dragged onto the selection's own bottom-right corner, so the size does not
    // change. With the flags cleared beforehand, neither flag nor any font scale may change.
    const auto handle = VoskEditOverlay::resizeHandle (overlay.selectionBounds()).getCentre();
    user.drag (handle, overlay.selectionBounds().getBottomRight());
    EXPECT_FALSE (store.dirty);
    EXPECT_FALSE (store.pending);
    EXPECT_DOUBLE_EQ (stored ("l1", "fontScale"), 1.5);
}

// The entry's x has more digits than a pixel position can hold. Selecting the component must not
// write a pixel-rounded rectangle back, so 0.12345678 survives and the store stays clean.
TEST_F (EditOverlayTest, APlainClickStoresNothing)
{
    juce::Component a;
    store.setEntry ("a", juce::JSON::parse (R"({ "x": 0.12345678, "y": 0.5, "w": 0.04, "h": 0.05 })"));
    editor.place (a, "a", {});
    store.dirty = store.pending = false;

    user.click (centreOf (a));

    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &a });
    EXPECT_FALSE (store.dirty);
    EXPECT_DOUBLE_EQ (stored ("a", "x"), 0.12345678);
}

// A Shift-click toggles membership in the selection. Dragging any member moves the whole selection
// by the same offset: (20, 10) here.
TEST_F (EditOverlayTest, ClicksSelectTogglesClickThroughAndDragTheGroup)
{
    juce::Component a, b, small, large;
    editor.place (a, "a", { 100, 100, 40, 20 });
    editor.place (b, "b", { 300, 160, 80, 40 });
    editor.place (large, "large", { 500, 300, 200, 100 });
    editor.place (small, "small", { 520, 320, 40, 20 });

    user.click (centreOf (a));
    user.click (centreOf (b), shift);
    EXPECT_EQ (overlay.getSelection(), (std::vector<juce::Component*> { &a, &b }));
    user.click (centreOf (a), shift);
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &b });
    user.click (centreOf (a), shift);

    // Dragging one member moves both.
    user.drag (centreOf (b), centreOf (b).translated (20, 10));
    EXPECT_EQ (a.getPosition(), juce::Point<int> (120, 110));
    EXPECT_EQ (b.getPosition(), juce::Point<int> (320, 170));

    // The smallest under the pointer first, then the larger one under it, then back.
    const auto inSmall = centreOf (small);
    user.click (inSmall);
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &small });
    user.click (inSmall);
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &large });
    user.click (inSmall);
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &small });

    // Empty space clears, Shift on empty space keeps.
    user.click ({ 900, 500 }, shift);
    EXPECT_EQ (overlay.getSelection().size(), 1u);
    user.click ({ 900, 500 });
    EXPECT_TRUE (overlay.getSelection().empty());
}

// The tab is never selected; its button is clicked instead. The single click followed by a double
// click must add up to exactly one onClick. Pumping messages lets any deferred click arrive before
// the count is checked.
TEST_F (EditOverlayTest, DoubleClickOnATabClicksItOnce)
{
    juce::TextButton tab ("MAIN");
    int clicks = 0;
    tab.onClick = [&] { ++clicks; };
    editor.place (tab, "tabMain", { 100, 20, 80, 24 });

    user.click (centreOf (tab));
    user.click (centreOf (tab), {}, 2);
    testsupport::pumpMessages (50);

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (overlay.getSelection().empty());
}

// The lasso from (60, 60) to (100, 130) only touches c's left edge at x 100, so nothing is
// selected. Ending at 101 enters c's interior and selects it.
TEST_F (EditOverlayTest, ALassoSelectsOnlyWhatItsInteriorOverlaps)
{
    juce::Component c;
    editor.place (c, "c", { 100, 100, 40, 20 });

    user.drag ({ 60, 60 }, { 100, 130 });
    EXPECT_TRUE (overlay.getSelection().empty());

    user.drag ({ 60, 60 }, { 101, 130 });
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &c });
}

TEST_F (EditOverlayTest, ArrowKeysNudgeAndStoreFractions)
{
    juce::Component k, panel;
    editor.place (k, "k", { 100, 300, 40, 20 });
    editor.place (panel, "panel_fx", { 700, 100, 200, 200 });

    // Each key is pressed in turn on the same component. Left moves 100 to 99 (0.099). Shift+Right
    // adds 10 to give 109 (0.109). Up moves 300 to 299, and 299/600 is stored as 0.4983.
    struct Case { int code; juce::ModifierKeys mods; const char* property; double expected; };
    const Case cases[] = {
        { juce::KeyPress::leftKey, {}, "x", 0.099 },
        { juce::KeyPress::rightKey, shift, "x", 0.109 },
        { juce::KeyPress::upKey, {}, "y", 0.4983 },
    };

    user.click (centreOf (k));
    const int resizesBefore = editor.resizedCount;

    for (const auto& c : cases)
    {
        EXPECT_TRUE (user.key (c.code, c.mods));
        EXPECT_DOUBLE_EQ (stored ("k", c.property), c.expected) << c.property;
    }

    // Nudging an ordinary component must not trigger a full editor relayout.
    EXPECT_EQ (editor.resizedCount, resizesBefore);

    // From x 100 straight to Shift+Right.
    k.setTopLeftPosition (100, 300);
    EXPECT_TRUE (user.key (juce::KeyPress::rightKey, shift));
    EXPECT_DOUBLE_EQ (stored ("k", "x"), 0.11);

    // A panel relays the editor out.
    user.click (centreOf (panel));
    EXPECT_TRUE (user.key (juce::KeyPress::downKey));
    EXPECT_GT (editor.resizedCount, resizesBefore);
}

// With nothing selected these keys have no effect, so keyPressed returns false and lets them
// through to the host.
TEST_F (EditOverlayTest, KeysThatDoNothingAreNotConsumed)
{
    for (auto code : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey,
                       juce::KeyPress::downKey, juce::KeyPress::pageUpKey, juce::KeyPress::deleteKey })
        EXPECT_FALSE (user.key (code)) << code;

    EXPECT_FALSE (user.key ('r', ctrl));
    EXPECT_FALSE (user.key ('q'));
    EXPECT_FALSE (user.key ('x', ctrl));
    EXPECT_FALSE (user.key (',', {}, ','));
}

// The grid starts at 10 and each G press steps to the next size. After 5 it wraps back round to
// 10.
TEST_F (EditOverlayTest, GridCyclesThroughItsSizes)
{
    for (const auto* expected : { "Grid:20", "Grid:50", "Grid:off", "Grid:5", "Grid:10" })
    {
        EXPECT_TRUE (user.key ('g'));
        EXPECT_EQ (overlay.getToolPanel().gridButton.getButtonText(), expected);
    }
}

// With a slider selected, 'i' or 'I' without Shift opens the image chooser. The chooser is
// replaced here by a lambda that only counts calls. With Shift, the key removes the image and the
// frame count instead, and opens no chooser.
TEST_F (EditOverlayTest, ImageKeysAskForAFileOrRemoveTheImage)
{
    juce::Slider s;
    editor.place (s, "s", { 100, 100, 60, 60 });
    user.click (centreOf (s));

    int asked = 0;
    editor.launchImageChooser = [&] (juce::FileChooser&, std::function<void (const juce::File&)>) { ++asked; };

    EXPECT_TRUE (user.key ('i'));
    EXPECT_TRUE (user.key ('I'));
    EXPECT_EQ (asked, 2);

    // The entry holds nothing else, so it goes with them.
    for (const auto& key : { juce::KeyPress ('i', shift, 'I'), juce::KeyPress ('I', shift, 'I') })
    {
        // Before each Shift press the entry holds only image and frames, so removing them must
        // remove the whole entry.
        store.setProperty ("s", "image", "/strip.png");
        store.setProperty ("s", "frames", 65);
        EXPECT_TRUE (overlay.keyPressed (key));
        EXPECT_EQ (store.getEntry ("s"), nullptr);
    }

    EXPECT_EQ (asked, 2);
}

// Page Up moves the selection to the front of the editor's children and stores z "front". Page
// Down moves it to index 0 and stores "back". The overlay is raised again afterwards.
TEST_F (EditOverlayTest, PageKeysRestackAndStoreTheOrder)
{
    juce::Component a, b;
    editor.place (a, "a", { 100, 100, 40, 20 });
    editor.place (b, "b", { 300, 100, 40, 20 });

    user.click (centreOf (a));
    EXPECT_TRUE (user.key (juce::KeyPress::pageUpKey));
    EXPECT_GT (editor.getIndexOfChildComponent (&a), editor.getIndexOfChildComponent (&b));
    EXPECT_EQ (store.getEntry ("a")->getProperty ("z").toString(), "front");

    EXPECT_TRUE (user.key (juce::KeyPress::pageDownKey));
    EXPECT_EQ (editor.getIndexOfChildComponent (&a), 0);
    EXPECT_EQ (store.getEntry ("a")->getProperty ("z").toString(), "back");

    // The overlay stays above everything.
    EXPECT_EQ (editor.getChildren().getLast(), &overlay);
}

// The new widget gets the ID anim1 and a 200 by 120 box centred in the layout area, at 400 to 600
// and 240 to 360. As the expected values show, comma and period step the type in opposite
// directions and wrap between 0 and 68. Each step updates both the store and the live widget.
TEST_F (EditOverlayTest, NAddsAnAnimationWidgetAndCommaStepsItsType)
{
    EXPECT_TRUE (user.key ('n'));
    ASSERT_EQ (editor.getAnimWidgets().size(), 1);
    auto* widget = editor.getAnimWidgets()[0];
    EXPECT_EQ (widget->getComponentID(), "anim1");
    EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (400, 240, 200, 120));

    user.click (centreOf (*widget));
    EXPECT_TRUE (user.key (',', {}, ','));
    EXPECT_EQ ((int) store.getEntry ("anim1")->getProperty ("animType"), 68);
    EXPECT_EQ (editor.getAnimWidgets()[0]->animType, 68);
    EXPECT_TRUE (user.key ('.', {}, '.'));
    EXPECT_EQ ((int) store.getEntry ("anim1")->getProperty ("animType"), 0);
}

// The text field appears at a fixed spot only while a single label is selected, and shows that
// label's text. It must hide once the selection is emptied, whether by Delete or by N.
TEST_F (EditOverlayTest, TheTextFieldFollowsASingleLabelAndHidesWhenItGoes)
{
    juce::Label label ({}, "DECAY");
    editor.place (label, "lbl", { 100, 100, 80, 20 });

    for (int action = 0; action < 2; ++action)
    {
        user.click (centreOf (label));
        ASSERT_TRUE (overlay.getTextField().isVisible());
        EXPECT_EQ (overlay.getTextField().getBounds(), juce::Rectangle<int> (730, 52, 260, 24));
        EXPECT_EQ (overlay.getTextField().getText(), "DECAY");

        EXPECT_TRUE (action == 0 ? user.key (juce::KeyPress::deleteKey) : user.key ('n'));
        EXPECT_TRUE (overlay.getSelection().empty());
        EXPECT_FALSE (overlay.getTextField().isVisible());
    }
}

// The drag uses Shift so it moves exactly 50 px. Undo restores x 100 and removes the rect entry,
// which the drag had created. Undo with no history left still consumes the key. Ctrl+Y and
// Ctrl+Shift+Z both redo.
TEST_F (EditOverlayTest, UndoAndRedoMoveTheComponentBack)
{
    juce::Component a;
    editor.place (a, "a", { 100, 100, 40, 20 });

    user.drag (centreOf (a), centreOf (a).translated (50, 0), shift);
    ASSERT_EQ (a.getX(), 150);

    EXPECT_TRUE (user.key ('z', ctrl));
    EXPECT_EQ (a.getX(), 100);
    EXPECT_FALSE (store.hasRect ("a"));

    EXPECT_TRUE (user.key ('z', ctrl));
    EXPECT_EQ (a.getX(), 100);

    EXPECT_TRUE (user.key ('y', ctrl));
    EXPECT_EQ (a.getX(), 150);
    EXPECT_DOUBLE_EQ (stored ("a", "x"), 0.15);

    EXPECT_TRUE (user.key ('z', ctrl));
    EXPECT_TRUE (user.key ('Z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (a.getX(), 150);
}

// Each nudge moves x 1 px. lastChangeMs is pushed back 1000 ms so the next timerCallback sees the
// change as settled and records it. After 85 changes only 80 states remain, from x 106 to 185. So
// 79 undos reach 106, the 80th undo does nothing, and 79 redos return to 185.
TEST_F (EditOverlayTest, TheTimerRecordsEachChangeUpToTheHistoryLimit)
{
    juce::Component a;
    editor.place (a, "a", { 100, 100, 40, 20 });
    user.click (centreOf (a));

    for (int i = 0; i < 85; ++i)
    {
        user.key (juce::KeyPress::rightKey);
        store.lastChangeMs -= 1000;
        store.timerCallback();
    }

    EXPECT_EQ (store.history.size(), 80u);
    ASSERT_EQ (a.getX(), 185);

    for (int i = 0; i < 79; ++i)
        user.key ('z', ctrl);

    EXPECT_EQ (a.getX(), 106);
    user.key ('z', ctrl);
    EXPECT_EQ (a.getX(), 106);

    for (int i = 0; i < 79; ++i)
        user.key ('y', ctrl);

    EXPECT_EQ (a.getX(), 185);
}

// The store's timer runs every 100 ms while editing and must stop when edit mode ends.
TEST_F (EditOverlayTest, LeavingStopsTheStoreTimer)
{
    EXPECT_TRUE (store.isTimerRunning());
    EXPECT_EQ (store.getTimerInterval(), 100);
    editor.setEditMode (false);
    EXPECT_FALSE (store.isTimerRunning());
}

// A missing file, a JSON array and unparsable text must each leave the store's root, its dirty
// flag and the moved component untouched. Only a JSON object is loaded. Its x 0.3 and y 0.5 then
// place the component at (300, 300) and mark the store clean.
TEST_F (EditOverlayTest, RevertNeedsAFileHoldingALayout)
{
    juce::Component a;
    editor.place (a, "a", { 100, 100, 40, 20 });
    user.drag (centreOf (a), centreOf (a).translated (50, 0), shift);
    const auto before = juce::JSON::toString (store.root);

    juce::TemporaryFile temp (".json");
    const auto file = temp.getFile();

    for (const auto* content : { (const char*) nullptr, "[1, 2, 3]", "not json" })
    {
        store.file = file;
        file.deleteFile();

        if (content != nullptr)
            file.replaceWithText (content);

        EXPECT_TRUE (user.key ('r'));
        EXPECT_EQ (juce::JSON::toString (store.root), before) << (content != nullptr ? content : "no file");
        EXPECT_TRUE (store.dirty);
        EXPECT_EQ (a.getX(), 150);
    }

    file.replaceWithText (R"({ "a": { "x": 0.3, "y": 0.5, "w": 0.04, "h": 0.05 } })");
    EXPECT_TRUE (user.key ('r'));
    EXPECT_FALSE (store.dirty);
    EXPECT_EQ (a.getPosition(), juce::Point<int> (300, 300));
}

//==============================================================================
namespace
{
// Finds the layout file among the embedded assets and copies it out. It gives an empty block if
// the name or its data is not found, and the save tests reject that through their size assertion.
juce::MemoryBlock embeddedLayout()
{
    const int index = EmbeddedAssets::indexOfFileName ("Sombrel.layout.json");
    int size = 0;
    const auto* data = index >= 0 ? AssetData::getNamedResource (AssetData::namedResourceList[index], size) : nullptr;
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// Loads a layout into the store and places a slider and its label under keys the layout holds.
// Their empty rectangles mean the bounds come from the layout itself.
struct SaveRig : EditRig
{
    SaveRig (const juce::MemoryBlock& layout, const juce::File& file)
    {
        store.root = juce::JSON::parse (layout.toString());
        store.file = file;
        editor.place (decay, "syfDecay", {});
        editor.place (decayLabel, "syfDecayLbl", {});
    }

    juce::Slider decay;
    juce::Label decayLabel;
};

juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    return lines;
}
} // namespace

// Saving an unchanged layout must reproduce the embedded file exactly. After the slider moves 50
// px, only its four numbers may differ. They are rewritten from pixels: 914/1000, 72/600 = 0.12,
// 101/1000, and 22/600 rounded to 0.0367. Reloading that file and saving again must give the same
// bytes.
TEST (EditOverlaySave, SavingKeepsTheLayoutFileByteForByteAndChangesOnlyWhatMoved)
{
    const auto layout = embeddedLayout();
    ASSERT_GT (layout.getSize(), 0u);

    juce::TemporaryFile temp (".json");
    const auto file = temp.getFile();
    juce::MemoryBlock firstSave;

    {
        SaveRig rig (layout, file);
        ASSERT_EQ (rig.decay.getBounds(), juce::Rectangle<int> (864, 72, 101, 22));

        // Ctrl+A selects both placed components, and clicking one then narrows the selection.
        // Neither step may mark anything changed before the first save.
        EXPECT_TRUE (rig.user.key ('a', ctrl));
        ASSERT_EQ (rig.overlay.getSelection().size(), 2u);
        rig.user.click (centreOf (rig.decay));
        EXPECT_TRUE (rig.user.key ('s', ctrl));

        file.loadFileAsData (firstSave);
        EXPECT_EQ (firstSave, layout);
        EXPECT_FALSE (rig.store.dirty);

        // Clicking empty space near the corner clears the selection, so the drag that follows
        // moves only the slider.
        rig.user.click ({ 990, 590 });
        rig.user.drag (centreOf (rig.decay), centreOf (rig.decay).translated (50, 0), shift);
        EXPECT_TRUE (rig.store.dirty);
        EXPECT_TRUE (rig.user.key ('s', ctrl));
        EXPECT_FALSE (rig.store.dirty);
    }

    juce::StringArray before;
    before.addLines (firstSave.toString());
    const auto after = linesOf (file);
    ASSERT_EQ (before.size(), after.size());

    juce::StringArray changed;
    for (int i = 0; i < after.size(); ++i)
        if (before[i] != after[i])
            changed.add (after[i].trim().trimCharactersAtEnd (","));

    EXPECT_EQ (changed, juce::StringArray ({ "\"x\": 0.914", "\"y\": 0.12", "\"w\": 0.101", "\"h\": 0.0367" }));

    // A new editor on the saved file shows and saves the same.
    juce::MemoryBlock secondSave;
    file.loadFileAsData (secondSave);
    SaveRig again (secondSave, file);
    EXPECT_EQ (again.decay.getBounds(), juce::Rectangle<int> (914, 72, 101, 22));
    again.store.markChanged();
    EXPECT_TRUE (again.editor.saveLayout());
    juce::MemoryBlock thirdSave;
    file.loadFileAsData (thirdSave);
    EXPECT_EQ (thirdSave, secondSave);
}

// A store with no file, and a save made while a FileSizeCap of 1000 is in force, must both fail.
// The store stays dirty, and the file on disk keeps the original layout bytes. Ctrl+S itself is
// still consumed.
TEST (EditOverlaySave, AFailedSaveLeavesTheLayoutUnsavedAndTheOldFileWhole)
{
    const auto layout = embeddedLayout();
    juce::TemporaryFile temp (".json");
    const auto file = temp.getFile();

    {
        SaveRig noFile (layout, {});
        noFile.user.drag (centreOf (noFile.decay), centreOf (noFile.decay).translated (50, 0), shift);
        EXPECT_FALSE (noFile.editor.saveLayout());
        EXPECT_TRUE (noFile.store.dirty);
    }

    ASSERT_TRUE (file.replaceWithData (layout.getData(), layout.getSize()));
    SaveRig rig (layout, file);
    rig.user.drag (centreOf (rig.decay), centreOf (rig.decay).translated (50, 0), shift);

    {
        testsupport::FileSizeCap cap (1000);
        EXPECT_TRUE (rig.user.key ('s', ctrl));
    }

    EXPECT_TRUE (rig.store.dirty);
    juce::MemoryBlock onDisk;
    file.loadFileAsData (onDisk);
    EXPECT_EQ (onDisk, layout);
}

// The widget is removed from the editor in the middle of a press, while it is selected. The drag
// and release that follow must drop it from the selection. Painting, Ctrl+A, a lasso over its old
// area, a drag near it and Delete must all run while affecting only the remaining component.
TEST_F (EditOverlayTest, AWidgetDeletedBehindTheEditorsBackIsNeverTouched)
{
    juce::Component other;
    editor.place (other, "other", { 100, 100, 40, 20 });
    EXPECT_TRUE (user.key ('n'));
    ASSERT_EQ (editor.getAnimWidgets().size(), 1);
    const auto widgetCentre = centreOf (*editor.getAnimWidgets()[0]);

    // Mid-gesture, with the widget selected, its start rectangle held and snapping near it.
    user.click (centreOf (other));
    user.click (widgetCentre, shift);
    ASSERT_EQ (overlay.getSelection().size(), 2u);
    user.press (widgetCentre);
    editor.animWidgets.remove (0);

    overlay.mouseDrag (testsupport::mouseAt (overlay, widgetCentre.translated (5, 5)));
    overlay.mouseUp (testsupport::mouseAt (overlay, widgetCentre.translated (5, 5)));
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &other });

    juce::Image image (juce::Image::ARGB, 1000, 600, true);
    juce::Graphics g (image);
    overlay.paint (g);

    EXPECT_TRUE (user.key ('a', ctrl));
    EXPECT_EQ (overlay.getSelection(), std::vector<juce::Component*> { &other });

    user.drag ({ 300, 200 }, { 700, 400 });
    user.drag (centreOf (other), widgetCentre.translated (-100, 0));
    EXPECT_TRUE (user.key (juce::KeyPress::deleteKey));
    overlay.paint (g);
}

// Renders the whole editor over mid grey and samples pixels. An unselected spot must be the grey
// darkened 25% toward black. Decay's left edge must show the selection frame colour, and a point
// near its bottom-right corner the handle colour. The tool panel's title strip and its dark body
// are checked as well.
TEST_F (EditOverlayTest, PaintsTintFramesHandleAndThePanel)
{
    juce::Slider decay;
    juce::Label other ({}, "DECAY");
    editor.place (decay, "syfDecay", { 864, 72, 101, 22 });
    editor.place (other, "syfDecayLbl", { 864, 100, 101, 16 });
    user.click (centreOf (decay));
    overlay.getToolPanel().refresh();

    juce::Image image (juce::Image::RGB, 1000, 600, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff808080));
        editor.paintEntireComponent (g, false);
    }

    // For a person to look at, beside the test program.
    const auto picture = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getParentDirectory().getChildFile ("pictures").getChildFile ("edit-overlay.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    juce::FileOutputStream out (picture);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));

    const auto tint = juce::Colour (0xff808080).interpolatedWith (juce::Colours::black, 0.25f);
    // Allows a difference of up to 2 per channel, so small blending differences in the rendering
    // still pass.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    EXPECT_TRUE (near (image.getPixelAt (600, 400), tint)) << image.getPixelAt (600, 400).toString();
    EXPECT_TRUE (near (image.getPixelAt (864, 80), juce::Colour (0xff35e0c0)));            // selected frame
    EXPECT_TRUE (near (image.getPixelAt (960, 90), juce::Colour (0xff35e0c0)));            // handle
    EXPECT_TRUE (near (image.getPixelAt (185, 33), juce::Colour (0xff141c20)));            // panel title strip
    EXPECT_LT (image.getPixelAt (16, 500).getBrightness(), 0.1f);                          // panel body
}
