/*
 * Checks edit-mode operations run from the tool panel on a selection. These are aligning to the
 * selection or, with shift, to the whole 1000 by 600 layout area; distributing centres; cycling a
 * slider's drag style; picking and resetting text colours; assigning skin images with a frame
 * count; and resetting entries. Each test places components under store keys, selects them through
 * the overlay, calls a panel button's handler directly, then checks both the components and their
 * stored properties. One test destroys the editor with colour boxes open and checks that the boxes
 * close.
 */
#include "support/EditModeTestEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using testsupport::countCallOutBoxes;
using testsupport::EditModeTestEditor;
using testsupport::MinimalPlugin;
using testsupport::OverlayDriver;
using vosk::VoskAlignButton;

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

// It has no gtest base, so a test can build a fresh rig for each case in a loop;
// EditOperationsTest combines it with ::testing::Test for fixture tests.
struct EditOpsRig
{
    EditOpsRig()
    {
        editor.enableLayoutEditing();
        editor.setEditMode (true);
    }

    ~EditOpsRig()
    {
        // Clears the global modifier state so no shift can leak into later tests.
        juce::ModifierKeys::currentModifiers = {};
    }

    MinimalPlugin plugin;
    std::unique_ptr<EditModeTestEditor> editorOwner = std::make_unique<EditModeTestEditor> (plugin);
    EditModeTestEditor& editor = *editorOwner;
    vosk::VoskEditOverlay& overlay = editor.getEditOverlay();
    vosk::VoskToolPanel& panel = overlay.getToolPanel();
    vosk::VoskLayoutStore& store = editor.getLayoutStore();
    OverlayDriver user { overlay };

    juce::var stored (const juce::String& key, const char* property) { return testsupport::storedProperty (store, key, property); }

    void clickAlign (int mode, bool withShift)
    {
        // The align handlers read shift from the global modifier state, so it is set around a
        // direct onClick and cleared afterwards; mode also serves as the index into alignButtons.
        juce::ModifierKeys::currentModifiers = withShift ? shift : juce::ModifierKeys();
        panel.alignButtons[(size_t) mode].onClick();
        juce::ModifierKeys::currentModifiers = {};
    }
};

struct EditOperationsTest : ::testing::Test, EditOpsRig
{
};
} // namespace

TEST (EditOperations, AlignButtonsMoveTheSelectionAndStoreIt)
{
    struct Case { int mode; bool withShift; juce::Point<int> a; juce::Point<int> b; };

    // A at (100, 100, 40, 20), B at (300, 160, 80, 40), on a 1000 x 600 layout area.
    const Case cases[] = {
        { VoskAlignButton::alignLeft, true, { 0, 100 }, { 200, 160 } },
        { VoskAlignButton::alignLeft, false, { 100, 100 }, { 100, 160 } },
        { VoskAlignButton::centreHorizontally, true, { 360, 100 }, { 560, 160 } },
        { VoskAlignButton::centreHorizontally, false, { 220, 100 }, { 200, 160 } },
        { VoskAlignButton::alignRight, true, { 720, 100 }, { 920, 160 } },
        { VoskAlignButton::alignRight, false, { 340, 100 }, { 300, 160 } },
        { VoskAlignButton::alignTop, true, { 100, 0 }, { 300, 60 } },
        { VoskAlignButton::centreVertically, false, { 100, 140 }, { 300, 130 } },
        { VoskAlignButton::alignBottom, true, { 100, 500 }, { 300, 560 } },
    };

    // With shift the pair moves as one group: alignLeft shifts both by -100 so the group's left
    // edge is 0 (A 0, B 200), while without shift each aligns to the group's left edge 100. For
    // centring, the group spans 100 to 380 with centre 240; shift moves it to the area centre 500
    // (+260), while without shift A (width 40) lands at 220 and B (width 80) at 200. Vertically
    // the group spans 100 to 200, so centring puts A (height 20) at 140 and B (height 40) at 130.
    for (const auto& c : cases)
    {
        // A fresh rig per case, so each case starts from the same positions and an empty store.
        EditOpsRig rig;
        juce::Component a, b;
        rig.editor.place (a, "a", { 100, 100, 40, 20 });
        rig.editor.place (b, "b", { 300, 160, 80, 40 });
        rig.overlay.setSelection ({ &a, &b });

        rig.clickAlign (c.mode, c.withShift);

        EXPECT_EQ (a.getPosition(), c.a) << "mode " << c.mode << " shift " << c.withShift;
        EXPECT_EQ (b.getPosition(), c.b) << "mode " << c.mode << " shift " << c.withShift;
        // x is stored as a fraction of the area width, and y is rounded to four decimals, so 160 /
        // 600 is stored as 0.2667.
        EXPECT_DOUBLE_EQ ((double) rig.stored ("a", "x"), c.a.x / 1000.0);
        EXPECT_DOUBLE_EQ ((double) rig.stored ("b", "y"), juce::roundToInt (c.b.y / 600.0 * 10000.0) / 10000.0);
    }
}

