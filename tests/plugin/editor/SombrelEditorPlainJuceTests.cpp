// The editor drawn with and without the fast paths that read JUCE's internals: with a JUCE
// they were not checked against, plain JUCE drawing stands in for them and must give the
// same frames.
#include "framework/graphics/VoskDevicePixels.h"
#include "support/EditorHarness.h"
#include "support/PlainJuce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
using testsupport::EditorHarness;

// JUCE's software renderer, counting the pictures it is asked to copy: the fast paths write the
// background's bands and the controls' kept pictures into the pixels themselves instead.
struct PictureCountingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawImage (const juce::Image& picture, const juce::AffineTransform& transform) override
    {
        ++picturesCopied;
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (picture, transform);
    }

    int picturesCopied = 0;
};

// A frame and which way it was drawn: a comparison of two plain drawings proves nothing.
struct Drawing
{
    juce::Image image;
    bool devicePixelsFound = false; // what the fast paths ask before writing the pixels
    int picturesCopied = 0;
};

Drawing drawEditor (SombrelEditor& editor, juce::Image::PixelFormat format)
{
    Drawing drawing { juce::Image (format, editor.getWidth(), editor.getHeight(), true) };
    PictureCountingRenderer renderer (drawing.image);
    juce::Graphics g (renderer);
    drawing.devicePixelsFound = vosk::findDevicePixels (g).has_value();
    editor.paintEntireComponent (g, false);
    drawing.picturesCopied = renderer.picturesCopied;
    return drawing;
}

Drawing drawBackground (ResonanceBackground& background, double seconds, const juce::RectangleList<int>& clip)
{
    Drawing drawing { juce::Image (juce::Image::RGB, background.getWidth(), background.getHeight(), true) };
    PictureCountingRenderer renderer (drawing.image);
    juce::Graphics g (renderer);
    g.reduceClipRegion (clip);
    drawing.devicePixelsFound = vosk::findDevicePixels (g).has_value();
    background.paintAt (g, seconds);
    drawing.picturesCopied = renderer.picturesCopied;
    return drawing;
}

struct Difference
{
    std::vector<juce::Point<int>> pixels;
    int largestLevels = 0;
};

Difference differenceBetween (const juce::Image& a, const juce::Image& b)
{
    Difference difference;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (p == q)
                continue;

            difference.pixels.push_back ({ x, y });
            difference.largestLevels = std::max ({ difference.largestLevels,
                                                   std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                   std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }

    return difference;
}

// The first column of every control drawn at partial opacity, in the editor's coordinates.
juce::RectangleList<int> firstColumnsOfDimmedControls (SombrelEditor& editor)
{
    juce::RectangleList<int> columns;

    for (auto* child : editor.getChildren())
        if (child->isVisible() && child->getAlpha() < 1.0f)
            columns.add (child->getBounds().withWidth (1));

    return columns;
}
} // namespace

// The fast paths only change how the pixels get there: the background's frames and the
// controls' kept pictures come out as JUCE draws them, on every page, at the smallest and
// largest size, into the window formats JUCE uses. One rounding of JUCE's own is allowed for:
// drawing a picture at partial opacity, it blends the picture's first column at one level of
// alpha less than the rest, which the fast path does not copy; so a dimmed control with ink in
// its first column (GEN, say) differs there by a level. A member read with another meaning
// would move whole areas by far more. The fast side must really be fast: its controls' pictures
// and the background are written without the context copying them.
TEST (SombrelEditorPlainJuce, DrawsTheSameFramesWithAndWithoutJucesInternals)
{
    const struct
    {
        const char* page;
        std::function<void (EditorHarness&)> show;
    } pages[] = {
        { "main", [] (EditorHarness&) {} },
        { "modulator", [] (EditorHarness& h) { h.click ("syfModTab"); } },
        { "fx", [] (EditorHarness& h) { h.click ("txrTabFX"); } },
        { "texture", [] (EditorHarness& h) { h.click ("txrTabTexture"); } },
    };

    for (const int width : { 1000, 2000 })
    {
        for (const auto& page : pages)
        {
            EditorHarness h (width, width * 3 / 5);
            page.show (h);

            for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
            {
                SCOPED_TRACE (juce::String (page.page) + " at " + juce::String (width) + (format == juce::Image::RGB ? ", RGB" : ", ARGB"));
                const auto fast = drawEditor (*h.editor, format);
                Drawing plain;
                {
                    testsupport::ScopedPlainJuce plainJuce;
                    plain = drawEditor (*h.editor, format);
                }

                EXPECT_TRUE (fast.devicePixelsFound);
                EXPECT_FALSE (plain.devicePixelsFound);
                EXPECT_LT (fast.picturesCopied, plain.picturesCopied);

                const auto difference = differenceBetween (fast.image, plain.image);
                const auto allowed = firstColumnsOfDimmedControls (*h.editor);
                EXPECT_LE (difference.largestLevels, 1);

                for (const auto& pixel : difference.pixels)
                    ASSERT_TRUE (allowed.containsPoint (pixel)) << pixel.toString() << " is not in a dimmed control's first column";
            }
        }
    }
}

// The background at other moments and under a paint of a few rectangles, as when controls over
// it repaint: the same pixels both ways, the fast way copying no picture at all.
TEST (SombrelEditorPlainJuce, TheBackgroundsFramesAreJucesAtAnyMomentAndClip)
{
    ResonanceBackground background;
    background.setSize (1000, 540);
    juce::RectangleList<int> controls;
    controls.addWithoutMerging ({ 40, 30, 120, 90 });
    controls.addWithoutMerging ({ 500, 333, 301, 67 });

    for (const double seconds : { 0.0, 4.2, 11.7 })
    {
        for (const auto& clip : { juce::RectangleList<int> (background.getLocalBounds()), controls })
        {
            SCOPED_TRACE (juce::String (seconds) + " s, " + juce::String (clip.getNumRectangles()) + " rectangles");
            const auto fast = drawBackground (background, seconds, clip);
            Drawing plain;
            {
                testsupport::ScopedPlainJuce plainJuce;
                plain = drawBackground (background, seconds, clip);
            }

            EXPECT_TRUE (fast.devicePixelsFound);
            EXPECT_EQ (fast.picturesCopied, 0);
            EXPECT_FALSE (plain.devicePixelsFound);
            EXPECT_GT (plain.picturesCopied, 0);
            EXPECT_TRUE (differenceBetween (fast.image, plain.image).pixels.empty());
        }
    }
}
