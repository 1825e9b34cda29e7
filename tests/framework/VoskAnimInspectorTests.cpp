/*
 * Checks the animation-widget inspector two ways. Standalone tests cover its layout, painting,
 * dragging and behaviour without an editor. Other tests run it inside an edit-mode editor on a
 * two-widget layout, where selecting exactly one widget loads that widget's settings into the
 * controls. Each control then writes both the live widget and the widget's entry in the layout
 * store, marking the store dirty, while merely showing a widget writes nothing. Further tests
 * cover the colour selector call-out, a widget or editor deleted while the inspector still points
 * at it, and a save and reload through the store's file.
 */
#include "framework/layout/VoskAnimInspector.h"

#include "support/AnimWidgetTestLayout.h"
#include "support/EditModeTestEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using testsupport::countCallOutBoxes;
using testsupport::EditModeTestEditor;
using testsupport::MinimalPlugin;
using testsupport::OverlayDriver;
using testsupport::pumpUntil;
using vosk::VoskAnimInspector;

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

// The swatch buttons show their colour as the text button's background colour, so the tests read
// it from there.
juce::Colour swatch (const juce::TextButton& button)
{
    return button.findColour (juce::TextButton::buttonColourId);
}

// A click as the user makes it: the button toggles (when it does) and its handler runs.
void click (juce::Button& button)
{
    // triggerClick delivers the click asynchronously, so posted messages must be pumped before the
    // handler's effects can be checked.
    button.triggerClick();
    testsupport::pumpPosted();
}

// Paints the widget straight into a cleared image, so any corner it clips away stays transparent.
juce::Image paintWidget (AnimWidgetComponent& widget)
{
    juce::Image image (juce::Image::ARGB, widget.getWidth(), widget.getHeight(), true);
    juce::Graphics g (image);
    widget.paint (g);
    return image;
}

// An editor in edit mode on the two-widget test layout.
struct InspectorTest : ::testing::Test
{
    // Loads the layout, builds its widgets and enters edit mode, then clears dirty so each test
    // sees only the writes it causes itself.
    InspectorTest()
    {
        store.root = juce::JSON::parse (testsupport::twoWidgetLayout);
        editor.rebuildAnimWidgets();
        editor.enableLayoutEditing();
        editor.setEditMode (true);
        store.dirty = false;
    }

    MinimalPlugin plugin;
    // The editor is held by pointer so a test can destroy it part-way through; the references
    // below are bound in declaration order and so must stay after it.
    std::unique_ptr<EditModeTestEditor> editorOwner = std::make_unique<EditModeTestEditor> (plugin);
    EditModeTestEditor& editor = *editorOwner;
    vosk::VoskEditOverlay& overlay = editor.getEditOverlay();
    VoskAnimInspector& inspector = overlay.inspector;
    vosk::VoskLayoutStore& store = editor.getLayoutStore();
    OverlayDriver user { overlay };

    // The widgets come in layout order: index 0 is keyed rings and index 1 is keyed matrix.
    AnimWidgetComponent& rings() { return *editor.getAnimWidgets()[0]; }
    AnimWidgetComponent& matrix() { return *editor.getAnimWidgets()[1]; }

    // Clicks the component's centre through the overlay as a user would; shift adds to the
    // selection.
    void select (juce::Component& c, juce::ModifierKeys mods = {}) { user.click (c.getBounds().getCentre(), mods); }

    juce::var stored (const juce::String& key, const char* property) { return testsupport::storedProperty (store, key, property); }

    // The whole layout as JSON text, compared before and after a step to prove nothing was
    // written.
    juce::String layoutText() { return juce::JSON::toString (store.root); }
};
} // namespace

