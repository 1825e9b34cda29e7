#include "framework/graphics/VoskDevicePixels.h"
#include "framework/graphics/VoskInkRuns.h"
#include "support/PlainJuce.h"

#include <gtest/gtest.h>

namespace
{
// A picture with clear space, solid ink and soft edges, like a control's: long and short
// solid stretches with soft pixels right against them, specks a few pixels apart, and ink
// up to its right edge.
juce::Image controlPicture()
{
    juce::Image picture (juce::Image::ARGB, 90, 40, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::orange);
    g.fillRect (5.5f, 5.0f, 30.0f, 12.0f);
    g.fillRect (80, 2, 3, 6);
    g.fillRect (66, 12, 21, 4);
    g.setColour (juce::Colours::skyblue.withAlpha (0.6f));
    g.fillEllipse (40.3f, 8.7f, 35.0f, 25.0f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRect (87, 12, 3, 4);
    g.setColour (juce::Colours::white);
    g.drawText ("AMOUNT", picture.getBounds(), juce::Justification::bottomLeft);

    for (int x = 60; x < 90; x += 5)
        g.fillRect ((float) x + 0.5f, 2.0f, 1.0f, 1.0f);

    return picture;
}

// Narrower than four pixels: nothing can be widened to a group of four. (Its first column is
// left clear: JUCE's fill gives a picture's first column one level more at reduced opacity.)
juce::Image slimPicture()
{
    juce::Image picture (juce::Image::ARGB, 3, 30, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::lime.withAlpha (0.7f));
    g.fillRect (1.4f, 3.0f, 1.6f, 20.0f);
    return picture;
}

juce::Image backdrop (juce::Image::PixelFormat format)
{
    juce::Image image (format, 200, 120, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkred, 0, 0, juce::Colours::teal, 200, 120, false));
    g.fillAll();
    return image;
}
} // namespace

// Drawing only the ink gives JUCE's own drawing of the whole picture, pixel for pixel: at full
// and reduced opacity, onto RGB and ARGB, inside a clip of several rectangles.
TEST (VoskInkRuns, DrawsThePictureExactlyAsJuceDoes)
{
    for (const auto& picture : { controlPicture(), slimPicture() })
    {
        vosk::InkRuns ink;
        ink.find (picture);

        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (float opacity : { 1.0f, 0.45f })
            {
                auto expected = backdrop (format), drawn = backdrop (format);
                juce::RectangleList<int> clip ({ 0, 0, 200, 40 });
                clip.add ({ 60, 60, 40, 50 });

                {
                    juce::Graphics g (expected);
                    g.reduceClipRegion (clip);
                    g.setOrigin ({ 33, 21 });
                    g.setColour (juce::Colours::black.withAlpha (opacity));
                    g.drawImageAt (picture, 0, 0);
                }
                {
                    juce::Graphics g (drawn);
                    g.reduceClipRegion (clip);
                    g.setOrigin ({ 33, 21 });
                    ASSERT_TRUE (ink.paint (g, picture, {}, opacity));
                }

                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 200; ++x)
                        ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y))
                            << x << ", " << y << " opacity " << opacity << " picture width " << picture.getWidth();
            }
    }
}

// Straight writing is only for plain translations onto rectangles: a scaled context or a
// clip of any other shape leaves the drawing to JUCE.
TEST (VoskInkRuns, LeavesScaledAndShapedContextsToJuce)
{
    auto image = backdrop (juce::Image::ARGB);
    const auto picture = controlPicture();
    vosk::InkRuns ink;
    ink.find (picture);

    {
        juce::Graphics g (image);
        g.setOrigin ({ 10, 7 });
        const auto pixels = vosk::findDevicePixels (g);
        ASSERT_TRUE (pixels.has_value());
        EXPECT_EQ (pixels->origin, juce::Point<int> (10, 7));
        EXPECT_EQ (pixels->clip.getBounds(), image.getBounds());
    }
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        EXPECT_FALSE (vosk::findDevicePixels (g).has_value());
        EXPECT_FALSE (ink.paint (g, picture, {}, 1.0f));
    }
    {
        juce::Graphics g (image);
        juce::Path round;
        round.addEllipse (10, 10, 50, 50);
        g.reduceClipRegion (round);
        EXPECT_FALSE (vosk::findDevicePixels (g).has_value());
    }
    {
        // Plain JUCE, as with a JUCE whose renderer state was not checked: never.
        const testsupport::ScopedPlainJuce plainJuce;
        juce::Graphics g (image);
        EXPECT_FALSE (vosk::findDevicePixels (g).has_value());
        EXPECT_FALSE (ink.paint (g, picture, {}, 1.0f));
    }
}
