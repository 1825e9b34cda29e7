#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vosk
{
/** The pixels a software-rendered juce::Graphics draws on, for a picture that is rebuilt
    every frame and can write them directly instead of drawing an image of itself that the
    context then copies once more.

    Found only where writing directly gives the same result as drawing: JUCE's software
    renderer, a plain translation from the caller's coordinates to the image's (no scale or
    rotation), a clip made of rectangles, and an RGB or ARGB image, and only with the JUCE
    whose renderer state this reads (see VoskJuceInternals.h). Anything else returns nothing
    and the caller draws as usual. Valid until the context's state next changes. */
struct DevicePixels
{
    juce::Image image;
    juce::Point<int> origin;         // where the caller's (0, 0) lies in the image
    juce::RectangleList<int> clip;   // the image's pixels the context may change
};

std::optional<DevicePixels> findDevicePixels (juce::Graphics&);
} // namespace vosk
