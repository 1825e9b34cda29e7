#include "framework/graphics/VoskImageDecoder.h"

#include "framework/graphics/VoskImageHeader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// The functions that call setjmp hold nothing with a destructor: a longjmp out of the
// libraries skips destructors. What needs one is made between them.
namespace vosk
{
namespace
{
//==============================================================================
struct PngSource
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void readPngBytes (png_structp png, png_bytep destination, size_t length)
{
    auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source.size - source.position)
        png_error (png, "the file ends first");

    std::memcpy (destination, source.data + source.position, length);
    source.position += length;
}

[[noreturn]] void stopPng (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignorePngWarning (png_structp, png_const_charp) {}

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, numTransparent = 0;
};

// The header, and the same transformations JUCE's reader asks for.
bool readPngHeader (png_structp png, png_infop info, PngSource& source, PngHeader& header)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &source, readPngBytes);
    png_read_info (png, info);
    png_get_IHDR (png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, nullptr, nullptr, nullptr);

    if (header.bitDepth == 16)
        png_set_strip_16 (png);

    if (header.colourType == PNG_COLOR_TYPE_PALETTE || header.bitDepth < 8)
        png_set_expand (png);

    if (header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transparentAlpha = nullptr;
    png_color_16p transparentColour = nullptr;
    png_get_tRNS (png, info, &transparentAlpha, &header.numTransparent, &transparentColour);
    return true;
}

bool readPngRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

// Four bytes a pixel, RGBA, into the image JUCE's reader makes of them.
juce::Image imageFromRgbaRows (bool hasAlpha, int width, int height, const std::vector<png_bytep>& rows)
{
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, hasAlpha);
    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    hasAlpha = image.hasAlphaChannel();

    const juce::Image::BitmapData destination (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = rows[(size_t) y];
        auto* pixel = destination.getLinePointer (y);

        for (int x = 0; x < width; ++x, pixel += destination.pixelStride, source += 4)
        {
            if (hasAlpha)
            {
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (source[3], source[0], source[1], source[2]);
                reinterpret_cast<juce::PixelARGB*> (pixel)->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0, source[0], source[1], source[2]);
            }
        }
    }

    return image;
}

juce::Image decodePng (const juce::uint8* data, size_t numBytes)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopPng, ignorePngWarning);

    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    juce::Image image;
    PngSource source { data, numBytes, 0 };
    PngHeader header;

    if (info != nullptr && readPngHeader (png, info, source, header))
    {
        // Within the bounds checkImageHeader set: at most 256 MiB.
        const auto lineBytes = (size_t) header.width * 4;
        std::vector<png_byte> pixels (lineBytes * header.height);
        std::vector<png_bytep> rows (header.height);

        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = pixels.data() + lineBytes * y;

        if (readPngRows (png, info, rows.data()))
            image = imageFromRgbaRows ((header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.numTransparent != 0,
                                       (int) header.width, (int) header.height, rows);
    }

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}

//==============================================================================
struct JpegErrors
{
    jpeg_error_mgr manager; // first, so that the library's pointer to it is one to this
    std::jmp_buf jump;
};

[[noreturn]] void stopJpeg (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void ignoreJpegMessage (j_common_ptr) {}
void ignoreJpegMessage (j_common_ptr, int) {}

// The memory source ends a file that is cut short with an end marker, as libjpeg advises:
// a file cut before its image data then fails, one cut within it decodes what it holds.
bool startJpeg (jpeg_decompress_struct& info, JpegErrors& errors, const juce::uint8* data, size_t numBytes)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, (unsigned long) numBytes);
    jpeg_read_header (&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);
    return info.output_components == 3;
}

bool readJpegRows (jpeg_decompress_struct& info, JpegErrors& errors, const juce::Image::BitmapData& destination,
                   JSAMPROW row)
{
    if (setjmp (errors.jump) != 0)
        return false;

    for (int y = 0; y < destination.height; ++y)
    {
        jpeg_read_scanlines (&info, &row, 1);
        const auto* source = row;
        auto* pixel = destination.getLinePointer (y);

        for (int x = 0; x < destination.width; ++x, pixel += destination.pixelStride, source += 3)
        {
            // An RGB image, unless the platform's images all have alpha, as JUCE's reader allows.
            if (destination.pixelFormat == juce::Image::ARGB)
            {
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (0xff, source[0], source[1], source[2]);
                reinterpret_cast<juce::PixelARGB*> (pixel)->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0xff, source[0], source[1], source[2]);
            }
        }
    }

    return true;
}

