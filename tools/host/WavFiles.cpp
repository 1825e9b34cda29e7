#include "WavFiles.h"

#include "framework/files/VoskOutputFile.h"
#include "framework/files/VoskRegularFile.h"
#include "plugins/Sombrel/engine/texture/SampleFileFormat.h"

#include <cstring>

namespace sombrel::host
{
namespace
{
    // Passes reads through and remembers whether one came back short while watching: JUCE's
    // WAV and AIFF readers fill the missing part of a cut-off file with zeros and say nothing.
    class ShortReadWatcher final : public juce::InputStream
    {
    public:
        explicit ShortReadWatcher (std::unique_ptr<juce::InputStream> sourceToUse)
            : source (std::move (sourceToUse)) {}

        void startWatching() { watching = true; }
        bool sawShortRead() const { return shortRead; }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto bytesRead = source->read (destBuffer, maxBytesToRead);

            if (watching && bytesRead < maxBytesToRead)
                shortRead = true;

            return bytesRead;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        bool watching = false;
        bool shortRead = false;
    };

    // The WAV of more than 4 GB that some recorders write; JUCE's WAV reader takes it.
    bool isRf64Wave (juce::InputStream& in)
    {
        char magic[12] {};
        return in.setPosition (0) && in.read (magic, 12) == 12 && std::memcmp (magic, "RF64", 4) == 0
            && std::memcmp (magic + 8, "WAVE", 4) == 0;
    }

    // JUCE's WAV writer deletes the stream it writes to; this one lends it the output's stream.
    class LentOutputStream final : public juce::OutputStream
    {
    public:
        explicit LentOutputStream (juce::OutputStream& streamToUse) : target (streamToUse) {}

        void flush() override { target.flush(); }
        bool setPosition (juce::int64 newPosition) override { return target.setPosition (newPosition); }
        juce::int64 getPosition() override { return target.getPosition(); }
        bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

    private:
        juce::OutputStream& target;
    };

    std::unique_ptr<juce::AudioFormat> makeFormatFor (SampleFileFormat format)
    {
        switch (format)
        {
            case SampleFileFormat::wav:        return std::make_unique<juce::WavAudioFormat>();
            case SampleFileFormat::aiff:
            case SampleFileFormat::aifc:       return std::make_unique<juce::AiffAudioFormat>();
           #if JUCE_USE_FLAC
            case SampleFileFormat::flac:       return std::make_unique<juce::FlacAudioFormat>();
           #endif
           #if JUCE_USE_OGGVORBIS
            case SampleFileFormat::oggVorbis:  return std::make_unique<juce::OggVorbisAudioFormat>();
           #endif
            default:                           return nullptr;
        }
    }
} // namespace

bool readAudioFile (const juce::File& file, int maxChannels, juce::int64 maxFrames,
                    juce::AudioBuffer<float>& buffer, AudioFileDetails& details, juce::String& error)
{
    // A pipe or a device given as the input would block the read or never end.
    auto opened = vosk::openRegularFile (file);
    auto fileStream = std::move (opened.stream);

    if (fileStream == nullptr)
    {
        error = "cannot open " + file.getFullPathName() + ": " + opened.whyNot;
        return false;
    }

    const auto cannotRead = "cannot read " + file.getFullPathName() + " as audio (WAV, AIFF, FLAC or Ogg Vorbis)";

    // Each reader sees only a file in its own format, as far as it may read: JUCE's FLAC reader
    // searches a large file of anything else for a frame, which took 20 s on a 3 GB file.
    auto type = recogniseSampleFile (*fileStream);

    if (type.format == SampleFileFormat::unknown && isRf64Wave (*fileStream))
        type.format = SampleFileFormat::wav;

    const auto isChunked = type.format == SampleFileFormat::wav || type.format == SampleFileFormat::aiff
                        || type.format == SampleFileFormat::aifc;
    auto format = makeFormatFor (type.format);

    if (format == nullptr || (isChunked && ! reachesAudioChunk (*fileStream, type.format)) || ! fileStream->setPosition (0))
    {
        error = cannotRead;
        return false;
    }

    auto watcherOwner = std::make_unique<ShortReadWatcher> (
        std::make_unique<juce::SubregionStream> (fileStream.release(), 0, type.readableBytes, true));
    auto* watcher = watcherOwner.get();

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (watcherOwner.get(), false));

    if (reader == nullptr)
    {
        error = cannotRead;
        return false;
    }

    watcherOwner.release(); // the reader owns it now

    if (reader->numChannels == 0 || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = file.getFullPathName() + " holds no audio";
        return false;
    }

    if (reader->lengthInSamples > maxFrames)
    {
        error = file.getFullPathName() + " is too long: " + juce::String (reader->lengthInSamples)
              + " frames, at most " + juce::String (maxFrames) + " are read";
        return false;
    }

    const auto numChannels = juce::jmin ((int) reader->numChannels, maxChannels);
    const auto numFrames = (int) reader->lengthInSamples;
    buffer.setSize (numChannels, numFrames);

    const auto formatName = reader->getFormatName();
    const auto uncompressed = formatName.startsWith ("WAV") || formatName.startsWith ("AIFF");

    if (uncompressed)
        watcher->startWatching();

    if (! reader->read (&buffer, 0, numFrames, 0, true, numChannels > 1))
    {
        error = "cannot read the audio of " + file.getFullPathName();
        return false;
    }

    if (uncompressed && watcher->sawShortRead())
    {
        error = file.getFullPathName() + " is truncated: its header announces "
              + juce::String ((double) numFrames / reader->sampleRate, 3)
              + " s of audio, but the file ends before that";
        return false;
    }

    details.sampleRate = reader->sampleRate;
    details.channelsInFile = (int) reader->numChannels;
    return true;
}

bool parseWavSampleFormat (const juce::String& text, WavSampleFormat& format)
{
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
        case WavSampleFormat::float32: break;
    }

    return "32-bit float";
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                   juce::String& error, WavSampleFormat format)
{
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
