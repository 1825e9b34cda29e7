/*
 * Makes honest sample files in memory for the fuzz tests. toneAt gives one deterministic sample
 * per frame and channel. pcm16 turns those samples into interleaved 16-bit PCM, and the WAV, RF64
 * and AIFF/AIFC writers wrap it in chunks whose sizes they compute from bodies built first.
 * libvorbisenc and libFLAC take the same samples as floats or scaled integers. FlacOutput collects
 * libFLAC's output through callbacks, so the encoder can seek back and complete STREAMINFO once
 * the stream is written.
 */
#include "support/HonestSampleFiles.h"

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fuzzfiles
{
namespace
{
// A tone with a little noise under it: a pure tone compresses to almost nothing and leaves
// most of a codec's paths untried.
double toneAt (const ToneSpec& spec, int frame, int channel)
{
    // Each channel is a quarter higher than the one before: channel 0 is at 330 Hz, channel 1 at
    // 412.5 Hz.
    const double hz = 330.0 * (1.0 + 0.25 * channel);
    // An integer hash of frame and channel gives noise that is the same on every run; the operands
    // are unsigned, so the multiplications wrap.
    auto hash = ((std::uint32_t) frame * 2654435761u) ^ ((std::uint32_t) channel * 40503u);
    hash ^= hash >> 15;
    hash *= 0x2c1b3c6du;
    hash ^= hash >> 12;
    // The low 16 bits map to [-1, 1): 0 gives -1 and 0xffff gives about 0.99997, so the peak is at
    // most 0.45 + 0.03 = 0.48 of full scale.
    const double noise = (hash & 0xffff) / 32768.0 - 1.0;
    return 0.45 * std::sin (2.0 * 3.141592653589793 * hz * frame / spec.sampleRate) + 0.03 * noise;
}

// The size is a long so that libogg's header_len and body_len pass straight in.
void append (Bytes& out, const unsigned char* data, long size) { out.insert (out.end(), data, data + size); }

// Writes the low `bytes` bytes of value, so put (out, 0x1234, 2, true) appends 12 34 and put (out,
// 0x1234, 2, false) appends 34 12.
void put (Bytes& out, std::uint64_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

void putId (Bytes& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) id[i]);
}

Bytes pcm16 (const ToneSpec& spec, bool bigEndian)
{
    Bytes out;
    for (int i = 0; i < spec.frames; ++i)
        for (int ch = 0; ch < spec.channels; ++ch)
            put (out, (std::uint16_t) (std::int16_t) std::lround (toneAt (spec, i, ch) * 32767.0), 2, bigEndian);
    return out;
}

// 80-bit extended of a positive integer rate, as AIFF stores it.
void putExtended (Bytes& out, double rate)
{
    int exponent = 0;
    // frexp returns a mantissa in [0.5, 1), so the stored exponent is one less, biased by 16383,
    // and scaling by 2^64 puts the explicit leading 1 in bit 63. For 44100 the exponent is 16,
    // stored as 0x400E, and the mantissa is 0xAC44 shifted up 48 bits.
    const double mantissa = std::frexp (rate, &exponent);
    put (out, (std::uint64_t) (exponent - 1 + 16383), 2, true);
    put (out, (std::uint64_t) std::ldexp (mantissa, 64), 8, true);
}

Bytes aiffOrAifc (const ToneSpec& spec, bool aifc)
{
    const auto samples = pcm16 (spec, true);
    Bytes comm;
    put (comm, (std::uint64_t) spec.channels, 2, true);
    put (comm, (std::uint64_t) spec.frames, 4, true);
    put (comm, 16, 2, true);
    putExtended (comm, spec.sampleRate);
    if (aifc)
    {
        putId (comm, "NONE");
        put (comm, 0, 2, true); // an empty name and its pad
    }

    Bytes body;
    putId (body, aifc ? "AIFC" : "AIFF");
    if (aifc)
    {
        putId (body, "FVER");
        put (body, 4, 4, true);
        put (body, 0xA2805140, 4, true);
    }
    putId (body, "COMM");
    put (body, comm.size(), 4, true);
    body.insert (body.end(), comm.begin(), comm.end());
    putId (body, "SSND");
    // The SSND size counts the offset and block-size words written next (both 0) as well as the
    // samples.
    put (body, 8 + samples.size(), 4, true);
    put (body, 0, 8, true);
    body.insert (body.end(), samples.begin(), samples.end());

    Bytes out;
    putId (out, "FORM");
    // The FORM size counts everything after it, including the "AIFF" or "AIFC" type.
    put (out, body.size(), 4, true);
    out.insert (out.end(), body.begin(), body.end());
    return out;
}

void putWavFormat (Bytes& out, const ToneSpec& spec)
{
    putId (out, "fmt ");
    put (out, 16, 4, false);
    put (out, 1, 2, false);
    put (out, (std::uint64_t) spec.channels, 2, false);
    put (out, (std::uint64_t) spec.sampleRate, 4, false);
    // Byte rate and block align for 16-bit samples: 44100 Hz in stereo gives 176400 bytes per
    // second and 4 bytes per frame.
    put (out, (std::uint64_t) (spec.sampleRate * spec.channels * 2), 4, false);
    put (out, (std::uint64_t) (spec.channels * 2), 2, false);
    put (out, 16, 2, false);
}

struct FlacOutput
{
    Bytes bytes;
    size_t position = 0;

    static FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t n, unsigned, unsigned,
                                                 void* self)
    {
        auto& out = *static_cast<FlacOutput*> (self);
        // After a seek, a write may overwrite bytes already there, so the vector grows only when
        // the write runs past its end.
        if (out.position + n > out.bytes.size())
            out.bytes.resize (out.position + n);
        std::memcpy (out.bytes.data() + out.position, buffer, n);
        out.position += n;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    // The encoder seeks back to complete STREAMINFO once it knows the whole stream.
    static FLAC__StreamEncoderSeekStatus seek (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        static_cast<FlacOutput*> (self)->position = (size_t) offset;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus tell (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        *offset = static_cast<FlacOutput*> (self)->position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
};
} // namespace

Bytes oggVorbisTone (const ToneSpec& spec, std::uint32_t serial)
{
    vorbis_info info;
    vorbis_info_init (&info);
    // Asks for VBR at quality 0.3. Only the info has been set up at this point, so clearing it is
    // all the cleanup a failure needs.
    if (vorbis_encode_init_vbr (&info, spec.channels, spec.sampleRate, 0.3f) != 0)
    {
        vorbis_info_clear (&info);
        return {};
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, (int) serial);

    // Small pages, so that even a short tone has several for the page mutations to work on.
    constexpr int kPageFillBytes = 512;
    Bytes out;
    ogg_page page;
    ogg_packet packet;

    const auto drainPages = [&] (bool flush)
    {
        // Flushing forces out every pending packet, which puts the three headers on their own
        // pages before any audio. The fill call emits a page only once about kPageFillBytes have
        // gathered.
        while (flush ? ogg_stream_flush (&stream, &page) : ogg_stream_pageout_fill (&stream, &page, kPageFillBytes))
        {
            append (out, page.header, page.header_len);
            append (out, page.body, page.body_len);
        }
    };

    ogg_packet identification, commentPacket, setup;
    vorbis_analysis_headerout (&dsp, &comment, &identification, &commentPacket, &setup);
    ogg_stream_packetin (&stream, &identification);
    ogg_stream_packetin (&stream, &commentPacket);
    ogg_stream_packetin (&stream, &setup);
    drainPages (true);

    constexpr int kChunk = 1024;
    for (int done = 0;;)
    {
        // Each chunk is at most kChunk frames. For 4410 frames the passes take 1024 four times,
        // then 314, then 0.
        const int n = std::min (kChunk, spec.frames - done);
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer (&dsp, n);
            for (int ch = 0; ch < spec.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer[ch][i] = (float) toneAt (spec, done + i, ch);
        }
        // The pass with n 0 still runs the block loop below, so the blocks left at the end of the
        // stream are encoded before the break.
        vorbis_analysis_wrote (&dsp, std::max (n, 0)); // 0 ends the stream

        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            while (vorbis_bitrate_flushpacket (&dsp, &packet))
            {
                ogg_stream_packetin (&stream, &packet);
                drainPages (false);
            }
        }
        if (n <= 0)
            break;
        done += n;
    }
    // Writes out the last partial page.
    drainPages (true);

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    return out;
}

Bytes flacTone (const ToneSpec& spec, int bitsPerSample, int blockSize)
{
    auto* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        return {};

    FLAC__stream_encoder_set_channels (encoder, (unsigned) spec.channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned) bitsPerSample);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) spec.sampleRate);
    FLAC__stream_encoder_set_blocksize (encoder, (unsigned) blockSize);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, (FLAC__uint64) spec.frames);

    FlacOutput output;
    // No metadata callback is given: the seek and tell callbacks are enough for the encoder to
    // rewrite STREAMINFO in place.
    bool ok = FLAC__stream_encoder_init_stream (encoder, FlacOutput::write, FlacOutput::seek, FlacOutput::tell, nullptr, &output)
              == FLAC__STREAM_ENCODER_INIT_STATUS_OK;

    // Full scale for the sample size: 32767 for 16 bits, 8388607 for 24.
    const double scale = std::ldexp (1.0, bitsPerSample - 1) - 1.0;
    std::vector<FLAC__int32> interleaved;
    for (int i = 0; i < spec.frames; ++i)
        for (int ch = 0; ch < spec.channels; ++ch)
            interleaved.push_back ((FLAC__int32) std::lround (toneAt (spec, i, ch) * scale));

    // The count is in frames per channel, not in interleaved samples.
    ok = ok && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned) spec.frames);
    // finish is called first, so it still runs when an earlier step failed; any failure makes the
    // result empty.
    ok = FLAC__stream_encoder_finish (encoder) && ok;
    FLAC__stream_encoder_delete (encoder);
    return ok ? output.bytes : Bytes {};
}

