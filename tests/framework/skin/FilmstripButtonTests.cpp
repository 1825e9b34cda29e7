/*
 * Checks FilmstripButton, which draws one of two frames from a strip image stretched to the
 * button's bounds, whether the frames sit side by side or stacked. A toggling button picks the
 * frame by its toggle state, and any other button picks it by whether it is held down. A usable
 * strip also makes both fill colours transparent, while a missing or unusable strip draws nothing
 * and leaves them alone. Each check renders the button and reads which frame its centre pixel came
 * from.
 */
#include "framework/skin/FilmstripButton.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

using testsupport::frameIndexOf;

namespace
{
// Renders the button and returns the index of the strip frame its centre pixel belongs to.
int centreFrame (FilmstripButton& button)
{
    const auto image = testsupport::render (button);
    return frameIndexOf (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
}
} // namespace

TEST (FilmstripButton, TwoFramesSideBySideOrStacked)
{
    // A 200 x 100 strip holds its two frames side by side and a 100 x 200 strip holds them
    // stacked; both must give the same answers.
    for (const auto& [width, height] : { std::pair { 200, 100 }, std::pair { 100, 200 } })
    {
        FilmstripButton button { "SAVE" };
        button.setBounds (0, 0, 37, 23);   // stretched, whatever the strip's shape
        button.setClickingTogglesState (true);
        button.setFilmstrip (testsupport::makeStrip (width, height, 2));

        EXPECT_EQ (centreFrame (button), 0) << width << "x" << height;
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (centreFrame (button), 1) << width << "x" << height;

        // Held down does not matter for a toggling button.
        button.setToggleState (false, juce::dontSendNotification);
        button.setState (juce::Button::buttonDown);
        EXPECT_EQ (centreFrame (button), 0) << width << "x" << height;

        // A usable strip clears both fill colours, so no vector background shows behind the
        // frames.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colours::transparentBlack);
    }
}

TEST (FilmstripButton, NonTogglingButtonShowsSecondFrameOnlyWhileHeld)
{
    FilmstripButton button { ">" };
    button.setBounds (0, 0, 30, 30);
    // Two stacked 128 x 128 frames.
    button.setFilmstrip (testsupport::makeStrip (128, 256, 2));

    EXPECT_EQ (centreFrame (button), 0);
    // Hovering alone keeps the first frame.
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (centreFrame (button), 0);
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (centreFrame (button), 1);
    button.setState (juce::Button::buttonNormal);
    EXPECT_EQ (centreFrame (button), 0);
}

TEST (FilmstripButton, NearlySquareOrMissingStripDrawsNothing)
{
    FilmstripButton button { "BROWSE" };   // the text is never drawn either
    button.setBounds (0, 0, 60, 40);
    const auto colourBefore = button.findColour (juce::TextButton::buttonColourId);

    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (button)), 0);

    // At 100 x 120 the strip is too nearly square for a two-frame layout, so it still draws
    // nothing.
    button.setFilmstrip (testsupport::makeStrip (100, 120, 2));
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (button)), 0);
    // An unusable strip also leaves the fill colour as it was.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), colourBefore);
}
