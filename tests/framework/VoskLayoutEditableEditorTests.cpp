/*
 * Tests how the editor turns entries of its layout store into component state through
 * applyLayoutEntry. That covers rectangle fractions of the layout area placed in the parent's
 * coordinates, text, font scale, skin and text-colour properties, slider drag styles, z order, and
 * one binding per key and per component. It also covers rebuildAnimWidgets, which makes a widget
 * for each entry marked as one, and refreshAnimWidgets, which pushes edited settings into those
 * widgets. Each test fills the store through the fixture's setEntry or by setting its root, then
 * applies it; nothing reaches a component until that call.
 */
#include "framework/layout/VoskLayoutEditableEditor.h"
#include "support/MinimalPlugin.h"

#include "content/EmbeddedAssets.h"

#include <AssetData.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using testsupport::MinimalPlugin;
using vosk::VoskLayoutEditableEditor;

// Lays out its animation widgets the way a plug-in's editor does: each under its component
// ID, from every resize.
class TestEditor : public VoskLayoutEditableEditor
{
public:
    // Every test here relies on the editor starting with local bounds of 1000 by 600, which the
    // first test asserts before using fractions; the embedded-layout test also sizes it to 2000 by
    // 1200.
    explicit TestEditor (VoskPluginBase& p)
        : VoskLayoutEditableEditor (p, 1000, 600, 1000, 600, 2000, 1200) {}

    // Rectangle fractions are taken of this area, so they scale with the whole window: x 0.5 on a
    // 1000-wide editor lands at 500, and at 750 once the editor is 1500 wide.
    juce::Rectangle<float> getLayoutArea() override { return getLocalBounds().toFloat(); }

    void resized() override
    {
        // The base resize runs first and the widgets are placed after it, so each resize ends with
        // them at their entries' rectangles.
        VoskResizableEditor::resized();

        // Each widget's component ID is its layout key and the empty rectangle is the fallback;
        // this pass is what places freshly rebuilt widgets, as the animation test checks.
        for (auto* widget : animWidgets)
            applyLayoutEntry (*widget, widget->getComponentID(), {});
    }
};

// Turns test JSON into the var stored as an entry; the debug assertion flags text that does not
// parse to an object, since every entry here is meant to be one.
juce::var parseJson (const juce::String& text)
{
    auto v = juce::JSON::parse (text);
    jassert (v.getDynamicObject() != nullptr);
    return v;
}

struct LayoutEntryTest : ::testing::Test
{
    MinimalPlugin plugin;
    TestEditor editor { plugin };
    // A reference into the editor's own store: tests edit it directly, and changes reach
    // components only on the next applyLayoutEntry, rebuildAnimWidgets or refreshAnimWidgets call.
    vosk::VoskLayoutStore& store = editor.getLayoutStore();

    void setEntry (const juce::String& key, const juce::String& json) { store.setEntry (key, parseJson (json)); }

    // The editor hands font scale, skin and colour choices to components through these named
    // properties.
    const juce::var& property (juce::Component& c, const char* name) { return c.getProperties()[name]; }

    // The fallback rectangle passed to every apply; the tests expect it back whenever no rectangle
    // applies.
    static const juce::Rectangle<int> builtIn;
};

const juce::Rectangle<int> LayoutEntryTest::builtIn { 7, 8, 90, 30 };
} // namespace

TEST_F (LayoutEntryTest, RectangleFromTheEntryInTheParentsCoordinates)
{
    ASSERT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    setEntry ("k", R"({ "x": 0.5, "y": 0.25, "w": 0.1, "h": 0.2 })");

    juce::Component direct, panel, inPanel, unparented;
    editor.addAndMakeVisible (direct);
    editor.addAndMakeVisible (panel);
    panel.setBounds (100, 50, 600, 400);
    panel.addAndMakeVisible (inPanel);

    editor.applyLayoutEntry (direct, "k", builtIn);
    editor.applyLayoutEntry (inPanel, "k", builtIn);
    editor.applyLayoutEntry (unparented, "k", builtIn);

    // Fractions of the editor's 1000 by 600 area: x 0.5 gives 500, y 0.25 gives 150, w 0.1 gives
    // 100, h 0.2 gives 120.
    EXPECT_EQ (direct.getBounds(), juce::Rectangle<int> (500, 150, 100, 120));
    // The same editor rectangle in the panel's coordinates: the panel sits at 100, 50, so 500, 150
    // becomes 400, 100.
    EXPECT_EQ (inPanel.getBounds(), juce::Rectangle<int> (400, 100, 100, 120));
    // A component with no parent gets the editor-space rectangle unchanged.
    EXPECT_EQ (unparented.getBounds(), juce::Rectangle<int> (500, 150, 100, 120));
    // Applying tags the component with the key it was laid out from.
    EXPECT_EQ (property (direct, "layoutKey").toString(), "k");

    // Fractions follow the window.
    editor.setSize (1500, 900);
    editor.applyLayoutEntry (direct, "k", builtIn);
    // At 1500 by 900: 0.5 x 1500 = 750, 0.25 x 900 = 225, 0.1 x 1500 = 150, 0.2 x 900 = 180.
    EXPECT_EQ (direct.getBounds(), juce::Rectangle<int> (750, 225, 150, 180));
}

