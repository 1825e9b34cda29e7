#include "engine/texture/SampleFileDecoder.h"

#include "engine/texture/SampleFileFormat.h"
#include "framework/files/VoskRegularFile.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <new>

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
    juce::int64 framesAnnounced = 0;

    int frameBytes() const noexcept { return channels * bytesPerSample; }
};

constexpr juce::int64 kChunkHeaderBytes = 8;
constexpr int kDecodeBlockFrames = 16384;

bool readExact (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}

bool idIs (const char* id, const char* tag) { return std::memcmp (id, tag, 4) == 0; }

juce::Result fail (const juce::String& why) { return juce::Result::fail (why); }

// Integer samples of a depth that is not a whole number of bytes are stored left-justified
// in the bytes that hold them, so they read as samples of that many bytes.
bool isIntegerDepth (int bits) { return (bits >= 1 && bits <= 32) || bits == 64; }
int containerBytes (int bits) { return (bits + 7) / 8; }

juce::Result unsupportedDepth (int bits, bool floatingPoint)
{
    return fail (juce::String (bits) + "-bit " + (floatingPoint ? "floating-point " : "") + "samples are not supported");
}

// 80-bit IEEE extended, as AIFF stores its sample rate.
double readExtended (const juce::uint8* b)
{
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    juce::uint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | b[2 + i];

    if (exponent == 0 && mantissa == 0)
        return 0.0;
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();

    const double value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

juce::Result checkCommon (PcmLayout& layout, juce::int64 fileLength, juce::int64 dataBytes,
                          const SampleFileDecoder::Limits& limits)
{
    if (layout.channels < 1 || layout.channels > limits.maxFileChannels)
        return fail ("unsupported channel count " + juce::String (layout.channels));

    if (! (layout.sampleRate >= SampleFileDecoder::kMinSampleRateHz
           && layout.sampleRate <= SampleFileDecoder::kMaxSampleRateHz))
        return fail ("unsupported sample rate");

    // An AIFF counts its frames in COMM; more than SSND holds is a file cut short, as a WAV
    // whose data chunk announces more than the file holds.
    const auto announced = juce::jmax ((juce::int64) 0, dataBytes) / layout.frameBytes();
    layout.framesAnnounced = layout.frames < 0 ? announced : layout.frames;

    // What the file can actually hold bounds the length, whatever the header claims.
    dataBytes = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, fileLength - layout.dataOffset), dataBytes);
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

        pos = dataStart + (juce::int64) size + (juce::int64) (size & 1u);
    }

    if (! haveFormat || ! haveData)
        return fail ("no format or data chunk");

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
    layout.frames = -1;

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
            const int needed = isAifc ? 22 : 18;
            if (size < (juce::uint32) needed || ! readExact (in, c, needed))
                return fail ("bad COMM chunk");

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

            const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (s);
            layout.dataOffset = dataStart + 8 + offset;
            dataBytes = (juce::int64) size - 8 - offset;
            haveData = true;
        }

        pos = dataStart + (juce::int64) size + (juce::int64) (size & 1u);
    }

    if (! haveComm || ! haveData)
        return fail ("no COMM or SSND chunk");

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
            return ((int) p[0] - 128) * (1.0f / 128.0f);

        case Encoding::pcmSigned:
        {
            juce::uint64 raw = 0;
            const int n = layout.bytesPerSample;
            for (int i = 0; i < n; ++i)
                raw = (raw << 8) | p[layout.bigEndian ? i : n - 1 - i];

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
            return (float) juce::jlimit (-1.0e6, 1.0e6, std::isfinite (d) ? d : 0.0);
        }
    }
    return 0.0f;
}

float sanitise (float x)
{
    return std::isfinite (x) ? juce::jlimit (-SampleFileDecoder::kMaxMagnitude, SampleFileDecoder::kMaxMagnitude, x) : 0.0f;
}

