/*
 * Parses WAV and AIFF/AIFC headers by hand and decodes their integer or float samples, and hands
 * FLAC and Ogg Vorbis to their own decoders. decodeAs picks the path from the recognised format.
 * parseWav or parseAiff walks the chunks into a PcmLayout, and checkCommon clips its length to
 * what the file really holds and applies the limits. decodePcm then reads whole frames in blocks
 * into at most two sanitised channels, built in a local Decoded that reaches the caller only on
 * success. checkLength words a refusal for length in minutes and seconds.
 */
#include "engine/texture/SampleFileDecoder.h"

#include "engine/texture/FlacStreamDecoding.h"
#include "engine/texture/OggVorbisDecoding.h"
#include "engine/texture/SampleDecodingSupport.h"
#include "engine/texture/SampleFileFormat.h"
#include "framework/files/VoskRegularFile.h"


#include <cmath>
#include <new>

using namespace sampledecoding;

namespace
{
enum class Encoding { pcmSigned, pcmUnsigned8, float32, float64 };

// What the header says, once validated.
struct PcmLayout
{
    int channels = 0;
    int bytesPerSample = 0;
    Encoding encoding = Encoding::pcmSigned;
    bool bigEndian = false;
    double sampleRate = 0.0;
    juce::int64 dataOffset = 0;
    juce::int64 frames = 0;
    // The frame count the header promises, kept apart from frames, which is cut down to what the
    // file holds.
    juce::int64 framesAnnounced = 0;

    int frameBytes() const noexcept { return channels * bytesPerSample; }
};

constexpr juce::int64 kChunkHeaderBytes = 8;
constexpr int kDecodeBlockFrames = 16384;

// A short read counts as failure, so a truncated file cannot leave part of the destination unread.
bool readExact (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}

bool idIs (const char* id, const char* tag) { return std::memcmp (id, tag, 4) == 0; }


// Integer samples of a depth that is not a whole number of bytes are stored left-justified
// in the bytes that hold them, so they read as samples of that many bytes.
bool isIntegerDepth (int bits) { return (bits >= 1 && bits <= 32) || bits == 64; }
// Rounds bits up to whole bytes: 12 bits take 2 bytes, 24 take 3, 8 takes 1.
int containerBytes (int bits) { return (bits + 7) / 8; }

juce::Result unsupportedDepth (int bits, bool floatingPoint)
{
    return fail (juce::String (bits) + "-bit " + (floatingPoint ? "floating-point " : "") + "samples are not supported");
}

// 80-bit IEEE extended, as AIFF stores its sample rate.
double readExtended (const juce::uint8* b)
{
    // The exponent is biased by 16383 and the 64-bit mantissa carries its leading bit explicitly,
    // hence the extra 63 below. For example 44100 Hz is stored as exponent 0x400E and mantissa
    // 0xAC44 followed by six zero bytes, which is 44100 times 2 to the 48, scaled by 2 to the -48.
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    juce::uint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | b[2 + i];

    if (exponent == 0 && mantissa == 0)
        return 0.0;
    // An all-ones exponent means infinity or NaN; NaN then fails the rate check in checkCommon.
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();

    const double value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

juce::Result checkCommon (PcmLayout& layout, juce::int64 fileLength, juce::int64 dataBytes,
                          const SampleFileDecoder::Limits& limits)
{
    // Checked before frameBytes is used as a divisor, so that division is never by zero.
    if (layout.channels < 1 || layout.channels > limits.maxFileChannels)
        return fail ("unsupported channel count " + juce::String (layout.channels));

    if (! (layout.sampleRate >= SampleFileDecoder::kMinSampleRateHz
           && layout.sampleRate <= SampleFileDecoder::kMaxSampleRateHz))
        return fail ("unsupported sample rate");

    // An AIFF counts its frames in COMM; more than SSND holds is a file cut short, as a WAV
    // whose data chunk announces more than the file holds.
    const auto announced = juce::jmax ((juce::int64) 0, dataBytes) / layout.frameBytes();
    // A negative frames marks a WAV, which has no frame count of its own, so its data chunk's size
    // stands for the announcement.
    layout.framesAnnounced = layout.frames < 0 ? announced : layout.frames;

    // What the file can actually hold bounds the length, whatever the header claims.
    dataBytes = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, fileLength - layout.dataOffset), dataBytes);
    // For example a stereo 16-bit WAV (4-byte frames) whose data starts at 44 and claims 1000
    // bytes in a 500-byte file is clipped to 456 bytes. That gives 114 frames, while 250 stay
    // announced.
    const auto available = dataBytes / layout.frameBytes();
    layout.frames = layout.frames < 0 ? available : juce::jmin (layout.frames, available);

