/*
 * Builds RIFF/WAVE and AIFF/AIFC byte images from parts. Writer appends fixed-width integers in
 * either byte order, the chunk makers (fmt, data, smpl, COMM, SSND, MARK, INST) return Chunk
 * values, and container wraps them with the outer header and sizes. The claimed fields override
 * any size or count, so a header can disagree with its contents. pcm turns a Generator into sample
 * bytes, and write puts the result into a TempFolder whose unique name keeps parallel test
 * processes apart.
 */
#pragma once

// Hand-made WAV and AIFF files for the texture tests: every chunk is spelled
// out, so a test can lie about sizes, counts and formats on purpose.
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testfiles
{
using Bytes = std::vector<std::uint8_t>;

struct Writer
{
    Bytes bytes;

    // Exactly four characters are copied, so tag needs at least four; "fmt " carries its trailing
    // space.
    Writer& id (const char* tag) { bytes.insert (bytes.end(), tag, tag + 4); return *this; }
    Writer& u8 (std::uint32_t v) { bytes.push_back ((std::uint8_t) v); return *this; }
    Writer& u16le (std::uint32_t v) { u8 (v); return u8 (v >> 8); }
    // Little-endian, low half first: 0x11223344 becomes 44 33 22 11.
    Writer& u32le (std::uint32_t v) { u16le (v & 0xffff); return u16le (v >> 16); }
    Writer& u16be (std::uint32_t v) { u8 (v >> 8); return u8 (v); }
    // Big-endian: 0x11223344 becomes 11 22 33 44.
    Writer& u32be (std::uint32_t v) { u16be (v >> 16); return u16be (v & 0xffff); }
    Writer& raw (const Bytes& b) { bytes.insert (bytes.end(), b.begin(), b.end()); return *this; }
    Writer& zeros (size_t n) { bytes.insert (bytes.end(), n, 0); return *this; }
};

struct Chunk
{
    std::string id;
    Bytes data;
    std::optional<std::uint32_t> claimedSize {}; // a lie about the size, when set
};

inline Bytes container (const char* magic, const char* form, const std::vector<Chunk>& chunks, bool bigEndian,
                        std::optional<std::uint32_t> claimedFormSize = {})
{
    Writer body;
    body.id (form);
    for (const auto& c : chunks)
    {
        body.id (c.id.c_str());
        // The real data length is used unless a claim is set; the pad byte below is never counted
        // in it.
        const auto size = c.claimedSize.value_or ((std::uint32_t) c.data.size());
        bigEndian ? body.u32be (size) : body.u32le (size);
        body.raw (c.data);
        // An odd-length chunk gets one pad byte, so the next chunk starts on an even offset.
        if (c.data.size() % 2 == 1)
            body.u8 (0);
    }

    Writer out;
    out.id (magic);
    // The form size covers the form type and all chunks but not the magic or the size field
    // itself: one empty chunk gives 4 + 8 = 12.
    const auto formSize = claimedFormSize.value_or ((std::uint32_t) body.bytes.size());
    bigEndian ? out.u32be (formSize) : out.u32le (formSize);
    out.raw (body.bytes);
    return out.bytes;
}

inline Bytes riff (const std::vector<Chunk>& chunks) { return container ("RIFF", "WAVE", chunks, false); }
inline Bytes aiff (const std::vector<Chunk>& chunks, bool aifc = false) { return container ("FORM", aifc ? "AIFC" : "AIFF", chunks, true); }

inline Chunk wavFormat (int channels, int rate, int bits, int formatTag = 1)
{
    Writer w;
    // For 2 channels of 24 bits, blockAlign is 6, so the byte rate at 48000 Hz is 288000.
    const int blockAlign = channels * bits / 8;
    w.u16le ((std::uint32_t) formatTag).u16le ((std::uint32_t) channels).u32le ((std::uint32_t) rate)
        .u32le ((std::uint32_t) (rate * blockAlign)).u16le ((std::uint32_t) blockAlign).u16le ((std::uint32_t) bits);
    return { "fmt ", w.bytes };
}

inline Chunk wavExtensibleFormat (int channels, int rate, int bits, int subFormatTag)
{
    // The format tag 0xfffe marks the extensible layout. cbSize 22 then counts the valid bits (2),
    // the zero channel mask (4) and a 16-byte sub-format made of the tag and 14 fixed bytes.
    auto c = wavFormat (channels, rate, bits, 0xfffe);
    Writer w;
    w.raw (c.data).u16le (22).u16le ((std::uint32_t) bits).u32le (0).u16le ((std::uint32_t) subFormatTag)
        .raw ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 });
    return { "fmt ", w.bytes };
}

// Interleaved samples from gen (frame, channel) in -1..1.
using Generator = std::function<double (int frame, int channel)>;