juce::Image decodeJpeg (const juce::uint8* data, size_t numBytes)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = stopJpeg;
    errors.manager.output_message = ignoreJpegMessage;
    errors.manager.emit_message = ignoreJpegMessage;

    juce::Image image;

    if (startJpeg (info, errors, data, numBytes))
    {
        image = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
        image.getProperties()->set ("originalImageHadAlpha", false);
        std::vector<JSAMPLE> row ((size_t) info.output_width * 3);
        const bool read = [&]
        {
            const juce::Image::BitmapData destination (image, juce::Image::BitmapData::writeOnly);
            return readJpegRows (info, errors, destination, row.data());
        }();

        if (! read)
            image = {};
    }

    jpeg_destroy_decompress (&info);
    return image;
}

//==============================================================================
/** JUCE's GIF reader, step for step, so that an image comes out as it would, but bounded: its
    code table, its stack and its bit buffer are indexed only within their sizes, a chain of
    codes that loops ends the image, and so does data that ends before the image does. JUCE's
    runs past all of these on a damaged or crafted file, and then crashes. */
class GifDecoder
{
public:
    GifDecoder (const juce::uint8* bytes, size_t numBytes) : data (bytes), size (numBytes) {}

    juce::Image decode()
    {
        GifImageStart start;

        if (findFirstGifImage (data, size, start).failed())
            return {};

        if ((start.screenFlags & 0x80) != 0)
            readPalette (13, 2 << (start.screenFlags & 7));

        position = start.dataOffset;
        const auto flags = start.descriptor[8];

        if ((flags & 0x80) != 0)
            position = readPalette (position, 2 << (flags & 7));

        const bool hasTransparency = start.transparentIndex >= 0;
        juce::Image image (hasTransparency ? juce::Image::ARGB : juce::Image::RGB, start.getWidth(), start.getHeight(), true);
        image.getProperties()->set ("originalImageHadAlpha", hasTransparency);

        // As JUCE's, an image whose data is missing or ends early is kept with what it got.
        if (position < size)
        {
            const auto minimumCodeSize = data[position++];

            // Codes of more than 8 bits would name colours past the palette.
            if (minimumCodeSize <= 8)
            {
                if (hasTransparency)
                    palette[start.transparentIndex].setARGB (0, 0, 0, 0);

                readImage (image, minimumCodeSize, (flags & 0x40) != 0);
            }
        }

        return image;
    }

private:
    static constexpr int maxCode = 1 << 12;

    const juce::uint8* data;
    size_t size;
    size_t position = 0;

    juce::PixelARGB palette[256] {};
    juce::uint8 buffer[260] {};
    bool dataBlockIsZero = false, fresh = false, finished = false;
    int currentBit = 0, lastBit = 0, lastByteIndex = 0;
    int codeSize = 0, setCodeSize = 0, nextCode = 0, nextCodeLimit = 0;
    int firstCode = 0, oldCode = 0, clearCode = 0, endCode = 0;
    int table[2][maxCode] {};
    int stack[2 * maxCode] {};
    int stackSize = 0;

    size_t readPalette (size_t offset, int numColours)
    {
        for (int i = 0; i < numColours; ++i, offset += 3)
        {
            juce::uint8 rgb[3] {};

            for (size_t j = 0; j < 3; ++j)
                if (offset + j < size)
                    rgb[j] = data[offset + j];

            palette[i].setARGB (0xff, rgb[0], rgb[1], rgb[2]);
        }

        return juce::jmin (offset, size);
    }

    // A data block into the destination: its length, or -1 when the data ends first.
    int readDataBlock (juce::uint8* destination)
    {
        if (position >= size)
            return -1;

        const int length = data[position++];
        dataBlockIsZero = length == 0;
        const auto available = juce::jmin ((size_t) length, size - position);
        std::memcpy (destination, data + position, available);
        position += available;
        return available == (size_t) length ? length : -1;
    }

    // The next code of the given width; -1 at the end of the data.
    int getCode (int width)
    {
        if (currentBit + width >= lastBit)
        {
            if (finished)
                return -1;

            buffer[0] = lastByteIndex >= 2 ? buffer[lastByteIndex - 2] : 0;
            buffer[1] = lastByteIndex >= 2 ? buffer[lastByteIndex - 1] : 0;

            const int length = readDataBlock (buffer + 2);

            if (length < 0)
                return -1;

            finished = length == 0;
            lastByteIndex = 2 + length;
            currentBit = (currentBit - lastBit) + 16;
            lastBit = (2 + length) * 8;
        }

        int result = 0;

        for (int j = 0, i = currentBit; j < width; ++j, ++i)
            result |= ((buffer[i >> 3] & (1 << (i & 7))) != 0) << j;

        currentBit += width;
        return result;
    }

