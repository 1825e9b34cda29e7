/*
 * Tests VoskLookAndFeel's vector drawing and its fonts. Button backgrounds are drawn straight into
 * a bare image so that only the output of drawButtonBackground is seen. The fill and outline
 * depend on the colour: one accent colour is outlined at rest and filled when highlighted or down,
 * any other opaque colour is filled, and transparent colours draw nothing. Further checks cover
 * toggle buttons, font sizes that follow the component height, the look-and-feel scale and the
 * voskFontScale property, and a rotary knob too small for its ring.
 */
#include "framework/skin/VoskLookAndFeel.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::Image drawBackground (VoskLookAndFeel& lookAndFeel, juce::Button& button, juce::Colour colour,
                            bool highlighted, bool down)
{
    // The image starts clear, so any non-zero alpha is something the call drew.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, colour, highlighted, down);
    return image;
}
} // namespace

TEST (VoskLookAndFeel, ButtonBackgroundByColourAndState)
{
    VoskLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setBounds (0, 0, 80, 30);

    struct Case
    {
        juce::uint32 colour;
        bool highlighted, down;
        bool filled, outlined;
    };

    const Case cases[] = {
        { 0xff00ffff, false, false, false, true },   // the accent marker: outline only at rest
        { 0xff00ffff, true, false, true, true },
        { 0xff00ffff, false, true, true, true },
        { 0xff00fffe, false, false, true, true },    // any other colour is filled
        { 0x00000000, false, false, false, false },
        { 0x00ff0000, true, true, false, false },    // fully transparent draws nothing either
    };

    for (const auto& c : cases)
    {
        const auto image = drawBackground (lookAndFeel, button, juce::Colour (c.colour), c.highlighted, c.down);
        // Names the case in failure messages.
        const auto label = juce::String::toHexString ((juce::int64) c.colour) + (c.highlighted ? " highlighted" : "")
                         + (c.down ? " down" : "");

        // The centre pixel shows the fill, and a pixel one row below the top edge shows the
        // outline.
        EXPECT_EQ (image.getPixelAt (40, 15).getAlpha() > 0, c.filled) << label;
        EXPECT_EQ (image.getPixelAt (40, 1).getAlpha() > 0, c.outlined) << label;
    }
}

TEST (VoskLookAndFeel, AccentDownIsStrongerThanHighlighted)
{
    VoskLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setBounds (0, 0, 80, 30);

    const auto highlighted = drawBackground (lookAndFeel, button, juce::Colour (0xff00ffff), true, false);
    const auto down = drawBackground (lookAndFeel, button, juce::Colour (0xff00ffff), false, true);
    // Compared at the centre, where both states are filled.
    EXPECT_GT (down.getPixelAt (40, 15).getAlpha(), highlighted.getPixelAt (40, 15).getAlpha());
}

TEST (VoskLookAndFeel, ToggleButtonFillsWhenOnAndOutlinesWhenOff)
{
    VoskLookAndFeel lookAndFeel;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 80, 30);
    toggle.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);

    auto image = testsupport::render (toggle);
    // Off, the centre stays clear while the top edge carries the outline.
    EXPECT_EQ (image.getPixelAt (40, 15).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (40, 0).getAlpha(), 200);

    toggle.setToggleState (true, juce::dontSendNotification);
    image = testsupport::render (toggle);
    // On, it is filled at 0.4 alpha: 0.4 x 255 = 102, allowing 2 for rounding.
    EXPECT_NEAR (image.getPixelAt (40, 15).getAlpha(), 102, 2);   // alpha 0.4

    toggle.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    // A transparent colour removes the fill and the outline alike.
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (toggle)), 0);
    toggle.setLookAndFeel (nullptr);
}

TEST (VoskLookAndFeel, FontsFollowScaleAndSkin)
{
    VoskLookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;

    struct Case
    {
        int boxHeight;
        double fontScale;
        float expected;
    };

    // 0.6 x height, kept within 12..36, then the component's own scale.
    for (const auto& c : { Case { 10, 1.0, 12.0f }, Case { 30, 1.0, 18.0f }, Case { 100, 1.0, 36.0f }, Case { 30, 2.0, 36.0f } })
    {
        box.setSize (100, c.boxHeight);
        box.getProperties().set ("voskFontScale", c.fontScale);
        // Height 10 gives 6, raised to 12; 30 gives 18; 100 gives 60, cut to 36; at font scale 2,
        // 18 x 2 = 36.
        EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), c.expected) << c.boxHeight;
    }

    lookAndFeel.boldComboFont = true;
    // Checked with the last height and font scale set in the loop.
    EXPECT_TRUE (lookAndFeel.getComboBoxFont (box).isBold());

    lookAndFeel.scale = 1.5f;
    // 15 x the look-and-feel scale of 1.5.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 22.5f);
}

TEST (VoskLookAndFeel, SmallRotaryDrawsNoArcs)
{
    VoskLookAndFeel lookAndFeel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (knob.getMaximum());
    // At 60 x 60 the knob draws more than 300 pixels.
    EXPECT_GT (testsupport::countVisiblePixels (testsupport::render (knob)), 300);

    knob.setBounds (0, 0, 12, 12);   // no room for the ring: nothing, and no crash
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (knob)), 0);
    knob.setLookAndFeel (nullptr);
}
