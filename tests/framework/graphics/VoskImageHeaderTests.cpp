// The size an image file declares is checked before any reader allocates it.
#include "framework/graphics/VoskImageHeader.h"
#include "support/CraftedImages.h"

#include <gtest/gtest.h>

using testsupport::ByteList;

namespace
{
// The header declares the given size while the zlib data holds only a tiny image, so any refusal
// can only come from the declared size.
ByteList pngOfSize (juce::uint32 width, juce::uint32 height)
{
    return testsupport::craftedPng (width, height, testsupport::zlibOfZeroRows (2, 1));
}

// The blocks go in at byte 19 of the crafted GIF, ahead of its image descriptor, so the checker
// must walk past them to reach the size it declares.
ByteList withGifDescriptorAfter (const ByteList& blocks, int width, int height)
{
    auto gif = testsupport::craftedGif (width, height);
    gif.insert (gif.begin() + 19, blocks.begin(), blocks.end());
    return gif;
}
} // namespace

TEST (VoskImageHeader, SizesWithinTheBoundPassAndOthersAreRefusedByName)
{
    // Five stray bytes go in at byte 20, between segments; the checker must skip them and still
    // find the 65000 x 65000 frame header behind them.
    auto jpegBehindJunk = testsupport::craftedJpegStart (65000, 65000);
    jpegBehindJunk.insert (jpegBehindJunk.begin() + 20, { 0x12, 0x34, 0xff, 0x00, 0x56 }); // libjpeg passes over these

    // A case passes when refusal is null; otherwise the error message must contain refusal as a
    // substring.
    struct Case
    {
        const char* name;
        ByteList bytes;
        const char* refusal; // part of the reason; nullptr when it passes
    };

    // Two bounds are probed from both sides: a side of 65535 passes and 65536 fails, and 8192 x
    // 8192 = 67108864 pixels passes while 8192 x 8193 fails. A tall filmstrip passes when it is
    // within both: 280 x 18200 is 5096000 pixels.
    const Case cases[] = {
        { "PNG written by JUCE", testsupport::writtenAs (juce::PNGImageFormat(), juce::Image (juce::Image::ARGB, 30, 20, true)), nullptr },
        { "JPEG written by JUCE", testsupport::writtenAs (juce::JPEGImageFormat(), juce::Image (juce::Image::RGB, 30, 20, true)), nullptr },
        { "GIF of one pixel", testsupport::craftedGif (1, 1), nullptr },
        { "PNG at the side bound", pngOfSize (65535, 2), nullptr },
        { "filmstrip of 65 frames of 280 x 280", pngOfSize (280, 18200), nullptr },
        { "PNG at the pixel bound", pngOfSize (8192, 8192), nullptr },
        { "PNG one row over the pixel bound", pngOfSize (8192, 8193), "8192 x 8193 pixels, larger than" },
        { "PNG one past the side bound", pngOfSize (65536, 1), "65536 x 1 pixels" },
        { "PNG of 60000 x 60000", pngOfSize (60000, 60000), "60000 x 60000" },
        { "PNG 2e9 wide", pngOfSize (2000000000, 1), "2000000000 x 1" },
        { "PNG of 4294967295 x 4294967295", pngOfSize (0xffffffff, 0xffffffff), "4294967295 x 4294967295" },
        { "PNG with no width", pngOfSize (0, 10), "0 x 10" },
        { "PNG cut in its header", ByteList { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H' }, "without its header" },
        { "PNG with another chunk first", ByteList { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 't', 'E', 'X', 't',
                                                     0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0 }, "without its header" },
        { "JPEG of 65000 x 65000", testsupport::craftedJpegStart (65000, 65000), "65000 x 65000" },
        { "JPEG of 65000 x 65000 behind junk between segments", jpegBehindJunk, "65000 x 65000" },
        { "JPEG of 100 x 100", testsupport::craftedJpegStart (100, 100), nullptr },
        { "JPEG with no frame header", ByteList { 0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xda, 0, 2, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xd9 }, "no frame header" },
        { "JPEG whose segment runs past the end", ByteList { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xc0, 0, 11, 8, 0xff, 0xff, 0xff, 0xff }, "no frame header" },
        { "GIF whose image is 65535 x 65535 on a 1 x 1 screen", testsupport::craftedGif (65535, 65535), "65535 x 65535" },
        { "GIF with a zero-width image", testsupport::craftedGif (0, 5), "0 x 5" },
        { "GIF of 65535 x 65535 behind a comment and stray bytes", withGifDescriptorAfter ({ '!', 0xfe, 3, 'a', 'b', 'c', 0, 'x', 'y' }, 65535, 65535), "65535 x 65535" },
        { "GIF whose comment never ends", withGifDescriptorAfter ({ '!', 0xfe, 200, 'a' }, 65535, 65535), "holds no image" },
        { "GIF that ends before any image", ByteList { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';' }, "holds no image" },
        { "text", ByteList { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' }, "not a PNG, JPEG or GIF" },
        { "four bytes", ByteList { 0x89, 'P', 'N', 'G' }, "too short" },
    };

    // SCOPED_TRACE puts the case name on every failure inside the loop, since one test runs all
    // the cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = vosk::checkImageHeader (c.bytes.data(), c.bytes.size());

        // Refusals are matched by part of the message, so the wording may grow as long as it still
        // holds the declared "width x height" or the reason.
        if (c.refusal == nullptr)
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        else
            EXPECT_TRUE (result.getErrorMessage().contains (c.refusal)) << result.getErrorMessage();
    }
}

// Each whole file declares more pixels than the bound allows: 60000 x 60000, 65000 x 65000 or
// 65535 x 65535. So each prefix fails, whether it is too short to hold the size or holds the
// oversized one.
TEST (VoskImageHeader, EveryPrefixOfAHeaderIsReadWithinItsBytes)
{
    // Each prefix is copied into a buffer of its own size, so a read past it shows under a
    // sanitizer; none may be taken for an image of a size it does not hold.
    for (const auto& whole : { pngOfSize (60000, 60000), testsupport::craftedJpegStart (65000, 65000), testsupport::craftedGif (65535, 65535) })
    {
        // The bound is <=, so the uncut file is checked as well as every cut one.
        for (size_t size = 0; size <= whole.size(); ++size)
        {
            // At least one byte is allocated, so the empty prefix still has a pointer while its
            // size of 0 is passed on.
            const std::unique_ptr<juce::uint8[]> prefix (new juce::uint8[juce::jmax ((size_t) 1, size)]);
            std::copy (whole.begin(), whole.begin() + (std::ptrdiff_t) size, prefix.get());
            // The prefix length is streamed on failure, to show which cut was read wrongly.
            EXPECT_TRUE (vosk::checkImageHeader (prefix.get(), size).failed()) << size;
        }
    }
}