Bytes wavTone (const ToneSpec& spec)
{
    const auto samples = pcm16 (spec, false);
    Bytes out;
    putId (out, "RIFF");
    // The RIFF size is "WAVE" (4) + fmt chunk (8 + 16) + data header (8) + samples. The default
    // spec's 17640 sample bytes give 17676.
    put (out, 4 + 24 + 8 + samples.size(), 4, false);
    putId (out, "WAVE");
    putWavFormat (out, spec);
    putId (out, "data");
    put (out, samples.size(), 4, false);
    out.insert (out.end(), samples.begin(), samples.end());
    return out;
}

Bytes rf64Tone (const ToneSpec& spec)
{
    const auto samples = pcm16 (spec, false);
    Bytes out;
    putId (out, "RF64");
    // 0xffffffff in the RIFF and data sizes means the real sizes are in ds64.
    put (out, 0xffffffff, 4, false);
    putId (out, "WAVE");
    putId (out, "ds64");
    // The ds64 body is three 64-bit sizes plus a 32-bit table count: 8 + 8 + 8 + 4 = 28.
    put (out, 28, 4, false);
    // "WAVE" (4) + ds64 chunk (8 + 28) + fmt chunk (24) + data header (8) + samples.
    put (out, 4 + 36 + 24 + 8 + samples.size(), 8, false); // RIFF size
    put (out, samples.size(), 8, false);                   // data size
    put (out, (std::uint64_t) spec.frames, 8, false);       // sample count
    put (out, 0, 4, false);                                // no table
    putWavFormat (out, spec);
    putId (out, "data");
    put (out, 0xffffffff, 4, false);
    out.insert (out.end(), samples.begin(), samples.end());
    return out;
}

Bytes aiffTone (const ToneSpec& spec) { return aiffOrAifc (spec, false); }
Bytes aifcTone (const ToneSpec& spec) { return aiffOrAifc (spec, true); }

Bytes joined (const std::vector<Bytes>& files)
{
    Bytes out;
    // Plain concatenation in the order given, with nothing between the files.
    for (const auto& f : files)
        out.insert (out.end(), f.begin(), f.end());
    return out;
}
} // namespace fuzzfiles