    if (layout.frames <= 0)
        return fail ("the file holds no audio");
    return SampleFileDecoder::checkLength (layout.frames, layout.sampleRate, limits);
}

juce::Result parseWav (juce::InputStream& in, PcmLayout& layout, const SampleFileDecoder::Limits& limits)
{
    const auto total = in.getTotalLength();
    bool haveFormat = false, haveData = false;
    juce::int64 dataBytes = 0;
    int formatTag = 0, bits = 0, blockAlign = 0;

    // Chunks start after the 12-byte RIFF header. The walk stops once both chunks are found, at
    // the end of the stream, after kMaxChunksWalked chunks, or on a failed seek or read; the last
    // case then reports a missing chunk.
    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= total && ! (haveFormat && haveData) && walked < kMaxChunksWalked;
         ++walked)
    {
        char id[4];
        juce::uint8 sizeBytes[4];
        if (! in.setPosition (pos) || ! readExact (in, id, 4) || ! readExact (in, sizeBytes, 4))
            break;

        const auto size = (juce::uint32) juce::ByteOrder::littleEndianInt (sizeBytes);
        const auto dataStart = pos + kChunkHeaderBytes;

        // Only the first format and the first data chunk count; later duplicates are stepped over.
        if (idIs (id, "fmt ") && ! haveFormat)
        {
            juce::uint8 f[40] {};
            if (size < 16 || ! readExact (in, f, 16))
                return fail ("bad format chunk");

            formatTag = juce::ByteOrder::littleEndianShort (f);
            layout.channels = juce::ByteOrder::littleEndianShort (f + 2);
            layout.sampleRate = (double) juce::ByteOrder::littleEndianInt (f + 4);
            blockAlign = juce::ByteOrder::littleEndianShort (f + 12);
            bits = juce::ByteOrder::littleEndianShort (f + 14);

            // 0xfffe marks the extensible form, which needs a 40-byte chunk and keeps its real
            // encoding tag further in.
            if (formatTag == 0xfffe)
            {
                if (size < 40 || ! readExact (in, f + 16, 24))
                    return fail ("bad extensible format chunk");
                formatTag = juce::ByteOrder::littleEndianShort (f + 24); // sub-format GUID's leading tag
            }
            haveFormat = true;
        }
        else if (idIs (id, "data") && ! haveData)
        {
            layout.dataOffset = dataStart;
            dataBytes = (juce::int64) size;
            haveData = true;
        }

        // Chunks are padded to an even size, so an odd size skips one more byte; the size is
        // unsigned and widened, so pos only grows.
        pos = dataStart + (juce::int64) size + (juce::int64) (size & 1u);
    }

    if (! haveFormat || ! haveData)
        return fail ("no format or data chunk");

    // Tag 1 is integer PCM, where one-byte samples are unsigned and wider ones signed; tag 3 is
    // IEEE float.
    if (formatTag == 1 && isIntegerDepth (bits))
        layout.encoding = containerBytes (bits) == 1 ? Encoding::pcmUnsigned8 : Encoding::pcmSigned;
    else if (formatTag == 3 && (bits == 32 || bits == 64))
        layout.encoding = bits == 32 ? Encoding::float32 : Encoding::float64;
    else if (formatTag == 1)
        return unsupportedDepth (bits, false);
    else if (formatTag == 3)
        return unsupportedDepth (bits, true);
    else
        return fail ("unsupported WAV encoding");

    layout.bytesPerSample = containerBytes (bits);
    layout.bigEndian = false;
    // Minus one tells checkCommon that the frame count comes from the data size alone.
    layout.frames = -1;

    // The block size must equal channels times container bytes, or frames would be read at the
    // wrong stride. A zero or negative count is left for checkCommon to refuse.
    if (layout.channels >= 1 && blockAlign != layout.frameBytes())
        return fail ("inconsistent WAV block size");

    return checkCommon (layout, total, dataBytes, limits);
}

