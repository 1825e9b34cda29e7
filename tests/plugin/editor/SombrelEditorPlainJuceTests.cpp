// The editor drawn with and without the fast paths that read JUCE's internals: with a JUCE
// they were not checked against, plain JUCE drawing stands in for them and must give the
// same frames.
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

juce::Image drawEditor (SombrelEditor& editor, juce::Image::PixelFormat format)
{
    juce::Image image (format, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

juce::Image drawBackground (ResonanceBackground& background, double seconds, const juce::RectangleList<int>& clip)
{
    juce::Image image (juce::Image::RGB, background.getWidth(), background.getHeight(), true);
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    background.paintAt (g, seconds);
    return image;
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
// would move whole areas by far more.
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
                juce::Image plain;
                {
                    testsupport::ScopedPlainJuce plainJuce;
                    plain = drawEditor (*h.editor, format);
                }

                const auto difference = differenceBetween (fast, plain);
                const auto allowed = firstColumnsOfDimmedControls (*h.editor);
                EXPECT_LE (difference.largestLevels, 1);

                for (const auto& pixel : difference.pixels)
                    ASSERT_TRUE (allowed.containsPoint (pixel)) << pixel.toString() << " is not in a dimmed control's first column";
            }
        }
    }
}

// The background at other moments and under a paint of a few rectangles, as when controls over
// it repaint: the same pixels both ways.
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
            juce::Image plain;
            {
                testsupport::ScopedPlainJuce plainJuce;
                plain = drawBackground (background, seconds, clip);
            }

            EXPECT_TRUE (differenceBetween (fast, plain).pixels.empty());
        }
    }
}