TEST (AnimInspector, ControlsSitWhereTheyBelong)
{
    VoskAnimInspector inspector;
    // This is the inspector's default size, and every bound below is measured within it.
    ASSERT_EQ (inspector.getBounds(), juce::Rectangle<int> (0, 0, 274, 292));

    struct Case { juce::Component* control; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &inspector.typeCombo, { 8, 26, 258, 22 } },
        { &inspector.speedLabel, { 8, 51, 52, 18 } },
        { &inspector.speedSlider, { 60, 51, 206, 18 } },
        { &inspector.sizeSlider, { 60, 72, 206, 18 } },
        { &inspector.reactivitySlider, { 60, 93, 206, 18 } },
        { &inspector.brightnessSlider, { 60, 114, 206, 18 } },
        { &inspector.cornerLabel, { 8, 135, 52, 18 } },
        { &inspector.cornerSlider, { 60, 135, 206, 18 } },
        { &inspector.coloursLabel, { 8, 159, 258, 14 } },
        { &inspector.colour1Button, { 8, 173, 62, 22 } },
        { &inspector.colour3Button, { 138, 173, 62, 22 } },
        { &inspector.bgButton, { 203, 173, 63, 22 } },
        { &inspector.borderToggle, { 8, 199, 258, 20 } },
        { &inspector.transparentToggle, { 8, 219, 258, 20 } },
        { &inspector.bluePreset, { 8, 245, 62, 20 } },
        { &inspector.neonPreset, { 203, 245, 63, 20 } },
        { &inspector.resizer, { 260, 278, 14, 14 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getName() << " " << c.bounds.toString();

    // The resizer is the last child, so it is drawn above the controls that reach the bottom
    // corner.
    EXPECT_EQ (inspector.getChildren().getLast(), &inspector.resizer);

    // Combo ids run one above the item index, so item 49 has id 50; the tests below also show the
    // widget's animType as the id minus one, as when id 18 gives 17.
    ASSERT_EQ (inspector.typeCombo.getNumItems(), 69);
    EXPECT_EQ (inspector.typeCombo.getItemId (0), 1);
    EXPECT_EQ (inspector.typeCombo.getItemText (0), "Particles");
    EXPECT_EQ (inspector.typeCombo.getItemId (49), 50);
    EXPECT_EQ (inspector.typeCombo.getItemText (49), "Matrix");
    EXPECT_EQ (inspector.typeCombo.getItemText (68), "Toroid");

    struct Range { juce::Slider* slider; double minimum, maximum; };
    for (const auto& r : { Range { &inspector.speedSlider, 0.1, 3.0 }, Range { &inspector.sizeSlider, 0.1, 3.0 },
                           Range { &inspector.reactivitySlider, 0.0, 2.0 }, Range { &inspector.brightnessSlider, 0.3, 2.5 },
                           Range { &inspector.cornerSlider, 0.0, 20.0 } })
    {
        EXPECT_DOUBLE_EQ (r.slider->getMinimum(), r.minimum);
        EXPECT_DOUBLE_EQ (r.slider->getMaximum(), r.maximum);
        EXPECT_EQ (r.slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_TRUE (r.slider->isTextBoxEditable());
        EXPECT_EQ (r.slider->getTextBoxWidth(), 52);
    }

    // Resized from its corner, the controls follow the new size.
    inspector.setSize (400, 400);
    // A width of 400 leaves 384 inside the 8-pixel margins, and the 14-pixel resizer sits at 400 -
    // 14 = 386.
    EXPECT_EQ (inspector.typeCombo.getBounds(), juce::Rectangle<int> (8, 26, 384, 22));
    EXPECT_EQ (inspector.resizer.getBounds(), juce::Rectangle<int> (386, 386, 14, 14));
}

TEST (AnimInspector, PaintsItsBodyAndTitleStrip)
{
    VoskAnimInspector inspector;
    juce::Image image (juce::Image::ARGB, 274, 292, true);
    {
        juce::Graphics g (image);
        inspector.paintEntireComponent (g, false);
    }

    // y 10 lies in the title strip, which is painted in one solid colour.
    EXPECT_EQ (image.getPixelAt (200, 10), juce::Colour (0xff141c20)) << "title strip";
    // The rounded body leaves the bottom-left corner pixel transparent.
    EXPECT_EQ (image.getPixelAt (0, 291).getAlpha(), 0) << "rounded corner";

    const auto body = image.getPixelAt (150, 280);
    // The body fill is slightly translucent, so alpha and blue are checked to within 1.
    EXPECT_NEAR (body.getAlpha(), 0xf6, 1);
    EXPECT_NEAR (body.getBlue(), 0x11, 1);
}

TEST (AnimInspector, DraggedByItsTitleStripOnly)
{
    juce::Component parent;
    parent.setSize (1000, 600);
    VoskAnimInspector inspector;
    parent.addAndMakeVisible (inspector);
    inspector.setTopLeftPosition (300, 40);

    const auto drag = [&] (juce::Point<int> from, juce::Point<int> by)
    {
        const juce::ModifierKeys button (juce::ModifierKeys::leftButtonModifier);
        inspector.mouseDown (testsupport::mouseAt (inspector, from, button));
        inspector.mouseDrag (testsupport::mouseAt (inspector, from + by, button));
    };

    // Pressed at y 10, inside the strip, a drag of (50, 30) moves the inspector from (300, 40) to
    // (350, 70).
    drag ({ 100, 10 }, { 50, 30 });
    EXPECT_EQ (inspector.getPosition(), juce::Point<int> (350, 70));

    // At y 25, just above the type combo at y 26, the same drag moves nothing.
    drag ({ 100, 25 }, { 50, 30 });
    EXPECT_EQ (inspector.getPosition(), juce::Point<int> (350, 70));
}

TEST_F (InspectorTest, OneSelectedWidgetShowsItAndTwoHideIt)
{
    EXPECT_EQ (inspector.editor, &editor);
    EXPECT_EQ (inspector.getParentComponent(), &overlay);
    // The overlay owns the inspector, places it at (300, 40) and keeps it hidden until exactly one
    // widget is selected.
    EXPECT_EQ (inspector.getBounds(), juce::Rectangle<int> (300, 40, 274, 292));
    EXPECT_FALSE (inspector.isVisible());

    const auto before = layoutText();
    select (rings());
    ASSERT_TRUE (inspector.isVisible());
    EXPECT_EQ (inspector.widget, &rings());
    EXPECT_EQ (inspector.key, "rings");
    // It comes after the tool panel in child order, so it paints over it.
    EXPECT_GT (overlay.getIndexOfChildComponent (&inspector), overlay.getIndexOfChildComponent (&overlay.getToolPanel()));
    // Id 9 corresponds to the stored animType 8.
    EXPECT_EQ (inspector.typeCombo.getSelectedId(), 9);
    EXPECT_DOUBLE_EQ (inspector.speedSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (inspector.cornerSlider.getValue(), 6.0);
    EXPECT_TRUE (inspector.borderToggle.getToggleState());
    EXPECT_FALSE (inspector.transparentToggle.getToggleState());
    EXPECT_EQ (swatch (inspector.colour1Button), juce::Colour (0xffff6600));
    EXPECT_EQ (swatch (inspector.colour3Button), juce::Colour (0xffff2200));
    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff050810)) << "no colour stored: the default";

    // Showing a widget stores nothing.
    EXPECT_FALSE (store.dirty);
    EXPECT_EQ (layoutText(), before);

    // Shift-clicking adds the second widget, and with two selected the inspector hides.
    select (matrix(), shift);
    EXPECT_FALSE (inspector.isVisible());

    // A click on a selected widget keeps the pair; a click on empty space, then on one, selects it.
    user.click ({ 500, 500 });
    select (matrix());
    ASSERT_TRUE (inspector.isVisible());
    EXPECT_EQ (inspector.widget, &matrix());
    EXPECT_EQ (inspector.typeCombo.getSelectedId(), 50);
    EXPECT_DOUBLE_EQ (inspector.speedSlider.getValue(), 1.5);
    EXPECT_DOUBLE_EQ (inspector.cornerSlider.getValue(), 12.0);
    EXPECT_FALSE (inspector.borderToggle.getToggleState());
    EXPECT_TRUE (inspector.transparentToggle.getToggleState());
    // matrix is stored as transparent, yet the swatch shows its stored colour at full alpha.
    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff000d00)) << "the stored colour, not the transparent one";

    select (rings(), shift);
    EXPECT_FALSE (inspector.isVisible());
    EXPECT_FALSE (store.dirty);
}

