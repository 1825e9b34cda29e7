#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the skin images: preset-bar button strips, the background, the ribbon
// slider strips and the power button strip.
namespace ImageArt
{
    // Two square frames stacked top to bottom: frame 0 at rest, frame 1 pressed.
    juce::Image presetBarButton (const juce::String& lettering, const juce::Font& font);

    // 2000 x 1200, dark, for white text to sit on.
    juce::Image background();

    // 280 x 3900: 65 frames of 280 x 60, frame i lit to i / 64.
    juce::Image ribbonStrip (juce::Colour tint);

    // 100 x 600: six frames of 100 x 100, frame 0 off and frame 5 on.
    juce::Image powerButtonStrip();

    juce::MemoryBlock encodePng (const juce::Image&);
    juce::MemoryBlock encodeJpeg (const juce::Image&, float quality);
}