TEST_F (EditOperationsTest, ASingleComponentAlignsToTheArea)
{
    juce::Component a, wide;
    editor.place (a, "a", { 100, 100, 40, 20 });
    editor.place (wide, "wide", { 100, 300, 41, 20 });

    overlay.setSelection ({ &a });
    // A single selected component aligns to the area: 40 wide at the right edge gives 1000 - 40 =
    // 960.
    clickAlign (VoskAlignButton::alignRight, false);
    EXPECT_EQ (a.getX(), 960);

    overlay.setSelection ({ &wide });
    // 41 wide and centred gives (1000 - 41) / 2 = 479.5, placed at 480.
    clickAlign (VoskAlignButton::centreHorizontally, false);
    EXPECT_EQ (wide.getX(), 480);
}

TEST (EditOperations, DistributeSpacesTheInnerCentresEvenly)
{
    struct Case { std::vector<int> centres; std::vector<int> expected; };

    // In position order the first and last centres stay put and the inner ones are spaced evenly:
    // 100 to 110 gives steps of 10 / 3, so 103.33 and 106.67 round to 103 and 107. In the last
    // case selection order differs from position order; sorted, 110 is the inner one and moves to
    // 150.
    const Case cases[] = {
        { { 100, 110, 200 }, { 100, 150, 200 } },
        { { 100, 101, 102, 110 }, { 100, 103, 107, 110 } },
        { { 200, 100, 110 }, { 200, 100, 150 } },
    };

    for (const auto& c : cases)
    {
        for (const bool horizontal : { true, false })
        {
            EditOpsRig rig;
            std::vector<std::unique_ptr<juce::Component>> parts;
            std::vector<juce::Component*> selected;

            for (size_t i = 0; i < c.centres.size(); ++i)
            {
                auto& part = *parts.emplace_back (std::make_unique<juce::Component>());
                // Each part is 20 wide, so starting at centre - 10 puts its centre exactly on the
                // listed value; parts are spread by 30 on the other axis.
                const int start = c.centres[i] - 10;
                const auto bounds = horizontal ? juce::Rectangle<int> (start, 50 + 30 * (int) i, 20, 20)
                                               : juce::Rectangle<int> (50 + 30 * (int) i, start, 20, 20);
                rig.editor.place (part, "p" + juce::String ((int) i), bounds);
                selected.push_back (&part);
            }

            rig.overlay.setSelection (selected);
            rig.clickAlign (horizontal ? VoskAlignButton::distributeHorizontally : VoskAlignButton::distributeVertically,
                            false);

            for (size_t i = 0; i < parts.size(); ++i)
            {
                const auto centre = parts[i]->getBounds().getCentre();
                EXPECT_EQ (horizontal ? centre.x : centre.y, c.expected[i]) << i;
            }
        }
    }
}

TEST_F (EditOperationsTest, DistributingTwoDoesNothing)
{
    juce::Component a, b;
    editor.place (a, "a", { 100, 100, 40, 20 });
    editor.place (b, "b", { 300, 160, 80, 40 });
    overlay.setSelection ({ &a, &b });
    store.dirty = false;

    // Two components have no inner centre, so neither axis, with or without shift, moves anything
    // or marks the store dirty.
    clickAlign (VoskAlignButton::distributeHorizontally, true);
    clickAlign (VoskAlignButton::distributeVertically, false);

    EXPECT_FALSE (store.dirty);
    EXPECT_EQ (a.getPosition(), juce::Point<int> (100, 100));
    EXPECT_EQ (b.getPosition(), juce::Point<int> (300, 160));
}

TEST_F (EditOperationsTest, SliderDragCyclesThroughItsStyles)
{
    juce::Slider slider;
    juce::TextButton button ("B");
    editor.place (button, "btn", { 50, 50, 60, 20 });
    editor.place (slider, "knob", { 100, 100, 60, 60 });
    overlay.setSelection ({ &button, &slider });

    // Each click advances only the slider's stored drag style, from unset through hv, v and h and
    // back to hv; the button never gets a drag property.
    for (const auto* expected : { "hv", "v", "h", "hv" })
    {
        panel.dragButton.onClick();
        EXPECT_EQ (stored ("knob", "drag").toString(), expected);
        EXPECT_TRUE (stored ("btn", "drag").isVoid());
    }

    // Back at hv, the slider is rotary with horizontal and vertical drag.
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
}