TEST_F (InspectorTest, PaintedOverTheEditorWithTheSelectedWidgetsSettings)
{
    select (matrix());
    ASSERT_TRUE (inspector.isVisible());

    // The grey fill shows through wherever the editor paints nothing.
    juce::Image image (juce::Image::RGB, 1000, 600, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff808080));
        editor.paintEntireComponent (g, false);
    }

    // For a person to look at, beside the test program.
    const auto picture = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getParentDirectory().getChildFile ("pictures").getChildFile ("anim-inspector.png");
    // The picture is written to a pictures folder next to the test executable, replacing any
    // earlier one; only the success of the write is checked.
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    juce::FileOutputStream out (picture);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));

    // Inspector-local (200, 10), offset by the inspector's position (300, 40).
    EXPECT_EQ (image.getPixelAt (300 + 200, 40 + 10), juce::Colour (0xff141c20)) << "title strip";

    // The look-and-feel shades a button's colour a little; away from the captions.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 30 && std::abs (a.getGreen() - b.getGreen()) <= 30
            && std::abs (a.getBlue() - b.getBlue()) <= 30;
    };
    // (210, 177) and (14, 177) fall inside the background and first colour swatches, which start
    // at y 173, clear of their captions.
    const auto bgSwatch = image.getPixelAt (300 + 210, 40 + 177);
    const auto c1Swatch = image.getPixelAt (300 + 14, 40 + 177);
    EXPECT_TRUE (near (bgSwatch, juce::Colour (0xff000d00))) << bgSwatch.toDisplayString (true);
    EXPECT_TRUE (near (c1Swatch, juce::Colour (0xff00ff41))) << c1Swatch.toDisplayString (true);
}

