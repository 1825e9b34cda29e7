/*
 * Exercises FilmstripLookAndFeel, which draws sliders and buttons from strip images named by the
 * component properties voskSkinImage and, optionally, voskSkinFrames. Images come from a test skin
 * provider that answers only the file names in syntheticStrips, so a full path is matched by its
 * last name. The frame follows a slider's position or a button's toggle state, and when no count
 * is given it is taken from the strip's long side over its short side. Without a loadable strip
 * the look-and-feel falls back to its member strip or to vector drawing, and combo boxes keep a
 * font of their own.
 */
#include "framework/skin/FilmstripLookAndFeel.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

using testsupport::frameIndexOf;

namespace
{
// Any name outside this list gets a null image, which the tests use as a missing file.
juce::Image syntheticStrips (const juce::String& fileName)
{
    // These two share a size but hold 65 frames of 60 rows and 13 frames of 300 rows, so the first
    // needs its count given and the second can have it inferred.
    if (fileName == "ribbon.png")
        return testsupport::makeStrip (280, 3900, 65);
    if (fileName == "ribbon13.png")
        return testsupport::makeStrip (280, 3900, 13);
    if (fileName == "power.png")
        return testsupport::makeStrip (100, 600, 6);
    if (fileName == "wide.png")
        return testsupport::makeStrip (400, 100, 4);

    return {};
}

struct FilmstripFixture : ::testing::Test
{
    // Declared first, so it is destroyed last and outlives every component that loads through it.
    testsupport::ScopedSkinProvider provider { syntheticStrips };
    FilmstripLookAndFeel lookAndFeel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::TextButton button { "POWER" };

    FilmstripFixture()
    {
        knob.setLookAndFeel (&lookAndFeel);
        // With a 0..1 range the frame is value x (frames - 1), for example 0.5 x 64 = 32 or 0.5 x
        // 12 = 6.
        knob.setRange (0.0, 1.0);
        button.setLookAndFeel (&lookAndFeel);
    }

    // Detaches both components before the look-and-feel they point at is destroyed.
    ~FilmstripFixture() override
    {
        knob.setLookAndFeel (nullptr);
        button.setLookAndFeel (nullptr);
    }

    // A frame count of 0 leaves voskSkinFrames unset so the count is inferred; callers clear the
    // properties when switching cases, or an earlier count would remain.
    static void skin (juce::Component& c, const juce::String& image, int frames = 0)
    {
        c.getProperties().set ("voskSkinImage", image);
        if (frames != 0)
            c.getProperties().set ("voskSkinFrames", frames);
    }

    static int centreFrame (juce::Component& c)
    {
        const auto image = testsupport::render (c);
        return frameIndexOf (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }
};
} // namespace

TEST_F (FilmstripFixture, KnobShowsTheFrameOfItsPosition)
{
    struct Case
    {
        const char* image;
        int frames; // 0: the property is absent
        double value;
        int expectedFrame;
    };

    const Case cases[] = {
        { "ribbon.png", 65, 0.0, 0 }, { "ribbon.png", 65, 0.5, 32 }, { "ribbon.png", 65, 1.0, 64 },
        { "ribbon.png", 65, 0.25, 16 },
        // Without a count, 3900 / 280 gives 13 frames of 280 x 300.
        { "ribbon13.png", 0, 0.0, 0 }, { "ribbon13.png", 0, 0.5, 6 }, { "ribbon13.png", 0, 1.0, 12 },
    };

    for (const auto& c : cases)
    {
        knob.getProperties().clear();
        // Only the file name after the Windows folder reaches the provider.
        skin (knob, juce::String ("C:\\Skins\\") + c.image, c.frames);
        // The bounds match one frame's shape: 280 x 60 for 65 frames, 280 x 300 for the inferred
        // 13.
        knob.setBounds (0, 0, 280, c.frames > 0 ? 60 : 300);
        knob.setValue (c.value);
        EXPECT_EQ (centreFrame (knob), c.expectedFrame) << c.image << ", " << c.frames << " frames at " << c.value;
    }
}

TEST_F (FilmstripFixture, FrameIsFittedAndCentredInTheComponent)
{
    skin (knob, "ribbon.png", 65);
    knob.setBounds (0, 0, 280, 120);   // the 280 x 60 frame keeps its shape, centred
    knob.setValue (1.0);
    const auto image = testsupport::render (knob);

    // The fitted frame spans rows 30 to 90, so the centre shows it while rows 10 and 110 fall in
    // the empty bands above and below.
    EXPECT_EQ (frameIndexOf (image.getPixelAt (140, 60)), 64);
    EXPECT_EQ (image.getPixelAt (140, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (140, 110).getAlpha(), 0);
}

TEST_F (FilmstripFixture, ButtonShowsLastFrameWhenToggled)
{
    button.setBounds (0, 0, 100, 100);

    // power.png is six stacked 100 x 100 frames and wide.png four side by side; without a count,
    // 600 / 100 still gives six. Off shows frame 0 and on shows the last frame.
    for (const auto& [image, frames, off, on] : { std::tuple { "power.png", 6, 0, 5 },
                                                  std::tuple { "wide.png", 4, 0, 3 },    // side by side
                                                  std::tuple { "power.png", 0, 0, 5 } }) // square frames
    {
        button.getProperties().clear();
        skin (button, image, frames);
        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (centreFrame (button), off) << image;
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (centreFrame (button), on) << image;
    }
}

TEST_F (FilmstripFixture, StripWithTooManyFramesDrawsNothing)
{
    // A thousand frames in 600 rows would leave each under a pixel tall, so nothing is drawn.
    skin (knob, "power.png", 1000);
    knob.setBounds (0, 0, 100, 100);
    knob.setValue (0.5);
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (knob)), 0);

