#pragma once

// Sample files as an unlucky download or a hostile hand leaves them, made small on disk:
// where a file must be large, a header is written and the rest left as a hole.
#include "support/TestAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace testfiles
{
constexpr int craftedFrames = 4800;
constexpr double craftedRate = 48000.0;

// Extends the file with zeros up to `bytes`, taking no room on disk.
inline juce::File extendedWithHole (const juce::File& file, juce::int64 bytes)
{
    EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes), 0) << file.getFullPathName();
    return file;
}

inline juce::File writeAt (const juce::File& file, juce::int64 position, const Bytes& bytes)
{
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && out.setPosition (position) && out.write (bytes.data(), bytes.size()))
        << file.getFullPathName();
    return file;
}

// A real Ogg Vorbis of stereo frames, as JUCE's writer makes it.
inline juce::File oggVorbis (const juce::File& file, int frames = craftedFrames)
{
    juce::AudioBuffer<float> source (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, 0.5f * (float) std::sin (i * 0.05));

    juce::OggVorbisAudioFormat ogg;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::FileOutputStream (file), craftedRate, 2, 16, {}, 5));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (source, 0, frames));
    }
    return file;
}

// What a download that preallocated its file and then stopped leaves behind.
inline juce::File oggVorbisWithZeroTail (const juce::File& file, juce::int64 tailBytes)
{
    oggVorbis (file);
    return extendedWithHole (file, file.getSize() + tailBytes);
}

// An AIFF of craftedFrames mono frames, then `markChunks` "MARK" chunks, then an "INST" whose
// sustain loop runs from marker 1 to marker 2. The first chunk names markers 1 and 2 (at 100
// and 4000) before the rest. A full chunk holds 65,535 markers, left as a hole (identifier 0,
// position 0, no name); one that is not full holds only its count of 65,535.
inline juce::File aiffWithMarkChunks (const juce::File& file, int markChunks, bool full)
{
    constexpr std::uint32_t claimedMarkers = 65535;
    constexpr std::uint32_t markerBytes = 8; // identifier, position, empty name and its pad

    Writer w;
    w.id ("FORM").u32be (0).id ("AIFF");
    for (const auto& chunk : { aiffComm (1, craftedFrames, 16, craftedRate),
                               aiffSound (pcm (craftedFrames, 1, 16, true, false, sine (440.0, craftedRate))) })
        w.id (chunk.id.c_str()).u32be ((std::uint32_t) chunk.data.size()).raw (chunk.data);

    file.deleteFile();
    writeAt (file, 0, w.bytes);
    auto position = (juce::int64) w.bytes.size();

    for (int k = 0; k < markChunks; ++k)
    {
        const std::uint32_t size = full ? 2 + claimedMarkers * markerBytes : 2;
        Writer mark;
        mark.id ("MARK").u32be (size).u16be (claimedMarkers);
        if (k == 0 && full)
            mark.u16be (1).u32be (100).u8 (0).u8 (0).u16be (2).u32be (4000).u8 (0).u8 (0);
        writeAt (file, position, mark.bytes);
        position += 8 + size;
    }

    const auto sustain = inst (1, 2);
    Writer tail;
    tail.id ("INST").u32be ((std::uint32_t) sustain.data.size()).raw (sustain.data);
    writeAt (file, position, tail.bytes);
    position += (juce::int64) tail.bytes.size();

    Writer formSize;
    formSize.u32be ((std::uint32_t) (position - 8));
    return writeAt (file, 4, formSize.bytes);
}

