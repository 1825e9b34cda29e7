// Renders the skinned controls from the embedded strips into PNG files beside the test
// program, for a person to look at; the checks only make sure the pictures were drawn.
#include "content/EmbeddedAssets.h"
#include "editor/FennKnobLnF.h"
#include "editor/SombrelEditor.h"
#include "framework/presets/VoskPresetManager.h"
#include "framework/presets/VoskPresetBar.h"
#include "framework/skin/VoskLookAndFeel.h"
#include "support/BareTestProcessor.h"
#include "support/SkinTestSupport.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Every sheet is filled with this colour first, so the see-through parts of a control show against
// a dark ground instead of the clear pixels of a new image.
const juce::Colour backdrop { 0xff101418 };

// The folder sits beside the running test program and is created on each call if needed, so
// callers can write into it straight away.
juce::File pictureFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("pictures");
    folder.createDirectory();
    return folder;
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = pictureFolder().getChildFile (name);
    // The old file is deleted first because a JUCE FileOutputStream on an existing file writes
    // from its end; without this a second run would leave the earlier picture's bytes in the file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // This is false if the stream could not be opened or the PNG encoder failed, so the test
    // reports a picture that was not written.
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Lays components out left to right on a dark sheet, one row per call.
class Sheet
{
public:
    // `image` is declared before `g`, so it is built first and the Graphics context always draws
    // onto an existing image; swapping the two declarations would break this.
    Sheet (int width, int height) : image (juce::Image::ARGB, width, height, true), g (image)
    {
        g.fillAll (backdrop);
    }

    void draw (juce::Component& component, int x, int y)
    {
        // The component is rendered on its own image and then pasted at (x, y). Its size decides
        // how much of the sheet it covers, and anything past the sheet's edge is cut off.
        const auto picture = testsupport::render (component);
        g.drawImageAt (picture, x, y);
    }

    juce::Image image;

private:
    juce::Graphics g;
};
} // namespace

TEST (SkinPictures, KnobsAndPowerButtonFromTheEmbeddedStrips)
{
    // For the length of this test, the skin image names set on the controls are resolved through
    // the editor's resource function.
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);

    // Knobs at the size the default layout gives them in a 1000-wide window, and 1:1.
    const char* const ribbons[] = { "slider_ribbon_vertical_280x3900_65f.png",
                                    "slider_ribbon_vertical_280x3900_65f (2).png",
                                    "slider_ribbon_WHITE_vertical_280x3900_65f.png" };
    // The width fits three large knobs 300 apart and three small ones 120 apart, plus margin: 900
    // + 360 + 20 = 1280. The height fits three rows 80 apart: 240 + 20 = 260.
    Sheet knobs (3 * 300 + 3 * 120 + 20, 3 * 80 + 20);
    FennKnobLnF lookAndFeel;

    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Each cell draws the same knob twice: once at 280x60 in the left block and once at
            // 100x22 in the right block, which starts at 920. For example, column 2 lands at x =
            // 610 and x = 1160.
            for (const auto& [width, height, x] : { std::tuple { 280, 60, 10 + column * 300 },
                                                    std::tuple { 100, 22, 920 + column * 120 } })
            {
                juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
                knob.setLookAndFeel (&lookAndFeel);
                knob.setRange (0.0, 1.0);
                // The columns use values 0, 0.5 and 1.0, so each row shows the first, middle and
                // last positions of its strip.
                knob.setValue (column * 0.5);
                knob.setSize (width, height);
                knob.getProperties().set ("voskSkinImage", juce::String ("C:\\Fenn\\Skins\\") + ribbons[row]);
                knob.getProperties().set ("voskSkinFrames", 65);
                knobs.draw (knob, x, 10 + row * 80);
                // The knob is detached before it goes out of scope, so no slider still points at
                // the shared look and feel.
                knob.setLookAndFeel (nullptr);
            }
        }
    }

    EXPECT_TRUE (writePng (knobs.image, "knobs_ribbons.png"));

    SombrelEditor::ToggleFilmstripLnF toggleLook;
    Sheet power (240, 120);

    for (const bool on : { false, true })
    {
        juce::TextButton button { "STRINGS ON" };
        button.setLookAndFeel (&toggleLook);
        button.setSize (100, 100);
        button.setToggleState (on, juce::dontSendNotification);
        button.getProperties().set ("voskSkinImage", "PWR_button_100x100 6f.png");
        button.getProperties().set ("voskSkinFrames", 6);
        // The off state is drawn at x = 10 and the on state at x = 130, side by side on the
        // 240-wide sheet.
        power.draw (button, on ? 130 : 10, 10);
        // At least 1000 of the 10000 pixels must be visible. This proves a frame was drawn, but
        // not which frame.
        EXPECT_GT (testsupport::countVisiblePixels (testsupport::render (button)), 1000);
        button.setLookAndFeel (nullptr);
    }

    EXPECT_TRUE (writePng (power.image, "power_off_on.png"));
}