juce::Result parseAiff (juce::InputStream& in, PcmLayout& layout, bool isAifc, const SampleFileDecoder::Limits& limits)
{
    const auto total = in.getTotalLength();
    bool haveComm = false, haveData = false;
    juce::int64 dataBytes = 0;
    int bits = 0;
    char compression[4] = { 'N', 'O', 'N', 'E' };

    for (juce::int64 pos = 12, walked = 0;
         pos + kChunkHeaderBytes <= total && ! (haveComm && haveData) && walked < kMaxChunksWalked;
         ++walked)
    {
        char id[4];
        juce::uint8 sizeBytes[4];
        if (! in.setPosition (pos) || ! readExact (in, id, 4) || ! readExact (in, sizeBytes, 4))
            break;

        const auto size = (juce::uint32) juce::ByteOrder::bigEndianInt (sizeBytes);
        const auto dataStart = pos + kChunkHeaderBytes;

        if (idIs (id, "COMM") && ! haveComm)
        {
            juce::uint8 c[22] {};
            // A plain COMM holds channels, frame count, bit depth and the 10-byte rate; AIFC adds
            // a four-character compression type after them.
            const int needed = isAifc ? 22 : 18;
            if (size < (juce::uint32) needed || ! readExact (in, c, needed))
                return fail ("bad COMM chunk");

            // Read as signed so that a huge stored value comes out negative and is refused as a
            // channel count.
            layout.channels = (juce::int16) juce::ByteOrder::bigEndianShort (c);
            layout.frames = (juce::int64) juce::ByteOrder::bigEndianInt (c + 2);
            bits = (juce::int16) juce::ByteOrder::bigEndianShort (c + 6);
            layout.sampleRate = readExtended (c + 8);
            if (isAifc)
                std::memcpy (compression, c + 18, 4);
            haveComm = true;
        }
        else if (idIs (id, "SSND") && ! haveData)
        {
            juce::uint8 s[8];
            if (size < 8 || ! readExact (in, s, 8))
                return fail ("bad SSND chunk");

            // SSND opens with an offset and a block size. The offset moves the start of the audio
            // further in; if dataBytes then goes negative, checkCommon takes it as zero.
            const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (s);
            layout.dataOffset = dataStart + 8 + offset;
            dataBytes = (juce::int64) size - 8 - offset;
            haveData = true;
        }

        pos = dataStart + (juce::int64) size + (juce::int64) (size & 1u);
    }

    if (! haveComm || ! haveData)
        return fail ("no COMM or SSND chunk");

    // "sowt" is the little-endian integer form; a plain AIFF keeps the default "NONE" set above.
    const bool integer = idIs (compression, "NONE") || idIs (compression, "twos") || idIs (compression, "sowt");
    layout.bigEndian = ! idIs (compression, "sowt");

    if (integer && ! isIntegerDepth (bits))
        return unsupportedDepth (bits, false);

    if (integer)
        layout.encoding = Encoding::pcmSigned;
    else if (idIs (compression, "fl32") || idIs (compression, "FL32"))
    {
        layout.encoding = Encoding::float32;
        bits = 32;
    }
    else if (idIs (compression, "fl64") || idIs (compression, "FL64"))
    {
        layout.encoding = Encoding::float64;
        bits = 64;
    }
    else
        return fail ("unsupported AIFF encoding");

    layout.bytesPerSample = containerBytes (bits);
    return checkCommon (layout, total, dataBytes, limits);
}