TEST_F (LayoutEntryTest, WithoutARectangleTheBuiltInOneHoldsAndTheRestStillApplies)
{
    juce::Label noEntry, noX, onlyX;
    for (auto* c : { &noEntry, &noX, &onlyX })
        editor.addAndMakeVisible (c);

    // noX carries text and fontScale but no rectangle fields; onlyX carries one rectangle field
    // and nothing else.
    setEntry ("noX", R"({ "text": "Caption", "fontScale": 1.5 })");
    setEntry ("onlyX", R"({ "x": 0.5 })");

    editor.applyLayoutEntry (noEntry, "absent", builtIn);
    editor.applyLayoutEntry (noX, "noX", builtIn);
    editor.applyLayoutEntry (onlyX, "onlyX", builtIn);

    EXPECT_EQ (noEntry.getBounds(), builtIn);
    EXPECT_EQ (noX.getBounds(), builtIn);
    EXPECT_EQ (noX.getText(), "Caption");
    EXPECT_EQ ((double) property (noX, "voskFontScale"), 1.5);
    // One rectangle field is enough to replace the built-in rectangle; the missing fields read as
    // zero, giving 500, 0 with no size.
    EXPECT_EQ (onlyX.getBounds(), juce::Rectangle<int> (500, 0, 0, 0));
}

TEST_F (LayoutEntryTest, OneBindingPerKeyAndPerComponent)
{
    juce::Component first, second;
    // Copies the bindings in order as key and component pairs, so a test can compare the whole
    // list at once.
    const auto boundKeys = [this]
    {
        std::vector<std::pair<juce::String, juce::Component*>> result;
        for (const auto& b : editor.getBindings())
            result.emplace_back (b.key, b.component.getComponent());
        return result;
    };

    editor.applyLayoutEntry (first, "K1", builtIn);
    editor.applyLayoutEntry (first, "K2", builtIn);
    // Rebinding the same component to a new key drops its old binding instead of adding a second.
    EXPECT_EQ (boundKeys(), (std::vector<std::pair<juce::String, juce::Component*>> { { "K2", &first } }));

    editor.applyLayoutEntry (second, "K2", builtIn);
    // Binding a key already held by another component takes it away from that component.
    EXPECT_EQ (boundKeys(), (std::vector<std::pair<juce::String, juce::Component*>> { { "K2", &second } }));

    // The others keep their order.
    juce::Component a, b;
    editor.applyLayoutEntry (a, "A", builtIn);
    editor.applyLayoutEntry (b, "B", builtIn);
    editor.applyLayoutEntry (second, "K2", builtIn);
    // Bindings were K2, A, B; re-applying K2 moves it to the end, leaving A and B in their order.
    EXPECT_EQ (boundKeys(), (std::vector<std::pair<juce::String, juce::Component*>> { { "A", &a }, { "B", &b }, { "K2", &second } }));
}

