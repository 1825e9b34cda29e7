// Where the editor's controls sit: from the embedded layout, from the defaults when the
// layout is empty, at both ends of the size range, and that nothing the user sees is hidden
// by its parents, cut off or written over another text.
#include "support/CraftedImages.h"
#include "support/EditorHarness.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using testsupport::EditorHarness;

struct Placed
{
    const char* key;
    juce::Rectangle<int> bounds;
};

// Checks bounds in each component's parent's coordinates. An ASSERT here returns only from this
// helper, so the calling test goes on after a missing key.
void expectBounds (const EditorHarness& h, std::initializer_list<Placed> cases)
{
    for (const auto& c : cases)
    {
        auto* component = h.find (c.key);
        ASSERT_NE (component, nullptr) << c.key;
        EXPECT_EQ (component->getBounds(), c.bounds) << c.key;
    }
}

// Labels, buttons with text and combo boxes: the controls whose texts must not collide.
bool showsText (const juce::Component& c)
{
    // A button counts only when it has text.
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText().isNotEmpty();

    return dynamic_cast<const juce::Label*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr;
}

// Every control showing on screen: visible itself and through all its parents.
std::vector<juce::Component*> showing (juce::Component& editor)
{
    std::vector<juce::Component*> result;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // Tooltip windows are skipped, along with the whole subtree under any hidden child,
            // which is how "visible through all its parents" is met.
            if (! child->isVisible() || dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                continue;

            // The child is added before its own children, so a panel and the controls inside it
            // are all checked.
            result.push_back (child);

            // A combo box's own label and a slider's parts are the control itself.
            if (dynamic_cast<juce::ComboBox*> (child) == nullptr && dynamic_cast<juce::Slider*> (child) == nullptr)
                walk (*child);
        }
    };
    walk (editor);
    return result;
}

void checkLook (SombrelEditor& editor, const std::string& state)
{
    // Failures are tagged with the state and the size, for example "fx at 2000x1200".
    SCOPED_TRACE (state + " at " + std::to_string (editor.getWidth()) + "x" + std::to_string (editor.getHeight()));
    const auto controls = showing (editor);
    // More than 20 showing controls guards against a state in which almost everything is hidden
    // and every check below passes on nothing.
    EXPECT_GT (controls.size(), 20u);

    for (auto* c : controls)
    {
        // Each failure is named by the layoutKey property and the runtime type name, so a child
        // without a key can still be identified.
        const auto name = c->getProperties()["layoutKey"].toString().toStdString() + " " + typeid (*c).name();
        EXPECT_FALSE (c->getBounds().isEmpty()) << name;
        // Each control must lie inside its direct parent, and once mapped into editor coordinates
        // inside the editor as well.
        EXPECT_TRUE (c->getParentComponent()->getLocalBounds().contains (c->getBounds())) << name << " " << c->getBounds().toString();
        EXPECT_TRUE (editor.getLocalBounds().contains (editor.getLocalArea (c->getParentComponent(), c->getBounds()))) << name;
    }

    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> texts;

    // Children of a combo box are left out, since a combo's label sits inside the combo and would
    // always meet it. Rectangles are mapped into editor space so that controls in different panels
    // can be compared.
    for (auto* c : controls)
        if (showsText (*c) && dynamic_cast<juce::ComboBox*> (c->getParentComponent()) == nullptr)
            texts.emplace_back (c, editor.getLocalArea (c->getParentComponent(), c->getBounds()));

    // Each unordered pair is checked once.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const auto overlap = texts[i].second.getIntersection (texts[j].second);
            // Overlaps of up to 3 pixels in either direction are allowed: a 4 x 3 intersection
            // passes and a 4 x 4 one fails.
            EXPECT_FALSE (overlap.getWidth() > 3 && overlap.getHeight() > 3)
                << texts[i].first->getProperties()["layoutKey"].toString() << " and "
                << texts[j].first->getProperties()["layoutKey"].toString() << " overlap by " << overlap.toString();
        }
}
} // namespace