    void clearTable()
    {
        for (int i = 0; i < maxCode; ++i)
        {
            table[0][i] = 0;
            table[1][i] = i < clearCode ? i : 0;
        }
    }

    bool push (int value)
    {
        if (stackSize >= (int) std::size (stack))
            return false;

        stack[stackSize++] = value;
        return true;
    }

    // The next colour index, or a negative number at the end of the image.
    int readLzwByte()
    {
        if (fresh)
        {
            fresh = false;

            do
                firstCode = oldCode = getCode (codeSize);
            while (firstCode == clearCode);

            return firstCode;
        }

        if (stackSize > 0)
            return stack[--stackSize];

        int code = 0;

        while ((code = getCode (codeSize)) >= 0)
        {
            if (code == clearCode)
            {
                clearTable();
                codeSize = setCodeSize + 1;
                nextCodeLimit = 2 * clearCode;
                nextCode = clearCode + 2;
                stackSize = 0;
                firstCode = oldCode = getCode (codeSize);
                return firstCode;
            }

            if (code == endCode)
            {
                if (dataBlockIsZero)
                    return -2;

                juce::uint8 block[260];
                int length = 0;

                while ((length = readDataBlock (block)) > 0) {}

                if (length != 0)
                    return -2;
            }

            const int incomingCode = code;

            if (code >= nextCode)
            {
                if (! push (firstCode))
                    return -2;

                code = oldCode;
            }

            // A chain longer than the table goes round in a loop.
            for (int links = 0; code >= clearCode; ++links)
            {
                if (links >= maxCode || ! push (table[1][code]) || code == table[0][code])
                    return -2;

                code = table[0][code];
            }

            firstCode = table[1][code];

            if (! push (firstCode))
                return -2;

            if (nextCode < maxCode)
            {
                table[0][nextCode] = oldCode;
                table[1][nextCode] = firstCode;
                ++nextCode;

                if (nextCode >= nextCodeLimit && nextCodeLimit < maxCode)
                {
                    nextCodeLimit <<= 1;
                    ++codeSize;
                }
            }

            oldCode = incomingCode;

            if (stackSize > 0)
                return stack[--stackSize];
        }

        return code;
    }

    void readImage (juce::Image& image, int minimumCodeSize, bool interlaced)
    {
        setCodeSize = minimumCodeSize;
        codeSize = setCodeSize + 1;
        clearCode = 1 << setCodeSize;
        endCode = clearCode + 1;
        nextCodeLimit = 2 * clearCode;
        nextCode = clearCode + 2;
        fresh = true;
        clearTable();

        const juce::Image::BitmapData destination (image, juce::Image::BitmapData::writeOnly);
        const bool hasAlpha = image.hasAlphaChannel();
        auto* pixel = destination.getPixelPointer (0, 0);
        int x = 0, y = 0, yStep = 8, pass = 0;

        for (;;)
        {
            const int index = readLzwByte();

            // Codes of at most 8 bits name no colour past the palette; a code the data never
            // made could.
            if (index < 0 || index > 255)
                return;

            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*> (pixel)->set (palette[index]);
            else
                reinterpret_cast<juce::PixelRGB*> (pixel)->set (palette[index]);

            pixel += destination.pixelStride;

            if (++x < destination.width)
                continue;

            x = 0;

            if (interlaced)
            {
                for (y += yStep; y >= destination.height;)
                {
                    switch (++pass)
                    {
                        case 1:  y = 4; yStep = 8; break;
                        case 2:  y = 2; yStep = 4; break;
                        case 3:  y = 1; yStep = 2; break;
                        default: return;
                    }
                }
            }
            else if (++y >= destination.height)
            {
                return;
            }

            pixel = destination.getPixelPointer (x, y);
        }
    }
};
} // namespace

juce::Image decodeImageFile (const void* data, size_t numBytes)
{
    if (checkImageHeader (data, numBytes).failed())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // Told apart as checkImageHeader and JUCE tell them apart; what is left is a GIF.
    if (bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return decodePng (bytes, numBytes);

    if (bytes[0] == 0xff && bytes[1] == 0xd8)
        return decodeJpeg (bytes, numBytes);

    // About 100 KB of tables: not on the stack of whatever thread paints.
    return std::make_unique<GifDecoder> (bytes, numBytes)->decode();
}
} // namespace vosk