TEST_F (EditOperationsTest, TextColoursWriteOnlyWhatTheUserPicksAndResetRestores)
{
    juce::Label l1, l2;
    l1.setColour (juce::Label::textColourId, juce::Colours::orange);
    l2.setColour (juce::Label::textColourId, juce::Colours::pink);
    // Only l1 has a stored text colour; the labels' own colours are set so that reset can be shown
    // to restore them.
    store.setProperty ("l1", "textColour", "ff112233");
    editor.place (l1, "l1", { 100, 100, 80, 20 });
    editor.place (l2, "l2", { 100, 140, 80, 20 });
    overlay.setSelection ({ &l1, &l2 });
    store.dirty = false;

    panel.textColourButton.onClick();
    testsupport::pumpMessages (50);
    // The selector starts from the first selected label's stored colour, and opening it writes
    // nothing.
    auto* selector = editor.textColourListener.selector.getComponent();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getCurrentColour(), juce::Colour (0xff112233));
    EXPECT_FALSE (store.dirty);
    EXPECT_TRUE (stored ("l2", "textColour").isVoid());

    // A pick writes every selected label and its entry, including l2, which had no stored colour.
    selector->setCurrentColour (juce::Colour (0xff00ff00));
    testsupport::pumpMessages (50);
    EXPECT_EQ (stored ("l1", "textColour").toString(), "ff00ff00");
    EXPECT_EQ (stored ("l2", "textColour").toString(), "ff00ff00");
    EXPECT_EQ (l2.findColour (juce::Label::textColourId), juce::Colour (0xff00ff00));

    // Reset removes the stored property and gives each label back the colour it had before.
    panel.textColourResetButton.onClick();
    EXPECT_TRUE (stored ("l1", "textColour").isVoid());
    EXPECT_TRUE (stored ("l2", "textColour").isVoid());
    EXPECT_EQ (l1.findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ (l2.findColour (juce::Label::textColourId), juce::Colours::pink);

    // The second colour the same way, starting from the second colour stored, not the first.
    store.setProperty ("l1", "textColour2", "ff445566");
    // The second colour's selector starts from the stored textColour2, and its pick and reset
    // touch only that property.
    panel.colour2Button.onClick();
    ASSERT_NE (editor.textColour2Listener.selector.getComponent(), nullptr);
    EXPECT_EQ (editor.textColour2Listener.selector->getCurrentColour(), juce::Colour (0xff445566));
    editor.textColour2Listener.selector->setCurrentColour (juce::Colour (0xff0000ff));
    testsupport::pumpMessages (50);
    EXPECT_EQ (stored ("l2", "textColour2").toString(), "ff0000ff");
    EXPECT_TRUE (stored ("l1", "textColour").isVoid());
    panel.colour2ResetButton.onClick();
    EXPECT_TRUE (stored ("l2", "textColour2").isVoid());
}

TEST_F (EditOperationsTest, AnOpenColourBoxGoesWithTheEditor)
{
    juce::Label label;
    editor.place (label, "l", { 100, 100, 80, 20 });
    overlay.setSelection ({ &label });

    testsupport::pumpMessages (50);
    ASSERT_EQ (countCallOutBoxes(), 0);
    panel.textColourButton.onClick();
    panel.colour2Button.onClick();
    // Each of the two buttons opens its own call-out box.
    ASSERT_EQ (countCallOutBoxes(), 2);
    juce::Component::SafePointer<juce::ColourSelector> selector (editor.textColourListener.selector);

    editorOwner.reset();

    // A change arriving now reaches no listener of the deleted editor.
    if (selector != nullptr)
        selector->setCurrentColour (juce::Colours::red);

    // The boxes are removed only as messages run after the editor is gone, hence the pump before
    // counting.
    testsupport::pumpMessages (100);
    EXPECT_EQ (countCallOutBoxes(), 0);
}