TEST (SombrelEditorLayout, EmbeddedLayoutAtBothEnds)
{
    EditorHarness small;
    expectBounds (small, {
        { "syfDecay", { 864, 72, 101, 22 } },
        { "syfStrings", { 173, 70, 654, 295 } },
        { "txrWave", { 36, 118, 929, 227 } },
        { "syfModCanvas", { 173, 424, 654, 167 } },
        { "txrOnStrings", { 486, 384, 29, 20 } },
        { "txrTabStrings", { 461, 405, 78, 20 } },
        { "syfPresetBar", { 309, 16, 463, 30 } },
    });

    // The large bounds are not the small ones doubled (143 against 2 × 72, 201 against 2 × 101),
    // because each size truncates its own product of the layout's fractions and the editor size.
    EditorHarness large (2000, 1200);
    expectBounds (large, {
        { "syfPresetBar", { 618, 32, 926, 60 } },
        { "syfDecay", { 1728, 143, 201, 45 } },
        { "txrWave", { 72, 235, 1858, 454 } },
    });
}

TEST (SombrelEditorLayout, DefaultsWhenTheLayoutIsEmpty)
{
    for (const auto width : { 1000, 2000 })
    {
        EditorHarness h (width, width * 3 / 5);
        // A void root empties the layout; resized() then places every control from the defaults.
        h.editor->getLayoutStore().root = juce::var();
        h.editor->resized();

        if (width == 1000)
        {
            // Products in single precision, then truncated: in double these read 63, 252, 206 and 474.
            expectBounds (h, {
                { "syfDecay", { 120, 408, 100, 114 } },
                { "syfPresetBar", { 309, 16, 463, 30 } },
            });
            EXPECT_EQ (h.find ("syfModGen")->getY(), 62);
            EXPECT_EQ (h.find ("syfModRate")->getY(), 251);
            EXPECT_EQ (h.find ("syfStrings")->getHeight(), 207);
            EXPECT_EQ (h.find ("txrK12")->getY(), 473);
            // The background fills the full width below the top tenth of the height: 60 of 600
            // here, and 120 of 1200 at the large size.
            EXPECT_EQ (h.editor->getResonanceBackground().getBounds(), juce::Rectangle<int> (0, 60, 1000, 540));
        }
        else
        {
            expectBounds (h, { { "syfDecay", { 240, 816, 200, 228 } } });
            EXPECT_EQ (h.editor->getResonanceBackground().getBounds(), juce::Rectangle<int> (0, 120, 2000, 1080));
        }

        // Group captions sit on the knobs they name.
        const auto drive = h.find ("syfShDrive")->getBounds();
        const auto group = h.find ("syfGrpShape")->getBounds();
        EXPECT_EQ (group.getX(), drive.getX());
        // The caption's offset is 0.034 of the height, truncated: 20.4 gives 20 at 600 high, and
        // 40.8 gives 40 at 1200.
        EXPECT_EQ (group.getY(), drive.getY() - (int) (0.034f * (float) h.editor->getHeight()));
    }
}

TEST (SombrelEditorLayout, ScaleFontsAndSkinsAtTheLargestSize)
{
    EditorHarness h (2000, 1200);
    auto& editor = *h.editor;

    EXPECT_FLOAT_EQ (editor.scale, 2.0f);
    EXPECT_FLOAT_EQ (editor.getVectorLookAndFeel().scale, 2.0f);
    EXPECT_FLOAT_EQ (editor.getWebLookAndFeel().scale, 2.0f);
    EXPECT_FLOAT_EQ (editor.getToggleLookAndFeel().scale, 2.0f);
    EXPECT_FLOAT_EQ (h.editor->getPresetBar().lookAndFeel.scale, 2.0f);

    int knobs = 0;

    for (auto* child : editor.getChildren())
        if (auto* knob = dynamic_cast<CustomAnodeSlider*> (child))
        {
            ++knobs;
            auto* look = dynamic_cast<FennKnobLnF*> (&knob->getLookAndFeel());
            ASSERT_NE (look, nullptr);
            EXPECT_FLOAT_EQ (look->scale, 2.0f);
            // Every knob is drawn from a ribbon strip of 65 frames.
            EXPECT_TRUE (knob->getProperties()["voskSkinImage"].toString().startsWith ("slider_ribbon"));
            EXPECT_EQ ((int) knob->getProperties()["voskSkinFrames"], 65);
        }

    EXPECT_EQ (knobs, 43);

    // At scale 2 this label is 12 × 2 × 0.8498 = 20.3952 pixels high, while the damping label
    // below is a plain 10 × 2 = 20.
    EXPECT_NEAR (h.get<juce::Label> ("syfDecayLbl").getFont().getHeight(), 12.0f * 2.0f * 0.8498f, 1.0e-3f);
    EXPECT_NEAR (h.get<juce::Label> ("syfDampingLbl").getFont().getHeight(), 10.0f * 2.0f, 1.0e-3f);
    EXPECT_TRUE (h.get<juce::Label> ("syfGrpShape").getFont().isBold());

    for (const auto* key : { "txrOnStrings", "txrOnTexture" })
    {
        // Both power switches use the six-frame button strip.
        EXPECT_EQ (h.find (key)->getProperties()["voskSkinImage"].toString(), "PWR_button_100x100 6f.png");
        EXPECT_EQ ((int) h.find (key)->getProperties()["voskSkinFrames"], 6);
    }

    EXPECT_EQ (h.find ("txrWave")->getProperties()["voskTextColour2"].toString(), "ffa59090");
}

