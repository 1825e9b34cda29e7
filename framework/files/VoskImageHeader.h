#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** The largest picture an image file may decode to. JUCE's readers allocate what the header
    declares before they read a pixel (PNG twice over), so a file of a few hundred bytes
    can ask for gigabytes; a skin image or a background is far smaller than this. */
constexpr int maxImageSide = 16384;
constexpr juce::int64 maxImagePixels = 64 * 1024 * 1024;

/** Reads the size an image file's header declares, as juce::ImageFileFormat would go on to
    decode it (PNG, JPEG or GIF, told apart as JUCE tells them apart), and refuses, with the
    reason, one JUCE would read no image from, one whose size cannot be found, one with a side
    of zero and one over maxImageSide or maxImagePixels. Reads nothing beyond numBytes. */
juce::Result checkImageHeader (const void* data, size_t numBytes);
} // namespace vosk