TEST_F (LayoutEntryTest, EntryKeysSetTextStyleAndSkinProperties)
{
    // Each case builds a fresh component, applies one entry under key "k" and checks what that
    // entry set.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        const char* entry;
        std::function<void (juce::Component&)> check;
    };

    const auto label = [] { return std::make_unique<juce::Label>(); };
    const auto button = [] { return std::make_unique<juce::TextButton> ("Old"); };
    const auto rotary = []
    {
        return std::make_unique<juce::Slider> (juce::Slider::Rotary, juce::Slider::NoTextBox);
    };
    const auto styleIs = [] (juce::Slider::SliderStyle style)
    {
        return [style] (juce::Component& c) { EXPECT_EQ (dynamic_cast<juce::Slider&> (c).getSliderStyle(), style); };
    };
    const auto props = [] (juce::Component& c) -> juce::NamedValueSet& { return c.getProperties(); };

    // The drag cases map "hv" to rotary horizontal-vertical drag and "v" and "h" to the linear
    // vertical and horizontal styles, and they leave the rotary style as made for any other string
    // such as "vh". Text reaches buttons and labels, even when empty, and is not applied to
    // sliders.
    const Case cases[] = {
        { "no fontScale reads 1.0", label, R"({})",
          [&] (juce::Component& c)
          {
              // With no fontScale in the entry a double 1.0 is still written, while the colour and
              // skin properties stay absent.
              EXPECT_TRUE (props (c)["voskFontScale"].isDouble());
              EXPECT_EQ ((double) props (c)["voskFontScale"], 1.0);
              EXPECT_FALSE (props (c).contains ("voskTextColour"));
              EXPECT_FALSE (props (c).contains ("voskTextColour2"));
              EXPECT_FALSE (props (c).contains ("voskSkinImage"));
          } },
        { "fontScale as stored", label, R"({ "fontScale": 0.8498 })",
          [&] (juce::Component& c) { EXPECT_EQ ((double) props (c)["voskFontScale"], 0.8498); } },
        { "image with frames", rotary, R"({ "image": "strip.png", "frames": 65 })",
          [&] (juce::Component& c)
          {
              EXPECT_EQ (props (c)["voskSkinImage"].toString(), "strip.png");
              EXPECT_EQ ((int) props (c)["voskSkinFrames"], 65);
          } },
        { "image without frames", rotary, R"({ "image": "strip.png" })",
          [&] (juce::Component& c)
          {
              // An image alone still writes a frame count, as the int 0.
              EXPECT_TRUE (props (c)["voskSkinFrames"].isInt());
              EXPECT_EQ ((int) props (c)["voskSkinFrames"], 0);
          } },
        { "second text colour", label, R"({ "textColour2": "ffa59090" })",
          [&] (juce::Component& c) { EXPECT_EQ (props (c)["voskTextColour2"].toString(), "ffa59090"); } },
        { "drag hv", rotary, R"({ "drag": "hv" })", styleIs (juce::Slider::RotaryHorizontalVerticalDrag) },
        { "drag v", rotary, R"({ "drag": "v" })", styleIs (juce::Slider::LinearVertical) },
        { "drag h", rotary, R"({ "drag": "h" })", styleIs (juce::Slider::LinearHorizontal) },
        { "drag vh changes nothing", rotary, R"({ "drag": "vh" })", styleIs (juce::Slider::Rotary) },
        { "text on a button", button, R"({ "text": "MAIN" })",
          [] (juce::Component& c) { EXPECT_EQ (dynamic_cast<juce::Button&> (c).getButtonText(), "MAIN"); } },
        { "text on a label", label, R"({ "text": "Decay" })",
          [] (juce::Component& c) { EXPECT_EQ (dynamic_cast<juce::Label&> (c).getText(), "Decay"); } },
        { "empty text on a button", button, R"({ "text": "" })",
          [] (juce::Component& c) { EXPECT_EQ (dynamic_cast<juce::Button&> (c).getButtonText(), ""); } },
        { "text on a slider is ignored", rotary, R"({ "text": "Decay" })", styleIs (juce::Slider::Rotary) },
    };

    // All cases share key "k", and setEntry replaces the entry before each apply, so no case sees
    // another's fields.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto component = c.make();
        editor.addAndMakeVisible (*component);
        setEntry ("k", c.entry);
        editor.applyLayoutEntry (*component, "k", builtIn);
        c.check (*component);
    }
}

TEST_F (LayoutEntryTest, EmptyImageRemovesBothSkinProperties)
{
    juce::Slider knob;
    editor.addAndMakeVisible (knob);

    // Gives the knob a skin and a second text colour first, so the next apply has something to
    // remove.
    setEntry ("k", R"({ "image": "strip.png", "frames": 65, "textColour2": "ffa59090" })");
    editor.applyLayoutEntry (knob, "k", builtIn);
    ASSERT_TRUE (knob.getProperties().contains ("voskSkinImage"));

    // An empty image removes the frame count too, though the entry still holds 65; an empty
    // textColour2 removes that property as well.
    setEntry ("k", R"({ "image": "", "frames": 65, "textColour2": "" })");
    editor.applyLayoutEntry (knob, "k", builtIn);
    EXPECT_FALSE (knob.getProperties().contains ("voskSkinImage"));
    EXPECT_FALSE (knob.getProperties().contains ("voskSkinFrames"));
    EXPECT_FALSE (knob.getProperties().contains ("voskTextColour2"));
}

