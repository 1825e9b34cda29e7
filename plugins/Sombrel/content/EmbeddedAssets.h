#pragma once

#include <juce_graphics/juce_graphics.h>

/** Finds embedded resources by the file name they were embedded from. */
struct EmbeddedAssets
{
    /** Index in the asset table of the first resource whose source file name is
        exactly this name (case-sensitive, whole string), or -1. */
    static int indexOfFileName (const juce::String& fileName);

    /** The skin image embedded under this file name, or a null image. */
    static juce::Image imageForFileName (const juce::String& fileName);
};
