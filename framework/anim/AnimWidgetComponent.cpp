/*
 * Paints the animated background inside a rounded rectangle inset by the border thickness, then
 * strokes the border into exactly the band that inset leaves, and lets mouse clicks pass through.
 */
#include "framework/anim/AnimWidgetComponent.h"

#include <cmath>

AnimWidgetComponent::AnimWidgetComponent()
{
    setInterceptsMouseClicks (false, false);
    // Starts on the built-in level sweep; the first setExternalLevels call switches it to the
    // levels it is fed.
    selfDriven = true;
}

void AnimWidgetComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float inset = showBorder ? borderThickness : 0.0f;
    // The corner comes from the layout file unchecked.
    const float corner = std::isfinite (cornerRadius) ? juce::jmax (0.0f, cornerRadius) : 0.0f;

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (bounds.getX() + inset, bounds.getY() + inset,
                                  juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                  juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset), corner);
        g.reduceClipRegion (clip, juce::AffineTransform());
        GLBackground::paint (g);
    }

    if (showBorder)
    {
        const float b = std::isfinite (brightness) ? brightness : 0.0f;
        g.setColour (colour1.withMultipliedBrightness (b).withAlpha (0.7f));
        // The stroke is centred half a thickness in, so at 1.5 it covers 0 to 1.5 and meets both
        // the bounds and the clip edge.
        g.drawRoundedRectangle (bounds.getX() + inset * 0.5f, bounds.getY() + inset * 0.5f,
                                juce::jmax (0.0f, bounds.getWidth() - inset),
                                juce::jmax (0.0f, bounds.getHeight() - inset), corner, inset);
    }
}
