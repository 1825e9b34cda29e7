#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vosk
{
/** The image an image file's bytes hold, as juce::ImageFileFormat::loadFrom gives it, or a
    null image when checkImageHeader refuses them or they are broken. They are decoded here, with
    the same libraries, steps and conversions as JUCE's readers, but bounded: JUCE's PNG and JPEG
    readers return from the library's error handler into the library, and its GIF reader indexes
    its tables with what the file says, so a truncated or corrupt file crashes them. A JPEG or a
    GIF cut short in its image data shows what it holds, as JUCE's would. */
juce::Image decodeImageFile (const void* data, size_t numBytes);
} // namespace vosk
