/*
 * Finds a sample's loop in WAV and AIFF/AIFC files by walking chunk headers and reading only the
 * loop fields, then fits the loop inside the decoded length with clampLoop. readSampleLoopPoints
 * picks the walker from the format recognised from the file's first bytes, and FLAC, Ogg Vorbis
 * and unrecognised files give no loop. Both walkers seek to byte 0 first, so the stream's earlier
 * position does not matter. Both stop at kMaxChunksWalked chunks or at the end of the stream.
 */
#include "engine/texture/SampleLoopReader.h"

#include "framework/files/VoskRegularFile.h"

#include <optional>
#include <vector>

namespace
{
// A chunk header is a 4-byte identifier followed by a 4-byte size of the data after it.
constexpr juce::int64 kChunkHeaderBytes = 8;
// The "smpl" chunk opens with nine little-endian 32-bit fields (36 bytes), and each loop record
// after them is six more (24 bytes); a chunk too short for the header plus one record is passed
// over.
constexpr juce::int64 kSmplHeaderBytes = 36;
constexpr juce::int64 kSmplLoopRecordBytes = 24;
// "INST" holds base note, detune, note and velocity ranges and gain in its first 8 bytes, then the
// sustain loop's play mode, begin marker and end marker at offsets 8, 10 and 12; 20 bytes also
// covers the release loop.
constexpr juce::int64 kInstMinBytes = 20;
constexpr juce::int64 kInstSustainLoopOffset = 10;

// A short read counts as failure, so a truncated chunk ends the walk instead of leaving fields
// half filled.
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

// Chunk data is padded to an even length: data starting at 20 with size 5 ends at 26, and with
// size 4 at 24. The result is always at least 8 bytes past the chunk's header, so each walk step
// moves forward.
juce::int64 paddedChunkEnd (juce::int64 dataStart, juce::uint32 size)
{
    return dataStart + (juce::int64) size + (juce::int64) (size & 1u);
}

// The loop end counts as the first sample after the loop.
SampleLoopPoints clampLoop (juce::uint32 start, juce::uint32 end, int length)
{
    // An empty or reversed loop gives no loop. The end is cut to the length and the start kept one
    // sample before it: start 4500, end 5000, length 4000 give {3999, 4000}, while start 100 gives
    // {100, 4000}.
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

    // Anything but "RIFF", a size and "WAVE" at byte 0, or a stream that cannot seek there, gives
    // no loop.
    if (! in.setPosition (0) || ! readId (in, id) || ! idIs (id, "RIFF")
        || ! readU32LE (in, riffSize) || ! readId (in, id) || ! idIs (id, "WAVE"))
        return {};

    // Chunks start after the 12-byte RIFF header; the walk stops once a whole chunk header no
    // longer fits before the stream's end.
    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= total && walked < kMaxChunksWalked;
         ++walked)
    {
        juce::uint32 size = 0;
        // Unlike the AIFF walk, a failed seek or read here gives no loop at all.
        if (! in.setPosition (pos) || ! readId (in, id) || ! readU32LE (in, size))
            return {};

        const auto dataStart = pos + kChunkHeaderBytes;

        if (idIs (id, "smpl") && size >= kSmplHeaderBytes + kSmplLoopRecordBytes)
        {
            juce::uint32 header[9] {};
            for (auto& v : header)
                if (! readU32LE (in, v))
                    return {};

            // Field 7 of the header is the number of loop records; only the first record is used.
            const auto numLoops = header[7];
            if (numLoops == 0)
                return {};

            juce::uint32 loop[6] {};
            for (auto& v : loop)
                if (! readU32LE (in, v))
                    return {};

            // Fields 2 and 3 of a loop record are its start and end sample.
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

    // First the chunk headers alone, as for WAV: where the markers are, and which two of
    // them the sustain loop names (the last "INST" wins).
    struct Extent { juce::int64 start, end; };
    std::vector<Extent> markerChunks;
    juce::uint16 beginId = 0, endId = 0;

    // The walk ends at whichever comes first, the end the FORM size claims or the end of the
    // stream.
    const auto walkEnd = juce::jmin ((juce::int64) formSize + kChunkHeaderBytes, total);

    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= walkEnd && walked < kMaxChunksWalked;
         ++walked)
    {
        juce::uint32 size = 0;
        // A failed header read ends the walk but keeps the markers and loop identifiers found so
        // far.
        if (! in.setPosition (pos) || ! readId (in, id) || ! readU32BE (in, size))
            break;

        const auto dataStart = pos + kChunkHeaderBytes;

        if (idIs (id, "MARK") && size > 1)
        {
            // Only a chunk with room for its 2-byte marker count is kept, and its extent is cut to
            // the stream's end.
            markerChunks.push_back ({ dataStart, juce::jmin (dataStart + (juce::int64) size, total) });
        }
        else if (idIs (id, "INST") && size >= kInstMinBytes)
        {
            // A later "INST" overwrites the identifiers read from an earlier one.
            if (! in.setPosition (dataStart + kInstSustainLoopOffset)
                || ! readU16BE (in, beginId) || ! readU16BE (in, endId))
                break;
        }

        pos = paddedChunkEnd (dataStart, size);
    }

    // Equal identifiers also cover a file with no "INST", where both stay 0.
    if (markerChunks.empty() || beginId == endId)
        return {};

    // Then the markers, through a buffer, keeping only the positions of those two (the last
    // marker with an identifier wins). A file has one "MARK" chunk of at most 65,535 markers;
    // reading no more than that in all bounds the walk when a file claims more.
    constexpr int kMaxMarkersRead = 65535;
    constexpr int kMarkerBufferBytes = 1 << 16;
    // The buffered stream does not take ownership of in. It serves the many 7-byte marker reads
    // from 64 KiB blocks.
    juce::BufferedInputStream buffered (&in, kMarkerBufferBytes, false);
    std::optional<juce::uint32> beginPosition, endPosition;
    int markersRead = 0;

    for (const auto& chunk : markerChunks)
    {
        juce::uint16 count = 0;
        if (! buffered.setPosition (chunk.start) || ! readU16BE (buffered, count))
            break;

        // markersRead counts across every chunk, so the 65,535 limit holds for the whole file.
        for (int i = 0; i < (int) count && markersRead < kMaxMarkersRead; ++i, ++markersRead)
        {
            // Each marker is at least 7 bytes before its name; a count that
            // overstates the chunk stops at the chunk's end.
            if (buffered.getPosition() + 7 > chunk.end)
                break;

            juce::uint16 markerId = 0;
            juce::uint32 position = 0;
            juce::uint8 nameLength = 0;
            if (! readU16BE (buffered, markerId) || ! readU32BE (buffered, position) || ! readU8 (buffered, nameLength))
                break;

            // The name is a count byte and its characters, padded so the two together are even: a
            // 4-character name skips 5 bytes, a 3-character name 3.
            const int skip = (nameLength % 2 == 0) ? nameLength + 1 : nameLength;
            if (! buffered.setPosition (buffered.getPosition() + skip))
                break;

            if (markerId == beginId) beginPosition = position;
            if (markerId == endId) endPosition = position;
        }
    }

    if (! beginPosition.has_value() || ! endPosition.has_value())
        return {};

    // Marker positions are sample frames, so they go to clampLoop unchanged.
    return clampLoop (*beginPosition, *endPosition, length);
}

SampleLoopPoints readSampleLoopPoints (const juce::File& file, int length)
{
    // A null stream (not a regular file, or not openable) gives no loop.
    const auto opened = vosk::openRegularFile (file);

    if (opened.stream == nullptr)
        return {};

    // The same stream first yields the format from its opening bytes and is then walked from byte
    // 0.
    return readSampleLoopPoints (recogniseSampleFile (*opened.stream).format, *opened.stream, length);
}

SampleLoopPoints readSampleLoopPoints (SampleFileFormat format, juce::InputStream& contents, int length)
{
    // FLAC, Ogg Vorbis and unknown formats carry no loop this code reads.
    switch (format)
    {
        case SampleFileFormat::wav:  return readWavLoopPoints (contents, length);
        case SampleFileFormat::aiff:
        case SampleFileFormat::aifc: return readAiffLoopPoints (contents, length);
        case SampleFileFormat::flac:
        case SampleFileFormat::oggVorbis:
        case SampleFileFormat::unknown: break;
    }

    return {};
}