    juce::Graphics g (juce::Image (juce::Image::ARGB, 10, 10, true));
    // The call still returns true for this knob, and the empty render above shows that no vector
    // knob was drawn in its place.
    EXPECT_TRUE (FilmstripLookAndFeel::getSkinFilmstrip (g, knob, { 0, 0, 10, 10 }, 0.5f));
}

TEST_F (FilmstripFixture, LinearSliderShowsFrameOfThumbPosition)
{
    // A LinearBar fills its bounds, here one 280 x 60 frame, and its position picks the frame as a
    // knob's value does.
    juce::Slider fader { juce::Slider::LinearBar, juce::Slider::NoTextBox };
    fader.setLookAndFeel (&lookAndFeel);
    fader.setRange (0.0, 1.0);
    fader.setBounds (0, 0, 280, 60);
    skin (fader, "ribbon.png", 65);

    for (const auto& [value, frame] : { std::pair { 0.0, 0 }, std::pair { 1.0, 64 } })
    {
        fader.setValue (value);
        EXPECT_EQ (centreFrame (fader), frame) << value;
    }

    // The fader is local, so the fixture's destructor does not detach it.
    fader.setLookAndFeel (nullptr);
}

TEST_F (FilmstripFixture, ButtonTextOnlyWithoutLoadableStrip)
{
    button.setBounds (0, 0, 120, 40);
    // A transparent fill leaves the lettering as the only thing to count.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Missing image: the vector background (transparent here) and the text.
    skin (button, "missing.png", 2);
    EXPECT_GT (testsupport::countVisiblePixels (testsupport::render (button)), 20);

    // A loadable strip carries its own lettering: the button draws exactly the strip.
    skin (button, "wide.png", 4);
    const auto withText = testsupport::render (button);
    button.setButtonText ({});
    const auto withoutText = testsupport::render (button);
    // Zero difference shows that the button text is not drawn over a strip.
    EXPECT_EQ (testsupport::maxChannelDifference (withText, withoutText), 0);
    // Untoggled, the centre shows frame 0.
    EXPECT_EQ (frameIndexOf (withText.getPixelAt (60, 20)), 0);
}

TEST_F (FilmstripFixture, VectorKnobOnlyWhenLargeEnough)
{
    knob.setValue (0.7);

    knob.setBounds (0, 0, 20, 20);   // radius 4: too small to draw
    EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (knob)), 0);

    knob.setBounds (0, 0, 60, 60);
    const auto image = testsupport::render (knob);
    EXPECT_GT (testsupport::countVisiblePixels (image), 500);
    // Alpha is forced to 255 first, so only the colour channels are compared with knobBodyColour.
    EXPECT_EQ (image.getPixelAt (30, 30).withAlpha ((juce::uint8) 255), lookAndFeel.knobBodyColour);

    // The member strip stands in for a missing skin.
    lookAndFeel.filmstrip = testsupport::makeStrip (60, 600, 10);
    // The 60 x 600 strip gives ten 60 x 60 frames that match the bounds, and value 1.0 picks the
    // last one.
    lookAndFeel.numFrames = 10;
    knob.setValue (1.0);
    EXPECT_EQ (centreFrame (knob), 9);
}

TEST_F (FilmstripFixture, ComboDrawsBodyAndKeepsItsOwnFontAtAnyScale)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 200, 30);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);

    const auto image = testsupport::render (box);
    EXPECT_EQ (image.getPixelAt (100, 15), juce::Colours::red);
    // The pixel near the right end is still the background colour, so no arrow was drawn there.
    EXPECT_EQ (image.getPixelAt (190, 15), juce::Colours::red);   // no arrow

    lookAndFeel.scale = 2.0f;
    box.getProperties().set ("voskFontScale", 1.5);
    // 15 x the box's font scale of 1.5; the look-and-feel scale of 2 plays no part.
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 22.5f);
    box.setBounds (0, 0, 400, 60);
    // Neither the scale of 2 nor the larger 400 x 60 box changes the popup font from 15.
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 15.0f);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);
    // Inset by 5 at each side and 1 at top and bottom, 400 - 10 = 390 wide and 60 - 2 = 58 tall,
    // with no width kept for an arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (5, 1, 390, 58));
    bool clicks = true, childClicks = true;
    label->getInterceptsMouseClicks (clicks, childClicks);
    // The label passes clicks through to the box.
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    box.setLookAndFeel (nullptr);
}
