/*
 * Reads audio files through the plug-in's own decoder and writes WAV files through JUCE.
 * readAudioFile opens only a regular file and presents an RF64 file as a plain WAV stream when it
 * can. It then decodes, refuses a file whose header announces more frames than were decoded, and
 * turns the damaged stretches the decoder skipped into text lines. writeWavFile lends the stream
 * given by writeOutputFile to JUCE's WAV writer, which would otherwise delete it. The
 * sample-format helpers map the texts 16, 24 and 32f to WavSampleFormat, and each format to words.
 */
#include "WavFiles.h"

#include "framework/files/VoskOutputFile.h"
#include "framework/files/VoskRegularFile.h"
#include "plugins/Sombrel/engine/texture/SampleFileDecoder.h"
#include "plugins/Sombrel/engine/texture/SampleFileFormat.h"

#include <cmath>
#include <cstring>

namespace sombrel::host
{
namespace
{
    // Shows the decoder a file as a few bytes of header made here followed by a stretch of the
    // file itself.
    class SplicedStream final : public juce::InputStream
    {
    public:
        // total is the head's size plus bodyBytes. Positions below the head's size read from head,
        // and the rest read from the file at start + (position - head size).
        SplicedStream (juce::MemoryBlock headToUse, std::unique_ptr<juce::InputStream> fileToUse, juce::int64 bodyStart,
                       juce::int64 bodyBytes)
            : head (std::move (headToUse)), file (std::move (fileToUse)), start (bodyStart), total ((juce::int64) head.getSize() + bodyBytes)
        {
        }

        juce::int64 getTotalLength() override { return total; }
        bool isExhausted() override { return position >= total; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // The position is clamped to [0, total] and the seek always succeeds, so a seek past
            // the end lands on the end.
            position = juce::jlimit ((juce::int64) 0, total, newPosition);
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            auto* dest = static_cast<char*> (destBuffer);
            const auto headBytes = (juce::int64) head.getSize();
            int done = 0;

            if (position < headBytes && maxBytesToRead > 0)
            {
                done = (int) juce::jmin ((juce::int64) maxBytesToRead, headBytes - position);
                std::memcpy (dest, static_cast<const char*> (head.getData()) + position, (size_t) done);
                position += done;
            }

            // Whatever the head could not give is read from the file in one call. With a 44-byte
            // head at position 40 and 100 bytes wanted, 4 bytes come from the head and 96 from
            // file offset start.
            const auto wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), total - position);

            if (wanted > 0 && file->setPosition (start + position - headBytes))
            {
                // A negative read counts as zero, so the position moves only by bytes actually
                // read, and a short read returns fewer bytes.
                const auto got = juce::jmax (0, file->read (dest + done, wanted));
                position += got;
                done += got;
            }

            return done;
        }