TEST_F (InspectorTest, TypeComboStoresTheTypeAndRestartsTheState)
{
    select (rings());

    // Id 18 gives animType 17.
    inspector.typeCombo.setSelectedId (18, juce::sendNotificationSync); // Ripples
    EXPECT_EQ (rings().animType, 17);

    // Sixty timer ticks let this type produce ripples, so that clearing them can be seen.
    for (int tick = 0; tick < 60; ++tick)
        rings().timerCallback();

    ASSERT_FALSE (rings().getRipples().empty());
    const float angle = rings().getParticles()[0].angle;

    // Changing the type restarts the animation state: the ripples are dropped and the first
    // particle gets a new angle.
    inspector.typeCombo.setSelectedId (2, juce::sendNotificationSync); // Waveform
    EXPECT_EQ (rings().animType, 1);
    EXPECT_TRUE (rings().getRipples().empty());
    EXPECT_NE (rings().getParticles()[0].angle, angle);

    const auto type = stored ("rings", "animType");
    // The type is stored as an int, not as a double.
    EXPECT_TRUE (type.isInt()) << type.toString();
    EXPECT_EQ ((int) type, 1);
    EXPECT_TRUE (store.dirty);
}

TEST_F (InspectorTest, SlidersWriteTheWidgetAndTheEntry)
{
    select (rings());

    // Member pointers let one loop check each slider against its widget field and its store key.
    struct Case { juce::Slider* slider; float AnimWidgetComponent::*field; const char* key; double value; };
    const Case cases[] = {
        { &inspector.speedSlider, &AnimWidgetComponent::speed, "speed", 2.5 },
        { &inspector.sizeSlider, &AnimWidgetComponent::size, "size", 0.1 },
        { &inspector.reactivitySlider, &AnimWidgetComponent::reactivity, "reactivity", 0.0 },
        { &inspector.brightnessSlider, &AnimWidgetComponent::brightness, "brightness", 2.5 },
        { &inspector.cornerSlider, &AnimWidgetComponent::cornerRadius, "corner", 20.0 },
    };

    for (const auto& c : cases)
    {
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rings().*c.field, (float) c.value) << c.key;

        const auto value = stored ("rings", c.key);
        EXPECT_TRUE (value.isDouble()) << c.key;
        // The store keeps the slider's double; a size of 0.1 passed through the widget's float
        // would not compare equal to 0.1 as a double.
        EXPECT_DOUBLE_EQ ((double) value, c.value) << c.key;
    }

    // matrix keeps its own speed of 1.5.
    EXPECT_EQ (matrix().speed, 1.5f) << "the other widget keeps its settings";
}

TEST_F (InspectorTest, CornerRoundsTheClipAndBorderLive)
{
    select (rings());

    // (4, 4) lies inside a corner of 6 and outside one of 20.
    EXPECT_EQ (paintWidget (rings()).getPixelAt (4, 4).getAlpha(), 255);
    inspector.cornerSlider.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (paintWidget (rings()).getPixelAt (4, 4).getAlpha(), 0);
}