TEST (EditOperations, FrameCountsReadFromFileNames)
{
    struct Case { const char* name; int frames; };
    // The count comes from the last digits followed by f or frames (also Frames) when no further
    // letter follows: 10fps and 24fx don't count, so the earlier 12f is used. Too many digits
    // saturate at the int maximum, and no match gives 0.
    const Case cases[] = {
        { "slider_ribbon_vertical_280x3900_65f.png", 65 },
        { "knob_64frames.png", 64 },
        { "knob_64Frames", 64 },
        { "meter_10fps.png", 0 },
        { "strip_65f (2).png", 65 },
        { "strip_12f_24f.png", 24 },
        { "strip_12f_24fx.png", 12 },
        { "plain.png", 0 },
        { "", 0 },
        { "99999999999999999999f.png", std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vosk::VoskLayoutEditableEditor::frameCountInName (c.name), c.frames) << c.name;
}

TEST_F (EditOperationsTest, AnImageGetsItsFrameCountFromItsNameOrItsShape)
{
    juce::Slider slider;
    juce::TextButton button ("B");
    editor.place (slider, "knob", { 100, 100, 60, 60 });
    editor.place (button, "btn", { 300, 100, 60, 20 });

    const auto folder = juce::File::createTempFile ("images");
    folder.createDirectory();
    const auto writePng = [&folder] (const juce::String& name, int w, int h)
    {
        const auto file = folder.getChildFile (name);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (file);
        png.writeImageToStream (juce::Image (juce::Image::ARGB, w, h, true), out);
        return file;
    };

    // With no count in the name, the slider gets the height over the width, 18200 / 280 = 65,
    // while the button gets 2.
    const auto unnamed = writePng ("strip.png", 280, 18200);
    editor.assignImageFile ({ "knob", "btn" }, unnamed);
    EXPECT_EQ (stored ("knob", "image").toString(), unnamed.getFullPathName());
    EXPECT_EQ ((int) stored ("knob", "frames"), 65);
    EXPECT_EQ ((int) stored ("btn", "frames"), 2);
    // The slider also receives the count as a component property.
    EXPECT_EQ ((int) slider.getProperties()["voskSkinFrames"], 65);

    // A count in the name applies to both components, whatever the image's shape.
    editor.assignImageFile ({ "knob", "btn" }, writePng ("strip_40f.png", 10, 400));
    EXPECT_EQ ((int) stored ("knob", "frames"), 40);
    EXPECT_EQ ((int) stored ("btn", "frames"), 40);

    // Neither a missing file nor one that is no image changes anything.
    const auto notAnImage = folder.getChildFile ("fake.png");
    notAnImage.replaceWithText ("not a picture");
    store.dirty = false;
    editor.assignImageFile ({ "knob" }, folder.getChildFile ("missing.png"));
    editor.assignImageFile ({ "knob" }, notAnImage);
    // A missing file or unreadable contents store nothing, so the store stays clean.
    EXPECT_FALSE (store.dirty);
    EXPECT_EQ ((int) stored ("knob", "frames"), 40);

    folder.deleteRecursively();
}

TEST_F (EditOperationsTest, ResetDropsTheRectangleOrTheWholeAnimationWidget)
{
    juce::Component plain, scaled;
    // plain's entry holds only a rectangle; scaled also holds fontScale.
    store.setEntry ("plain", juce::JSON::parse (R"({ "x": 0.5, "y": 0.5, "w": 0.1, "h": 0.1 })"));
    store.setEntry ("scaled", juce::JSON::parse (R"({ "x": 0.5, "y": 0.2, "w": 0.1, "h": 0.1, "fontScale": 1.5 })"));
    editor.place (plain, "plain", { 10, 10, 30, 30 });
    editor.place (scaled, "scaled", { 50, 10, 30, 30 });
    editor.addAnimWidget();
    editor.addAnimWidget();
    // The two animation widgets take the keys anim1 and anim2.
    EXPECT_EQ (store.keys(), juce::StringArray ({ "plain", "scaled", "anim1", "anim2" }));

    overlay.setSelection ({ &plain, &scaled, editor.getAnimWidgets()[0] });
    panel.resetButton.onClick();

    // An entry holding only a rectangle is removed entirely, and the component stays where it was.
    EXPECT_EQ (store.getEntry ("plain"), nullptr);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (10, 10, 30, 30));
    EXPECT_EQ ((double) stored ("scaled", "fontScale"), 1.5);
    // Only the rectangle goes; fontScale is kept.
    EXPECT_FALSE (store.hasRect ("scaled"));
    // A selected animation widget is removed from both the store and the editor, and the selection
    // is cleared.
    EXPECT_EQ (store.getEntry ("anim1"), nullptr);
    ASSERT_EQ (editor.getAnimWidgets().size(), 1);
    EXPECT_EQ (editor.getAnimWidgets()[0]->getComponentID(), "anim2");
    EXPECT_TRUE (overlay.getSelection().empty());

    // The freed name is taken again first.
    editor.addAnimWidget();
    // The freed key anim1 is reused first, with animType 0 and width 0.2.
    EXPECT_EQ ((int) stored ("anim1", "animType"), 0);
    EXPECT_DOUBLE_EQ ((double) stored ("anim1", "w"), 0.2);
}
