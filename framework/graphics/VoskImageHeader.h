#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** The largest picture an image file may decode to. JUCE's readers allocate what the header
    declares before they read a pixel (PNG twice over), so a file of a few hundred bytes
    can ask for gigabytes; a skin image or a background is far smaller than this. A side may
    be as long as a JPEG's or a GIF's can be: a filmstrip of 65 frames of 280 x 280 is 18200
    tall. */
constexpr int maxImageSide = 65535;
constexpr juce::int64 maxImagePixels = 64 * 1024 * 1024;

/** Reads the size an image file's header declares, as juce::ImageFileFormat would go on to
    decode it (PNG, JPEG or GIF, told apart as JUCE tells them apart), and refuses, with the
    reason, one JUCE would read no image from, one whose size cannot be found, one with a side
    of zero and one over maxImageSide or maxImagePixels. Reads nothing beyond numBytes. */
juce::Result checkImageHeader (const void* data, size_t numBytes);

/** What precedes a GIF's first image, found as JUCE's GIF reader walks the blocks before it. */
struct GifImageStart
{
    juce::uint8 screenFlags = 0;       // bit 7: a global palette of 2 << (flags & 7) colours follows at byte 13
    int transparentIndex = -1;         // from the graphic control blocks before the image
    juce::uint8 descriptor[9] {};      // left, top, width, height (little-endian), flags
    size_t dataOffset = 0;             // where the bytes after the descriptor start

    int getWidth() const noexcept  { return descriptor[4] | (descriptor[5] << 8); }
    int getHeight() const noexcept { return descriptor[6] | (descriptor[7] << 8); }
};

/** Fails, with the reason, when the bytes are no GIF or hold no image. */
juce::Result findFirstGifImage (const void* data, size_t numBytes, GifImageStart& start);
} // namespace vosk
