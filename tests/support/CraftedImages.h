#pragma once

#include <juce_graphics/juce_graphics.h>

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

/** An 8-bit grey PNG that declares width x height, with the given compressed pixels. */
inline ByteList craftedPng (juce::uint32 width, juce::uint32 height, const ByteList& compressedRows)
{
    ByteList png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ByteList header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    header.insert (header.end(), { 8, 0, 0, 0, 0 }); // depth 8, grey, deflate, no filter, not interlaced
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

inline bool writeBytes (const juce::File& file, const ByteList& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace testsupport
