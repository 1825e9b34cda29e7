/*
 * Checks the identification and comment headers of one Vorbis stream with the bit reader, then
 * passes the setup header to the setup check with the channel count read from the identification
 * header. The three checks run in packet order, and the first failure is returned as it is. Each
 * header's fields are all read before any test, so one overrun test after them catches a short
 * packet.
 */
#include "engine/texture/VorbisHeaderCheck.h"

#include "engine/texture/VorbisBitReader.h"
#include "engine/texture/VorbisSetupCheck.h"

namespace
{
constexpr int kIdentificationType = 1, kCommentType = 3;
constexpr int kMinBlockSizeExponent = 6, kMaxBlockSizeExponent = 13; // 64 .. 8192 samples

// channels is written as soon as it is read, before any test; checkVorbisHeaders uses it only when
// this returns ok.
juce::Result checkIdentification (const juce::MemoryBlock& packet, int& channels)
{
    VorbisBitReader bits (packet.getData(), packet.getSize());
    if (! bits.readsPreamble (kIdentificationType))
        return juce::Result::fail ("the Ogg Vorbis stream does not begin with a Vorbis identification header");

    const auto version = bits.read (32);
    channels = (int) bits.read (8);
    const auto rate = bits.read (32);
    bits.read (32); // bit rate maximum
    bits.read (32); // nominal
    bits.read (32); // minimum
    const auto shortExponent = (int) bits.read (4), longExponent = (int) bits.read (4);
    const bool framed = bits.readFlag();
    // One test covers every field above: after an overrun each read gave 0, so no value below is
    // tested until this passes.
    if (bits.overran())
        return juce::Result::fail ("the Ogg Vorbis identification header is cut short");

    if (version != 0)
        return juce::Result::fail ("the Ogg Vorbis stream is of version " + juce::String (version) + "; Vorbis I is version 0");
    if (channels == 0)
        return juce::Result::fail ("the Ogg Vorbis identification header names 0 channels");
    if (rate == 0)
        return juce::Result::fail ("the Ogg Vorbis identification header names a sample rate of 0");
    const auto inRange = [] (int e) { return e >= kMinBlockSizeExponent && e <= kMaxBlockSizeExponent; };
    // Short exponent 8 with long exponent 7 fails as reversed; a short exponent of 5 fails as
    // below the range, and the message then names 32 samples.
    if (! inRange (shortExponent) || ! inRange (longExponent) || shortExponent > longExponent)
        return juce::Result::fail ("the Ogg Vorbis identification header names block sizes of " + juce::String (1 << shortExponent)
                                   + " and " + juce::String (1 << longExponent) + " samples; Vorbis I allows 64 to 8192, the short one no longer");
    if (! framed)
        return juce::Result::fail ("the Ogg Vorbis identification header has no framing bit");
    return juce::Result::ok();
}

juce::Result checkComment (const juce::MemoryBlock& packet)
{
    VorbisBitReader bits (packet.getData(), packet.getSize());
    if (! bits.readsPreamble (kCommentType))
        return juce::Result::fail ("the Ogg Vorbis comment header is missing: the second packet is not one");

    const auto tooLong = [] (std::uint32_t length) {
        return juce::Result::fail ("the Ogg Vorbis comment header claims a string of " + juce::String ((juce::int64) length)
                                   + " bytes, more than it holds");
    };
    const auto vendorLength = bits.read (32);
    // Compared with the whole bytes left before the skip, so a length near 2^32 is refused with
    // its own message instead of overrunning the skip.
    if (vendorLength > bits.bytesLeft())
        return tooLong (vendorLength);
    bits.skipBits ((std::uint64_t) vendorLength * 8);
    const auto comments = bits.read (32);
    // Each comment needs at least its 4-byte length, so more comments than a quarter of the bytes
    // left cannot fit; with 40 bytes left at most 10 pass, which also bounds the loop.
    if (bits.overran() || comments > bits.bytesLeft() / 4)
        return juce::Result::fail ("the Ogg Vorbis comment header claims more comments than it holds");
    for (std::uint32_t i = 0; i < comments; ++i)
    {
        const auto length = bits.read (32);
        if (length > bits.bytesLeft())
            return tooLong (length);
        bits.skipBits ((std::uint64_t) length * 8);
    }
    // The framing bit follows the last string; a packet that ends right after it reads 0 here and
    // fails as having no framing bit.
    if (! bits.readFlag())
        return juce::Result::fail ("the Ogg Vorbis comment header has no framing bit");
    return juce::Result::ok();
}} // namespace

juce::Result checkVorbisHeaders (const VorbisHeaderPackets& packets)
{
    int channels = 0;
    if (auto id = checkIdentification (packets.identification, channels); id.failed())
        return id;
    if (auto comment = checkComment (packets.comment); comment.failed())
        return comment;
    return checkVorbisSetupHeader (packets.setup, channels);
}
