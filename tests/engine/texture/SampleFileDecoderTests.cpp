/*
 * Checks SampleFileDecoder::decode against files built byte by byte with the testfiles helpers or
 * written by JUCE's FLAC and Ogg Vorbis writers, all placed in a TempFolder. Each test runs a
 * table of cases through one decoder object that is reused from file to file. It compares the
 * returned Result, the decoded AudioBuffer, its sample rate and the decoder's reports
 * (framesAnnounced, damagedStretches, damageSkipped) with what each case expects. Many cases also
 * time the call against ten seconds, and one test measures peak memory, so a header that makes a
 * reader loop or allocate what it claims fails the test instead of stalling it. Two tests run
 * readSampleLoopPoints on the same files so its cost is measured along with the decode.
 */
#include "engine/texture/SampleFileDecoder.h"
#include "engine/texture/SampleLoopReader.h"
#include "support/CraftedSampleFiles.h"
#include "support/PeakMemory.h"
#include "support/UnreadablePaths.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <unistd.h>

using namespace testfiles;

namespace
{
// Test signal for the crafted files: a sawtooth of period 64 frames rising from 0 to 63/128,
// negated on channel 1 so a swapped or dropped channel shows. For example, i = 70 on channel 1
// gives -(70 % 64) / 128 = -6/128 = -0.046875. Every value is a multiple of 1/128, so it lands
// exactly on the steps of 8-bit PCM.
double ramp (int i, int ch) { return (ch == 0 ? 1.0 : -1.0) * (i % 64) / 128.0; }
} // namespace