TEST_F (InspectorTest, BorderAndTransparencyToggles)
{
    select (rings());

    click (inspector.borderToggle);
    EXPECT_FALSE (rings().showBorder);
    // Stored as a bool, not as a number.
    EXPECT_TRUE (stored ("rings", "border").isBool());
    EXPECT_FALSE ((bool) stored ("rings", "border"));

    click (inspector.transparentToggle);
    EXPECT_TRUE ((bool) stored ("rings", "transpBg"));
    // The widget keeps the colour's RGB but drops its alpha to zero, while the swatch still shows
    // the opaque colour.
    EXPECT_EQ (rings().bg.getARGB(), 0x00050810u);
    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff050810));

    // Off again: the stored colour comes back at its stored alpha.
    store.setProperty ("rings", "bg", "80123456");
    // The colour written straight to the store, with alpha 0x80, is what comes back when the
    // toggle is turned off.
    click (inspector.transparentToggle);
    EXPECT_FALSE ((bool) stored ("rings", "transpBg"));
    EXPECT_EQ (rings().bg.getARGB(), 0x80123456u);
    EXPECT_EQ (swatch (inspector.bgButton).getARGB(), 0x80123456u);
}

TEST_F (InspectorTest, PresetsSetThePaletteAndBackgroundAtOnce)
{
    select (rings());

    // A single preset click sets all three palette colours and the background on the widget, in
    // the store as eight-digit hex text, and on the swatches.
    click (inspector.matrixPreset);
    EXPECT_EQ (rings().colour1, juce::Colour (0xff00ff41));
    EXPECT_EQ (rings().colour2, juce::Colour (0xff00cc33));
    EXPECT_EQ (rings().colour3, juce::Colour (0xff00ff88));
    EXPECT_EQ (rings().bg, juce::Colour (0xff000d00));
    EXPECT_EQ (stored ("rings", "colour1").toString(), "ff00ff41");
    EXPECT_EQ (stored ("rings", "colour2").toString(), "ff00cc33");
    EXPECT_EQ (stored ("rings", "colour3").toString(), "ff00ff88");
    EXPECT_EQ (stored ("rings", "bg").toString(), "ff000d00");
    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff000d00));
    EXPECT_EQ (swatch (inspector.colour1Button), juce::Colour (0xff00ff41));

    // With a transparent background every preset keeps it transparent; the swatch shows the
    // preset's colour.
    click (inspector.transparentToggle);

    // Each preset's first colour and background. While transparency is on, the widget's background
    // has alpha 0, the store and swatch get the preset's opaque colour, and the toggle stays on.
    struct Case { juce::TextButton* preset; juce::uint32 c1, background; };
    const Case cases[] = {
        { &inspector.bluePreset, 0xff0096ff, 0xff050810 },
        { &inspector.amberPreset, 0xffff6600, 0xff0e0800 },
        { &inspector.matrixPreset, 0xff00ff41, 0xff000d00 },
        { &inspector.neonPreset, 0xffff00cc, 0xff0a000a },
    };

    for (const auto& c : cases)
    {
        click (*c.preset);
        const auto name = c.preset->getButtonText();
        EXPECT_EQ (rings().colour1, juce::Colour (c.c1)) << name;
        EXPECT_EQ (rings().bg.getAlpha(), 0) << name;
        EXPECT_EQ (rings().bg.withAlpha ((juce::uint8) 255), juce::Colour (c.background)) << name;
        EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (c.background)) << name;
        EXPECT_EQ (stored ("rings", "bg").toString(), juce::Colour (c.background).toString()) << name;
        EXPECT_TRUE (inspector.transparentToggle.getToggleState()) << name;
    }
}

