#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace sombrel::host
{
/** What readAudioFile found besides the samples. */
struct AudioFileDetails
{
    double sampleRate = 0.0;
    int channelsInFile = 0;
    /** What the reader passed over to read on, one line each: "skipped 4,096 damaged bytes at 1:12.5". */
    juce::StringArray damageSkipped;
};

/** The most channels an input may have; the first two are read. */
constexpr int maxFileChannels = 64;

/** Reads a whole audio file (WAV, RF64, AIFF, FLAC or Ogg Vorbis), its first two channels.
    Returns false with a message when it cannot, when the file is longer than maxFrames, or
    when it holds less audio than its header announces. */
bool readAudioFile (const juce::File& file, juce::int64 maxFrames, juce::AudioBuffer<float>& buffer,
                    AudioFileDetails& details, juce::String& error);

enum class WavSampleFormat
{
    int16,
    int24,
    float32
};

/** Parses "16", "24" or "32f"; false for anything else. */
bool parseWavSampleFormat (const juce::String& text, WavSampleFormat& format);

juce::String describeWavSampleFormat (WavSampleFormat format);

/** Writes a WAV file (32-bit float unless told otherwise) as vosk::writeOutputFile writes: into a
    device or a pipe as a stream, over a file only once it is whole. Returns false with a message
    when it cannot; an old file is then left as it was. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                   juce::String& error, WavSampleFormat format = WavSampleFormat::float32);
} // namespace sombrel::host
