#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vosk
{
/** The ARGB image at twice its size, width x height of it, each new pixel blended from the
    four nearest (by their centres, 3/4 and 1/4 each way, edges held): the smooth scaling a
    drawn transform gives, for a fraction of its cost, ready to be drawn untransformed. */
juce::Image doubledSmoothly (const juce::Image& source, int width, int height);
} // namespace vosk
