/*
 * Checks that the edit-mode test editor turns the two entries of twoWidgetLayout into anim widgets
 * with the entries' bounds, animation types, flags, radii, speed and colours, and that painting
 * the editor draws each widget clipped to its rounded corners with its own border and background.
 * The paint test steps the animations by calling timerCallback directly, paints into an image over
 * a grey backdrop, saves the picture beside the test program and then samples chosen pixels.
 */
#include "support/AnimWidgetTestLayout.h"
#include "support/EditModeTestEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::EditModeTestEditor;
using testsupport::MinimalPlugin;
using testsupport::twoWidgetLayout;

// Mid grey painted under the editor, so pixels the widgets leave uncovered can be told from
// theirs.
const juce::Colour backdrop (0xff808080);

// Compares only red, green and blue, each within the tolerance; alpha is ignored.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    // For a person to look at, beside the test program.
    const auto picture = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getParentDirectory().getChildFile ("pictures").getChildFile (name);
    picture.getParentDirectory().createDirectory();
    // The old picture is deleted first, since a juce::FileOutputStream on an existing file writes
    // after its current contents.
    picture.deleteFile();
    juce::FileOutputStream out (picture);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace

TEST (AnimWidgetLayout, TwoWidgetLayoutGivesWidgetsFromItsEntries)
{
    MinimalPlugin plugin;
    EditModeTestEditor editor (plugin);
    editor.getLayoutStore().root = juce::JSON::parse (twoWidgetLayout);
    // The widgets are rebuilt after the layout root is replaced, so they come from the new
    // entries.
    editor.rebuildAnimWidgets();

    const auto& widgets = editor.getAnimWidgets();
    ASSERT_EQ (widgets.size(), 2);

    const auto& rings = *widgets[0];
    EXPECT_EQ (rings.getComponentID(), "rings");
    EXPECT_EQ (rings.getBounds(), juce::Rectangle<int> (50, 60, 400, 300));
    EXPECT_EQ (rings.animType, 8);
    EXPECT_TRUE (rings.showBorder);
    EXPECT_FLOAT_EQ (rings.cornerRadius, 6.0f);
    EXPECT_EQ (rings.colour1, juce::Colour (0xffff6600));
    EXPECT_EQ (rings.bg, juce::Colour (0xff050810));

    const auto& matrix = *widgets[1];
    EXPECT_EQ (matrix.getComponentID(), "matrix");
    EXPECT_EQ (matrix.getBounds(), juce::Rectangle<int> (550, 60, 400, 300));
    EXPECT_EQ (matrix.animType, 49);
    EXPECT_FALSE (matrix.showBorder);
    EXPECT_FLOAT_EQ (matrix.cornerRadius, 12.0f);
    EXPECT_FLOAT_EQ (matrix.speed, 1.5f);
    EXPECT_EQ (matrix.colour2, juce::Colour (0xff00cc33));
    // A fully transparent colour compares equal to other transparent colours, so the raw ARGB
    // value is checked to keep the stored colour.
    EXPECT_EQ (matrix.bg.getARGB(), 0x00000d00u) << "the transparent background keeps its colour at alpha 0";
}

TEST (AnimWidgetLayout, EditorPaintsBothWidgetsClippedWithTheirSettings)
{
    MinimalPlugin plugin;
    EditModeTestEditor editor (plugin);
    editor.getLayoutStore().root = juce::JSON::parse (twoWidgetLayout);
    editor.rebuildAnimWidgets();
    ASSERT_EQ (editor.getAnimWidgets().size(), 2);

    // A second of animation, stepped by hand so the picture does not depend on the timers.
    for (int frame = 0; frame < 30; ++frame)
        for (auto* widget : editor.getAnimWidgets())
            widget->timerCallback();

    // Cleared to black, then filled with the backdrop before the editor paints.
    juce::Image image (juce::Image::RGB, 1000, 600, true);
    {
        juce::Graphics g (image);
        g.fillAll (backdrop);
        editor.paintEntireComponent (g, false);
    }
    writePicture (image, "anim-widget-layout.png");

    // Rings: a border in its amber first colour at alpha 0.7 over the backdrop, corners clipped.
    const auto border = backdrop.overlaidWith (juce::Colour (0xffff6600).withAlpha (0.7f));
    // Midpoints of the four edges of the rings' 400 by 300 bounds at (50, 60); the last row and
    // column are 359 and 449.
    for (auto p : { juce::Point<int> (250, 60), juce::Point<int> (250, 359), juce::Point<int> (50, 210), juce::Point<int> (449, 210) })
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), border, 4)) << p.toString() << " " << image.getPixelAt (p.x, p.y).toDisplayString (true);

    // The exact corner pixels lie outside the rounded clip, so the backdrop shows there.
    for (auto p : { juce::Point<int> (50, 60), juce::Point<int> (449, 60), juce::Point<int> (50, 359), juce::Point<int> (449, 359) })
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), backdrop, 2)) << p.toString();

    EXPECT_TRUE (near (image.getPixelAt (60, 70), juce::Colour (0xff050810), 2)) << "its own background inside";

    // Matrix: no border, its dark rain reaches the edges; corners rounded at 12, which a
    // corner of 6 would have covered at (552, 62).
    for (auto p : { juce::Point<int> (750, 60), juce::Point<int> (550, 210), juce::Point<int> (949, 210) })
        EXPECT_LT (image.getPixelAt (p.x, p.y).getBrightness(), 0.3f) << p.toString();

    // (552, 62) and (947, 357) lie two pixels in from opposite corners, inside the curve of radius
    // 12.
    for (auto p : { juce::Point<int> (550, 60), juce::Point<int> (552, 62), juce::Point<int> (947, 357) })
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), backdrop, 2)) << p.toString();

    // The green streams draw.
    int greenPixels = 0;
    // Counts the pixels inside the matrix bounds where green exceeds red by more than 40 and is
    // above 60.
    for (int y = 60; y < 360; ++y)
        for (int x = 550; x < 950; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getGreen() > c.getRed() + 40 && c.getGreen() > 60)
                ++greenPixels;

    EXPECT_GT (greenPixels, 300);
}
