/*
 * Renders alignment buttons off-screen at 45 by 22 and samples single pixels to check the mode's
 * pictogram in the bar colour, the background around it, the pressed shade, the faded pictogram of
 * a disabled button, and that the frame still shows at tiny sizes.
 */
#include "framework/layout/VoskAlignButton.h"

#include <gtest/gtest.h>

namespace
{
using vosk::VoskAlignButton;

const juce::Colour bar (0xffd5dcde);
const juce::Colour background (0xff1e2a30);

// Builds a fresh button on each call and paints it into a cleared ARGB image, so pixels the button
// leaves alone stay fully transparent; down is passed as the pressed state and highlighting stays
// off.
juce::Image render (int mode, bool enabled = true, bool down = false, int w = 45, int h = 22)
{
    VoskAlignButton button;
    button.mode = mode;
    button.setEnabled (enabled);
    button.setSize (w, h);

    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    button.paintButton (g, false, down);
    return image;
}

// Alpha must match exactly, while each colour channel may differ by up to tolerance; a failure
// names the sample point and prints the actual colour.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_EQ (actual.getAlpha(), expected.getAlpha()) << where;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where << " " << actual.toString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where << " " << actual.toString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where << " " << actual.toString();
}
} // namespace

TEST (AlignButton, DrawsItsModesPictogramOverTheBackground)
{
    const auto left = render (VoskAlignButton::alignLeft);
    EXPECT_EQ (left.getPixelAt (20, 7), bar);
    EXPECT_EQ (left.getPixelAt (42, 11), background);
    // Pressed, the same background pixel takes another shade.
    EXPECT_EQ (render (VoskAlignButton::alignLeft, true, true).getPixelAt (42, 11), juce::Colour (0xff2c3a44));

    const auto distribute = render (VoskAlignButton::distributeHorizontally);
    // Three bars sit 15 apart at x 7, 22 and 37, with background between them at x 13.
    for (int x : { 7, 22, 37 })
        EXPECT_EQ (distribute.getPixelAt (x, 11), bar) << x;
    EXPECT_EQ (distribute.getPixelAt (13, 11), background);

    // An unknown mode draws only background and outline.
    const auto unknown = render (9);
    for (int x = 5; x < 40; ++x)
        for (int y = 5; y < 17; ++y)
            ASSERT_EQ (unknown.getPixelAt (x, y), background) << x << "," << y;
}

TEST (AlignButton, ADisabledButtonFadesOnlyItsPictogram)
{
    const auto disabled = render (VoskAlignButton::alignLeft, false);
    // Only the bar fades, to within 2 per channel; the background pixel is unchanged.
    expectNear (disabled.getPixelAt (20, 7), juce::Colour (0xff677176), 2, "bar");
    EXPECT_EQ (disabled.getPixelAt (42, 11), background);
}

TEST (AlignButton, TinyButtonsStillDrawTheirFrame)
{
    for (const auto size : { juce::Point<int> (10, 10), juce::Point<int> (4, 30), juce::Point<int> (1, 1) })
    {
        const auto image = render (VoskAlignButton::distributeVertically, true, false, size.x, size.y);
        // Even at 1 by 1 the centre pixel must not be transparent.
        EXPECT_GT (image.getPixelAt (size.x / 2, size.y / 2).getAlpha(), 0) << size.toString();
    }
}