    private:
        juce::MemoryBlock head;
        std::unique_ptr<juce::InputStream> file;
        juce::int64 start, total, position = 0;
    };

    // True only when the seek succeeds and every requested byte is read.
    bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int numBytes)
    {
        return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
    }

    // JUCE's WAV writer deletes the stream it writes to; this one lends it the output's stream.
    class LentOutputStream final : public juce::OutputStream
    {
    public:
        // Every call passes through to target, which the lender still owns, so deleting this
        // wrapper leaves target open.
        explicit LentOutputStream (juce::OutputStream& streamToUse) : target (streamToUse) {}

        void flush() override { target.flush(); }
        bool setPosition (juce::int64 newPosition) override { return target.setPosition (newPosition); }
        juce::int64 getPosition() override { return target.getPosition(); }
        bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

    private:
        juce::OutputStream& target;
    };

    // RF64, the WAV of more than 4 GB some recorders write, as the plain WAV it would be: its
    // format chunk and its audio, nothing else. Null for any other file, and for an RF64 file
    // whose chunks do not lead to a format and audio that a plain WAV can describe.
    std::unique_ptr<juce::InputStream> rf64AsWave (std::unique_ptr<juce::InputStream>& file)
    {
        juce::uint8 riff[12];

        if (! readAt (*file, 0, riff, 12) || std::memcmp (riff, "RF64", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
            return nullptr;

        constexpr juce::uint32 largestFormatChunk = 1024;
        const auto fileBytes = file->getTotalLength();
        juce::MemoryBlock format;
        juce::int64 position = 12, ds64DataBytes = -1;

        // Walks chunk headers from offset 12, at most kMaxChunksWalked of them, while a whole
        // 8-byte header still fits in the file.
        for (int walked = 0; walked < kMaxChunksWalked && position + 8 <= fileBytes; ++walked)
        {
            juce::uint8 header[8];

            if (! readAt (*file, position, header, 8))
                return nullptr;

            const auto size = juce::ByteOrder::littleEndianInt (header + 4);

            // bytes 8 to 15 of the ds64 body hold the 64-bit data size, which is used when the
            // data chunk's own size reads 0xffffffff.
            if (std::memcmp (header, "ds64", 4) == 0 && size >= 16)
            {
                juce::uint8 sizes[16];

                if (! readAt (*file, position + 8, sizes, 16))
                    return nullptr;

                ds64DataBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
            }
            else if (std::memcmp (header, "fmt ", 4) == 0 && format.isEmpty() && size <= largestFormatChunk)
            {
                format.setSize (size);

                if (! readAt (*file, position + 8, format.getData(), (int) size))
                    return nullptr;
            }
            else if (std::memcmp (header, "data", 4) == 0)
            {
                const auto dataBytes = size == 0xffffffffu ? ds64DataBytes : (juce::int64) size;

                // Refused when no fmt came before data, or when the data size could not fit a
                // 32-bit RIFF size together with the head.
                if (format.isEmpty() || dataBytes < 0 || dataBytes > 0xffffffffLL - 1024)
                    return nullptr;

                juce::MemoryOutputStream head;
                head.write ("RIFF", 4);
                // The RIFF size counts WAVE, the fmt header and body with its pad byte, the data
                // header and the data. A 16-byte format with 1000 data bytes gives 4+8+16+0+8+1000
                // = 1036.
                head.writeInt ((int) (juce::uint32) (4 + 8 + format.getSize() + (format.getSize() & 1) + 8 + dataBytes));
                head.write ("WAVEfmt ", 8);
                head.writeInt ((int) format.getSize());
                head << format;
                if ((format.getSize() & 1) != 0)
                    head.writeByte (0);
                head.write ("data", 4);
                head.writeInt ((int) (juce::uint32) dataBytes);

                const auto audioStart = position + 8;
                // A data chunk that runs past the end of the file is served only up to that end,
                // so the decoder meets a short file.
                const auto audioBytes = juce::jlimit ((juce::int64) 0, dataBytes, fileBytes - audioStart);
                // file is moved only here; on every null return it stays with the caller.
                return std::make_unique<SplicedStream> (head.getMemoryBlock(), std::move (file), audioStart, audioBytes);
            }

            // Chunks are padded to an even length, so a 7-byte chunk at position p leads to p + 8
            // + 7 + 1.
            position += 8 + (juce::int64) size + (size & 1);
        }

        return nullptr;
    }
} // namespace

namespace
{
    // 4096 as "4,096".
    juce::String withThousands (juce::int64 number)
    {
        // Inserts a comma every three digits from the right. "1234567" becomes "1234,567" and then
        // "1,234,567".
        auto digits = juce::String (number);
        for (int i = digits.length() - 3; i > 0; i -= 3)
            digits = digits.substring (0, i) + "," + digits.substring (i);
        return digits;
    }

    // 72.5 s as "1:12.5".
    juce::String minutesAndSeconds (double seconds)
    {
        // Truncates to tenths and counts negative times as 0. 72.58 s gives 725 tenths and 72
        // whole seconds, so the result is 1:12.5.
        const auto tenths = (juce::int64) std::floor (juce::jmax (0.0, seconds) * 10.0);
        const auto wholeSeconds = tenths / 10;
        return juce::String (wholeSeconds / 60) + ":" + juce::String (wholeSeconds % 60).paddedLeft ('0', 2) + "."
             + juce::String (tenths % 10);
    }

    juce::StringArray describeDamageSkipped (const SampleFileDecoder::Decoded& decoded)
    {
        juce::StringArray lines;
        juce::int64 bytesDescribed = 0;

        for (const auto& damage : decoded.damageSkipped)
        {
            lines.add ("skipped " + withThousands (damage.bytes) + " damaged bytes at " + minutesAndSeconds (damage.atSeconds));
            bytesDescribed += damage.bytes;
        }

        // The decoder may count more damaged stretches than it lists; the unlisted ones are
        // reported together as the bytes not yet described.
        if (const auto more = decoded.damagedStretches - (int) decoded.damageSkipped.size(); more > 0)
            lines.add ("skipped " + withThousands (decoded.damagedBytes - bytesDescribed) + " damaged bytes more in "
                       + withThousands (more) + " other places");

        return lines;
    }
} // namespace

bool readAudioFile (const juce::File& file, juce::int64 maxFrames, juce::AudioBuffer<float>& buffer,
                    AudioFileDetails& details, juce::String& error)
{
    // A pipe or a device given as the input would block the read or never end.
    auto opened = vosk::openRegularFile (file);

    if (opened.stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName() + ": " + opened.whyNot;
        return false;
    }

    // The plug-in's own decoder reads only the chunks that describe the audio, and nothing
    // past what the file holds.
    auto stream = rf64AsWave (opened.stream);
    // When rf64AsWave gives null, opened.stream still owns the file and is decoded as it is.
    auto& contents = stream != nullptr ? *stream : *opened.stream;

    SampleFileDecoder decoder ({ maxFrames, maxFileChannels, true });
    SampleFileDecoder::Decoded decoded;

    if (const auto result = decoder.decode (contents, decoded); result.failed())
    {
        error = "cannot read " + file.getFullPathName() + ": " + result.getErrorMessage();
        return false;
    }

    const auto seconds = [&decoded] (juce::int64 frames) { return juce::String ((double) frames / decoded.sampleRate, 3) + " s"; };

    // Too few frames is an error, not a short result. A header announcing 96000 frames at 48000 Hz
    // with 48000 decoded reports 2.000 s against 1.000 s.
    if (decoded.framesAnnounced > decoded.audio.getNumSamples())
    {
        error = file.getFullPathName() + " is truncated: its header announces " + seconds (decoded.framesAnnounced)
              + " of audio, but the file ends after " + seconds (decoded.audio.getNumSamples());
        return false;
    }

    buffer = std::move (decoded.audio);
    details.sampleRate = decoded.sampleRate;
    details.channelsInFile = decoded.channelsInFile;
    details.damageSkipped = describeDamageSkipped (decoded);
    return true;
}

bool parseWavSampleFormat (const juce::String& text, WavSampleFormat& format)
{
    // Only the exact texts 16, 24 and 32f are accepted; on failure format is left untouched.
    if (text == "16")
        format = WavSampleFormat::int16;
    else if (text == "24")
        format = WavSampleFormat::int24;
    else if (text == "32f")
        format = WavSampleFormat::float32;
    else
        return false;

    return true;
}

juce::String describeWavSampleFormat (WavSampleFormat format)
{
    switch (format)
    {
        case WavSampleFormat::int16: return "16-bit integer";
        case WavSampleFormat::int24: return "24-bit integer";
        // float32 falls through to the return below, which also answers any value outside the
        // three enumerators.
        case WavSampleFormat::float32: break;
    }

    return "32-bit float";
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                   juce::String& error, WavSampleFormat format)
{
    // Any format other than int16 or int24 is written with 32 bits.
    const auto bitsPerSample = format == WavSampleFormat::int16 ? 16 : format == WavSampleFormat::int24 ? 24 : 32;

    const auto written = vosk::writeOutputFile (file, [&] (juce::OutputStream& out)
    {
        // JUCE's WAV writer stores 32-bit samples as IEEE float, 16 and 24 bits as integers.
        juce::WavAudioFormat wav;
        auto lent = std::make_unique<LentOutputStream> (out);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (lent.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));

        if (writer == nullptr)
            return false;

        // Released only once the writer exists; when creation fails, lent still owns its wrapper
        // and deletes it.
        lent.release(); // the writer owns it now

        // The header is written last, when the writer goes; a failure there shows in the stream.
        const auto wroteSamples = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        writer.reset();
        return wroteSamples;
    });

    if (written.failed())
    {
        error = "cannot write " + file.getFullPathName() + ": " + written.getErrorMessage();
        return false;
    }

    return true;
}
} // namespace sombrel::host