float decodeOne (const juce::uint8* p, const PcmLayout& layout)
{
    switch (layout.encoding)
    {
        case Encoding::pcmUnsigned8:
            // Unsigned 8-bit centres on 128: 0 reads as -1 and 255 as 127/128.
            return ((int) p[0] - 128) * (1.0f / 128.0f);

        case Encoding::pcmSigned:
        {
            juce::uint64 raw = 0;
            const int n = layout.bytesPerSample;
            for (int i = 0; i < n; ++i)
                raw = (raw << 8) | p[layout.bigEndian ? i : n - 1 - i];

            // The n bytes land in the top of 64 bits, so the sample's sign bit becomes bit 63.
            // Dividing by 2 to the 63 then gives -1 up to just under 1 at any depth; for example
            // 24-bit 0x800000 gives exactly -1.
            const auto value = (juce::int64) (raw << (64 - 8 * n)); // sign-extend via the top bits
            return (float) ((double) value * (1.0 / 9223372036854775808.0));
        }

        case Encoding::float32:
        {
            const auto bitsValue = layout.bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
            float f;
            std::memcpy (&f, &bitsValue, 4);
            return f;
        }

        case Encoding::float64:
        {
            juce::uint64 bitsValue = 0;
            for (int i = 0; i < 8; ++i)
                bitsValue = (bitsValue << 8) | p[layout.bigEndian ? i : 7 - i];
            double d;
            std::memcpy (&d, &bitsValue, 8);
            // Non-finite values become zero and the rest are clamped to plus or minus a million,
            // so the narrowing to float stays finite; sanitise then brings them into range.
            return (float) juce::jlimit (-1.0e6, 1.0e6, std::isfinite (d) ? d : 0.0);
        }
    }
    return 0.0f;
}

juce::Result decodePcm (juce::InputStream& in, const PcmLayout& layout, SampleFileDecoder::Decoded& out)
{
    const int outChannels = juce::jmin (layout.channels, 2);
    // Fits an int because checkCommon held frames to the limits, and the constructor asserts that
    // the limit fits one.
    const int frames = (int) layout.frames;

    if (! allocate (out.audio, outChannels, frames))
        return fail ("not enough memory for the sample");

    juce::HeapBlock<juce::uint8> raw;
    const int frameBytes = layout.frameBytes();
    // Each block holds whole frames with every channel in the file, even though only the first two
    // are kept.
    try { raw.malloc ((size_t) kDecodeBlockFrames * (size_t) frameBytes); }
    catch (const std::bad_alloc&) { return fail ("not enough memory for the sample"); }

    if (! in.setPosition (layout.dataOffset))
        return fail ("cannot seek to the audio data");

    for (int done = 0; done < frames;)
    {
        const int n = juce::jmin (kDecodeBlockFrames, frames - done);
        // A short read means the data stopped before the counted frames; out.audio is left partly
        // filled, and decodeAs does not pass it on.
        if (! readExact (in, raw.get(), n * frameBytes))
            return fail ("the file ended early");

        for (int ch = 0; ch < outChannels; ++ch)
        {
            auto* dest = out.audio.getWritePointer (ch, done);
            // Each channel's sample sits ch containers into the frame, and frames lie frameBytes
            // apart.
            const auto* src = raw.get() + ch * layout.bytesPerSample;
            for (int i = 0; i < n; ++i)
                dest[i] = sanitise (decodeOne (src + (size_t) i * (size_t) frameBytes, layout));
        }
        done += n;
    }

    out.sampleRate = layout.sampleRate;
    out.channelsInFile = layout.channels;
    out.framesAnnounced = layout.framesAnnounced;
    return juce::Result::ok();
}

// "25 min 3 s", or "48 s" under a minute.
juce::String minutesAndSeconds (juce::int64 seconds)
{
    // For example 1503 seconds gives "25 min 3 s".
    const auto minutes = seconds / 60;
    return (minutes > 0 ? juce::String (minutes) + " min " : juce::String()) + juce::String (seconds % 60) + " s";
}
} // namespace