TEST_F (InspectorTest, ColourSelectorChangesReachWidgetSwatchAndEntry)
{
    select (rings());

    struct Case { int which; juce::Colour AnimWidgetComponent::*field; juce::TextButton* swatchButton; const char* key; };
    const Case cases[] = {
        { 1, &AnimWidgetComponent::colour1, &inspector.colour1Button, "colour1" },
        { 2, &AnimWidgetComponent::colour2, &inspector.colour2Button, "colour2" },
        { 3, &AnimWidgetComponent::colour3, &inspector.colour3Button, "colour3" },
    };

    // A selector outside any call-out: the test calls the listener itself, and pickingColour picks
    // the target, 1 to 3 for the palette and 0 for the background.
    juce::ColourSelector selector;
    selector.setCurrentColour (juce::Colour (0xff123456));

    for (const auto& c : cases)
    {
        inspector.pickingColour = c.which;
        inspector.changeListenerCallback (&selector);
        EXPECT_EQ (rings().*c.field, juce::Colour (0xff123456)) << c.key;
        EXPECT_EQ (swatch (*c.swatchButton), juce::Colour (0xff123456)) << c.key;
        EXPECT_EQ (stored ("rings", c.key).toString(), "ff123456") << c.key;
    }

    // The background, made transparent while the toggle is on.
    click (inspector.transparentToggle);
    inspector.pickingColour = 0;
    selector.setCurrentColour (juce::Colour (0xff654321));
    inspector.changeListenerCallback (&selector);
    // With transparency on, the background is stored opaque while the widget gets alpha 0.
    EXPECT_EQ (stored ("rings", "bg").toString(), "ff654321");
    EXPECT_EQ (rings().bg.getARGB(), 0x00654321u);
    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff654321));

    // Anything but a colour selector is ignored.
    store.dirty = false;
    juce::ChangeBroadcaster other;
    inspector.changeListenerCallback (&other);
    // The callback acts only for a colour selector; any other broadcaster leaves the store clean.
    EXPECT_FALSE (store.dirty);
}

TEST (AnimInspector, WithoutAnEditorOnlyTheWidgetChanges)
{
    VoskAnimInspector inspector;
    AnimWidgetComponent widget;
    widget.bg = juce::Colour (0x00102030);
    // loadFrom takes the widget and its key directly, without any overlay selection.
    inspector.loadFrom (&widget, "anim");

    EXPECT_EQ (swatch (inspector.bgButton), juce::Colour (0xff102030)) << "the widget's own background, opaque";
    // The toggle is off although this background has alpha 0, so here it is not taken from the
    // alpha.
    EXPECT_FALSE (inspector.transparentToggle.getToggleState());

    inspector.speedSlider.setValue (2.0, juce::sendNotificationSync);
    inspector.typeCombo.setSelectedId (31, juce::sendNotificationSync);
    click (inspector.borderToggle);
    EXPECT_FLOAT_EQ (widget.speed, 2.0f);
    // Id 31 gives animType 30.
    EXPECT_EQ (widget.animType, 30);
    EXPECT_FALSE (widget.showBorder);

    juce::ColourSelector selector;
    selector.setCurrentColour (juce::Colour (0xffabcdef));
    inspector.pickingColour = 1;
    inspector.changeListenerCallback (&selector);
    EXPECT_EQ (widget.colour1, juce::Colour (0xffabcdef));

    // The background stays as it is.
    inspector.pickingColour = 0;
    // With no editor, a background pick, the transparency toggle and a preset all leave the
    // widget's background as loaded.
    inspector.changeListenerCallback (&selector);
    click (inspector.transparentToggle);
    click (inspector.neonPreset);
    EXPECT_EQ (widget.bg.getARGB(), 0x00102030u);
    EXPECT_EQ (widget.colour1, juce::Colour (0xffff00cc)) << "the preset's palette still applies";
    EXPECT_EQ (widget.colour3, juce::Colour (0xffffff00));
}

TEST (AnimInspector, AWidgetDeletedBehindItsBackIsLetGo)
{
    VoskAnimInspector inspector;
    auto widget = std::make_unique<AnimWidgetComponent>();
    // The inspector's widget pointer is cleared when the widget is deleted, as the next check
    // shows.
    inspector.loadFrom (widget.get(), "anim");
    widget.reset();

    EXPECT_EQ (inspector.widget, nullptr);

    // Each of these would write into the deleted widget.
    inspector.speedSlider.setValue (2.0, juce::sendNotificationSync);
    // These calls carry no expectations; slider, combo, preset and colour paths each run with the
    // pointer already cleared.
    inspector.typeCombo.setSelectedId (3, juce::sendNotificationSync);
    inspector.matrixPreset.onClick();
    juce::ColourSelector selector;
    inspector.pickingColour = 1;
    inspector.changeListenerCallback (&selector);
}