// Every row is written under the same name "x.wav" whatever its format, so only the bytes can tell
// the decoder how to read it.
TEST (SampleFileDecoder, DecodesEverySupportedLayout)
{
    TempFolder tmp;
    SampleFileDecoder decoder;
    constexpr int frames = 300;

    struct Case
    {
        const char* name;
        Bytes file;
        int channels; // as decoded (at most 2)
        double rate;
        double tolerance; // quantisation step of the format
    };

    // The extra 3 given to wavFormat is the IEEE float format tag; the two booleans of pcm are
    // big-endian and float, so "sowt" is little-endian 16-bit data, and aiff's trailing true makes
    // an AIFC form.
    const std::vector<Case> cases {
        { "wav 8-bit mono", riff ({ wavFormat (1, 22050, 8), wavData (frames, 1, 8, ramp) }), 1, 22050, 1.0 / 128 },
        { "wav 16-bit stereo", riff ({ wavFormat (2, 44100, 16), wavData (frames, 2, 16, ramp) }), 2, 44100, 1.0 / 32768 },
        { "wav 24-bit stereo", riff ({ wavFormat (2, 48000, 24), wavData (frames, 2, 24, ramp) }), 2, 48000, 1.0e-6 },
        { "wav 32-bit int mono", riff ({ wavFormat (1, 96000, 32), wavData (frames, 1, 32, ramp) }), 1, 96000, 1.0e-6 },
        { "wav 32-bit float", riff ({ wavFormat (2, 48000, 32, 3), wavData (frames, 2, 32, ramp, true) }), 2, 48000, 1.0e-7 },
        { "wav 64-bit float", riff ({ wavFormat (1, 48000, 64, 3), wavData (frames, 1, 64, ramp, true) }), 1, 48000, 1.0e-7 },
        { "wav extensible PCM", riff ({ wavExtensibleFormat (2, 44100, 16, 1), wavData (frames, 2, 16, ramp) }), 2, 44100, 1.0 / 32768 },
        { "wav four channels plays the first two", riff ({ wavFormat (4, 44100, 16), wavData (frames, 4, 16, ramp) }), 2, 44100, 1.0 / 32768 },
        { "aiff 16-bit", aiff ({ aiffComm (2, frames, 16, 44100.0), aiffSound (pcm (frames, 2, 16, true, false, ramp)) }), 2, 44100, 1.0 / 32768 },
        { "aiff 24-bit mono", aiff ({ aiffComm (1, frames, 24, 48000.0), aiffSound (pcm (frames, 1, 24, true, false, ramp)) }), 1, 48000, 1.0e-6 },
        { "aifc sowt", aiff ({ aiffComm (2, frames, 16, 44100.0, "sowt"), aiffSound (pcm (frames, 2, 16, false, false, ramp)) }, true), 2, 44100, 1.0 / 32768 },
        { "aifc fl32", aiff ({ aiffComm (1, frames, 32, 32000.0, "fl32"), aiffSound (pcm (frames, 1, 32, true, true, ramp)) }, true), 1, 32000, 1.0e-7 },
    };

    for (const auto& c : cases)
    {
        SampleFileDecoder::Decoded out;
        const auto result = decoder.decode (write (tmp.dir, "x.wav", c.file), out);
        // ASSERT rather than EXPECT: the checks below read out.audio, which is meaningless after a
        // failed decode.
        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (out.audio.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (out.audio.getNumSamples(), frames) << c.name;
        EXPECT_DOUBLE_EQ (out.sampleRate, c.rate) << c.name;

        // Spot-checks every seventh frame of each decoded channel; the extra 1e-9 keeps an exact
        // float result that sits right on the format's step from failing on rounding.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; i += 7)
                ASSERT_NEAR (out.audio.getSample (ch, i), ramp (i, ch), c.tolerance + 1.0e-9) << c.name << " ch " << ch << " at " << i;
    }
}

TEST (SampleFileDecoder, RejectsOrBoundsHostileHeaders)
{
    TempFolder tmp;
    SampleFileDecoder decoder;
    // Channel index and frame index are ignored: every hostile file holds digital silence.
    const auto silence = [] (int, int) { return 0.0; };

    // 20482 channels: a frame wider than JUCE's reader buffer made it spin forever.
    Chunk manyChannels = wavFormat (1, 44100, 16);
    // Bytes 2 and 3 of a WAV fmt chunk hold the channel count, low byte first, so 0x02 then 0x50
    // makes 0x5002.
    manyChannels.data[2] = 0x02; manyChannels.data[3] = 0x50;

    // Format tag 3 marks IEEE float, which 16-bit samples do not come in.
    Chunk floatButSixteenBits = wavFormat (1, 44100, 16, 3);
    Chunk badBlockAlign = wavFormat (2, 44100, 16);
    // Block align is bytes 12 and 13 of the fmt chunk; a stereo 16-bit frame is 4 bytes, so 3
    // contradicts the other fields.
    badBlockAlign.data[12] = 3;

    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
        int frames; // when ok
    };

    // Refused rows carry 0 frames because their count is never read; the two accepted ones must
    // stop at the bytes actually present, 100 and 50 frames.
    const std::vector<Case> cases {
        { "20482 channels", riff ({ manyChannels, wavData (64, 1, 16, silence) }), false, 0 },
        { "float flag on 16-bit data", riff ({ floatButSixteenBits, wavData (64, 1, 16, silence) }), false, 0 },
        { "block align disagrees", riff ({ badBlockAlign, wavData (64, 2, 16, silence) }), false, 0 },
        { "12-bit PCM whose block size says one byte", riff ({ wavFormat (1, 44100, 12), wavData (64, 1, 16, silence) }), false, 0 },
        { "sample rate 0", riff ({ wavFormat (1, 0, 16), wavData (64, 1, 16, silence) }), false, 0 },
        { "compressed format tag", riff ({ wavFormat (1, 44100, 16, 2), wavData (64, 1, 16, silence) }), false, 0 },
        { "no data chunk", riff ({ wavFormat (1, 44100, 16) }), false, 0 },
        { "empty data chunk", riff ({ wavFormat (1, 44100, 16), { "data", {} } }), false, 0 },
        { "text file", Bytes (200, 'a'), false, 0 },
        { "RF64 is not trusted", [] { auto b = riff ({ wavFormat (1, 44100, 16), wavData (8, 1, 16, [] (int, int) { return 0.0; }) }); std::memcpy (b.data(), "RF64", 4); return b; }(), false, 0 },
        // A data size of almost 4 GiB in a small file: only what is there is read.
        { "data chunk claims 4 GiB", riff ({ wavFormat (1, 44100, 16), { "data", pcm (100, 1, 16, false, false, silence), 0xfffffff0u } }), true, 100 },
        { "AIFF claims two billion frames", aiff ({ aiffComm (1, 2'000'000'000u, 16, 44100.0), aiffSound (pcm (50, 1, 16, true, false, silence)) }), true, 50 },
        { "AIFF 20482 channels", aiff ({ aiffComm (20482, 10, 16, 44100.0), aiffSound (Bytes (64, 0)) }), false, 0 },
        { "AIFF unknown compression", aiff ({ aiffComm (1, 10, 16, 44100.0, "ima4"), aiffSound (Bytes (64, 0)) }, true), false, 0 },
        { "AIFF infinite sample rate", [] { auto c = aiffComm (1, 10, 16, 44100.0); c.data[8] = 0x7f; c.data[9] = 0xff; return aiff ({ c, aiffSound (Bytes (64, 0)) }); }(), false, 0 },
        // 65535 markers claimed took JUCE's AIFF reader seconds to open.
        { "AIFF marker count 65535", aiff ({ aiffComm (1, 20, 16, 44100.0), mark ({ { 1, 2, "" } }, 65535), aiffSound (Bytes (40, 0)) }), true, 20 },
    };

    for (const auto& c : cases)
    {
        SampleFileDecoder::Decoded out;
        // Only the decode call is timed, so building and writing the file does not count toward
        // the limit.
        const auto started = std::chrono::steady_clock::now();
        const auto result = decoder.decode (write (tmp.dir, "hostile.wav", c.file), out);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        EXPECT_EQ (result.wasOk(), c.ok) << c.name << ": " << result.getErrorMessage();
        EXPECT_LT (seconds, 10.0) << c.name; // for a hang: milliseconds are expected
        // The frame count is compared only when the case and the decoder both report success, so a
        // wrong refusal is reported once, by the EXPECT above, rather than again with a count from
        // an empty buffer.
        if (c.ok && result.wasOk())
        {
            EXPECT_EQ (out.audio.getNumSamples(), c.frames) << c.name;
        }
        // Every refusal must carry a reason that can be shown to the user.
        if (! c.ok)
        {
            EXPECT_FALSE (result.getErrorMessage().isEmpty()) << c.name;
        }
    }
}

TEST (SampleFileDecoder, TurnsNonFiniteValuesIntoSilence)
{
    TempFolder tmp;
    SampleFileDecoder decoder;
    // Frame i of the one-channel file holds specials[i]: NaN, +inf and -inf must become 0, 1e30 is
    // finite but far above full scale, and 0.25 is an ordinary value.
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e30f, 0.25f };
    const auto gen = [&] (int i, int) { return (double) specials[i]; };

    SampleFileDecoder::Decoded out;
    ASSERT_TRUE (decoder.decode (write (tmp.dir, "nan.wav", riff ({ wavFormat (1, 44100, 32, 3), wavData (5, 1, 32, gen, true) })), out).wasOk());
    EXPECT_EQ (out.audio.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.audio.getSample (0, 1), 0.0f);
    EXPECT_EQ (out.audio.getSample (0, 2), 0.0f);
    // The huge finite value is only required to be bounded by kMaxMagnitude, not zeroed.
    EXPECT_LE (std::abs (out.audio.getSample (0, 3)), SampleFileDecoder::kMaxMagnitude);
    // An in-range float comes back unchanged, so the decoder does not rescale float data.
    EXPECT_EQ (out.audio.getSample (0, 4), 0.25f);
}

TEST (SampleFileDecoder, ReadsFlacAndOggThroughTheirReaders)
{
    TempFolder tmp;
    SampleFileDecoder decoder;
    constexpr int frames = 4410;

    // A 0.5-amplitude sine with channel 1 inverted, so the comparison on channel 1 would catch a
    // channel swap.
    juce::AudioBuffer<float> source (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        source.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
        source.setSample (1, i, -0.5f * (float) std::sin (i * 0.05));
    }

    struct Case { const char* name; std::unique_ptr<juce::AudioFormat> format; int bits; double tolerance; };
    Case cases[] = {
        { "flac.flac", std::make_unique<juce::FlacAudioFormat>(), 16, 1.0e-4 },
        { "ogg.ogg", std::make_unique<juce::OggVorbisAudioFormat>(), 16, 0.1 },
    };

    for (auto& c : cases)
    {
        const auto file = tmp.dir.getChildFile (c.name);
        {
            // The writer lives in its own block so that it is destroyed, and the file finished,
            // before the decoder opens it. Quality option index 5 is used when the format offers
            // any options, otherwise 0.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                c.format->createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, c.bits, {}, c.format->getQualityOptions().size() > 0 ? 5 : 0));
            ASSERT_NE (writer, nullptr) << c.name;
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (source, 0, frames)) << c.name;
        }

        SampleFileDecoder::Decoded out;
        const auto result = decoder.decode (file, out);
        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (out.audio.getNumChannels(), 2) << c.name;
        // Encoded lengths may differ from the source by up to 64 frames.
        EXPECT_NEAR (out.audio.getNumSamples(), frames, 64) << c.name;
        EXPECT_DOUBLE_EQ (out.sampleRate, 44100.0) << c.name;
        // Compares frames 1000 to 1099 of channel 1 only; the bound is 1e-4 for FLAC, which stores
        // these 16-bit samples losslessly, and 0.1 for lossy Vorbis.
        for (int i = 1000; i < 1100; ++i)
            ASSERT_NEAR (out.audio.getSample (1, i), source.getSample (1, i), c.tolerance) << c.name << " at " << i;
    }
}

TEST (SampleFileDecoder, CompressedHeaderCannotClaimMoreAudioThanTheFileHolds)
{
    // A FLAC header's total-samples field decides the allocation; a tiny file must not claim
    // minutes of audio. Highly compressible audio (digital silence) still loads in full.
    TempFolder tmp;
    SampleFileDecoder decoder;

    // Writes a mono 48 kHz 16-bit FLAC of the given length; amplitude 0 gives digital silence,
    // which compresses to very little.
    const auto writeFlac = [&] (const char* name, int frames, float amplitude)
    {
        juce::AudioBuffer<float> source (1, frames);
        for (int i = 0; i < frames; ++i)
            source.setSample (0, i, amplitude * (float) std::sin (i * 0.05));
        const auto file = tmp.dir.getChildFile (name);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (source, 0, frames);
        return file;
    };

    // STREAMINFO's 36-bit total-samples field: the low nibble of byte 21 and bytes 22..25.
    const auto claimFrames = [] (const juce::File& file, juce::uint64 frames)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        // Writes the 36-bit count big-endian: bits 32 to 35 into the low nibble of byte 21,
        // keeping its high nibble, then the low 32 bits into bytes 22 to 25. For example, 4000000
        // is 0x003D0900, so the nibble is 0 and the bytes are 00 3D 09 00; each uint8 cast keeps
        // only the low byte of its shift.
        b[21] = (juce::uint8) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
        for (int k = 0; k < 4; ++k)
            b[22 + k] = (juce::uint8) (frames >> (24 - 8 * k));
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    struct Case { const char* name; juce::File file; bool loads; int frames; };
    // Ten seconds of silence shows that the limit does not tie the allowed length to the file's
    // size in a way that refuses highly compressible audio.
    const Case cases[] = {
        { "short tone", writeFlac ("tone.flac", 100, 0.5f), true, 100 },
        { "ten seconds of silence", writeFlac ("silence.flac", 480000, 0.0f), true, 480000 },
        { "short tone claiming 4 million frames", claimFrames (writeFlac ("liar.flac", 100, 0.5f), 4000000), false, 0 },
        // Zero stands for a length the encoder did not know: the frames are counted.
        { "short tone not saying its length", claimFrames (writeFlac ("unsaid.flac", 100, 0.5f), 0), true, 100 },
    };

    for (const auto& c : cases)
    {
        SampleFileDecoder::Decoded out;
        const auto result = decoder.decode (c.file, out);
        // The file size goes into the message so that a failure shows how small the file claiming
        // the length was.
        ASSERT_EQ (result.wasOk(), c.loads) << c.name << ": " << result.getErrorMessage() << " (" << c.file.getSize() << " bytes)";
        if (c.loads)
        {
            EXPECT_EQ (out.audio.getNumSamples(), c.frames) << c.name;
        }
        else
        {
            // A refused file must name the reason, and the check looks for the phrase "claims more
            // audio".
            EXPECT_TRUE (result.getErrorMessage().contains ("claims more audio")) << c.name;
        }
    }
}

namespace
{
// Writes a stereo 44.1 kHz 16-bit file holding the same 0.5-amplitude sine on both channels. The
// writer is destroyed on return, which finishes the file; if no writer could be made, the EXPECT
// reports it and the path is returned anyway.
juce::File writeEncoded (const juce::File& file, juce::AudioFormat& format, int frames)
{
    juce::AudioBuffer<float> source (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, 0.5f * (float) std::sin (i * 0.05));

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, format.getQualityOptions().size() > 0 ? 5 : 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (source, 0, frames);
    return file;
}

// The first bytes of a file, then nothing up to a size no reader may search through.
juce::File headThenGigabytes (const juce::File& file, const juce::File& source, size_t headBytes)
{
    juce::MemoryBlock bytes;
    source.loadFileAsData (bytes);
    {
        juce::FileOutputStream out (file);
        out.write (bytes.getData(), juce::jmin (headBytes, bytes.getSize()));
    }
    EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), 3LL * 1024 * 1024 * 1024), 0);
    return file;
}