bool allocate (juce::AudioBuffer<float>& buffer, int channels, int frames)
{
    try
    {
        buffer.setSize (channels, frames, false, true, false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

juce::Result decodePcm (juce::InputStream& in, const PcmLayout& layout, SampleFileDecoder::Decoded& out)
{
    const int outChannels = juce::jmin (layout.channels, 2);
    const int frames = (int) layout.frames;

    if (! allocate (out.audio, outChannels, frames))
        return fail ("not enough memory for the sample");

    juce::HeapBlock<juce::uint8> raw;
    const int frameBytes = layout.frameBytes();
    try { raw.malloc ((size_t) kDecodeBlockFrames * (size_t) frameBytes); }
    catch (const std::bad_alloc&) { return fail ("not enough memory for the sample"); }

    if (! in.setPosition (layout.dataOffset))
        return fail ("cannot seek to the audio data");

    for (int done = 0; done < frames;)
    {
        const int n = juce::jmin (kDecodeBlockFrames, frames - done);
        if (! readExact (in, raw.get(), n * frameBytes))
            return fail ("the file ended early");

        for (int ch = 0; ch < outChannels; ++ch)
        {
            auto* dest = out.audio.getWritePointer (ch, done);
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

// Passes reads through and notes when, once watching, the decoder asks for bytes past the end:
// from then on it can only hand out what it has already buffered.
class EndWatcher final : public juce::InputStream
{
public:
    explicit EndWatcher (juce::InputStream* sourceToOwn) : source (sourceToOwn) {}

    void startWatching() noexcept { watching = true; }
    bool ranOut() const noexcept { return ranOutOfBytes; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        ranOutOfBytes = ranOutOfBytes || (watching && exhausted);
        return exhausted;
    }

    int read (void* dest, int numBytes) override
    {
        const int got = source->read (dest, numBytes);
        ranOutOfBytes = ranOutOfBytes || (watching && numBytes > 0 && got <= 0);
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    bool watching = false, ranOutOfBytes = false;
};

// A block at a time, so that a header that lies costs no more than the audio that comes.
constexpr int kCompressedBlockFrames = 8192;
// Read on after the decoder ran out of bytes: more than JUCE's Ogg reader holds back (4096
// frames).
constexpr int kFramesHeldBack = 8192;
// Room made at first: a header promising more per byte than this is believed only as far as
// the audio really comes.
constexpr juce::int64 kFramesPerCompressedByteAtFirst = 64;

juce::int64 framesAtFirst (juce::int64 fileBytes)
{
    return juce::jmax ((juce::int64) kCompressedBlockFrames, fileBytes * kFramesPerCompressedByteAtFirst);
}

bool resize (juce::AudioBuffer<float>& buffer, juce::int64 frames)
{
    try
    {
        buffer.setSize (buffer.getNumChannels(), (int) frames, true, false, false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// JUCE's Ogg reader fills with silence what a file cut short no longer holds, as far
// as its header says. Reads block by block instead, making room as the audio comes, and stops
// soon after the decoder ran out of bytes. `audio` comes with its channels and no frames.
juce::Result readWhatTheFileHolds (juce::AudioFormatReader& reader, EndWatcher& watcher, juce::int64 fileBytes,
                                   juce::AudioBuffer<float>& audio)
{
    const auto announced = reader.lengthInSamples;
    const auto channels = audio.getNumChannels();
    auto stopAt = announced;
    juce::int64 done = 0, ranOutIn = -1;

    if (! resize (audio, juce::jmin (announced, framesAtFirst (fileBytes))))
        return fail ("not enough memory for the sample");

    watcher.startWatching();

    while (done < stopAt)
    {
        const auto n = (int) juce::jmin ((juce::int64) kCompressedBlockFrames, stopAt - done);

        if (done + n > audio.getNumSamples()
            && ! resize (audio, juce::jmin (announced, juce::jmax (done + n, 2 * (juce::int64) audio.getNumSamples()))))
            return fail ("not enough memory for the sample");

        float* dest[2] = { audio.getWritePointer (0, (int) done), channels > 1 ? audio.getWritePointer (1, (int) done) : nullptr };

        if (! reader.read (dest, channels, done, n))
            return fail ("the file cannot be decoded");

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                dest[ch][i] = sanitise (dest[ch][i]);

        if (watcher.ranOut() && ranOutIn < 0)
        {
            ranOutIn = done;
            stopAt = juce::jmin (announced, done + n + kFramesHeldBack);
        }

        done += n;
    }

    if (done < announced)
    {
        // What came after the decoder ran out is the silence it fills in, not the file's.
        while (done > ranOutIn && audio.getMagnitude ((int) done - 1, 1) == 0.0f)
            --done;

        if (done == 0)
            return fail ("the file holds no audio");
    }

    if (! resize (audio, done))
        return fail ("not enough memory for the sample");

    return juce::Result::ok();
}

// What a compressed stream's header announces, checked before anything is allocated for it.
juce::Result checkCompressedStream (int channels, double sampleRate, juce::int64 frames, juce::int64 readableBytes,
                                   const SampleFileDecoder::Limits& limits)
{
    if (channels < 1 || channels > limits.maxFileChannels)
        return fail ("unsupported channel count " + juce::String (channels));
    if (! (sampleRate >= SampleFileDecoder::kMinSampleRateHz && sampleRate <= SampleFileDecoder::kMaxSampleRateHz))
        return fail ("unsupported sample rate");
    if (frames <= 0)
        return fail ("the file holds no audio");
    if (const auto length = SampleFileDecoder::checkLength (frames, sampleRate, limits); length.failed())
        return length;
    if (frames > readableBytes * SampleFileDecoder::kMaxFramesPerCompressedByte)
        return fail ("the header claims more audio than the file holds");

    return juce::Result::ok();
}

void sanitiseAll (juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* d = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            d[i] = sanitise (d[i]);
    }
}

// FLAC through libFLAC itself rather than JUCE's reader, which scales every frame by the
// stream's bit depth: a frame at another depth came out as silence or as full-scale noise.
// Such a frame, or one with another channel count, is refused. Samples come out as JUCE's
// reader gives them (left-justified in 32 bits, times 1 / 0x7fffffff), gaps as silence.
class FlacStreamDecoding
{
public:
    FlacStreamDecoding (juce::InputStream& source, juce::int64 readableBytes, const SampleFileDecoder::Limits& limitsToUse)
        : stream (&source, 0, readableBytes, false), readable (readableBytes), limits (limitsToUse)
    {
    }

    juce::Result decode (SampleFileDecoder::Decoded& out)
    {
        if (! run (Pass::metadataOnly) || sampleRate <= 0.0)
            return fail ("the FLAC file cannot be read");

        // A stream that does not say its length is counted first, as JUCE's reader does;
        // the readable bytes bound the count.
        if (totalFrames == 0)
        {
            run (Pass::counting);
            totalFrames = counted;
            if (refusal.isNotEmpty())
                return fail (refusal);
        }

        if (const auto checked = checkCompressedStream (channels, sampleRate, totalFrames, readable, limits); checked.failed())
            return checked;

        // Room is made as the frames come: a header may announce far more than the file holds.
        SampleFileDecoder::Decoded decoded;
        if (! allocate (decoded.audio, juce::jmin (channels, 2), (int) juce::jmin (totalFrames, framesAtFirst (readable))))
            return fail ("not enough memory for the sample");

        audio = &decoded.audio;
        run (Pass::decoding);

        if (refusal.isNotEmpty())
            return fail (refusal);
        if (written == 0)
            return fail ("the file holds no audio");
        if (! resize (decoded.audio, written))
            return fail ("not enough memory for the sample");

        sanitiseAll (decoded.audio);
        decoded.sampleRate = sampleRate;
        decoded.channelsInFile = channels;
        decoded.framesAnnounced = totalFrames;
        out = std::move (decoded);
        return juce::Result::ok();
    }

private:
    enum class Pass { metadataOnly, counting, decoding };

    // One decoder from the stream's start; false when it could not start.
    bool run (Pass pass)
    {
        current = pass;
        if (! stream.setPosition (0))
            return false;

        auto* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return false;

        const bool started = FLAC__stream_decoder_init_stream (decoder, readCallback, nullptr, nullptr, nullptr, eofCallback,
                                                               writeCallback, metadataCallback, errorCallback, this)
                             == FLAC__STREAM_DECODER_INIT_STATUS_OK;
        if (started)
        {
            if (pass == Pass::metadataOnly)
                FLAC__stream_decoder_process_until_end_of_metadata (decoder);
            else
                FLAC__stream_decoder_process_until_end_of_stream (decoder);
        }

        FLAC__stream_decoder_delete (decoder);
        return started;
    }

    bool takeFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        if ((int) frame.header.bits_per_sample != bitsPerSample)
        {
            refusal = "FLAC frames of " + juce::String (frame.header.bits_per_sample) + "-bit samples in a stream of "
                    + juce::String (bitsPerSample) + "-bit samples are not supported";
            return false;
        }

        if ((int) frame.header.channels != channels)
        {
            refusal = "FLAC frames of " + juce::String (frame.header.channels) + " channels in a stream of "
                    + juce::String (channels) + " channels are not supported";
            return false;
        }

        if (current == Pass::counting)
        {
            counted += frame.header.blocksize;
            // Past the limit the count is already an answer.
            return counted <= limits.maxFrames;
        }

        const auto n = (int) juce::jmin ((juce::int64) frame.header.blocksize, totalFrames - written);

        if (written + n > audio->getNumSamples()
            && ! resize (*audio, juce::jmin (totalFrames, juce::jmax (written + n, 2 * (juce::int64) audio->getNumSamples()))))
        {
            refusal = "not enough memory for the sample";
            return false;
        }

        const int shift = 32 - bitsPerSample;
        constexpr float scale = 1.0f / (float) 0x7fffffff;

        for (int ch = 0; ch < audio->getNumChannels(); ++ch)
        {
            auto* dest = audio->getWritePointer (ch, (int) written);
            for (int i = 0; i < n; ++i)
                dest[i] = (float) (juce::int32) ((juce::uint32) buffer[ch][i] << shift) * scale;
        }

        written += n;
        return written < totalFrames;
    }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto& in = static_cast<FlacStreamDecoding*> (self)->stream;
        *bytes = (size_t) juce::jmax (0, in.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20)));
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacStreamDecoding*> (self)->stream.isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self)
    {
        return static_cast<FlacStreamDecoding*> (self)->takeFrame (*frame, buffer) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                                 : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        auto& d = *static_cast<FlacStreamDecoding*> (self);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d.current != Pass::metadataOnly)
            return;

        const auto& info = metadata->data.stream_info;
        d.sampleRate = info.sample_rate;
        d.channels = (int) info.channels;
        d.bitsPerSample = (int) info.bits_per_sample;
        d.totalFrames = (juce::int64) info.total_samples;
    }

    // A damaged frame is left silent, as JUCE's reader leaves it.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::SubregionStream stream;
    const juce::int64 readable;
    const SampleFileDecoder::Limits limits;
    Pass current = Pass::metadataOnly;
    double sampleRate = 0.0;
    int channels = 0, bitsPerSample = 0;
    juce::int64 totalFrames = 0, counted = 0, written = 0;
    juce::AudioBuffer<float>* audio = nullptr;
    juce::String refusal;
};

// "25 min 3 s", or "48 s" under a minute.
juce::String minutesAndSeconds (juce::int64 seconds)
{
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
    const auto canBe = limits.forRendering
                           ? juce::String (" can be rendered")
                           : " can be loaded (" + juce::String ((maxFrames * 2 * (juce::int64) sizeof (float)) >> 20) + " MiB)";

    if (! (sampleRate > 0.0))
        return fail (what + juce::String (frames) + " frames long; at most " + juce::String (maxFrames) + canBe);

    // The sample's length rounded up and the limit rounded down, so that the two never read
    // the same.
    const auto sampleSeconds = (juce::int64) std::ceil ((double) frames / sampleRate);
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
    jassert (limits.maxFrames <= std::numeric_limits<int>::max());

   #if JUCE_USE_OGGVORBIS
    oggVorbisFormat = std::make_unique<juce::OggVorbisAudioFormat>();
   #endif
}

juce::Result SampleFileDecoder::decode (const juce::File& file, Decoded& out)
{
    const auto opened = vosk::openRegularFile (file);

    if (opened.stream == nullptr)
        return fail (opened.whyNot);

    return decode (*opened.stream, out);
}

juce::Result SampleFileDecoder::decode (juce::InputStream& in, Decoded& out)
{
    const auto type = recogniseSampleFile (in);
    auto result = decodeAs (type, in, out);

    if (result.wasOk())
        out.format = type.format;

    return result;
}

juce::Result SampleFileDecoder::decodeAs (const SampleFileType& type, juce::InputStream& in, Decoded& out)
{
    const auto format = type.format;

    if (format == SampleFileFormat::flac)
        return FlacStreamDecoding (in, type.readableBytes, limits).decode (out);

    if (format == SampleFileFormat::oggVorbis)
        return decodeWithJuceReader (oggVorbisFormat.get(), in, type.readableBytes, out);

    if (format == SampleFileFormat::unknown)
        return fail ("not a WAV, AIFF, FLAC or Ogg Vorbis file");

    PcmLayout layout;
    const auto parsed = format == SampleFileFormat::wav ? parseWav (in, layout, limits)
                                                        : parseAiff (in, layout, format == SampleFileFormat::aifc, limits);
    if (parsed.failed())
        return parsed;

    Decoded decoded;
    auto result = decodePcm (in, layout, decoded);
    if (result.wasOk())
        out = std::move (decoded);
    return result;
}

juce::Result SampleFileDecoder::decodeWithJuceReader (juce::AudioFormat* format, juce::InputStream& in,
                                                     juce::int64 readableBytes, Decoded& out)
{
    if (format == nullptr)
        return fail ("this audio format is not built in");

    // The reader owns what it is given: a view of the borrowed stream, no longer than it may read.
    auto* watcher = new EndWatcher (new juce::SubregionStream (&in, 0, readableBytes, false));
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (watcher, true));

    if (reader == nullptr)
        return fail ("the " + format->getFormatName() + " cannot be read");

    const auto checked = checkCompressedStream ((int) reader->numChannels, reader->sampleRate, reader->lengthInSamples,
                                                readableBytes, limits);
    if (checked.failed())
        return checked;

    Decoded decoded;
    decoded.audio.setSize (juce::jmin ((int) reader->numChannels, 2), 0);

    if (const auto read = readWhatTheFileHolds (*reader, *watcher, readableBytes, decoded.audio); read.failed())
        return read;

    decoded.channelsInFile = (int) reader->numChannels;
    decoded.framesAnnounced = reader->lengthInSamples;
    decoded.sampleRate = reader->sampleRate;
    out = std::move (decoded);
    return juce::Result::ok();
}