juce::Result SampleFileDecoder::checkLength (juce::int64 frames, double sampleRate, const Limits& limits)
{
    const auto maxFrames = limits.maxFrames;

    if (frames <= maxFrames)
        return juce::Result::ok();

    const juce::String what = limits.forRendering ? "the input is " : "the sample is ";
    // The memory named assumes two float channels: for kMaxFrames that is 67,108,864 frames times
    // 8 bytes, 512 MiB.
    const auto canBe = limits.forRendering
                           ? juce::String (" can be rendered")
                           : " can be loaded (" + juce::String ((maxFrames * 2 * (juce::int64) sizeof (float)) >> 20) + " MiB)";

    // Without a usable rate the lengths are given in frames.
    if (! (sampleRate > 0.0))
        return fail (what + juce::String (frames) + " frames long; at most " + juce::String (maxFrames) + canBe);

    // The sample's length rounded up and the limit rounded down, so that the two never read
    // the same.
    const auto sampleSeconds = (juce::int64) std::ceil ((double) frames / sampleRate);
    // For example at 48 kHz the default limit is 1398.1 seconds, shown as 23 min 18 s, and a
    // sample of 67,200,000 frames is 1400 seconds, 23 min 20 s.
    const auto limitSeconds = (juce::int64) std::floor ((double) maxFrames / sampleRate);
    return fail (what + minutesAndSeconds (sampleSeconds) + " long; at most " + minutesAndSeconds (limitSeconds)
                 + " at " + juce::String (juce::roundToInt (sampleRate)) + " Hz" + canBe);
}

juce::Result SampleFileDecoder::checkLength (juce::int64 frames, double sampleRate)
{
    return checkLength (frames, sampleRate, { kMaxFrames, kMaxFileChannels });
}

SampleFileDecoder::SampleFileDecoder() : SampleFileDecoder (Limits { kMaxFrames, kMaxFileChannels }) {}

SampleFileDecoder::SampleFileDecoder (Limits limitsToUse) : limits (limitsToUse)
{
    // decodePcm relies on this, so that any frame count within the limit fits an int.
    jassert (limits.maxFrames <= std::numeric_limits<int>::max());
}

juce::Result SampleFileDecoder::decode (const juce::File& file, Decoded& out)
{
    const auto opened = vosk::openRegularFile (file);

    // The opener's own reason is passed on as the failure.
    if (opened.stream == nullptr)
        return fail (opened.whyNot);

    return decode (*opened.stream, out);
}

juce::Result SampleFileDecoder::decode (juce::InputStream& in, Decoded& out)
{
    const auto type = recogniseSampleFile (in);
    auto result = decodeAs (type, in, out);

    // The format is set only on success, like the rest of out.
    if (result.wasOk())
        out.format = type.format;

    return result;
}

juce::Result SampleFileDecoder::decodeAs (const SampleFileType& type, juce::InputStream& in, Decoded& out)
{
    const auto format = type.format;

    if (format == SampleFileFormat::flac)
        return decodeFlac (in, type.readableBytes, limits, out);

    if (format == SampleFileFormat::oggVorbis)
        return decodeOggVorbis (in, type.readableBytes, limits, out);

    if (format == SampleFileFormat::unknown)
        return fail ("not a WAV, AIFF, FLAC or Ogg Vorbis file");

    PcmLayout layout;
    // Any format not WAV here is AIFF or AIFC; the flag tells parseAiff whether COMM carries a
    // compression type.
    const auto parsed = format == SampleFileFormat::wav ? parseWav (in, layout, limits)
                                                        : parseAiff (in, layout, format == SampleFileFormat::aifc, limits);
    if (parsed.failed())
        return parsed;

    // Decoding into a local keeps the caller's out untouched when the read fails partway.
    Decoded decoded;
    auto result = decodePcm (in, layout, decoded);
    if (result.wasOk())
        out = std::move (decoded);
    return result;
}
