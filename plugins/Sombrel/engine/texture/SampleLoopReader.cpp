#include "engine/texture/SampleLoopReader.h"

#include "engine/texture/SampleFileFormat.h"
#include "framework/files/VoskRegularFile.h"

#include <vector>

namespace
{
constexpr juce::int64 kChunkHeaderBytes = 8;
constexpr juce::int64 kSmplHeaderBytes = 36;
constexpr juce::int64 kSmplLoopRecordBytes = 24;
constexpr juce::int64 kInstMinBytes = 20;
constexpr juce::int64 kInstSustainLoopOffset = 10;

bool readExact (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}

bool readId (juce::InputStream& in, char (&id)[4])
{
    return readExact (in, id, 4);
}

bool idIs (const char (&id)[4], const char* tag)
{
    return std::memcmp (id, tag, 4) == 0;
}

bool readU32LE (juce::InputStream& in, juce::uint32& v)
{
    juce::uint8 b[4];
    if (! readExact (in, b, 4))
        return false;
    v = juce::ByteOrder::littleEndianInt (b);
    return true;
}

bool readU32BE (juce::InputStream& in, juce::uint32& v)
{
    juce::uint8 b[4];
    if (! readExact (in, b, 4))
        return false;
    v = juce::ByteOrder::bigEndianInt (b);
    return true;
}

bool readU16BE (juce::InputStream& in, juce::uint16& v)
{
    juce::uint8 b[2];
    if (! readExact (in, b, 2))
        return false;
    v = juce::ByteOrder::bigEndianShort (b);
    return true;
}

bool readU8 (juce::InputStream& in, juce::uint8& v)
{
    return readExact (in, &v, 1);
}

juce::int64 paddedChunkEnd (juce::int64 dataStart, juce::uint32 size)
{
    return dataStart + (juce::int64) size + (juce::int64) (size & 1u);
}

// The loop end counts as the first sample after the loop.
SampleLoopPoints clampLoop (juce::uint32 start, juce::uint32 end, int length)
{
    if (length <= 0 || start >= end)
        return {};

    const auto cutEnd = (juce::int64) juce::jmin ((juce::int64) end, (juce::int64) length);
    const auto cutStart = juce::jmin ((juce::int64) start, cutEnd - 1);
    return { (int) cutStart, (int) cutEnd };
}
} // namespace

SampleLoopPoints readWavLoopPoints (juce::InputStream& in, int length)
{
    if (length <= 0)
        return {};

    const auto total = in.getTotalLength();
    char id[4];
    juce::uint32 riffSize = 0;

    if (! in.setPosition (0) || ! readId (in, id) || ! idIs (id, "RIFF")
        || ! readU32LE (in, riffSize) || ! readId (in, id) || ! idIs (id, "WAVE"))
        return {};

    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= total && walked < kMaxChunksWalked;
         ++walked)
    {
        juce::uint32 size = 0;
        if (! in.setPosition (pos) || ! readId (in, id) || ! readU32LE (in, size))
            return {};

        const auto dataStart = pos + kChunkHeaderBytes;

        if (idIs (id, "smpl") && size >= kSmplHeaderBytes + kSmplLoopRecordBytes)
        {
            juce::uint32 header[9] {};
            for (auto& v : header)
                if (! readU32LE (in, v))
                    return {};

            const auto numLoops = header[7];
            if (numLoops == 0)
                return {};

            juce::uint32 loop[6] {};
            for (auto& v : loop)
                if (! readU32LE (in, v))
                    return {};

            return clampLoop (loop[2], loop[3], length);
        }

        pos = paddedChunkEnd (dataStart, size);
    }

    return {};
}

SampleLoopPoints readAiffLoopPoints (juce::InputStream& in, int length)
{
    if (length <= 0)
        return {};

    const auto total = in.getTotalLength();
    char id[4];
    juce::uint32 formSize = 0;

    if (! in.setPosition (0) || ! readId (in, id) || ! idIs (id, "FORM")
        || ! readU32BE (in, formSize) || ! readId (in, id)
        || ! (idIs (id, "AIFF") || idIs (id, "AIFC")))
        return {};

    struct Marker { juce::uint16 id; juce::uint32 position; };
    std::vector<Marker> markers;
    juce::uint16 beginId = 0, endId = 0;

    const auto walkEnd = juce::jmin ((juce::int64) formSize + kChunkHeaderBytes, total);

    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= walkEnd && walked < kMaxChunksWalked;
         ++walked)
    {
        juce::uint32 size = 0;
        if (! in.setPosition (pos) || ! readId (in, id) || ! readU32BE (in, size))
            break;

        const auto dataStart = pos + kChunkHeaderBytes;
        const auto dataEnd = juce::jmin (dataStart + (juce::int64) size, total);

        if (idIs (id, "MARK") && size > 1)
        {
            juce::uint16 count = 0;
            if (! readU16BE (in, count))
                break;

            for (int i = 0; i < (int) count; ++i)
            {
                // Each marker is at least 7 bytes before its name; a count that
                // overstates the chunk stops at the chunk's end.
                if (in.getPosition() + 7 > dataEnd)
                    break;

                juce::uint16 markerId = 0;
                juce::uint32 position = 0;
                juce::uint8 nameLength = 0;
                if (! readU16BE (in, markerId) || ! readU32BE (in, position) || ! readU8 (in, nameLength))
                    break;

                const int skip = (nameLength % 2 == 0) ? nameLength + 1 : nameLength;
                if (! in.setPosition (in.getPosition() + skip))
                    break;

                markers.push_back ({ markerId, position });
            }
        }
        else if (idIs (id, "INST") && size >= kInstMinBytes)
        {
            if (! in.setPosition (dataStart + kInstSustainLoopOffset)
                || ! readU16BE (in, beginId) || ! readU16BE (in, endId))
                break;
        }

        pos = paddedChunkEnd (dataStart, size);
    }

    if (markers.empty() || beginId == endId)
        return {};

    const Marker* begin = nullptr;
    const Marker* end = nullptr;
    for (const auto& m : markers)
    {
        if (m.id == beginId) begin = &m;
        if (m.id == endId) end = &m;
    }

    if (begin == nullptr || end == nullptr)
        return {};

    return clampLoop (begin->position, end->position, length);
}

SampleLoopPoints readSampleLoopPoints (const juce::File& file, int length)
{
    const auto opened = vosk::openRegularFile (file);

    if (opened.stream == nullptr)
        return {};

    return readSampleLoopPoints (file, *opened.stream, length);
}

SampleLoopPoints readSampleLoopPoints (const juce::File& file, juce::InputStream& contents, int length)
{
    if (length <= 0)
        return {};

    const auto ext = file.getFileExtension().toLowerCase();

    if (ext == ".wav")
        return readWavLoopPoints (contents, length);

    if (ext == ".aif" || ext == ".aiff")
        return readAiffLoopPoints (contents, length);

    return {};
}