TEST_F (InspectorTest, AfterARebuildEveryHandlerDoesNothing)
{
    select (rings());
    ASSERT_EQ (inspector.widget, &rings());

    // Rebuilding replaces the widget objects, so the inspector drops its pointer and hides;
    // rings() now returns the new widget.
    editor.rebuildAnimWidgets();
    EXPECT_EQ (inspector.widget, nullptr);
    EXPECT_FALSE (inspector.isVisible());

    store.dirty = false;
    const auto before = layoutText();
    // Pending messages are pumped first, so the call-out count is stable before the handlers run.
    testsupport::pumpMessages (30);
    const int boxesBefore = countCallOutBoxes();

    inspector.typeCombo.setSelectedId (5, juce::sendNotificationSync);
    for (auto* slider : { &inspector.speedSlider, &inspector.sizeSlider, &inspector.reactivitySlider,
                          &inspector.brightnessSlider, &inspector.cornerSlider })
        slider->setValue (slider->getMaximum(), juce::sendNotificationSync);

    // Every handler is called directly, including swatches that would open a selector.
    for (juce::Button* button : { (juce::Button*) &inspector.borderToggle, (juce::Button*) &inspector.transparentToggle,
                                  (juce::Button*) &inspector.colour1Button, (juce::Button*) &inspector.bgButton,
                                  (juce::Button*) &inspector.bluePreset, (juce::Button*) &inspector.neonPreset })
        button->onClick();

    juce::ColourSelector selector;
    inspector.changeListenerCallback (&selector);
    testsupport::pumpMessages (30);

    EXPECT_FALSE (store.dirty);
    EXPECT_EQ (layoutText(), before);
    EXPECT_EQ (countCallOutBoxes(), boxesBefore) << "no colour selector opens";
    // The rebuilt widget keeps the stored animType 8 and speed 1.0, untouched by the handlers.
    EXPECT_EQ (rings().animType, 8);
    EXPECT_FLOAT_EQ (rings().speed, 1.0f);

    // Selecting the new widget edits again.
    select (rings());
    // Selecting the rebuilt widget loads it into the inspector again.
    EXPECT_EQ (inspector.widget, &rings());
    EXPECT_EQ (inspector.typeCombo.getSelectedId(), 9);
}

TEST_F (InspectorTest, ColourSwatchOpensASelectorThatEditsTheWidget)
{
    select (rings());
    // Pumped so that no earlier call-out box is still counted.
    testsupport::pumpMessages (30);
    ASSERT_EQ (countCallOutBoxes(), 0);

    // The swatch opens a call-out box holding a selector that starts from the widget's colour1.
    inspector.colour1Button.onClick();
    ASSERT_EQ (countCallOutBoxes(), 1);
    ASSERT_NE (inspector.colourSelector, nullptr);
    EXPECT_EQ (inspector.colourSelector->getCurrentColour(), juce::Colour (0xffff6600));

    // The opening colour comes back once, unchanged.
    testsupport::pumpMessages (50);
    // The selector's first change notification writes the opening colour back unchanged.
    EXPECT_EQ (stored ("rings", "colour1").toString(), "ffff6600");

    // The selector notifies asynchronously, so the widget and store change only once messages are
    // pumped.
    inspector.colourSelector->setCurrentColour (juce::Colour (0xff2050a0));
    testsupport::pumpMessages (50);
    EXPECT_EQ (rings().colour1, juce::Colour (0xff2050a0));
    EXPECT_EQ (stored ("rings", "colour1").toString(), "ff2050a0");

    // A second swatch replaces the open selector.
    juce::Component::SafePointer<juce::ColourSelector> first (inspector.colourSelector);
    // The old box goes away asynchronously, so pumpUntil waits for the count to settle back at
    // one; the SafePointer shows the first selector was deleted.
    inspector.colour2Button.onClick();
    EXPECT_TRUE (pumpUntil ([] { return countCallOutBoxes() == 1; }));
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (inspector.pickingColour, 2);
}

