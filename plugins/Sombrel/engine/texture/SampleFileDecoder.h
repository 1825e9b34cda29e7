#pragma once

// Beside this header, for the console host that includes it from outside the plug-in.
#include "SampleFileFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Decodes an untrusted audio file into at most two float channels.
// The format is told from the file's first bytes. WAV and AIFF/AIFC are parsed
// and decoded here (after validating every header field that sizes a read or an
// allocation), so a lying header can neither hang a reader nor ask for more
// memory than the file holds. FLAC goes to libFLAC and Ogg Vorbis to libvorbisfile, under
// the same length bound; anything else is refused.
class SampleFileDecoder
{
public:
    struct Decoded
    {
        juce::AudioBuffer<float> audio; // 1 or 2 channels, finite values
        double sampleRate = 0.0;
        int channelsInFile = 0; // audio keeps the first two
        // What the header announces; more than audio holds when the file was cut short.
        juce::int64 framesAnnounced = 0;
        SampleFileFormat format = SampleFileFormat::unknown; // as the file's first bytes show it

        // Damaged stretches the reader skipped to read on (an Ogg's broken pages), in file
        // order: the first kMaxDamageNoted of them, then how many there were in all and how
        // many bytes they took.
        struct SkippedDamage
        {
            juce::int64 fileOffset = 0, bytes = 0;
            double atSeconds = 0.0; // the audio decoded before it
        };
        std::vector<SkippedDamage> damageSkipped;
        int damagedStretches = 0;
        juce::int64 damagedBytes = 0;
    };

    static constexpr int kMaxDamageNoted = 32;

    // How long and how wide a file may be.
    struct Limits
    {
        juce::int64 maxFrames;
        int maxFileChannels;
        // A refusal for length speaks of an input that can be rendered, not of a sample
        // that can be loaded into the memory it names.
        bool forRendering = false;
    };

    // The longest sample is set by the memory it takes decoded: 512 MiB as two channels of
    // floats, about 23 minutes at 48 kHz. A mono sample may be as long as a stereo one.
    static constexpr juce::int64 kMaxSampleBytes = (juce::int64) 512 << 20;
    static constexpr int kMaxFrames = (int) (kMaxSampleBytes / (2 * (juce::int64) sizeof (float)));
    // A frame wider than this is not a sample anybody meant to play.
    static constexpr int kMaxFileChannels = 8;
    static constexpr double kMinSampleRateHz = 1000.0;
    static constexpr double kMaxSampleRateHz = 768000.0;
    // The densest a compressed file can be: FLAC packs at most 65535 frames into a frame of
    // a dozen bytes, Ogg Vorbis at most 4096 into a packet of a byte or two. A header that
    // claims more than this per byte of file is lying, and would only buy silence.
    static constexpr juce::int64 kMaxFramesPerCompressedByte = 8192;
    // Decoded values beyond +24 dBFS are garbage, not audio.
    static constexpr float kMaxMagnitude = 16.0f;

    SampleFileDecoder(); // a texture sample's limits
    explicit SampleFileDecoder (Limits limitsToUse);

    // Why a sample of this many frames at this rate is too long to load, with both lengths
    // in minutes and seconds; ok when it is not.
    static juce::Result checkLength (juce::int64 frames, double sampleRate, const Limits& limits);
    static juce::Result checkLength (juce::int64 frames, double sampleRate); // a texture sample's limits

    // Message thread. Fills `out` only on success. Only a regular file is opened.
    juce::Result decode (const juce::File& file, Decoded& out);

    // The same, from contents already opened; the stream is only borrowed.
    juce::Result decode (juce::InputStream& contents, Decoded& out);

private:
    juce::Result decodeAs (const SampleFileType& type, juce::InputStream& contents, Decoded& out);

    Limits limits;
};