TEST_F (LayoutEntryTest, TextColourKeepsTheComponentsOwnColoursAndPutsThemBack)
{
    juce::TextButton button ("B");
    editor.addAndMakeVisible (button);
    // The button's own colours, read before any entry applies, are what the editor should record
    // and later restore.
    const auto ownOff = button.findColour (juce::TextButton::textColourOffId);
    const auto ownOn = button.findColour (juce::TextButton::textColourOnId);
    ASSERT_NE (ownOff, juce::Colours::red);

    setEntry ("k", R"({ "textColour": "ffff0000" })");
    editor.applyLayoutEntry (button, "k", builtIn);

    auto& props = button.getProperties();
    EXPECT_EQ (props["voskTextColour"].toString(), "ffff0000");
    // The first text colour records each original under voskBaseTxt_ followed by the colour id,
    // then sets those ids to red.
    EXPECT_EQ (props["voskBaseTxt_16777474"].toString(), ownOff.toString());
    EXPECT_EQ (props["voskBaseTxt_16777475"].toString(), ownOn.toString());
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::red);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colours::red);

    // A second colour does not overwrite what was recorded.
    setEntry ("k", R"({ "textColour": "ff00ff00" })");
    editor.applyLayoutEntry (button, "k", builtIn);
    // The record is taken once: after a second colour it still holds the button's own colour, not
    // the red.
    EXPECT_EQ (props["voskBaseTxt_16777474"].toString(), ownOff.toString());
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff00ff00));

    setEntry ("k", R"({ "fontScale": 1.0 })");
    editor.applyLayoutEntry (button, "k", builtIn);
    // An entry without textColour removes the property and puts the recorded colours back, while
    // the records themselves stay.
    EXPECT_FALSE (props.contains ("voskTextColour"));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), ownOff);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), ownOn);
    EXPECT_TRUE (props.contains ("voskBaseTxt_16777474"));
    EXPECT_TRUE (props.contains ("voskBaseTxt_16777475"));
}

TEST_F (LayoutEntryTest, TextColourIdsByKindOfComponent)
{
    juce::Label label;
    juce::ComboBox combo;
    juce::Slider slider;
    juce::ToggleButton toggle;

    // Lists which colour ids one textColour sets for each kind of component; a toggle button gets
    // none, yet still carries the voskTextColour property.
    const struct
    {
        const char* kind;
        juce::Component* component;
        std::vector<int> ids;
    } cases[] = {
        { "label", &label, { 16777857 } },
        { "combo box", &combo, { 16779776 } },
        { "slider", &slider, { 16782336 } },
        { "toggle button", &toggle, {} },
    };

    setEntry ("k", R"({ "textColour": "ff123456" })");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        editor.addAndMakeVisible (*c.component);
        editor.applyLayoutEntry (*c.component, "k", builtIn);

        // Counts every recorded colour, so setting an id outside the list also fails the case.
        int recorded = 0;
        for (const auto& p : c.component->getProperties())
            recorded += p.name.toString().startsWith ("voskBaseTxt_") ? 1 : 0;
        EXPECT_EQ (recorded, (int) c.ids.size());

        for (auto id : c.ids)
        {
            EXPECT_TRUE (c.component->getProperties().contains ("voskBaseTxt_" + juce::String (id)));
            EXPECT_EQ (c.component->findColour (id), juce::Colour (0xff123456));
        }
        EXPECT_EQ (c.component->getProperties()["voskTextColour"].toString(), "ff123456");
    }
}

