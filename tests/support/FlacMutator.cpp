/*
 * Parses, repairs and damages FLAC byte streams for fuzz tests. readFlacLayout walks frames from
 * the end of the metadata chain, taking one only when both its header CRC-8 and its closing CRC-16
 * check, and mutate uses that layout to splice one chosen frame or edit STREAMINFO. Header edits
 * go through readHeader and writeHeader, and each edited frame is resealed by sealFrame so its
 * checksums match its new bytes. fixFlacChecksums and flacFramesBound instead scan every byte for
 * anything readHeader accepts, without checking its CRC.
 */
#include "support/FlacMutator.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fuzzfiles
{
namespace
{
// A chain with no last-block flag within this many blocks counts as not chaining.
constexpr std::size_t kMaxMetadataBlocks = 64;

// A frame header with its fields apart; the coded frame or sample number kept as its bytes.
struct FrameHeader
{
    bool variableBlocks = false, reservedBit = false;
    int blockCode = 0, rateCode = 0, channelCode = 0, sizeCode = 0;
    // The coded number's bytes as found, 1 to 7 of them, so writeHeader puts them back unchanged.
    Bytes number;
    // Values of the optional fields after the number, present only when the block or rate code
    // calls for them.
    std::uint32_t blockExtra = 0, rateExtra = 0;
};

// Block codes 6 and 7 and rate code 12 add one byte, rate codes 13 and 14 add two; every other
// code adds none.
int blockExtraBytes (int code) { return code == 6 ? 1 : code == 7 ? 2 : 0; }
int rateExtraBytes (int code) { return code == 12 ? 1 : (code == 13 || code == 14) ? 2 : 0; }

// Length from the first byte: 0xxxxxxx is one byte, otherwise n leading ones then a zero give n
// bytes, so 0xC5 gives 2 and 0xFE gives 7; 0xFF and 10xxxxxx give 0.
std::size_t codedNumberBytes (std::uint8_t first)
{
    if ((first & 0x80) == 0)
        return 1;
    for (std::size_t n = 2; n <= 7; ++n)
        if ((first & (0xff << (7 - n)) & 0xff) == ((0xff << (8 - n)) & 0xff))
            return n;
    return 0;
}

// The header's length with its CRC-8, or 0 when no decoder would take these bytes for one.
std::size_t readHeader (const std::uint8_t* p, std::size_t available, FrameHeader& h)
{
    // The second byte must be 0xF8 or 0xF9.
    if (available < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
        return 0;

    h.variableBlocks = (p[1] & 1) != 0;
    h.blockCode = p[2] >> 4;
    h.rateCode = p[2] & 0x0f;
    h.channelCode = p[3] >> 4;
    h.sizeCode = (p[3] >> 1) & 7;
    h.reservedBit = (p[3] & 1) != 0;
    // Refuses block code 0, rate code 15, channel codes above 10, size code 3 and a set reserved
    // bit.
    if (h.blockCode == 0 || h.rateCode == 15 || h.channelCode > 10 || h.sizeCode == 3 || h.reservedBit)
        return 0;

    const auto numberBytes = codedNumberBytes (p[4]);
    if (numberBytes == 0 || 4 + numberBytes > available)
        return 0;
    // Each continuation byte must be 10xxxxxx.
    for (std::size_t i = 1; i < numberBytes; ++i)
        if ((p[4 + i] & 0xc0) != 0x80)
            return 0;
    h.number.assign (p + 4, p + 4 + numberBytes);

    std::size_t at = 4 + numberBytes;
    // Reads a big-endian field, stopping at the input's end; a short read then fails the check
    // below.
    const auto extra = [&] (int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes && at < available; ++i)
            v = (v << 8) | p[at++];
        return v;
    };
    h.blockExtra = extra (blockExtraBytes (h.blockCode));
    h.rateExtra = extra (rateExtraBytes (h.rateCode));
    // The length counts the CRC-8 byte after the fields; with no byte left for it the header is
    // refused.
    return at < available ? at + 1 : 0;
}

Bytes writeHeader (const FrameHeader& h)
{
    // Fields are shifted in unmasked, so each code must fit its field width as readHeader yields
    // them.
    Bytes b { 0xff, (std::uint8_t) (0xf8 | (h.variableBlocks ? 1 : 0)), (std::uint8_t) ((h.blockCode << 4) | h.rateCode),
              (std::uint8_t) ((h.channelCode << 4) | (h.sizeCode << 1) | (h.reservedBit ? 1 : 0)) };
    b.insert (b.end(), h.number.begin(), h.number.end());
    for (int i = blockExtraBytes (h.blockCode) - 1; i >= 0; --i)
        b.push_back ((std::uint8_t) (h.blockExtra >> (8 * i)));
    for (int i = rateExtraBytes (h.rateCode) - 1; i >= 0; --i)
        b.push_back ((std::uint8_t) (h.rateExtra >> (8 * i)));
    // The CRC-8 covers every byte before it, sync included.
    b.push_back (flacCrc8 (b.data(), b.size()));
    return b;
}

// A frame made whole again: its header's CRC-8 and its closing CRC-16 recomputed.
void sealFrame (std::uint8_t* frame, std::size_t size, std::size_t headerBytes)
{
    // Frames too short for their header plus a CRC-16 are left alone.
    if (size < headerBytes + 2)
        return;
    // CRC-8 first, because the CRC-16 covers the header including its CRC-8 byte.
    frame[headerBytes - 1] = flacCrc8 (frame, headerBytes - 1);
    const auto crc = flacCrc16 (frame, size - 2);
    frame[size - 2] = (std::uint8_t) (crc >> 8);
    frame[size - 1] = (std::uint8_t) crc;
}

// Where the metadata ends, after STREAMINFO at `streamInfo`; 0 when it does not chain.
std::size_t metadataEnd (const Bytes& b, std::size_t& streamInfo)
{
    if (b.size() < 8 || std::memcmp (b.data(), "fLaC", 4) != 0)
        return 0;
    // STREAMINFO's body sits at 8, after the marker and a 4-byte block header, only when the first
    // block's type bits are 0; otherwise 0 means none.
    streamInfo = (b[4] & 0x7f) == 0 ? 8 : 0;
    std::size_t at = 4;
    for (std::size_t block = 0; block < kMaxMetadataBlocks && at + 4 <= b.size(); ++block)
    {
        const bool last = (b[at] & 0x80) != 0;
        // A flag-and-type byte then a 24-bit big-endian length: for a lone last 34-byte block, at
        // goes from 4 to 42.
        at += 4 + (((std::size_t) b[at + 1] << 16) | ((std::size_t) b[at + 2] << 8) | b[at + 3]);
        if (last)
            return at <= b.size() ? at : 0;
    }
    return 0;
}

struct HeaderAt
{
    std::size_t offset, bytes;
    FrameHeader header;
};

std::vector<HeaderAt> plausibleHeaders (const Bytes& flac)
{
    std::vector<HeaderAt> headers;
    std::size_t streamInfo = 0;
    const auto audio = metadataEnd (flac, streamInfo);
    // Tries every byte from the audio start and checks neither CRC, so bytes inside frame data
    // that parse also count.
    for (std::size_t at = audio; audio != 0 && at < flac.size(); ++at)
    {
        FrameHeader h;
        if (const auto n = readHeader (flac.data() + at, flac.size() - at, h); n != 0)
            headers.push_back ({ at, n, h });
    }
    return headers;
}

std::uint64_t readBe (const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

void writeBe (std::uint8_t* p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (std::uint8_t) (v >> (8 * (bytes - 1 - i)));
}
} // namespace

std::uint8_t flacCrc8 (const std::uint8_t* data, std::size_t size)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (std::uint8_t) ((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t flacCrc16 (const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first call: each entry is its byte shifted MSB first through the 16-bit
    // register from zero.
    static const auto table = []
    {
        std::array<std::uint16_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 8;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x8000) ? (r << 1) ^ 0x8005 : r << 1;
            t[i] = (std::uint16_t) r;
        }
        return t;
    }();

    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = (std::uint16_t) ((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xff]);
    return crc;
}

FlacLayout readFlacLayout (const Bytes& flac)
{
    FlacLayout layout;
    layout.audio = metadataEnd (flac, layout.streamInfo);
    if (layout.audio == 0)
        return layout;

    const auto headerAt = [&] (std::size_t at)
    {
        FrameHeader h;
        const auto n = readHeader (flac.data() + at, flac.size() - at, h);
        // A header counts only if its CRC-8 matches too.
        return n != 0 && flacCrc8 (flac.data() + at, n - 1) == flac[at + n - 1];
    };
    const auto crc16Right = [&] (std::size_t from, std::size_t to)
    {
        // The last two bytes of [from, to) must be the big-endian CRC-16 of all bytes before them.
        return to >= from + 2 && flacCrc16 (&flac[from], to - from - 2) == readBe (&flac[to - 2], 2);
    };

    // Stops at the first offset without a checked header, so frames lists only the unbroken run
    // from the audio start.
    for (std::size_t start = layout.audio; start < flac.size() && headerAt (start);)
    {
        auto end = start + 1;
        // The frame ends at the next checked header where the CRC-16 so far matches, or at the
        // file's end; header-like bytes inside data are passed over unless the CRC-16 agrees
        // there.
        while (end < flac.size() && ! (headerAt (end) && crc16Right (start, end)))
            ++end;
        // A frame whose CRC-16 never matches ends the walk unlisted.
        if (! crc16Right (start, end))
            break;
        layout.frames.push_back ({ start, end - start });
        start = end;
    }
    return layout;
}

void fixFlacChecksums (Bytes& flac)
{
    const auto headers = plausibleHeaders (flac);

    for (std::size_t i = 0; i < headers.size(); ++i)
    {
        // Each plausible header's frame runs to the next header or the file's end and is resealed
        // over that span.
        const auto end = i + 1 < headers.size() ? headers[i + 1].offset : flac.size();
        sealFrame (&flac[headers[i].offset], end - headers[i].offset, headers[i].bytes);
    }
}

std::uint64_t flacFramesBound (const Bytes& flac)
{
    std::uint64_t frames = 0;
    for (const auto& h : plausibleHeaders (flac))
    {
        const auto code = h.header.blockCode;
        // Code 1 gives 192, 2-5 give 576 doubled per step (code 4 gives 2304), 6 and 7 take the
        // extra field plus one, 8-15 give 256 doubled per step (code 12 gives 4096); readHeader
        // refuses code 0.
        const std::uint64_t blockSize = code == 1 ? 192
                                      : code <= 5 ? 576u << (code - 2)
                                      : code <= 7 ? h.header.blockExtra + 1
                                                  : 256u << (code - 8);
        const auto& coded = h.header.number;
        // A lone byte is the value; otherwise the first byte keeps its bits after the length
        // prefix (0x7F >> n) and each further byte adds six.
        std::uint64_t number = coded.size() == 1 ? coded[0] : coded[0] & (0x7fu >> coded.size());
        for (std::size_t i = 1; i < coded.size(); ++i)
            number = (number << 6) | (coded[i] & 0x3fu);
        // Variable-block headers code a sample number; fixed ones code a frame number, scaled by
        // the block size.
        const auto start = h.header.variableBlocks ? number : number * blockSize;
        // Sums each header's end sample, so the total is at least the largest: fixed, code 12,
        // number 3 adds 4096 + 12288 = 16384.
        frames += blockSize + start;
    }
    return frames;
}

const char* nameOf (FlacMutation mutation)
{
    switch (mutation)
    {
        case FlacMutation::frameHeaderField: return "frame header field";
        case FlacMutation::subframeBytes: return "subframe bytes";
        case FlacMutation::frameLength: return "frame length";
        case FlacMutation::dropFrame: return "frame dropped";
        case FlacMutation::duplicateFrame: return "frame duplicated";
        case FlacMutation::swapFrames: return "frames swapped";
        case FlacMutation::cutMidFrame: return "cut mid-frame";
        case FlacMutation::unknownLength: return "total samples 0";
        case FlacMutation::streamInfoField: return "STREAMINFO field";
        case FlacMutation::zeroTail: return "zero tail";
        case FlacMutation::count: break;
    }
    return "?";
}

Bytes FlacMutator::mutatedHeader (const Bytes& frame)
{
    FrameHeader h;
    const auto headerBytes = readHeader (frame.data(), frame.size(), h);
    // Frames whose header does not parse, or with no room for a CRC-16, come back unchanged.
    if (headerBytes == 0 || frame.size() < headerBytes + 2)
        return frame;

    // Codes are drawn over their whole field width, so they may land on values readHeader refuses;
    // an extra value drawn in cases 0 and 1 is written only if the new code has that field.
    switch (random.below (7))
    {
        case 0: h.blockCode = (int) random.below (16); h.blockExtra = (std::uint32_t) random.below (65536); break;
        case 1: h.rateCode = (int) random.below (16); h.rateExtra = (std::uint32_t) random.below (65536); break;
        case 2: h.channelCode = (int) random.below (16); break;
        case 3: h.sizeCode = (int) random.below (8); break;
        case 4: h.variableBlocks = ! h.variableBlocks; break;
        case 5: h.reservedBit = ! h.reservedBit; break;
        default:
        {
            // Another frame number, coded at any length the format allows.
            const auto bytes = 1 + random.below (7);
            h.number.assign (bytes, 0);
            // For 3 bytes the first is 1110 plus four random bits; for 7 it is 0xFE with no random
            // bits.
            h.number[0] = bytes == 1 ? (std::uint8_t) random.below (128)
                                     : (std::uint8_t) (((0xff << (8 - bytes)) & 0xff) | random.below (1u << (7 - bytes)));
            for (std::size_t i = 1; i < bytes; ++i)
                h.number[i] = (std::uint8_t) (0x80 | random.below (64));
            break;
        }
    }

    auto out = writeHeader (h);
    out.insert (out.end(), frame.begin() + (long) headerBytes, frame.end());
    // The header's length may change, so it is what remains after the old body: a 6-byte header
    // swapped for 8 bytes in a 100-byte frame gives 102 bytes and 102 - 94 = 8.
    sealFrame (out.data(), out.size(), out.size() - (frame.size() - headerBytes));
    return out;
}

void FlacMutator::mutateStreamInfo (std::uint8_t* info)
{
    // Bytes 10..17: rate (20 bits), channels - 1 (3), bits per sample - 1 (5), total samples (36).
    auto packed = readBe (info + 10, 8);
    const auto setPacked = [&] (int shift, int bits, std::uint64_t value)
    {
        const auto mask = ((1ull << bits) - 1) << shift;
        // The value is masked to its field, so any draw fits.
        packed = (packed & ~mask) | ((value << shift) & mask);
    };
    static constexpr std::uint32_t blockSizes[] = { 0, 1, 15, 16, 192, 4096, 65535 };
    static constexpr std::uint32_t rates[] = { 0, 1, 999, 8000, 655350, 1048575 };

    switch (random.below (6))
    {
        case 0: setPacked (0, 36, random.oneIn (2) ? random.next() : (1ull << 36) - 1); break;
        // Minimum or maximum block size, two bytes at 0 or 2.
        case 1: writeBe (info + (random.oneIn (2) ? 0 : 2), random.oneIn (3) ? random.below (65536) : blockSizes[random.below (std::size (blockSizes))], 2); break;
        // Minimum or maximum frame size, three bytes at 4 or 7, set to 0 or any 24-bit value.
        case 2: writeBe (info + (random.oneIn (2) ? 4 : 7), random.oneIn (2) ? 0 : random.below (1 << 24), 3); break;
        // Shift 36 is the bits-per-sample field, 41 the channel field and 44 the rate, per the
        // layout above.
        case 3: setPacked (36, 5, random.below (32)); break;
        case 4: setPacked (41, 3, random.below (8)); break;
        default: setPacked (44, 20, random.oneIn (3) ? random.below (1 << 20) : rates[random.below (std::size (rates))]); break;
    }
    writeBe (info + 10, packed, 8);
}

Bytes FlacMutator::mutate (const Bytes& flac, FlacMutation mutation)
{
    const auto layout = readFlacLayout (flac);
    auto& frames = layout.frames;
    // With no checked frame at the audio start, every mutation returns the input unchanged.
    if (frames.empty())
        return flac;

    const auto frameBytes = [&] (const FlacLayout::Frame& f) { return Bytes (flac.begin() + (long) f.offset, flac.begin() + (long) (f.offset + f.size)); };
    // The file with frame index replaced by replacement, all else kept.
    const auto rebuilt = [&] (std::size_t index, const Bytes& replacement)
    {
        Bytes out (flac.begin(), flac.begin() + (long) frames[index].offset);
        out.insert (out.end(), replacement.begin(), replacement.end());
        out.insert (out.end(), flac.begin() + (long) (frames[index].offset + frames[index].size), flac.end());
        return out;
    };
    const auto index = random.below (frames.size());
    const auto& frame = frames[index];

    switch (mutation)
    {
        case FlacMutation::frameHeaderField:
            return rebuilt (index, mutatedHeader (frameBytes (frame)));

        case FlacMutation::subframeBytes:
        case FlacMutation::frameLength:
        {
            auto bytes = frameBytes (frame);
            FrameHeader h;
            const auto headerBytes = readHeader (bytes.data(), bytes.size(), h);
            Bytes body (bytes.begin() + (long) headerBytes, bytes.end() - 2);
            for (auto changes = 1 + random.below (3); changes > 0; --changes)
            {
                // subframeBytes keeps the length, flipping one bit or XOR-ing a random byte at one
                // place; frameLength, or an empty body, goes to mutateBytes.
                if (mutation == FlacMutation::subframeBytes && ! body.empty())
                    body[random.below (body.size())] ^= (std::uint8_t) (random.oneIn (2) ? 1u << random.below (8) : random.byte());
                else
                    mutateBytes (body, random);
            }
            bytes.resize (headerBytes);
            bytes.insert (bytes.end(), body.begin(), body.end());
            // Placeholders that sealFrame overwrites with the new CRC-16.
            bytes.insert (bytes.end(), { 0, 0 });
            sealFrame (bytes.data(), bytes.size(), headerBytes);
            return rebuilt (index, bytes);
        }

        case FlacMutation::dropFrame: return rebuilt (index, {});
        case FlacMutation::duplicateFrame:
        {
            auto twice = frameBytes (frame);
            twice.insert (twice.end(), twice.begin(), twice.end());
            return rebuilt (index, twice);
        }
        case FlacMutation::swapFrames:
        {
            if (frames.size() < 2)
                return flac;
            // Clamped so a pair exists: with 5 frames and index 4, frames 3 and 4 swap; the frames
            // are contiguous, so the pair's span becomes the second then the first.
            auto first = std::min (index, frames.size() - 2);
            auto both = frameBytes (frames[first + 1]);
            const auto a = frameBytes (frames[first]);
            both.insert (both.end(), a.begin(), a.end());
            Bytes out (flac.begin(), flac.begin() + (long) frames[first].offset);
            out.insert (out.end(), both.begin(), both.end());
            out.insert (out.end(), flac.begin() + (long) (frames[first + 1].offset + frames[first + 1].size), flac.end());
            return out;
        }
        case FlacMutation::cutMidFrame:
            // Keeps from 1 byte of the frame up to all but its last, dropping everything after.
            return Bytes (flac.begin(), flac.begin() + (long) (frame.offset + 1 + random.below (frame.size - 1)));

        case FlacMutation::unknownLength:
        case FlacMutation::streamInfoField:
        {
            auto out = flac;
            // With no STREAMINFO first, the file comes back whole.
            if (layout.streamInfo == 0)
                return out;
            auto* info = &out[layout.streamInfo];
            if (mutation == FlacMutation::unknownLength)
            {
                // Clears the 36-bit total: the low nibble of body byte 13 and bytes 14..17.
                info[13] &= 0xf0;
                std::fill_n (info + 14, 4, 0);
            }
            else
                mutateStreamInfo (info);
            return out;
        }

        case FlacMutation::zeroTail:
        {
            auto out = flac;
            // Appends 1 to 32,768 zero bytes.
            out.resize (out.size() + 1 + random.below (1 << 15));
            return out;
        }

        case FlacMutation::count: break;
    }
    return flac;
}
} // namespace fuzzfiles
