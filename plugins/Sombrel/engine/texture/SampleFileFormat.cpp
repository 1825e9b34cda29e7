#include "engine/texture/SampleFileFormat.h"

#include "engine/texture/OggPageReader.h"

#include <cstring>
#include <limits>

namespace
{
constexpr int kFlacStreamInfoType = 0;
constexpr int kFlacInvalidType = 127;
constexpr int kFlacStreamInfoBytes = 34;
// Real files carry a handful of blocks (stream info, seek table, comments, pictures, padding).
constexpr int kMaxFlacMetadataBlocks = 1024;

bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int numBytes)
{
    return in.setPosition (position) && in.getPosition() == position && in.read (dest, numBytes) == numBytes;
}

bool is (const juce::uint8* bytes, const char* tag, int numBytes)
{
    return std::memcmp (bytes, tag, (size_t) numBytes) == 0;
}

// Where the FLAC stream starts: after an ID3v2 tag, if the file opens with one.
juce::int64 flacStreamStart (juce::InputStream& in)
{
    juce::uint8 tag[10];

    if (! readAt (in, 0, tag, 10) || ! is (tag, "ID3", 3))
        return 0;

    // Sizes in ID3v2 are "synch-safe": seven bits per byte.
    const auto size = ((juce::int64) (tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7)
                    | (tag[9] & 0x7f);
    const bool hasFooter = (tag[5] & 0x10) != 0;
    return 10 + size + (hasFooter ? 10 : 0);
}

// The most bytes of frames a FLAC stream info allows: every sample stored verbatim at up to
// four bytes, and frame headers as if every frame were of the smallest size there is. A
// stream info that does not say how many frames follow (a streaming encoder's) bounds nothing.
juce::int64 flacFramesBytesBound (const juce::uint8* info)
{
    constexpr juce::int64 kSlack = 1 << 20;
    const int channels = ((info[12] >> 1) & 0x07) + 1;
    const auto sampleFrames = ((juce::int64) (info[13] & 0x0f) << 32) | ((juce::int64) info[14] << 24)
                            | (info[15] << 16) | (info[16] << 8) | info[17];
    if (sampleFrames == 0)
        return std::numeric_limits<juce::int64>::max() / 2;
    return sampleFrames * (channels * 4 + 2) + kSlack;
}

// The metadata blocks must chain from a stream info block to the first audio frame's sync
// code; a decoder would otherwise search the whole file for a frame.
bool isFlac (juce::InputStream& in, juce::int64& readableBytes)
{
    const auto total = in.getTotalLength();
    juce::int64 framesBound = 0;
    auto position = flacStreamStart (in);
    juce::uint8 header[4];

    if (! readAt (in, position, header, 4) || ! is (header, "fLaC", 4))
        return false;

    position += 4;

    for (int block = 0; block < kMaxFlacMetadataBlocks; ++block)
    {
        if (! readAt (in, position, header, 4))
            return false;

        const bool isLast = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7f;
        const auto length = (juce::int64) ((header[1] << 16) | (header[2] << 8) | header[3]);

        if (type == kFlacInvalidType
            || (block == 0) != (type == kFlacStreamInfoType)
            || (type == kFlacStreamInfoType && length != kFlacStreamInfoBytes))
            return false;

        if (type == kFlacStreamInfoType)
        {
            juce::uint8 info[kFlacStreamInfoBytes];

            if (! readAt (in, position + 4, info, kFlacStreamInfoBytes))
                return false;

            framesBound = flacFramesBytesBound (info);
        }

        position += 4 + length;

        if (position > total)
            return false;

        if (isLast)
        {
            juce::uint8 sync[2];
            readableBytes = juce::jmin (total, position + framesBound);
            return readAt (in, position, sync, 2) && sync[0] == 0xff && (sync[1] & 0xfe) == 0xf8;
        }
    }

    return false;
}

// The first page of an Ogg Vorbis file starts the stream and holds only the Vorbis
// identification header.
bool isOggVorbis (juce::InputStream& in)
{
    constexpr int kPageHeaderBytes = 27;
    constexpr juce::uint8 kBeginningOfStream = 0x02;
    juce::uint8 page[kPageHeaderBytes];

    if (! readAt (in, 0, page, kPageHeaderBytes) || ! is (page, "OggS", 4) || page[4] != 0
        || (page[5] & kBeginningOfStream) == 0)
        return false;

    const int segments = page[26];
    juce::uint8 packet[7];
    return segments > 0 && readAt (in, kPageHeaderBytes + segments, packet, 7) && is (packet, "\x01vorbis", 7);
}

// Where the last whole Ogg page ends, walking the pages from the start and over damage as
// a decoder reads them. libvorbis finds a stream's length by searching backwards from the end
// of what it is given, in ever longer reads: after a tail of zeros (a download that stopped
// in a preallocated file) that search takes seconds per ten megabytes. Given only whole
// pages, it finds the last one at once.
juce::int64 endOfLastOggPage (juce::InputStream& in)
{
    OggPageReader pages (in, in.getTotalLength());
    ogg_page page;

    while (pages.next (page))
    {
    }

    return pages.pageEnd();
}
} // namespace

SampleFileType recogniseSampleFile (juce::InputStream& stream)
{
    SampleFileType type { SampleFileFormat::unknown, stream.getTotalLength() };
    juce::uint8 magic[12] {};

    if (readAt (stream, 0, magic, 12))
    {
        if (is (magic, "RIFF", 4) && is (magic + 8, "WAVE", 4))
            type.format = SampleFileFormat::wav;
        else if (is (magic, "FORM", 4) && is (magic + 8, "AIFF", 4))
            type.format = SampleFileFormat::aiff;
        else if (is (magic, "FORM", 4) && is (magic + 8, "AIFC", 4))
            type.format = SampleFileFormat::aifc;
    }

    if (type.format == SampleFileFormat::unknown && isFlac (stream, type.readableBytes))
        type.format = SampleFileFormat::flac;
    else if (type.format == SampleFileFormat::unknown && isOggVorbis (stream))
    {
        type.format = SampleFileFormat::oggVorbis;
        type.readableBytes = endOfLastOggPage (stream);
    }

    return type;
}

bool reachesAudioChunk (juce::InputStream& stream, SampleFileFormat format)
{
    const bool bigEndian = format == SampleFileFormat::aiff || format == SampleFileFormat::aifc;
    const auto* audioId = bigEndian ? "SSND" : "data";
    const auto total = stream.getTotalLength();
    juce::int64 position = 12;

    for (int walked = 0; walked < kMaxChunksWalked && position + 8 <= total; ++walked)
    {
        juce::uint8 header[8];

        if (! readAt (stream, position, header, 8))
            return false;

        if (is (header, audioId, 4))
            return true;

        const auto size = bigEndian ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);
        position += 8 + (juce::int64) size + (size & 1);
    }

    return false;
}