TEST_F (LayoutEntryTest, ZOrderBringsToFrontOrSendsBack)
{
    juce::Component a, b, c;
    for (auto* comp : { &a, &b, &c })
        editor.addAndMakeVisible (comp);

    const auto indexOf = [this] (juce::Component& comp) { return editor.getIndexOfChildComponent (&comp); };

    setEntry ("front", R"({ "z": "front" })");
    setEntry ("back", R"({ "z": "back" })");
    setEntry ("other", R"({ "z": "middle" })");

    editor.applyLayoutEntry (a, "front", builtIn);
    // front raises a above c, the last child added.
    EXPECT_GT (indexOf (a), indexOf (c));

    editor.applyLayoutEntry (c, "back", builtIn);
    // back sends c to index 0.
    EXPECT_EQ (indexOf (c), 0);

    const auto before = indexOf (b);
    // A z value other than front or back leaves the order as it was.
    editor.applyLayoutEntry (b, "other", builtIn);
    EXPECT_EQ (indexOf (b), before);
}

TEST_F (LayoutEntryTest, AnimationEntriesBecomeWidgetsInRootOrderInFront)
{
    juce::Component other;
    editor.addAndMakeVisible (other);
    // A bound component that is not a widget; it must stay behind the widgets and keep its binding
    // across rebuilds.
    editor.applyLayoutEntry (other, "other", builtIn);

    setEntry ("animB", R"({ "widget": "AnimWidget", "x": 0.1, "y": 0.1, "w": 0.2, "h": 0.2 })");
    setEntry ("plain", R"({ "x": 0.5, "y": 0.5, "w": 0.1, "h": 0.1 })");
    setEntry ("animA", R"({ "widget": "AnimWidget", "x": 0.4, "y": 0.4, "w": 0.2, "h": 0.2 })");

    // Only entries whose widget is AnimWidget become widgets; plain is skipped.
    editor.rebuildAnimWidgets();

    const auto& widgets = editor.getAnimWidgets();
    ASSERT_EQ (widgets.size(), 2);
    // Widgets follow the entries' order in the root, where animB was added first, not the
    // alphabetical order of their keys.
    EXPECT_EQ (widgets[0]->getComponentID(), "animB");
    EXPECT_EQ (widgets[1]->getComponentID(), "animA");
    EXPECT_EQ (widgets[0]->getParentComponent(), &editor);
    EXPECT_TRUE (widgets[0]->isVisible());
    // Widgets are added after the existing children and so sit in front of them, the later widget
    // in front of the earlier.
    EXPECT_LT (editor.getIndexOfChildComponent (&other), editor.getIndexOfChildComponent (widgets[0]));
    EXPECT_LT (editor.getIndexOfChildComponent (widgets[0]), editor.getIndexOfChildComponent (widgets[1]));
    // 0.1 x 1000 = 100, 0.1 x 600 = 60, 0.2 x 1000 = 200, 0.2 x 600 = 120, set by the editor's
    // resized pass.
    EXPECT_EQ (widgets[0]->getBounds(), juce::Rectangle<int> (100, 60, 200, 120)) << "placed by the layout pass";

    // A rebuild recreates them.
    juce::Component::SafePointer<AnimWidgetComponent> oldB (widgets[0]), oldA (widgets[1]);
    editor.rebuildAnimWidgets();
    ASSERT_EQ (widgets.size(), 2);
    EXPECT_EQ (oldB, nullptr);
    EXPECT_EQ (oldA, nullptr);

    // An entry removed: its widget goes, and so does its binding.
    store.removeEntry ("animA");
    // Watches the widget of the removed entry so its deletion can be checked.
    oldA = widgets[1];
    editor.rebuildAnimWidgets();

    ASSERT_EQ (widgets.size(), 1);
    EXPECT_EQ (oldA, nullptr);

    std::vector<juce::String> boundKeys;
    for (const auto& b : editor.getBindings())
    {
        // No binding may be left pointing at a deleted widget; animA's binding went with its
        // widget.
        EXPECT_NE (b.component, nullptr) << b.key;
        boundKeys.push_back (b.key);
    }
    EXPECT_EQ (boundKeys, (std::vector<juce::String> { "other", "animB" }));
}