TEST (SkinPictures, PresetBarFromItsFourStrips)
{
    TemporaryHome home;
    testsupport::BareTestProcessor source { testsupport::BareTestProcessor::gainLayout() };
    VoskPresetManager manager (source.state, "Sombrel", "Fennmarrow");
    const auto air = manager.getPresetsRoot().getChildFile ("Factory/Air.xml");
    // A one-parameter preset is written into the Factory folder and then scanned, so that
    // loadPreset can find "Air".
    ASSERT_TRUE (air.replaceWithText ("<VXPreset><PARAMS><PARAM id=\"gain\" value=\"0.2\"/></PARAMS></VXPreset>"));
    manager.scanPresets();
    ASSERT_TRUE (manager.loadPreset ("Air"));

    for (const auto& [width, height] : { std::pair { 463, 30 }, std::pair { 926, 60 } })
    {
        vosk::VoskPresetBar bar;
        bar.prevButton.setFilmstrip (EmbeddedAssets::imageForFileName ("PREV.png"));
        bar.nextButton.setFilmstrip (EmbeddedAssets::imageForFileName ("NEXT.png"));
        bar.saveButton.setFilmstrip (EmbeddedAssets::imageForFileName ("BOTON_SAVE.png"));
        bar.browseButton.setFilmstrip (EmbeddedAssets::imageForFileName ("BOTON_LOAD.png"));
        // The scale is 1 for the 463-wide bar and 2 for the 926-wide one, so the strips are drawn
        // at the bar's size.
        bar.lookAndFeel.scale = (float) width / 463.0f;
        bar.setPresetManager (&manager);
        // Only the larger bar is marked dirty, so the two pictures show both states.
        bar.setDirty (width > 500);
        bar.setSize (width, height);

        Sheet sheet (width + 20, height + 20);
        sheet.draw (bar, 10, 10);
        // A quarter of the bar's area must be visible, which is 3513 pixels at 463x30.
        EXPECT_GT (testsupport::countVisiblePixels (testsupport::render (bar)), width * height / 4);
        EXPECT_TRUE (writePng (sheet.image, "presetbar_" + juce::String (width) + "x" + juce::String (height) + ".png"));
    }
}

TEST (SkinPictures, VectorFallbacks)
{
    FennKnobLnF fenn;
    FilmstripLookAndFeel filmstrip;
    VoskLookAndFeel vector;
    SombrelEditor::WebLookAndFeel web;
    web.accentColour = juce::Colour (0xff35e0c0);
    web.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd5dcde));

    Sheet sheet (760, 200);
    int x = 10;

    // Each of the three looks draws a knob at 0 and at 0.6, 90 px apart, giving six knobs from x =
    // 10 to x = 460.
    for (auto* look : std::initializer_list<juce::LookAndFeel*> { &fenn, &filmstrip, &vector })
    {
        for (const double value : { 0.0, 0.6 })
        {
            juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
            knob.setLookAndFeel (look);
            knob.setRange (0.0, 1.0);
            knob.setValue (value);
            knob.setSize (80, 80);
            sheet.draw (knob, x, 10);
            knob.setLookAndFeel (nullptr);
            x += 90;
        }
    }

    juce::ComboBox combo;
    combo.setLookAndFeel (&web);
    combo.addItem ("Steel", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setSize (200, 30);
    sheet.draw (combo, 10, 110);
    combo.setLookAndFeel (nullptr);

    // The buttons start after the 200-wide combo, 110 apart, at x = 230, 340 and 450.
    x = 230;
    for (const auto& [text, colour, toggled] : { std::tuple { "FX", juce::Colour (0x33101020), false },
                                                 std::tuple { "MAIN", juce::Colour (0x33101020), true },
                                                 std::tuple { "GO", juce::Colour (0xff35e0c0), false } })
    {
        juce::TextButton button { text };
        button.setLookAndFeel (&web);
        button.setColour (juce::TextButton::buttonColourId, colour);
        // The normal and on colours are set the same, so any difference on the toggled button
        // comes from the look and feel itself, not from the fill.
        button.setColour (juce::TextButton::buttonOnColourId, colour);
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setSize (100, 34);
        sheet.draw (button, x, 108);
        button.setLookAndFeel (nullptr);
        x += 110;
    }

    EXPECT_TRUE (writePng (sheet.image, "vector_fallbacks.png"));
}
