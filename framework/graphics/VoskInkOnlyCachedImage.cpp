/*
 * Keeps a picture of the owner component between paints and redraws only the areas invalidated
 * since then, at the context's physical pixel scale. invalidate and invalidateAll shrink or empty
 * validArea; refresh paints what lies outside it, then marks the whole bounds valid. At scale 1
 * with an ARGB image, paint draws through InkRuns, which are found again after each redraw;
 * otherwise, or when that fails, it draws the whole image scaled back to the bounds.
 */
#include "framework/graphics/VoskInkOnlyCachedImage.h"

namespace vosk
{
InkOnlyCachedImage::InkOnlyCachedImage (juce::Component& c) noexcept : owner (c) {}

bool InkOnlyCachedImage::invalidateAll()
{
    validArea.clear();
    return true;
}

bool InkOnlyCachedImage::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void InkOnlyCachedImage::releaseResources()
{
    image = {};
    inkFound = false;
}

void InkOnlyCachedImage::refresh (float scale)
{
    // As JUCE's own buffering does: redraw what was invalidated, at the device's scale.
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        // At least 1 x 1, so a component of zero size still gets an image to draw.
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()),
                             juce::jmax (1, imageBounds.getHeight()), ! owner.isOpaque());
        validArea.clear();
    }

    if (! validArea.containsRectangle (bounds))
    {
        juce::Graphics imageGraphics (image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));

        for (auto& valid : validArea)
            context.excludeClipRectangle (valid);

        if (! owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            // Replacing rather than blending clears the old pixels of the invalid areas before the
            // owner paints over them.
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }

        owner.paintEntireComponent (imageGraphics, true);
        // The pixels have changed, so the ink runs are found again at the next paint.
        inkFound = false;
    }

    validArea = bounds;
}

void InkOnlyCachedImage::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    refresh (scale);

    if (scale == 1.0f && image.getFormat() == juce::Image::ARGB)
    {
        if (! inkFound)
            ink.find (image);

        inkFound = true;

        if (ink.paint (g, image, {}, owner.getAlpha()))
            return;
    }

    const auto bounds = owner.getLocalBounds();
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    // For example, a 200 x 100 image made at scale 2 for bounds of 100 x 50 is drawn at 0.5 each
    // way.
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                                                 (float) bounds.getHeight() / (float) image.getHeight()),
                            false);
}
} // namespace vosk