// A WAV header announcing `frames` frames of 16-bit mono, its audio a hole.
inline juce::File sparseWav (const juce::File& file, juce::int64 frames)
{
    const auto dataBytes = (std::uint32_t) (frames * 2);
    Writer w;
    const auto format = wavFormat (1, (int) craftedRate, 16);
    w.id ("RIFF").u32le (4 + 8 + (std::uint32_t) format.data.size() + 8 + dataBytes).id ("WAVE")
        .id ("fmt ").u32le ((std::uint32_t) format.data.size()).raw (format.data)
        .id ("data").u32le (dataBytes);

    file.deleteFile();
    writeAt (file, 0, w.bytes);
    return extendedWithHole (file, (juce::int64) w.bytes.size() + dataBytes);
}
// An Ogg Vorbis of `frames` frames of a tone (a note an octave higher per channel), as JUCE's
// writer makes it: each one a stream of its own serial number, so that two of them joined
// make a chain. Quality index 0 is the lowest bit rate.
inline Bytes encodedOggVorbis (int channels, double rate, int frames, int qualityIndex = 5)
{
    juce::AudioBuffer<float> source (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            source.setSample (ch, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * (ch + 1) * i / rate));

    juce::MemoryBlock encoded;
    {
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            ogg.createWriterFor (new juce::MemoryOutputStream (encoded, false), rate, (unsigned int) channels, 16, {}, qualityIndex));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (source, 0, frames));
        }
    }
    return Bytes (encoded.begin(), encoded.end());
}

inline Bytes joined (Bytes first, const Bytes& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

// Where the first Ogg page at or after `fraction` of the file starts.
inline size_t oggPageNear (const Bytes& ogg, double fraction)
{
    const Bytes marker { 'O', 'g', 'g', 'S' };
    const auto at = std::search (ogg.begin() + (std::ptrdiff_t) ((double) ogg.size() * fraction), ogg.end(), marker.begin(), marker.end());
    EXPECT_NE (at, ogg.end());
    return (size_t) (at - ogg.begin());
}

// An Ogg file's pages, as whole byte runs, walked by their headers.
inline std::vector<Bytes> oggPages (const Bytes& ogg)
{
    std::vector<Bytes> pages;
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        size_t bytes = 27 + ogg[at + 26];
        for (int i = 0; i < ogg[at + 26]; ++i)
            bytes += ogg[at + 27 + (size_t) i];
        pages.emplace_back (ogg.begin() + (std::ptrdiff_t) at, ogg.begin() + (std::ptrdiff_t) (at + bytes));
        at += bytes;
    }
    return pages;
}

// Two streams in one file at once: both first pages, then the rest of each.
inline Bytes oggOfTwoStreamsAtOnce (const Bytes& first, const Bytes& second)
{
    const auto a = oggPages (first), b = oggPages (second);
    Bytes file = joined (a[0], b[0]);
    for (const auto* pages : { &a, &b })
        for (size_t i = 1; i < pages->size(); ++i)
            file = joined (std::move (file), (*pages)[i]);
    return file;
}

// One bit of a page's "OggS" flipped, near `fraction` of the file.
inline Bytes oggWithFlippedMarker (Bytes ogg, double fraction)
{
    ogg[oggPageNear (ogg, fraction) + 1] ^= 0x04;
    return ogg;
}

// The header of a page near `fraction` of the file overwritten, lacing values and all.
inline Bytes oggWithBrokenPage (Bytes ogg, double fraction)
{
    const auto page = oggPageNear (ogg, fraction);
    std::fill (ogg.begin() + (std::ptrdiff_t) page, ogg.begin() + (std::ptrdiff_t) page + 40, (std::uint8_t) 0xaa);
    return ogg;
}

// A 16-bit FLAC of a tone with a little noise (so that it takes megabytes), its stream info
// saying 0 frames, as an encoder that streams its output writes it: "length unknown".
inline Bytes flacOfUnknownLength (int channels, double rate, int frames)
{
    juce::AudioBuffer<float> source (channels, frames);
    juce::Random random (45);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            source.setSample (ch, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)
                                         + 0.05f * (random.nextFloat() - 0.5f));

    juce::MemoryBlock encoded;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), rate, (unsigned int) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (source, 0, frames));
        }
    }

    Bytes bytes (encoded.begin(), encoded.end());
    // STREAMINFO's 36-bit total-samples field: the low nibble of byte 21 and bytes 22..25.
    bytes[21] &= 0xf0;
    std::fill (bytes.begin() + 22, bytes.begin() + 26, (std::uint8_t) 0);
    return bytes;
}
} // namespace testfiles
