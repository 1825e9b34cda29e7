// sombrel-host's screenshot verb: the editor, opened through a host window, written to a PNG.
#include <gtest/gtest.h>

#include "PluginWindow.h"
#include "support/ToolProcess.h"

namespace
{
// Outcome of one screenshot run. The image is invalid when the tool wrote no PNG, which the tests
// check with isValid before reading pixels.
struct Shot
{
    int exitCode = -1;
    juce::String output;
    juce::Image image;
};

struct ScreenshotCommand : ::testing::Test
{
    void SetUp() override
    {
        // Every test in this fixture is skipped, not failed, when no display can be prepared.
        if (! sombrel::host::prepareDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";
    }

    Shot take (const juce::StringArray& options)
    {
        // Each call writes to a new numbered file (shot1.png, shot2.png, ...), so a run that
        // writes nothing cannot leave an earlier picture to be loaded in its place.
        const auto file = folder.getChildFile ("shot" + juce::String (++count) + ".png");
        juce::StringArray arguments { SOMBREL_HOST_EXECUTABLE, "screenshot", SOMBREL_VST3_BUNDLE, file.getFullPathName() };
        arguments.addArray (options);

        testsupport::ToolOptions bound;
        // Error text is merged into the output so assertion messages show why a run failed; the
        // 120 s bound keeps a hung host from stalling the suite.
        bound.errorsIntoOutput = true;
        bound.timeoutSeconds = 120.0;
        const auto run = testsupport::runTool (arguments, bound);

        Shot shot;
        shot.exitCode = run.exitCode;
        shot.output = run.output;
        shot.image = juce::ImageFileFormat::loadFrom (file);
        return shot;
    }

    juce::TemporaryFile temporary;
    // The temporary file's path is used as a directory name: the constructor creates it and the
    // destructor deletes it with everything the runs wrote.
    juce::File folder { temporary.getFile() };
    int count = 0;

    ScreenshotCommand() { folder.createDirectory(); }
    ~ScreenshotCommand() override { folder.deleteRecursively(); }
};

// Maps a rectangle given as fractions of the image to pixels, so one layout works at every size: x
// 0.8642 of a 1000-wide image is 864.2, rounded to 864, and of a 2000-wide one 1728.4, rounded to
// 1728.
juce::Rectangle<int> fractionOf (const juce::Image& image, float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, w, h)
        .transformedBy (juce::AffineTransform::scale ((float) image.getWidth(), (float) image.getHeight()))
        .toNearestInt();
}

// Ribbon strips are saturated warm, teal or bright grey on a near-black ground.
int ribbonPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
            const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());

            // A pixel counts when its brightest channel exceeds 110 and it is either saturated
            // (spread over 60) or bright (over 170). (200, 80, 40) counts; a mid grey (100, 100,
            // 100) does not.
            if (high > 110 && (high - low > 60 || high > 170))
                ++count;
        }

    return count;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            // Pixels differ when their channel differences sum past 30; alpha is ignored. (10, 10,
            // 10) against (20, 20, 25) sums to 35 and counts.
            if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 30)
                ++count;
        }

    return count;
}
} // namespace

