/*
 * Tests that the Sombrel editor's skin image resolver finds its embedded filmstrips, and that its
 * look-and-feels draw the right strip frame or fall back to vector and text drawing. Most tests
 * install SombrelEditor::skinImageFromResources as vosk's image provider through a
 * ScopedSkinProvider. They then tag a slider or button with the "voskSkinImage" and
 * "voskSkinFrames" properties, render it, and compare the result with the frame cut straight from
 * the strip, allowing each channel to differ by at most 2. The tests that attach a look-and-feel
 * detach it again before returning.
 */
#include "editor/FennKnobLnF.h"
#include "editor/SombrelEditor.h"
#include "framework/skin/VoskSkin.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ImageFunction = juce::Image (*) (const juce::String&);

// Each of these names must resolve to a valid strip. A 3900-pixel-high strip split into 65 frames
// gives 60-pixel frames, which matches the 280x60 knob below.
const char* const kRibbons[] = { "slider_ribbon_vertical_280x3900_65f.png",
                                 "slider_ribbon_vertical_280x3900_65f (2).png",
                                 "slider_ribbon_WHITE_vertical_280x3900_65f.png" };
// This strip resolves to a 100x600 image, so each of its 6 frames is 100x100, the same size as the
// button it is drawn into.
const char* const kPowerStrip = "PWR_button_100x100 6f.png";

// The strip's frame as it would be drawn 1:1 into a component of the frame's size.
juce::Image expectedFrame (const juce::Image& strip, int frames, int index)
{
    // Integer division, so a strip whose height is not a multiple of frames leaves its remainder
    // rows unused. For a 3900-pixel strip and 65 frames, frame 32 starts at y 1920.
    const int frameHeight = strip.getHeight() / frames;
    juce::Image frame (juce::Image::ARGB, strip.getWidth(), frameHeight, true);
    juce::Graphics g (frame);
    g.drawImageAt (strip.getClippedImage ({ 0, index * frameHeight, strip.getWidth(), frameHeight }), 0, 0);
    return frame;
}
} // namespace

TEST (SombrelSkin, ResourceResolverCapturesNothingAndFindsEmbeddedStrips)
{
    // Installs the resource resolver as the skin image provider for this test.
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);

    // A plain function: nothing an editor owns can dangle behind it after the editor closes.
    EXPECT_NE (vosk::skinImageProvider().target<ImageFunction>(), nullptr);

    // Only the file name counts, so a Windows path with any directory still finds the embedded
    // strip.
    const auto strip = vosk::loadSkinImage ("C:\\Users\\x\\slider_ribbon_vertical_280x3900_65f.png");
    EXPECT_EQ (strip.getWidth(), 280);
    EXPECT_EQ (strip.getHeight(), 3900);
    // The lookup is case-sensitive, and an empty name gives an invalid image rather than a match.
    EXPECT_FALSE (vosk::loadSkinImage ("Slider_Ribbon_Vertical_280x3900_65f.png").isValid());
    EXPECT_FALSE (vosk::loadSkinImage ("").isValid());

    // A POSIX path resolves by its file name in the same way.
    const auto power = vosk::loadSkinImage ("/Users/fenn/Skins/PWR_button_100x100 6f.png");
    EXPECT_EQ (power.getWidth(), 100);
    EXPECT_EQ (power.getHeight(), 600);

    // Setting it again is harmless.
    vosk::skinImageProvider() = SombrelEditor::skinImageFromResources;
    // Assigning the provider directly, on top of the scoped one, leaves lookups working.
    EXPECT_TRUE (vosk::loadSkinImage (kPowerStrip).isValid());
}

TEST (SombrelSkin, KnobsDrawTheEmbeddedRibbonFrames)
{
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);
    FennKnobLnF lookAndFeel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 280, 60);
    // With 65 frames, values 0, 0.5 and 1 select frames 0, 32 (0.5 × 64) and 64 in the loop below.
    knob.getProperties().set ("voskSkinFrames", 65);

    for (const auto* ribbon : kRibbons)
    {
        // The property holds a full path, while the strip for comparison is loaded by bare name.
        // Equal renders show that both resolve to the same image.
        knob.getProperties().set ("voskSkinImage", juce::String ("D:\\Art\\") + ribbon);
        const auto strip = vosk::loadSkinImage (ribbon);
        ASSERT_TRUE (strip.isValid()) << ribbon;

        for (const auto& [value, frame] : { std::pair { 0.0, 0 }, std::pair { 0.5, 32 }, std::pair { 1.0, 64 } })
        {
            knob.setValue (value);
            EXPECT_LE (testsupport::maxChannelDifference (testsupport::render (knob), expectedFrame (strip, 65, frame)), 2)
                << ribbon << " at " << value;
        }
    }

    knob.setLookAndFeel (nullptr);
}

TEST (SombrelSkin, PowerButtonShowsFirstAndLastFrame)
{
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);
    SombrelEditor::ToggleFilmstripLnF lookAndFeel;
    juce::TextButton button { "STRINGS ON" };
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 100, 100);
    button.getProperties().set ("voskSkinImage", kPowerStrip);
    button.getProperties().set ("voskSkinFrames", 6);
    const auto strip = vosk::loadSkinImage (kPowerStrip);

    // Only the first and last frames are checked: untoggled shows frame 0 and toggled shows frame
    // 5 of 6.
    for (const auto& [toggled, frame] : { std::pair { false, 0 }, std::pair { true, 5 } })
    {
        button.setToggleState (toggled, juce::dontSendNotification);
        EXPECT_LE (testsupport::maxChannelDifference (testsupport::render (button), expectedFrame (strip, 6, frame)), 2)
            << toggled;
    }

    button.setLookAndFeel (nullptr);
}