TEST (SombrelEditorLayout, TextDrawsPlainAndScaleNamesFitTheirComboWhereItCan)
{
    for (const auto width : { 1000, 2000 })
    {
        SCOPED_TRACE (width);
        EditorHarness h (width, width * 3 / 5);

        // Opening the editor changes no process-wide font: plain text stays plain.
        EXPECT_NE (juce::Font (13.0f).getTypefacePtr()->getStyle(), "Bold");
        EXPECT_FALSE (h.get<juce::Label> ("syfDecayLbl").getFont().isBold());

        // The box's text draws in its look-and-feel's label font, 15 pixels at 1000 x 600, in a
        // text area 57 pixels wide; a longer name is squeezed to 70 % before JUCE cuts it short.
        auto& box = h.get<juce::ComboBox> ("syfScaleCombo");
        // The combo's first child is the label that draws its text.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto font = box.getLookAndFeel().getLabelFont (*label);
        EXPECT_FALSE (font.isBold());
        // 15 pixels at width 1000, and 30 at 2000.
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f * (float) width / 1000.0f);

        const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
        ASSERT_EQ (box.getNumItems(), 21);

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            const auto name = box.getItemText (i);
            juce::GlyphArrangement glyphs;
            // Laid out as the label would draw it: one line, the label's justification, and its
            // minimum horizontal scale.
            glyphs.addFittedText (font, name, textArea.getX(), textArea.getY(), textArea.getWidth(), textArea.getHeight(),
                                  label->getJustificationType(), 1, label->getMinimumHorizontalScale());
            juce::String drawn;

            // The glyphs actually placed are gathered into a string. Spaces are removed from both
            // sides before comparing, so a name drawn whole passes and a cut one, with its
            // ellipsis, fails.
            for (int g = 0; g < glyphs.getNumGlyphs(); ++g)
                drawn << juce::String::charToString (glyphs.getGlyph (g).getCharacter());

            // The two names that the box's rectangle cannot hold in DejaVu Sans, JUCE's
            // default face here, even at 70 %.
            if (name != "Quarter Tones" && name != "Kurd Handpan")
                EXPECT_EQ (drawn.removeCharacters (" "), name.removeCharacters (" "));
        }
    }
}

TEST (SombrelEditorLayout, StackingOrder)
{
    EditorHarness h;
    auto& editor = *h.editor;
    // The background is the first child, so everything else paints over it.
    EXPECT_EQ (editor.getChildComponent (0), &editor.getResonanceBackground());

    const juce::StringArray inFront { "txrWave", "txrLoad", "txrName", "txrMode", "syfMorph" };

    for (const auto& key : inFront)
    {
        auto* component = h.find (key);
        const auto index = editor.getIndexOfChildComponent (component);

        for (auto* sibling : editor.getChildren())
        {
            // The other front entries and any always-on-top sibling are exempt; every remaining
            // child must have a lower index, which means it sits behind.
            if (inFront.contains (sibling->getProperties()["layoutKey"].toString()) || sibling->isAlwaysOnTop())
                continue;

            EXPECT_GT (index, editor.getIndexOfChildComponent (sibling)) << key << " behind " << sibling->getProperties()["layoutKey"].toString();
        }
    }
}