TEST_F (ScreenshotCommand, WritesTheEditorAtTheSizeItOpensAt)
{
    const struct
    {
        const char* size;
        int width, height;
    } cases[] = { { nullptr, 1000, 600 }, { "2000x1200", 2000, 1200 }, { "3000x3000", 2000, 1200 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // A null size means no --size option is passed at all.
        const auto shot = take (c.size != nullptr ? juce::StringArray { "--size", c.size } : juce::StringArray());
        ASSERT_EQ (shot.exitCode, 0) << shot.output;
        ASSERT_TRUE (shot.image.isValid());
        EXPECT_EQ (shot.image.getWidth(), c.width);
        EXPECT_EQ (shot.image.getHeight(), c.height);
        EXPECT_TRUE (shot.output.contains ("size: " + juce::String (c.width) + "x" + juce::String (c.height))) << shot.output;
        EXPECT_TRUE (shot.output.contains ("page: main")) << shot.output;

        // Every knob of the right-hand column shows its strip.
        for (const auto y : { 0.1194f, 0.2061f, 0.2928f, 0.3818f, 0.4685f, 0.5552f })
            EXPECT_GT (ribbonPixels (shot.image, fractionOf (shot.image, 0.8642f, y, 0.1007f, 0.0372f)), 10) << y;
    }
}

TEST_F (ScreenshotCommand, TopStripShowsTheBackgroundPicture)
{
    const auto shot = take ({});
    ASSERT_EQ (shot.exitCode, 0) << shot.output;

    const auto picture = juce::ImageFileFormat::loadFrom (juce::File (SOMBREL_CONTENT_DIR).getChildFile ("Resources/background2x.jpg"));
    ASSERT_TRUE (picture.isValid());

    // The reference is the background picture stretched over a cleared 1000x600 image, matching
    // the default editor size the shot is taken at.
    juce::Image expected (juce::Image::RGB, 1000, 600, true);
    {
        juce::Graphics g (expected);
        g.drawImage (picture, expected.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // Left of the preset bar, above the animated background.
    const juce::Rectangle<int> strip { 0, 0, 300, 60 };
    // Zero differing pixels are allowed, though each pixel may still drift by a channel sum of up
    // to 30.
    EXPECT_EQ (differingPixels (shot.image, expected, strip), 0);
}

TEST_F (ScreenshotCommand, PagesChangeTheirAreas)
{
    // All three shots use the default size, so the same pixel rectangles line up across them.
    const auto main = take ({});
    const auto texture = take ({ "--page", "texture" });
    const auto modulator = take ({ "--page", "mod" });
    ASSERT_EQ (main.exitCode, 0) << main.output;
    ASSERT_EQ (texture.exitCode, 0) << texture.output;
    ASSERT_EQ (modulator.exitCode, 0) << modulator.output;
    EXPECT_TRUE (texture.output.contains ("page: texture"));

    // The texture knobs' first row, and the modulator's destination box.
    const auto textureKnobs = fractionOf (main.image, 0.0351f, 0.7838f, 0.9291f, 0.045f);
    const auto destination = fractionOf (main.image, 0.0358f, 0.8446f, 0.1007f, 0.045f);
    EXPECT_GT (differingPixels (main.image, texture.image, textureKnobs), 200);
    EXPECT_GT (differingPixels (main.image, modulator.image, destination), 100);
    // The modulator page must leave the top-left strip untouched while changing the destination
    // box.
    EXPECT_EQ (differingPixels (main.image, modulator.image, { 0, 0, 300, 60 }), 0);
}

TEST_F (ScreenshotCommand, BrowserPageShowsThePresetBrowserInTheNightTheme)
{
    for (const auto* size : { "1000x600", "2000x1200" })
    {
        SCOPED_TRACE (size);
        const auto shot = take ({ "--page", "browser", "--size", size });
        ASSERT_EQ (shot.exitCode, 0) << shot.output;
        EXPECT_TRUE (shot.output.contains ("page: browser")) << shot.output;

        // The browser covers the window: its header bar, and its body under the header line.
        const auto s = (float) shot.image.getWidth() / 900.0f;
        // Exact colour matches, so any blending or translucency over the browser's header or body
        // fails the check.
        EXPECT_EQ (shot.image.getPixelAt ((int) (0.45f * (float) shot.image.getWidth()), (int) (20.0f * s)), juce::Colour (0xff090d10));
        EXPECT_EQ (shot.image.getPixelAt ((int) (0.45f * (float) shot.image.getWidth()), (int) (42.5f * s)), juce::Colour (0xff080c0f));
        // A point 3 px inside the right edge at half height must also show the body colour,
        // showing the browser spans the full width.
        EXPECT_EQ (shot.image.getPixelAt (shot.image.getWidth() - 3, shot.image.getHeight() / 2), juce::Colour (0xff080c0f));
    }
}

TEST_F (ScreenshotCommand, PresetByNameAndItsErrors)
{
    const auto shot = take ({ "--preset", "Akebono Mist" });
    ASSERT_EQ (shot.exitCode, 0) << shot.output;
    EXPECT_TRUE (shot.output.contains ("preset: Akebono Mist")) << shot.output;

    const auto unknown = take ({ "--preset", "No Such Preset" });
    // An unknown preset exits 1, while the malformed options below exit 2.
    EXPECT_EQ (unknown.exitCode, 1);
    EXPECT_TRUE (unknown.output.contains ("no installed preset named \"No Such Preset\"")) << unknown.output;

    const auto badSize = take ({ "--size", "big" });
    EXPECT_EQ (badSize.exitCode, 2);
    const auto badPage = take ({ "--page", "fx" });
    EXPECT_EQ (badPage.exitCode, 2);
}

TEST_F (ScreenshotCommand, EditModePicturesTheLayoutEditorWithSyfDecaySelected)
{
    const auto plain = take ({});
    const auto edit = take ({ "--edit-mode" });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;
    ASSERT_EQ (edit.exitCode, 0) << edit.output;
    EXPECT_TRUE (edit.output.contains ("edit mode: on, syfDecay selected")) << edit.output;
    EXPECT_TRUE (plain.output.contains ("edit mode: off")) << plain.output;
    // Edit mode is checked only at the default size, so the pixel coordinates below are absolute.
    ASSERT_EQ (edit.image.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));

    // The selection frame and its handle, in the accent colour, around syfDecay (864, 72, 101, 22).
    const auto isAccent = [] (juce::Colour c)
    { return std::abs (c.getRed() - 0x35) < 8 && std::abs (c.getGreen() - 0xe0) < 8 && std::abs (c.getBlue() - 0xc0) < 8; };
    // (864, 83) lies on the left edge of syfDecay's box, whose top is at 72 and height 22.
    EXPECT_TRUE (isAccent (edit.image.getPixelAt (864, 83))) << edit.image.getPixelAt (864, 83).toString();
    EXPECT_TRUE (isAccent (edit.image.getPixelAt (959, 88))) << edit.image.getPixelAt (959, 88).toString();

    // The tint darkens what the plain editor shows: the DENSITY knob's ribbon, away from the
    // panel and the selection.
    const auto meanBrightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (double) (area.getWidth() * area.getHeight());
    };
    // reduced (3) trims 3 px from each side so the sampled area avoids the selection frame's
    // edges.
    const auto density = fractionOf (plain.image, 0.8642f, 0.2061f, 0.1007f, 0.0372f).reduced (3);
    // The tint must lower the mean brightness by more than 15%.
    EXPECT_LT (meanBrightness (edit.image, density), 0.85 * meanBrightness (plain.image, density));
    // The rectangle holds 208 x 500 = 104,000 pixels, and more than 20,000 of them must change.
    EXPECT_GT (differingPixels (plain.image, edit.image, { 12, 30, 208, 500 }), 20000);

    // Edit mode combined with another page, or given a value, is rejected as a usage error with
    // exit code 2.
    EXPECT_EQ (take ({ "--edit-mode", "--page", "texture" }).exitCode, 2);
    EXPECT_EQ (take ({ "--edit-mode=1" }).exitCode, 2);
}