TEST_F (InspectorTest, APickerOpenWhileTheEditorGoesIsClosedSafely)
{
    select (rings());
    testsupport::pumpMessages (30);
    // Opens the background selector before the editor is destroyed.
    inspector.bgButton.onClick();
    ASSERT_EQ (countCallOutBoxes(), 1);
    juce::Component::SafePointer<juce::ColourSelector> selector (inspector.colourSelector);
    ASSERT_NE (selector, nullptr);

    // Destroying the editor takes its overlay and inspector with it, while the call-out box may
    // still exist until it is removed.
    editorOwner.reset();

    // A change arriving now must reach nothing of the deleted inspector.
    if (selector != nullptr)
        selector->setCurrentColour (juce::Colours::red);

    // Once its owner is gone, the box must disappear within pumpUntil's limit.
    EXPECT_TRUE (pumpUntil ([] { return countCallOutBoxes() == 0; }));
}

TEST_F (InspectorTest, ThroughTheOverlayAChangeIsLiveAndTheSavedLayoutHoldsIt)
{
    // The store is pointed at layout.json in the user's home folder, which the Ctrl+S save then
    // writes.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("layout.json");
    store.file = file;

    select (rings());
    // Captured before editing, to show later that the border pixel changed.
    const auto before = paintWidget (rings());

    click (inspector.matrixPreset);
    inspector.speedSlider.setValue (2.0, juce::sendNotificationSync);
    inspector.cornerSlider.setValue (10.0, juce::sendNotificationSync);
    inspector.typeCombo.setSelectedId (5, juce::sendNotificationSync); // Rain
    // Toggled twice, the border ends up on again, so the saved entry still has border true.
    click (inspector.borderToggle);
    click (inspector.borderToggle);

    // The widget shows it at once: its border is now green.
    const auto after = paintWidget (rings());
    // (200, 0) lies on the top border, which now takes the preset's green.
    const auto edge = after.getPixelAt (200, 0);
    EXPECT_GT (edge.getGreen(), 150) << edge.toDisplayString (true);
    EXPECT_LT (edge.getRed(), 40) << edge.toDisplayString (true);
    EXPECT_NE (before.getPixelAt (200, 0), edge);

    // Ctrl+S through the overlay saves the file and clears dirty.
    EXPECT_TRUE (user.key ('S', ctrl));
    EXPECT_FALSE (store.dirty);

    const auto saved = juce::JSON::parse (file.loadFileAsString());
    auto* entry = saved.getProperty ("rings", {}).getDynamicObject();
    ASSERT_NE (entry, nullptr) << file.loadFileAsString();
    EXPECT_EQ (entry->getProperty ("widget").toString(), "AnimWidget");
    // Rain, id 5, is stored as animType 4.
    EXPECT_EQ ((int) entry->getProperty ("animType"), 4);
    EXPECT_DOUBLE_EQ ((double) entry->getProperty ("speed"), 2.0);
    EXPECT_DOUBLE_EQ ((double) entry->getProperty ("corner"), 10.0);
    EXPECT_TRUE ((bool) entry->getProperty ("border"));
    EXPECT_EQ (entry->getProperty ("colour1").toString(), "ff00ff41");
    EXPECT_EQ (entry->getProperty ("colour2").toString(), "ff00cc33");
    EXPECT_EQ (entry->getProperty ("colour3").toString(), "ff00ff88");
    EXPECT_EQ (entry->getProperty ("bg").toString(), "ff000d00");
    // x comes from the test layout and survives the edits.
    EXPECT_DOUBLE_EQ ((double) entry->getProperty ("x"), 0.05) << "the rest of the entry stays";

    // Built again from the saved file, the widget comes back as edited.
    store.reloadFromFile();
    // Reading the file back and rebuilding gives a widget built from the saved values.
    editor.rebuildAnimWidgets();
    EXPECT_EQ (rings().animType, 4);
    EXPECT_FLOAT_EQ (rings().speed, 2.0f);
    EXPECT_FLOAT_EQ (rings().cornerRadius, 10.0f);
    EXPECT_EQ (rings().colour1, juce::Colour (0xff00ff41));
    EXPECT_EQ (rings().bg, juce::Colour (0xff000d00));
}