TEST_F (LayoutEntryTest, AnimationSettingsComeFromTheEntryOrTheirDefaults)
{
    setEntry ("defaults", R"({ "widget": "AnimWidget" })");
    setEntry ("custom", R"({ "widget": "AnimWidget", "animType": 53, "speed": 2.5, "size": 0.5,
                             "reactivity": 3, "brightness": 0.7, "corner": 12, "border": false,
                             "colour1": "ffff0000", "colour2": "ff00ff00", "colour3": "ff0000ff",
                             "bg": "ff050810", "transpBg": true })");

    editor.rebuildAnimWidgets();
    const auto& widgets = editor.getAnimWidgets();
    ASSERT_EQ (widgets.size(), 2);

    // This widget comes from an entry with only widget set, so every field shows its default.
    const auto& d = *widgets[0];
    EXPECT_EQ (d.animType, 0);
    EXPECT_FLOAT_EQ (d.speed, 1.0f);
    EXPECT_FLOAT_EQ (d.size, 1.0f);
    EXPECT_FLOAT_EQ (d.reactivity, 1.0f);
    EXPECT_FLOAT_EQ (d.brightness, 1.0f);
    EXPECT_FLOAT_EQ (d.cornerRadius, 6.0f);
    EXPECT_TRUE (d.showBorder);
    EXPECT_EQ (d.colour1, juce::Colour (0xff0096ff));
    EXPECT_EQ (d.colour2, juce::Colour (0xff7700ff));
    EXPECT_EQ (d.colour3, juce::Colour (0xff00e5cc));
    EXPECT_EQ (d.bg, juce::Colour (0xff050810));

    const auto& c = *widgets[1];
    EXPECT_EQ (c.animType, 53);
    EXPECT_FLOAT_EQ (c.speed, 2.5f);
    EXPECT_FLOAT_EQ (c.size, 0.5f);
    EXPECT_FLOAT_EQ (c.reactivity, 3.0f);
    EXPECT_FLOAT_EQ (c.brightness, 0.7f);
    EXPECT_FLOAT_EQ (c.cornerRadius, 12.0f);
    EXPECT_FALSE (c.showBorder);
    EXPECT_EQ (c.colour1, juce::Colour (0xffff0000));
    EXPECT_EQ (c.colour2, juce::Colour (0xff00ff00));
    EXPECT_EQ (c.colour3, juce::Colour (0xff0000ff));
    // transpBg true keeps the bg colour but clears its alpha: ff050810 becomes 00050810.
    EXPECT_EQ (c.bg.getARGB(), 0x00050810u);

    // A changed entry reaches the live widget through a refresh.
    store.setProperty ("defaults", "speed", 4.0);
    editor.refreshAnimWidgets();
    EXPECT_FLOAT_EQ (d.speed, 4.0f);
}

TEST_F (LayoutEntryTest, NoLayoutMeansBuiltInRectanglesAndNoWidgets)
{
    juce::Component c;
    editor.addAndMakeVisible (c);

    // A void root and a root that is an array both count as no layout.
    for (const auto& root : { juce::var(), juce::JSON::parse ("[1, 2]") })
    {
        store.root = root;
        editor.applyLayoutEntry (c, "syfDecay", builtIn);
        editor.rebuildAnimWidgets();

        // Without a layout the built-in rectangle holds and no widgets are made.
        EXPECT_EQ (c.getBounds(), builtIn);
        EXPECT_EQ (editor.getAnimWidgets().size(), 0);
    }
}

TEST_F (LayoutEntryTest, EveryEntryOfTheEmbeddedLayoutLandsInsideTheWindow)
{
    // Finds the embedded layout among the bundled assets by file name; a negative index means it
    // is not bundled.
    const int index = EmbeddedAssets::indexOfFileName ("Sombrel.layout.json");
    ASSERT_GE (index, 0);
    int size = 0;
    const auto* data = AssetData::getNamedResource (AssetData::namedResourceList[index], size);
    ASSERT_NE (data, nullptr);

    store.root = juce::JSON::parse (juce::String::fromUTF8 (data, size));
    ASSERT_NE (store.root.getDynamicObject(), nullptr);
    const auto keys = store.keys();
    EXPECT_EQ (keys.size(), 132);

    juce::Component c;
    editor.addAndMakeVisible (c);

    for (const auto& window : { juce::Point<int> (1000, 600), juce::Point<int> (2000, 1200) })
    {
        editor.setSize (window.x, window.y);
        ASSERT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, window.x, window.y));

        for (const auto& key : keys)
        {
            // With an empty built-in rectangle, an entry lacking a rectangle would leave empty
            // bounds and fail, so every entry must carry one that fits both window sizes.
            editor.applyLayoutEntry (c, key, {});
            const auto bounds = c.getBounds();
            EXPECT_FALSE (bounds.isEmpty()) << key;
            EXPECT_TRUE (editor.getLocalBounds().contains (bounds)) << key << " " << bounds.toString();
        }
    }
}