TEST (SombrelSkin, ToggleButtonsDrawTextOnlyWithoutStrip)
{
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);
    SombrelEditor::ToggleFilmstripLnF lookAndFeel;
    juce::TextButton button { "TEXTURE ON" };
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 120, 40);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Without a strip, the look-and-feel draws the button text, so white pixels must appear.
    EXPECT_GT (testsupport::countVisiblePixels (testsupport::render (button)), 20);

    // Once a strip name is set, clearing the text must leave the render identical, which proves
    // that no text is drawn over the strip.
    button.getProperties().set ("voskSkinImage", kPowerStrip);
    const auto withText = testsupport::render (button);
    button.setButtonText ({});
    EXPECT_EQ (testsupport::maxChannelDifference (withText, testsupport::render (button)), 0);

    // The font height follows the button height: 20 pixels gives 12 and 40 pixels gives 16.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 16.0f);
    button.setLookAndFeel (nullptr);
}

TEST (SombrelSkin, FennKnobFallsBackToLitVectorKnob)
{
    const testsupport::ScopedSkinProvider provider (SombrelEditor::skinImageFromResources);
    FennKnobLnF lookAndFeel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRange (0.0, 1.0);
    // A name the resolver cannot find forces the vector fallback.
    knob.getProperties().set ("voskSkinImage", "missing.png");

    knob.setBounds (0, 0, 20, 20);
    // At 20x20 the fallback draws nothing at all.
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (knob)), 0);

    knob.setBounds (0, 0, 80, 80);
    knob.setValue (1.0);
    const auto image = testsupport::render (knob);
    // Alpha is forced to 255 so that only the colour of the knob body at the centre is compared.
    EXPECT_EQ (image.getPixelAt (40, 40).withAlpha ((juce::uint8) 255), juce::Colour (0xff101820));

    // The value arc ends at the end angle, lower right, in the accent colour.
    const auto r = (80.0f - 8.0f) / 2.0f - 2.0f;
    const auto end = knob.getRotaryParameters().endAngleRadians;
    // The code uses x = sin and y = -cos, so angles run clockwise from twelve o'clock. The probe
    // sits 0.3 rad before the end angle at radius 34 ((80 - 8) / 2 - 2) around the centre (40,
    // 40).
    const auto onArc = image.getPixelAt (juce::roundToInt (40.0f + r * std::sin (end - 0.3f)),
                                         juce::roundToInt (40.0f - r * std::cos (end - 0.3f)));
    EXPECT_GT (onArc.getAlpha(), 200);
    EXPECT_GT (onArc.getBlue(), 230);
    knob.setLookAndFeel (nullptr);
}

TEST (SombrelSkin, WebLookScalesComboText)
{
    SombrelEditor::WebLookAndFeel lookAndFeel;
    lookAndFeel.accentColour = juce::Colour (0xff35e0c0);
    // Scale 2 combined with the box's voskFontScale of 0.5 must still give the label the bounds
    // and 13-pixel font checked below.
    lookAndFeel.scale = 2.0f;

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.getProperties().set ("voskFontScale", 0.5);
    box.setBounds (0, 0, 200, 60);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (22, 2, 132, 56));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.0f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

    // Gradient body, faint outline and the chevron right of the text.
    const auto image = testsupport::render (box);
    EXPECT_GT (image.getPixelAt (100, 30).getAlpha(), 150);
    // A point 32 pixels in from the right edge, in the chevron area.
    EXPECT_GT (image.getPixelAt (200 - 32, 30).getRed(), 100);

    box.setLookAndFeel (nullptr);
}

TEST (SombrelSkin, WebButtonsByRole)
{
    SombrelEditor::WebLookAndFeel lookAndFeel;
    lookAndFeel.accentColour = juce::Colour (0xff35e0c0);
    juce::TextButton button;
    button.setBounds (0, 0, 100, 40);

    // Calls drawButtonBackground directly into a fresh image and returns the centre pixel, so no
    // component rendering or look-and-feel attachment is involved.
    const auto draw = [&] (juce::Colour colour, bool toggled)
    {
        button.setToggleState (toggled, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, colour, false, false);
        return image.getPixelAt (50, 20);
    };

    // A button coloured exactly with the accent gets a plain accent fill.
    EXPECT_EQ (draw (lookAndFeel.accentColour, false), lookAndFeel.accentColour);
    // Any other colour, while untoggled, is replaced by a fixed dark fill.
    EXPECT_EQ (draw (juce::Colours::red, false), juce::Colour (0xff0d1114));
    EXPECT_GT (draw (juce::Colours::red, true).getGreen(), 0x17);   // lit by the accent gradient
    // When toggled, the passed colour has no effect on the red channel.
    EXPECT_EQ (draw (juce::Colours::red, true).getRed(), draw (juce::Colours::blue, true).getRed());
}
