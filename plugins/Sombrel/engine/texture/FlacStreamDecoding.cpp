#include "engine/texture/FlacStreamDecoding.h"

#include "engine/texture/SampleDecodingSupport.h"

#include <FLAC/stream_decoder.h>

using namespace sampledecoding;

namespace
{
// A FLAC frame of 65535 samples of 8 channels of 32 bits stored verbatim takes 2 MiB.
constexpr juce::int64 kMaxBytesBetweenFrames = (juce::int64) 16 << 20;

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
            lengthUnknown = true;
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
        bytesSinceFrame = 0;
        tookFrame = false;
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
        bytesSinceFrame = 0;
        tookFrame = true;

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
        auto& d = *static_cast<FlacStreamDecoding*> (self);

        // A stream that does not say its length is read to the end of the file; where no frame
        // has come for longer than any frame can be, what follows is not audio (a tail of
        // zeros), and searching it for the next frame would take seconds per gigabyte.
        if (d.lengthUnknown && d.tookFrame && d.bytesSinceFrame > kMaxBytesBetweenFrames)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        *bytes = (size_t) juce::jmax (0, d.stream.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20)));
        d.bytesSinceFrame += (juce::int64) *bytes;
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
    juce::int64 totalFrames = 0, counted = 0, written = 0, bytesSinceFrame = 0;
    bool lengthUnknown = false, tookFrame = false;
    juce::AudioBuffer<float>* audio = nullptr;
    juce::String refusal;
};
} // namespace

juce::Result decodeFlac (juce::InputStream& contents, juce::int64 readableBytes, const SampleFileDecoder::Limits& limits,
                         SampleFileDecoder::Decoded& out)
{
    return FlacStreamDecoding (contents, readableBytes, limits).decode (out);
}
