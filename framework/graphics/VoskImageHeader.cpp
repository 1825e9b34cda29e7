#include "framework/graphics/VoskImageHeader.h"

#include <cstring>

namespace vosk
{
namespace
{
struct DeclaredSize
{
    juce::int64 width = 0, height = 0;
};

using Bytes = const juce::uint8*;

juce::uint32 bigEndian16 (Bytes p) { return (juce::uint32) ((p[0] << 8) | p[1]); }
juce::uint32 bigEndian32 (Bytes p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }

// libpng reads the signature and then the IHDR chunk, which must come first.
juce::Result readPngSize (Bytes data, size_t numBytes, DeclaredSize& size)
{
    static constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (numBytes < 24 || std::memcmp (data, signature, sizeof (signature)) != 0
        || bigEndian32 (data + 8) != 13 || std::memcmp (data + 12, "IHDR", 4) != 0)
        return juce::Result::fail ("a PNG without its header");

    size.width = bigEndian32 (data + 16);
    size.height = bigEndian32 (data + 20);
    return juce::Result::ok();
}

bool isJpegFrameHeader (int marker)
{
    // SOF0..SOF15; C4 (Huffman tables) and CC (arithmetic conditioning) share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xcc;
}

// Walks the markers as libjpeg does until the frame header, which holds the size it decodes
// to: segments are skipped by their length, and bytes between segments up to the next 0xff
// are passed over, as are fill bytes, and "ff 00" is no marker.
juce::Result readJpegSize (Bytes data, size_t numBytes, DeclaredSize& size)
{
    const auto noFrame = juce::Result::fail ("a JPEG with no frame header before its image data");
    size_t p = 2; // past the start-of-image marker

    for (;;)
    {
        int marker = 0;

        while (marker == 0)
        {
            while (p < numBytes && data[p] != 0xff)
                ++p;

            while (p < numBytes && data[p] == 0xff)
                ++p;

            if (p >= numBytes)
                return noFrame;

            marker = data[p++];
        }

        if (isJpegFrameHeader (marker))
        {
            // Length, sample precision, then the height and the width.
            if (numBytes - p < 7)
                return noFrame;

            size.height = bigEndian16 (data + p + 3);
            size.width = bigEndian16 (data + p + 5);
            return juce::Result::ok();
        }

        // Start of image again, end of image or start of scan: libjpeg stops without a frame.
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return noFrame;

        // Restart markers and TEM stand alone.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;

        if (numBytes - p < 2)
            return noFrame;

        p += juce::jmax ((juce::uint32) 2, bigEndian16 (data + p));

        if (p > numBytes)
            return noFrame;
    }
}
} // namespace

juce::Result findFirstGifImage (const void* data, size_t numBytes, GifImageStart& start)
{
    const auto noImage = juce::Result::fail ("a GIF that holds no image");
    juce::MemoryInputStream in (data, numBytes, false);
    juce::uint8 buffer[16] {};

    auto readByte = [&in] (juce::uint8& byte) { return in.read (&byte, 1) == 1; };

    // A data block: its length byte, then that many bytes. -1 when the data ends first.
    auto readDataBlock = [&] (juce::uint8* block)
    {
        juce::uint8 length = 0;

        if (! readByte (length))
            return -1;

        return length == 0 || in.read (block, length) == length ? (int) length : -1;
    };

    if (in.read (buffer, 6) != 6 || (std::memcmp (buffer, "GIF87a", 6) != 0 && std::memcmp (buffer, "GIF89a", 6) != 0))
        return juce::Result::fail ("a GIF without its header");

    // The logical screen: its size must not be zero, and is not what the reader allocates.
    if (in.read (buffer, 7) != 7 || juce::ByteOrder::littleEndianShort (buffer) == 0
        || juce::ByteOrder::littleEndianShort (buffer + 2) == 0)
        return noImage;

    start.screenFlags = buffer[4];

    if ((start.screenFlags & 0x80) != 0)
        in.skipNextBytes (3 * (2 << (start.screenFlags & 7)));

    for (;;)
    {
        juce::uint8 introducer = 0;

        if (! readByte (introducer) || introducer == ';')
            return noImage;

        if (introducer == '!')
        {
            juce::uint8 label = 0;
            juce::uint8 block[256] {};

            if (! readByte (label))
                return noImage;

            if (label == 0xf9)
            {
                // The reader goes on to the next block when a graphic control block is cut short.
                if (readDataBlock (block) < 0)
                    continue;

                if ((block[0] & 1) != 0)
                    start.transparentIndex = block[3];
            }

            int length = 0;

            do
                length = readDataBlock (block);
            while (length > 0);

            if (length < 0)
                return noImage;

            continue;
        }

        if (introducer != ',')
            continue;

        if (in.read (start.descriptor, 9) != 9)
            return noImage;

        start.dataOffset = (size_t) in.getPosition();
        return juce::Result::ok();
    }
}

juce::Result checkImageHeader (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<Bytes> (data);
    DeclaredSize size;
    juce::Result read = juce::Result::fail ("not a PNG, JPEG or GIF image");

    // Told apart in the order and by the bytes juce::ImageFileFormat tells them apart.
    if (bytes == nullptr || numBytes <= 4)
        read = juce::Result::fail ("not an image: too short");
    else if (bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        read = readPngSize (bytes, numBytes, size);
    else if (numBytes >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        read = readJpegSize (bytes, numBytes, size);
    else if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
    {
        // JUCE's reader allocates the size of the first image, not the logical screen's.
        GifImageStart gif;
        read = findFirstGifImage (bytes, numBytes, gif);
        size.width = gif.getWidth();
        size.height = gif.getHeight();
    }

    if (read.failed())
        return read;

    const auto declared = juce::String (size.width) + " x " + juce::String (size.height) + " pixels";

    if (size.width == 0 || size.height == 0)
        return juce::Result::fail ("an image of " + declared);

    if (size.width > maxImageSide || size.height > maxImageSide || size.width * size.height > maxImagePixels)
        return juce::Result::fail ("an image of " + declared + ", larger than " + juce::String (maxImageSide)
                                   + " on a side or " + juce::String (maxImagePixels / (1024 * 1024)) + " M pixels");

    return juce::Result::ok();
}
} // namespace vosk
