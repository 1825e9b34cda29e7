// Image files decode as JUCE decodes them, and a broken one gives no image instead of a crash.
#include "framework/graphics/VoskImageDecoder.h"
#include "framework/graphics/VoskImageHeader.h"
#include "support/CraftedImages.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

using testsupport::ByteList;

namespace
{
juce::Image picture (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::teal.withAlpha (0.3f), (float) width, (float) height, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.drawLine (0, (float) height, (float) width, 0, 2.0f);
    return image;
}

struct Honest
{
    const char* name;
    ByteList bytes;
};

testsupport::GifPicture gifPicture (int width, int height, int paletteBits)
{
    testsupport::GifPicture picture { width, height, {}, paletteBits };

    // Runs and repeats, so that the codes grow long and the code size grows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.indices.push_back (((x / 3) * 7 + (y / 2) * 5 + (x * y) % 3) % (1 << paletteBits));

    return picture;
}

std::vector<Honest> honestFiles()
{
    auto transparentInterlaced = gifPicture (23, 19, 4);
    transparentInterlaced.transparentIndex = 5;
    transparentInterlaced.interlaced = true;
    transparentInterlaced.localPalette = true;

    juce::JPEGImageFormat smallJpeg;
    smallJpeg.setQuality (0.3f);

    return {
        { "PNG with alpha", testsupport::writtenAs (juce::PNGImageFormat(), picture (juce::Image::ARGB, 61, 37)) },
        { "opaque PNG", testsupport::writtenAs (juce::PNGImageFormat(), picture (juce::Image::RGB, 40, 30)) },
        { "8-bit grey PNG", testsupport::craftedPng (33, 7, testsupport::zlibOfZeroRows (34, 7)) },
        { "16-bit grey and alpha PNG", testsupport::craftedPng (9, 4, testsupport::zlibOfZeroRows (1 + 9 * 4, 4), 16, 4) },
        { "1-bit grey PNG", testsupport::craftedPng (20, 3, testsupport::zlibOfZeroRows (1 + 3, 3), 1, 0) },
        { "JPEG", testsupport::writtenAs (juce::JPEGImageFormat(), picture (juce::Image::RGB, 64, 48)) },
        { "JPEG at low quality, odd size", testsupport::writtenAs (std::move (smallJpeg), picture (juce::Image::ARGB, 33, 17)) },
        { "GIF of one pixel", testsupport::craftedGif (1, 1) },
        { "GIF of 256 colours", testsupport::encodedGif (gifPicture (97, 61, 8)) },
        { "interlaced GIF with its own palette and a transparent colour", testsupport::encodedGif (transparentInterlaced) },
        { "GIF of 2 colours, 4 rows", testsupport::encodedGif (gifPicture (50, 4, 1)) },
    };
}
} // namespace

TEST (VoskImageDecoder, HonestImagesDecodeAsJuceDecodesThem)
{
    for (const auto& file : honestFiles())
    {
        SCOPED_TRACE (file.name);
        const auto expected = juce::ImageFileFormat::loadFrom (file.bytes.data(), file.bytes.size());
        ASSERT_TRUE (expected.isValid());
        EXPECT_TRUE (testsupport::sameImage (vosk::decodeImageFile (file.bytes.data(), file.bytes.size()), expected));
    }
}

TEST (VoskImageDecoder, ACutOrDamagedFileGivesNoImageOrOneWithinTheBoundsAndNeverACrash)
{
    // JUCE's own PNG reader crashed on every one of the PNG cases: a cut file, a flipped byte in
    // any chunk, a checksum that does not match. Its JPEG reader crashed on a file cut before
    // its image data.
    for (const auto& file : honestFiles())
    {
        SCOPED_TRACE (file.name);
        const auto whole = juce::ImageFileFormat::loadFrom (file.bytes.data(), file.bytes.size());

        // A cut file keeps its size, a flipped byte may have been one of the size's.
        auto check = [&whole] (const ByteList& bytes, const juce::String& what, bool keepsItsSize)
        {
            // In a buffer of its own size, so that a read past it shows under a sanitizer.
            const std::unique_ptr<juce::uint8[]> copy (new juce::uint8[juce::jmax ((size_t) 1, bytes.size())]);
            std::copy (bytes.begin(), bytes.end(), copy.get());
            const auto image = vosk::decodeImageFile (copy.get(), bytes.size());

            if (image.isValid() && keepsItsSize)
            {
                EXPECT_EQ (image.getBounds(), whole.getBounds()) << what;
            }
            else if (image.isValid())
            {
                EXPECT_LE ((juce::int64) image.getWidth() * image.getHeight(), vosk::maxImagePixels) << what;
            }
        };

        for (size_t size = 0; size < file.bytes.size(); ++size)
            check (ByteList (file.bytes.begin(), file.bytes.begin() + (std::ptrdiff_t) size), "cut to " + juce::String ((int) size), true);

        // A size no header check may touch: every byte from 24 on, flipped.
        for (size_t i = 24; i < file.bytes.size(); ++i)
        {
            auto damaged = file.bytes;
            damaged[i] ^= 0x5a;
            check (damaged, "byte " + juce::String ((int) i) + " flipped", false);
        }
    }
}
