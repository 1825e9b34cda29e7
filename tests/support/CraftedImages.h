#pragma once

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <zlib.h>

// Image files made byte by byte, so that a test can declare any size in a header and hand a
// reader the few bytes behind it.
namespace testsupport
{
using ByteList = std::vector<juce::uint8>;

inline void appendBigEndian32 (ByteList& bytes, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((juce::uint8) (value >> shift));
}

inline void appendPngChunk (ByteList& png, const char* type, const ByteList& data)
{
    appendBigEndian32 (png, (juce::uint32) data.size());
    const auto typeStart = png.size();
    png.insert (png.end(), type, type + 4);
    png.insert (png.end(), data.begin(), data.end());
    appendBigEndian32 (png, (juce::uint32) crc32 (0, png.data() + typeStart, (uInt) (png.size() - typeStart)));
}

/** The zlib stream of rows x rowBytes zero bytes, made from one compressed row repeated, so that
    gigabytes of pixels cost milliseconds: each row ends with a full flush, which makes it stand
    alone, and the checksum of zeros is known. */
inline ByteList zlibOfZeroRows (size_t rowBytes, size_t rows)
{
    z_stream stream {};
    deflateInit2 (&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<Bytef> row (rowBytes), piece (deflateBound (&stream, (uLong) rowBytes) + 64);
    stream.next_in = row.data();
    stream.avail_in = (uInt) row.size();
    stream.next_out = piece.data();
    stream.avail_out = (uInt) piece.size();
    deflate (&stream, Z_FULL_FLUSH);
    piece.resize (piece.size() - stream.avail_out);
    deflateEnd (&stream);

    ByteList out (2 + rows * piece.size());
    out[0] = 0x78;
    out[1] = 0x01;

    for (size_t i = 0; i < rows; ++i)
        std::copy (piece.begin(), piece.end(), out.begin() + (std::ptrdiff_t) (2 + i * piece.size()));

    out.push_back (0x03); // an empty final block
    out.push_back (0x00);
    appendBigEndian32 (out, ((juce::uint32) ((rowBytes * rows) % 65521) << 16) | 1);
    return out;
}

/** A PNG that declares width x height, with the given compressed pixels: 8-bit grey unless
    told otherwise. */
inline ByteList craftedPng (juce::uint32 width, juce::uint32 height, const ByteList& compressedRows,
                            juce::uint8 bitDepth = 8, juce::uint8 colourType = 0)
{
    ByteList png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ByteList header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    header.insert (header.end(), { bitDepth, colourType, 0, 0, 0 }); // deflate, no filter, not interlaced
    appendPngChunk (png, "IHDR", header);
    appendPngChunk (png, "IDAT", compressedRows);
    appendPngChunk (png, "IEND", {});
    return png;
}

/** A JPEG's start: a JFIF segment, fill bytes, then a baseline frame header of that size. */
inline ByteList craftedJpegStart (int width, int height)
{
    ByteList jpeg { 0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
                    0xff, 0xff, 0xff, 0xc0, 0, 11, 8,
                    (juce::uint8) (height >> 8), (juce::uint8) height, (juce::uint8) (width >> 8), (juce::uint8) width,
                    1, 1, 0x11, 0 };
    jpeg.insert (jpeg.end(), 40, 0);
    return jpeg;
}

/** A GIF of one image: a 1 x 1 logical screen and two colours, then a graphic control block,
    then an image descriptor of width x height holding one pixel's data. */
inline ByteList craftedGif (int width, int height)
{
    return { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff,
             '!', 0xf9, 4, 0, 0, 0, 0, 0,
             ',', 0, 0, 0, 0, (juce::uint8) width, (juce::uint8) (width >> 8), (juce::uint8) height, (juce::uint8) (height >> 8), 0,
             2, 2, 0x44, 0x01, 0, ';' };
}

/** A GIF as an encoder writes one: a palette of 2^paletteBits colours, global or the image's
    own, an optional transparent colour, rows in interlaced order when asked, and the pixels'
    palette indices compressed with LZW in data blocks. */
struct GifPicture
{
    int width = 0, height = 0;
    std::vector<int> indices; // row by row
    int paletteBits = 8;
    int transparentIndex = -1;
    bool interlaced = false, localPalette = false;
};

inline ByteList encodedGif (const GifPicture& picture)
{
    const auto w = (juce::uint8) picture.width, wHigh = (juce::uint8) (picture.width >> 8);
    const auto h = (juce::uint8) picture.height, hHigh = (juce::uint8) (picture.height >> 8);
    const auto paletteFlags = (juce::uint8) (0x80 | (picture.paletteBits - 1));
    ByteList gif { 'G', 'I', 'F', '8', '9', 'a', (juce::uint8) (w + 3), wHigh, (juce::uint8) (h + 2), hHigh,
                   (juce::uint8) (picture.localPalette ? 0 : paletteFlags), 0, 0 };

    auto appendPalette = [&]
    {
        for (int i = 0; i < (1 << picture.paletteBits); ++i)
            gif.insert (gif.end(), { (juce::uint8) (i * 37), (juce::uint8) (255 - i * 11), (juce::uint8) (i * i) });
    };

    if (! picture.localPalette)
        appendPalette();

    if (picture.transparentIndex >= 0)
        gif.insert (gif.end(), { '!', 0xf9, 4, 1, 0, 0, (juce::uint8) picture.transparentIndex, 0 });

    gif.insert (gif.end(), { ',', 3, 0, 2, 0, w, wHigh, h, hHigh,
                             (juce::uint8) ((picture.localPalette ? paletteFlags : 0) | (picture.interlaced ? 0x40 : 0)) });

    if (picture.localPalette)
        appendPalette();

    std::vector<int> rows;

    if (picture.interlaced)
    {
        for (const auto& [first, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
            for (int y = first; y < picture.height; y += step)
                rows.push_back (y);
    }
    else
    {
        for (int y = 0; y < picture.height; ++y)
            rows.push_back (y);
    }

    // LZW, codes packed from the least significant bit.
    const int minimumCodeSize = juce::jmax (2, picture.paletteBits);
    const int clearCode = 1 << minimumCodeSize;
    int codeSize = minimumCodeSize + 1, nextCode = clearCode + 2;
    std::map<std::pair<int, int>, int> table;
    ByteList packed;
    juce::uint32 bits = 0;
    int bitCount = 0;

    auto emit = [&] (int code)
    {
        bits |= (juce::uint32) code << bitCount;

        for (bitCount += codeSize; bitCount >= 8; bitCount -= 8, bits >>= 8)
            packed.push_back ((juce::uint8) bits);
    };

    emit (clearCode);
    int prefix = -1;

    for (const auto y : rows)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            const int index = picture.indices[(size_t) (y * picture.width + x)];

            if (prefix < 0)
            {
                prefix = index;
            }
            else if (const auto found = table.find ({ prefix, index }); found != table.end())
            {
                prefix = found->second;
            }
            else
            {
                emit (prefix);
                table[{ prefix, index }] = nextCode++;

                if (nextCode > (1 << codeSize) && codeSize < 12)
                    ++codeSize;

                prefix = index;
            }
        }
    }

    emit (prefix);
    emit (clearCode + 1);

    if (bitCount > 0)
        packed.push_back ((juce::uint8) bits);

    gif.push_back ((juce::uint8) minimumCodeSize);

    for (size_t i = 0; i < packed.size(); i += 255)
    {
        const auto length = juce::jmin ((size_t) 255, packed.size() - i);
        gif.push_back ((juce::uint8) length);
        gif.insert (gif.end(), packed.begin() + (std::ptrdiff_t) i, packed.begin() + (std::ptrdiff_t) (i + length));
    }

    gif.insert (gif.end(), { 0, ';' });
    return gif;
}

/** The image as the format writes it to a file. */
inline ByteList writtenAs (juce::ImageFileFormat&& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return ByteList (data, data + out.getDataSize());
}

inline bool writeBytes (const juce::File& file, const ByteList& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}
/** Writes the bytes over a file of the same size and puts its modification time back, to the
    nanosecond: a reader that went by size and time cannot tell it changed. */
inline bool replaceKeepingSizeAndTime (const juce::File& file, ByteList bytes)
{
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto size = (size_t) file.getSize();

    if (bytes.size() > size)
        return false;

    bytes.resize (size, 0);
    const auto modified = std::filesystem::last_write_time (path);

    if (! writeBytes (file, bytes))
        return false;

    std::filesystem::last_write_time (path, modified);
    return std::filesystem::last_write_time (path) == modified;
}

} // namespace testsupport