juce::File copyOf (const juce::File& source, const juce::File& copy)
{
    EXPECT_TRUE (source.copyFileTo (copy));
    return copy;
}

// The whole file is replaced by the prefix followed by every byte of the source.
juce::File withPrefix (const juce::File& file, const juce::File& source, const testfiles::Bytes& prefix)
{
    juce::MemoryBlock bytes (prefix.data(), prefix.size());
    juce::MemoryBlock rest;
    source.loadFileAsData (rest);
    bytes.append (rest.getData(), rest.getSize());
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

TEST (SampleFileDecoder, TellsTheFormatFromTheFirstBytesAndRefusesAnythingElseAtOnce)
{
    TempFolder tmp;
    SampleFileDecoder decoder;
    constexpr int frames = 44100;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;
    const auto flac = writeEncoded (tmp.dir.getChildFile ("real.flac"), flacFormat, frames);
    const auto ogg = writeEncoded (tmp.dir.getChildFile ("real.ogg"), oggFormat, frames);
    const auto wavBytes = riff ({ wavFormat (2, 44100, 16), wavData (frames, 2, 16, ramp) });
    const auto aiffBytes = aiff ({ aiffComm (2, frames, 16, 44100.0), aiffSound (pcm (frames, 2, 16, true, false, ramp)) });
    const auto wav = write (tmp.dir, "real.wav", wavBytes);
    const auto aiffFile = write (tmp.dir, "real.aif", aiffBytes);
    // Takes its bytes by value and keeps the first half, rounded down, so the header stays intact
    // and the audio is cut.
    const auto firstHalf = [] (testfiles::Bytes bytes) { bytes.resize (bytes.size() / 2); return bytes; };

    // A ten-byte ID3v2 header announcing 20 bytes of tag, as some taggers put before FLAC.
    testfiles::Bytes id3 { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20 };
    // Zero-fills bytes 10 to 29, so the tag body is exactly the 20 bytes its header announces and
    // the FLAC stream begins at byte 30.
    id3.resize (30, 0);

    struct Case { const char* name; juce::File file; bool loads; bool whole = true; };
    // Heads of 4 bytes keep just the magic, 12 keep a RIFF/WAVE or FORM/AIFF header with no
    // chunks, and 42 keep "fLaC", the 4-byte block header and the 34-byte STREAMINFO; what follows
    // is zeros.
    const Case cases[] = {
        { "FLAC", flac, true },
        { "Ogg Vorbis", ogg, true },
        { "WAV named .flac", copyOf (wav, tmp.dir.getChildFile ("wav.flac")), true },
        { "FLAC named .wav", copyOf (flac, tmp.dir.getChildFile ("flac.wav")), true },
        { "FLAC after an ID3v2 tag", withPrefix (tmp.dir.getChildFile ("tagged.flac"), flac, id3), true },
        { "3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("nothing.flac"), flac, 0), false },
        { "fLaC, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("magic.flac"), flac, 4), false },
        { "FLAC stream info, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("info.flac"), flac, 42), false },
        { "OggS, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("magic.ogg"), ogg, 4), false },
        // What a cut FLAC holds loads, and nothing of what its header announces beyond that.
        { "half a FLAC, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("half.flac"), flac, (size_t) flac.getSize() / 2), true, false },
        { "half an Ogg Vorbis, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("half.ogg"), ogg, (size_t) ogg.getSize() / 2), false },
        { "a WAV, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("long.wav"), wav, (size_t) wav.getSize()), true },
        // A cut WAV or AIFF loads what it holds; what its header announced tells it was cut.
        { "half a WAV", write (tmp.dir, "half.wav", firstHalf (wavBytes)), true, false },
        { "half an AIFF", write (tmp.dir, "half.aif", firstHalf (aiffBytes)), true, false },
        { "an AIFF whose sound chunk holds half the frames it announces",
          write (tmp.dir, "short.aif", aiff ({ aiffComm (2, frames, 16, 44100.0), aiffSound (pcm (frames / 2, 2, 16, true, false, ramp)) })), true, false },
        { "an AIFF, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("long.aif"), aiffFile, (size_t) aiffFile.getSize()), true },
        { "RIFF/WAVE, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("magic.wav"), wav, 12), false },
        { "FORM/AIFF, then 3 GB of nothing", headThenGigabytes (tmp.dir.getChildFile ("magic.aif"), aiffFile, 12), false },
        { "text", write (tmp.dir, "notes.wav", { 'n', 'o', 't', 'e', 's', ' ', 'o', 'n', ' ', 'a', ' ', 'd', 'r', 'u', 'm' }), false },
        { "RF64", write (tmp.dir, "big.wav", { 'R', 'F', '6', '4', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }), false },
    };

    for (const auto& c : cases)
    {
        SampleFileDecoder::Decoded out;
        auto result = juce::Result::ok();
        const auto seconds = testsupport::secondsTaken (juce::String ("decoding ") + c.name, [&]
        {
            result = decoder.decode (c.file, out);
            // The loop-point reader is run on every file inside the timed lambda, so it too must
            // not hang on them; its result is not checked here.
            readSampleLoopPoints (c.file, frames);
        });

        EXPECT_EQ (result.wasOk(), c.loads) << c.name << ": " << result.getErrorMessage();
        EXPECT_LT (seconds, 10.0) << c.name; // for a hang: milliseconds are expected

        if (c.loads)
        {
            // Whole files must be within 64 frames of the encoded length, while cut ones must be
            // near half, within a quarter of the full length either way.
            EXPECT_NEAR (out.audio.getNumSamples(), c.whole ? frames : frames / 2, c.whole ? 64 : frames / 4) << c.name;
            // framesAnnounced reports the header's count even for cut files, so a caller can tell
            // that a file was cut.
            EXPECT_EQ (out.framesAnnounced, frames) << c.name;
        }
    }
}

namespace
{
// A FLAC whose frames hold 16-bit samples while its stream info announces another depth.
juce::File flacAnnouncingDepth (const juce::File& file, int announcedBits)
{
    juce::FlacAudioFormat flacFormat;
    writeEncoded (file, flacFormat, 4410);

    // STREAMINFO's bits-per-sample minus one: the low bit of byte 20 and the high nibble of byte 21.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    // The 5-bit field holds bits minus one. For example, 24 gives 23 = 0b10111, so bit 0 of byte
    // 20 becomes 1 and the high nibble of byte 21 becomes 0b0111, while the other bits of both
    // bytes are kept.
    const int field = announcedBits - 1;
    b[20] = (juce::uint8) ((b[20] & 0xfe) | (field >> 4));
    b[21] = (juce::uint8) ((b[21] & 0x0f) | ((field & 0x0f) << 4));
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Integers of `bits` significant bits, left-justified in whole bytes as WAV and AIFF store them.
Bytes leftJustified (int bits, bool bigEndian, bool offsetBinary)
{
    // Bytes per sample round up: 7 bits take 1 byte, 12 take 2, 64 take 8.
    const int bytesPerSample = (bits + 7) / 8;
    const auto tone = sine (440.0, craftedRate);
    Writer w;
    for (int i = 0; i < craftedFrames; ++i)
    {
        const auto scale = std::ldexp (1.0, bits - 1);
        // Scales by 2^(bits-1), rounds and clamps to the signed range, then goes through int64 so
        // that negative values keep their two's-complement bits in the unsigned shifts below.
        auto v = (juce::uint64) (juce::int64) juce::jlimit (-scale, scale - 1.0, std::round (tone (i, 0) * scale));
        // Left-justifies by moving the significant bits to the top of the container. For example,
        // for 7 bits, a tone value of 0.5 gives 32, which becomes 64 after the shift of 1, and
        // offset binary then flips bit 7 to give 0xC0.
        v <<= (8 * bytesPerSample - bits);
        if (offsetBinary)
            v ^= (juce::uint64) 1 << (8 * bytesPerSample - 1);
        // Emits only the container's low bytes, most significant byte first for big-endian and
        // least significant first otherwise.
        for (int b = 0; b < bytesPerSample; ++b)
            w.u8 ((std::uint32_t) (v >> (8 * (bigEndian ? bytesPerSample - 1 - b : b))));
    }
    return w.bytes;
}

juce::File wavOfDepth (const juce::File& folder, int bits)
{
    // The fmt chunk is built for the whole-byte container so that block align matches the data.
    // Then byte 14, the bits-per-sample field, is overwritten with the significant depth. Samples
    // of 8 bits or fewer are offset binary, as WAV stores 8-bit audio unsigned.
    auto format = wavFormat (1, (int) craftedRate, 8 * ((bits + 7) / 8));
    format.data[14] = (std::uint8_t) bits;
    return write (folder, "depth" + juce::String (bits) + ".wav", riff ({ format, { "data", leftJustified (bits, false, bits <= 8) } }));
}

juce::File aiffOfDepth (const juce::File& folder, int bits)
{
    // AIFF keeps the significant depth in COMM and stores signed big-endian samples, so no offset
    // is applied.
    return write (folder, "depth" + juce::String (bits) + ".aif",
                  aiff ({ aiffComm (1, craftedFrames, bits, craftedRate), aiffSound (leftJustified (bits, true, false)) }));
}
} // namespace

// Files that held a host, the editor or the render tool for seconds, or decoded wrong: each
// loads or is refused with its reason at once, in little memory.
TEST (SampleFileDecoder, LoadsOrRefusesCraftedFilesAtOnce)
{
    TempFolder tmp;
    SampleFileDecoder decoder;

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String refusal; // empty when the file loads
        int frames;           // when it loads
        // A negative value skips the peak check.
        float peak;           // when it loads, within 0.02; < 0 not measured
        // -1 for both ends is what the loop reader must give when the file defines no loop.
        int loopStart, loopEnd;
        // Peak memory allowed above the level before decoding, in MiB.
        double maxMiB;
    };

    const Case cases[] = {
        { "Ogg Vorbis and a 50 MB zero tail", oggVorbisWithZeroTail (tmp.dir.getChildFile ("tail.ogg"), 50LL << 20),
          {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "Ogg Vorbis and a 2 GB zero tail", oggVorbisWithZeroTail (tmp.dir.getChildFile ("long tail.ogg"), 2LL << 30),
          {}, craftedFrames, 0.5f, -1, -1, 32 },
        // Its pages walked to the end, every one of them whole.
        { "a one-minute Ogg Vorbis", oggVorbis (tmp.dir.getChildFile ("minute.ogg"), 60 * (int) craftedRate),
          {}, 60 * (int) craftedRate, 0.5f, -1, -1, 64 },
        { "AIFF and 64 full MARK chunks", aiffWithMarkChunks (tmp.dir.getChildFile ("marks.aif"), 64, true),
          {}, craftedFrames, 0.5f, 100, 4000, 32 },
        { "AIFF and 256 full MARK chunks", aiffWithMarkChunks (tmp.dir.getChildFile ("more marks.aif"), 256, true),
          {}, craftedFrames, 0.5f, 100, 4000, 32 },
        { "AIFF and 50 MARK chunks of a count alone", aiffWithMarkChunks (tmp.dir.getChildFile ("counts.aif"), 50, false),
          {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "FLAC frames of 16 bits in a 24-bit stream", flacAnnouncingDepth (tmp.dir.getChildFile ("24.flac"), 24),
          "FLAC frames of 16-bit samples in a stream of 24-bit samples are not supported", 0, 0, -1, -1, 32 },
        { "FLAC frames of 16 bits in an 8-bit stream", flacAnnouncingDepth (tmp.dir.getChildFile ("8.flac"), 8),
          "FLAC frames of 16-bit samples in a stream of 8-bit samples are not supported", 0, 0, -1, -1, 32 },
        { "7-bit WAV", wavOfDepth (tmp.dir, 7), {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "7-bit AIFF", aiffOfDepth (tmp.dir, 7), {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "12-bit AIFF", aiffOfDepth (tmp.dir, 12), {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "64-bit integer AIFF", aiffOfDepth (tmp.dir, 64), {}, craftedFrames, 0.5f, -1, -1, 32 },
        { "40-bit AIFF", write (tmp.dir, "40.aif", aiff ({ aiffComm (1, 10, 40, craftedRate), aiffSound (Bytes (50, 0)) })),
          "40-bit samples are not supported", 0, 0, -1, -1, 32 },
        { "a WAV one frame longer than the limit", sparseWav (tmp.dir.getChildFile ("over.wav"), SampleFileDecoder::kMaxFrames + 1LL),
          "the sample is 23 min 19 s long; at most 23 min 18 s at 48000 Hz can be loaded (512 MiB)", 0, 0, -1, -1, 32 },
        // Mono, so half the limit's memory: the frame limit is the same for one channel as for two.
        { "a mono WAV as long as the limit", sparseWav (tmp.dir.getChildFile ("limit.wav"), SampleFileDecoder::kMaxFrames),
          {}, SampleFileDecoder::kMaxFrames, 0.0f, -1, -1, 256 + 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = juce::Result::ok();
        SampleLoopPoints loop;
        SampleFileDecoder::Decoded out;
        double seconds = 0.0;

        // peakMiBAbove may give no value; then the memory bound is not checked, while the time and
        // results still are.
        const auto peakMiB = testsupport::peakMiBAbove ([&]
        {
            seconds = testsupport::secondsTaken (juce::String ("decoding ") + c.name, [&]
            {
                result = decoder.decode (c.file, out);
                // The loop reader is given the decoded length when the file loaded, and
                // craftedFrames otherwise, so refused files are still read for loops.
                loop = readSampleLoopPoints (c.file, result.wasOk() ? out.audio.getNumSamples() : craftedFrames);
            });
        });

        EXPECT_LT (seconds, 10.0); // milliseconds are expected; this allows for a loaded machine
        if (peakMiB.has_value())
        {
            EXPECT_LT (*peakMiB, c.maxMiB);
        }

        if (c.refusal.isNotEmpty())
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.refusal);
            // Refused rows compare the exact message and skip the audio checks.
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (out.audio.getNumSamples(), c.frames);
        EXPECT_EQ (out.sampleRate, craftedRate);
        // The sparse mono WAV is all zeros, so its expected peak is 0.
        if (c.peak >= 0.0f)
        {
            EXPECT_NEAR (out.audio.getMagnitude (0, out.audio.getNumSamples()), c.peak, 0.02f);
        }
        EXPECT_EQ (loop.start, c.loopStart);
        EXPECT_EQ (loop.end, c.loopEnd);
    }
}

// Lengths in the message are rounded up and the limit is rounded down. For example, at 192000 Hz
// one frame over 67108864 is 349.53 s, shown as 5 min 50 s, while the limit of 349.525 s shows as
// 5 min 49 s. A rate of 0 falls back to counting frames.
TEST (SampleFileDecoder, SaysHowLongASampleIsAndHowLongItMayBe)
{
    struct Case { juce::int64 frames; double rate; const char* refusal; };
    const Case cases[] = {
        { SampleFileDecoder::kMaxFrames, 48000.0, "" },
        { 25 * 60 * 48000 + 3 * 48000, 48000.0, "the sample is 25 min 3 s long; at most 23 min 18 s at 48000 Hz can be loaded (512 MiB)" },
        { SampleFileDecoder::kMaxFrames + 1LL, 192000.0, "the sample is 5 min 50 s long; at most 5 min 49 s at 192000 Hz can be loaded (512 MiB)" },
        { 100'000'000, 768000.0, "the sample is 2 min 11 s long; at most 1 min 27 s at 768000 Hz can be loaded (512 MiB)" },
        { 100'000'000, 0.0, "the sample is 100000000 frames long; at most 67108864 can be loaded (512 MiB)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SampleFileDecoder::checkLength (c.frames, c.rate).getErrorMessage(), c.refusal) << c.frames << " at " << c.rate;
}

namespace
{
// A failed decode is reported by the EXPECT, and whatever out.audio holds is still returned, so
// the caller's comparisons fail instead of the test stopping.
juce::AudioBuffer<float> decodedOrEmpty (SampleFileDecoder& decoder, const juce::File& file)
{
    SampleFileDecoder::Decoded out;
    const auto result = decoder.decode (file, out);
    EXPECT_TRUE (result.wasOk()) << file.getFileName() << ": " << result.getErrorMessage();
    return out.audio;
}

// Whether `frames` frames of a, from aStart, and of b, from bStart, are the same floats.
bool sameFrames (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart, int frames)
{
    // A channel-count mismatch or a range running past either buffer counts as different instead
    // of reading out of bounds.
    if (a.getNumChannels() != b.getNumChannels() || aStart + frames > a.getNumSamples() || bStart + frames > b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch, aStart), b.getReadPointer (ch, bStart), (size_t) frames * sizeof (float)) != 0)
            return false;
    return true;
}
} // namespace

// Chains of Ogg streams, damaged pages and FLAC of unknown length: each decodes to what the
// file holds (compared with its honest parts decoded alone), or is refused by name, at once.
TEST (SampleFileDecoder, ChainsDamageAndUnknownLengthsDecodeWhatTheFileHoldsOrAreRefusedByName)
{
    TempFolder tmp;
    SampleFileDecoder decoder;

    // Each encoded link gets its own channel count, rate and length in frames.
    const auto stereo = encodedOggVorbis (2, 48000.0, 2 * 48000);
    const auto stereoAgain = encodedOggVorbis (2, 48000.0, 3 * 48000);
    const auto mono = encodedOggVorbis (1, 48000.0, 3 * 48000);
    const auto stereoAt22 = encodedOggVorbis (2, 22050.0, 3 * 22050);
    const auto minute = encodedOggVorbis (2, 44100.0, 60 * 44100, 0);
    const auto unknownLength = flacOfUnknownLength (1, 48000.0, 30 * 48000);

    // Writes the bytes under the given name in the temp folder and returns the file.
    const auto file = [&] (const char* name, const Bytes& bytes) { return write (tmp.dir, name, bytes); };
    // The undamaged minute, decoded once, is the reference that the damaged files are compared
    // with.
    const auto honestMinute = decodedOrEmpty (decoder, file ("minute.ogg", minute));

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String refusal;                             // empty when it decodes
        std::vector<juce::File> parts;                    // decoded alone and joined: what it must give
        double damagedAtFraction = -1.0;                  // where a damaged page was skipped, as a fraction of the length
    };

    // A row with a refusal needs no parts; a row with damagedAtFraction is compared with
    // honestMinute instead of parts.
    const Case cases[] = {
        { "a chain of two stereo links", file ("chain.ogg", joined (stereo, stereoAgain)), {},
          { file ("stereo.ogg", stereo), file ("again.ogg", stereoAgain) } },
        { "a chain whose second link is mono", file ("drop.ogg", joined (stereo, mono)),
          "the file chains streams of 2 and 1 channels" },
        { "a chain whose second link is stereo after a mono one", file ("rise.ogg", joined (mono, stereo)),
          "the file chains streams of 1 and 2 channels" },
        { "a chain whose second link runs at 22050 Hz", file ("rate.ogg", joined (stereo, stereoAt22)),
          "the file chains streams of 48000 and 22050 Hz" },
        { "two streams at once", file ("two.ogg", oggOfTwoStreamsAtOnce (stereo, stereoAgain)),
          "the file holds several streams at once; a sample is one Vorbis stream" },
        // A chain cut before its second link's audio began: the first link is all it holds.
        { "a chain ending in its second link's first page", file ("cut.ogg", joined (stereo, oggPages (stereoAgain)[0])), {},
          { file ("stereo.ogg", stereo) } },
        { "a minute with one page's marker flipped at a quarter", file ("flipped.ogg", oggWithFlippedMarker (minute, 0.25)), {},
          {}, 0.25 },
        { "a minute with one page header broken at half", file ("broken.ogg", oggWithBrokenPage (minute, 0.5)), {}, {}, 0.5 },
        { "a FLAC of 30 s not saying its length", file ("unknown.flac", unknownLength), {},
          { file ("known.flac", [&] { auto b = unknownLength; const juce::uint32 n = 30 * 48000; for (int k = 0; k < 4; ++k) b[22 + k] = (std::uint8_t) (n >> (24 - 8 * k)); return b; }()) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleFileDecoder::Decoded out;
        auto result = juce::Result::ok();
        const auto seconds = testsupport::secondsTaken (juce::String ("decoding ") + c.name, [&] { result = decoder.decode (c.file, out); });
        EXPECT_LT (seconds, 10.0);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ (result.getErrorMessage(), c.refusal);
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // For every decoded chain, damaged file and FLAC of unknown length, the announced count
        // must equal what was actually decoded.
        EXPECT_EQ (out.framesAnnounced, out.audio.getNumSamples());

        if (c.damagedAtFraction < 0.0)
        {
            // Each part, decoded alone, must appear bit for bit at the running offset, and the
            // parts together must fill the output exactly.
            int at = 0;
            for (const auto& part : c.parts)
            {
                const auto alone = decodedOrEmpty (decoder, part);
                EXPECT_TRUE (sameFrames (out.audio, at, alone, 0, alone.getNumSamples())) << part.getFileName() << " at " << at;
                at += alone.getNumSamples();
            }
            EXPECT_EQ (out.audio.getNumSamples(), at);
            EXPECT_EQ (out.damagedStretches, 0);
            continue;
        }

        // What comes before the damage and after it is the honest file's; only the damaged
        // page's audio is missing (a page of a steady tone at a low rate holds over a second),
        // and the note says where that was. Next to the gap, one block laps over it.
        ASSERT_EQ (out.damagedStretches, 1);
        ASSERT_EQ (out.damageSkipped.size(), (size_t) 1);
        // More than 27 bytes means more than a bare Ogg page header was skipped, and fewer than
        // 16384 bytes keeps the skip to about one page.
        EXPECT_GT (out.damageSkipped[0].bytes, 27);
        EXPECT_LT (out.damageSkipped[0].bytes, 16384);
        EXPECT_NEAR (out.damageSkipped[0].atSeconds, c.damagedAtFraction * 60.0, 2.0);

        constexpr int lapping = 8192;
        const auto total = honestMinute.getNumSamples();
        const auto lost = total - out.audio.getNumSamples();
        // Frame index of the gap in the output. For example, a gap at 15 s of 44.1 kHz audio is
        // frame 661500.
        const auto gap = (int) std::lround (out.damageSkipped[0].atSeconds * out.sampleRate);
        EXPECT_GT (lost, 0);
        EXPECT_LT (lost, 3 * 44100);
        // Frames before the gap, less the 8192-frame lap, must match the honest minute exactly.
        EXPECT_TRUE (sameFrames (out.audio, 0, honestMinute, 0, gap - lapping));
        // After the gap and its lap, the output matches the honest file shifted by the lost
        // frames: output frame gap + 8192 equals honest frame gap + 8192 + lost, up to the end.
        EXPECT_TRUE (sameFrames (out.audio, gap + lapping, honestMinute, gap + lapping + lost, total - gap - lapping - lost));
    }
}