inline Bytes pcm (int frames, int channels, int bits, bool bigEndian, bool floatingPoint, const Generator& gen)
{
    Writer w;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double x = gen (i, ch);
            // A 32-bit float sample is written as the float's bit pattern; any other floating
            // width is written as a 64-bit double.
            if (floatingPoint && bits == 32)
            {
                float f = (float) x;
                std::uint32_t u;
                std::memcpy (&u, &f, 4);
                bigEndian ? w.u32be (u) : w.u32le (u);
            }
            else if (floatingPoint)
            {
                std::uint64_t u;
                std::memcpy (&u, &x, 8);
                for (int b = 0; b < 8; ++b)
                    w.u8 ((std::uint32_t) (u >> (8 * (bigEndian ? 7 - b : b))));
            }
            else if (bits == 8 && ! bigEndian)
            {
                // 8-bit WAV samples are unsigned with 128 as silence: x = 0.5 gives 192, and the
                // result is clamped to 0..255.
                w.u8 ((std::uint32_t) std::lround (juce::jlimit (0.0, 255.0, x * 128.0 + 128.0)));
            }
            else
            {
                // Otherwise samples are signed integers, which includes 8-bit big-endian. For 16
                // bits the scale is 32768, so x = 1.0 rounds to 32768 and is clamped to 32767, and
                // x = -1.0 gives -32768.
                const double scale = std::ldexp (1.0, bits - 1);
                const auto v = (std::int64_t) juce::jlimit (-scale, scale - 1.0, std::round (x * scale));
                for (int b = 0; b < bits / 8; ++b)
                    w.u8 ((std::uint32_t) ((std::uint64_t) v >> (8 * (bigEndian ? bits / 8 - 1 - b : b))));
            }
        }
    return w.bytes;
}

inline Chunk wavData (int frames, int channels, int bits, const Generator& gen, bool floatingPoint = false)
{
    return { "data", pcm (frames, channels, bits, false, floatingPoint, gen) };
}

struct Loop { std::uint32_t start, end; };

inline Chunk smpl (const std::vector<Loop>& loops, std::optional<std::uint32_t> claimedLoops = {})
{
    Writer w;
    // The 28 zero bytes stand for the fields before the loop count, which is followed by a zero
    // sampler-data length.
    w.zeros (28).u32le (claimedLoops.value_or ((std::uint32_t) loops.size())).u32le (0);
    for (const auto& l : loops)
        w.u32le (0).u32le (0).u32le (l.start).u32le (l.end).u32le (0).u32le (0);
    return { "smpl", w.bytes };
}

// 80-bit extended of a positive integer rate.
inline Bytes extended (double rate)
{
    int exponent = 0;
    const double mant = std::frexp (rate, &exponent); // rate = mant * 2^exponent, mant in [0.5, 1)
    // mant lies in [0.5, 1), so shifting it by 64 puts its leading 1 in bit 63, the explicit
    // integer bit. For 48000, frexp gives 0.732421875 x 2^16, so the stored exponent is 16 - 1 +
    // 16383 = 16398.
    const auto mantissa = (std::uint64_t) std::ldexp (mant, 64);
    Writer w;
    w.u16be ((std::uint32_t) (exponent - 1 + 16383));
    for (int b = 7; b >= 0; --b)
        w.u8 ((std::uint32_t) (mantissa >> (8 * b)));
    return w.bytes;
}

inline Chunk aiffComm (int channels, std::uint32_t frames, int bits, double rate, const char* compression = nullptr)
{
    Writer w;
    w.u16be ((std::uint32_t) channels).u32be (frames).u16be ((std::uint32_t) bits).raw (extended (rate));
    // A type is passed for AIFC; leave it null for plain AIFF, which has no compression fields.
    if (compression != nullptr)
        w.id (compression).u8 (0).u8 (0); // empty compression name, padded
    return { "COMM", w.bytes };
}

inline Chunk aiffSound (const Bytes& samples)
{
    Writer w;
    // The two leading zeros are the offset and the block size, so the samples start right after
    // them.
    w.u32be (0).u32be (0).raw (samples);
    return { "SSND", w.bytes };
}

struct Marker { std::uint16_t id; std::uint32_t position; std::string name; };

inline Chunk mark (const std::vector<Marker>& markers, std::optional<std::uint16_t> claimedCount = {})
{
    Writer w;
    w.u16be (claimedCount.value_or ((std::uint16_t) markers.size()));
    for (const auto& m : markers)
    {
        w.u16be (m.id).u32be (m.position).u8 ((std::uint32_t) m.name.size());
        w.bytes.insert (w.bytes.end(), m.name.begin(), m.name.end());
        // The count byte plus the name must come to an even length: a 3-letter name (4 bytes)
        // needs no pad, while a 4-letter name gets one.
        if ((1 + m.name.size()) % 2 == 1)
            w.u8 (0);
    }
    return { "MARK", w.bytes };
}

inline Chunk inst (std::uint16_t beginId, std::uint16_t endId)
{
    Writer w;
    // The bytes are base note 60, detune 0, note range 0..127, velocity range 1..127 and gain 0.
    // Then come a sustain loop with play mode 1 between the given marker IDs, and a release loop
    // that is all zeros.
    w.u8 (60).u8 (0).u8 (0).u8 (127).u8 (1).u8 (127).u16be (0)
        .u16be (1).u16be (beginId).u16be (endId)
        .u16be (0).u16be (0).u16be (0);
    return { "INST", w.bytes };
}

// A folder no other test process can pick too: CTest runs tests in parallel processes, and a
// name that is merely free when looked at could be taken, and deleted, by another one.
struct TempFolder
{
    // A random Uuid makes the name unique without checking whether it is free.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("sombrel-texture-test-" + juce::Uuid().toString());
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

inline juce::File write (const juce::File& folder, const juce::String& name, const Bytes& bytes)
{
    auto f = folder.getChildFile (name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

inline Generator sine (double hz, double rate, double amplitude = 0.5)
{
    // Captures by value, so the generator outlives this call; the channel is ignored, so every
    // channel gets the same sine.
    return [=] (int i, int) { return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate); };
}
} // namespace testfiles