TEST (SombrelEditorLayout, ScaleCaptionFollowsItsComboWithoutAnEntry)
{
    EditorHarness h;
    auto& store = h.editor->getLayoutStore();
    store.removeEntry ("syfScaleCap");
    // At 1000 x 600 these fractions give 600, 300, 120 and 30, the combo bounds checked below.
    store.setRect ("syfScaleCombo", { 0.6f, 0.5f, 0.12f, 0.05f });
    h.editor->resized();

    const auto combo = h.find ("syfScaleCombo")->getBounds();
    const auto caption = h.find ("syfScaleCap")->getBounds();
    EXPECT_EQ (combo, juce::Rectangle<int> (600, 300, 120, 30));
    // With no entry of its own, the caption takes the combo's x and width, sits 2 pixels below its
    // bottom (330), and is 18 high.
    EXPECT_EQ (caption, juce::Rectangle<int> (600, 330 + 2, 120, 18));
}

TEST (SombrelEditorLayout, EveryStateShowsItsControlsWholeAndApart)
{
    for (const auto width : { 1000, 2000 })
    {
        EditorHarness h (width, width * 3 / 5);
        auto& editor = *h.editor;

        checkLook (editor, "main");
        h.click ("syfModTab");
        ASSERT_TRUE (editor.isModulatorOpen());
        checkLook (editor, "modulator");
        // The modulator is closed before the FX tab is opened, so each state is checked on its
        // own.
        h.click ("syfModClose");
        h.click ("txrTabFX");
        ASSERT_TRUE (editor.isFxOverlayOpen());
        checkLook (editor, "fx");
        h.click ("txrTabTexture");
        // Page 1 is the texture page.
        ASSERT_EQ (editor.getCurrentPage(), 1);
        checkLook (editor, "texture");
    }
}

TEST (SombrelEditorLayout, ABackgroundFileThatIsNoImageIsReadOncePaintedEveryFrame)
{
    const TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("background.png");
    // 48 MiB of the letter x under a .png name: a file that is large and is not an image.
    ASSERT_TRUE (testsupport::writeBytes (file, testsupport::ByteList (48 * 1024 * 1024, 'x')));

    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty ("bgImage", file.getFullPathName());
    root->setProperty ("bgColour", "ff336699");

    juce::Image canvas (juce::Image::RGB, 4, 4, true);
    auto paint = [&]
    {
        juce::Graphics g (canvas);
        // The last argument is passed as 0.0f as shown; the call must report that it drew.
        EXPECT_TRUE (SombrelEditor::drawElementBackground (g, canvas.getBounds().toFloat(), juce::var (root.get()), 0.0f));
        return canvas.getPixelAt (2, 2);
    };

    // Ten seconds of frames: the colour, and the file read once, not 48 MiB a frame.
    for (int frame = 0; frame < 300; ++frame)
        ASSERT_EQ (paint(), juce::Colour (0xff336699));

    // Had it been read again, this red picture, the same size and time, would show.
    juce::Image red (juce::Image::RGB, 4, 4, false);
    // A red picture that a fresh read of the file would show instead of the fallback colour.
    red.clear (red.getBounds(), juce::Colours::red);
    // The file gets new content but keeps its size and modification time, so a reader that goes by
    // those two sees nothing new and the colour stays.
    ASSERT_TRUE (testsupport::replaceKeepingSizeAndTime (file, testsupport::writtenAs (juce::PNGImageFormat(), red)));
    EXPECT_EQ (paint(), juce::Colour (0xff336699));

    // Once the file changes, its picture is drawn.
    const std::filesystem::path path (file.getFullPathName().toStdString());
    // Moving the modification time two seconds forward makes the file count as changed, so it is
    // read again and its red is drawn.
    std::filesystem::last_write_time (path, std::filesystem::last_write_time (path) + std::chrono::seconds (2));
    EXPECT_EQ (paint(), juce::Colours::red);
}
