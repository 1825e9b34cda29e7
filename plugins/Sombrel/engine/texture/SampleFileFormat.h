#pragma once

#include <juce_core/juce_core.h>

// The audio formats a texture sample may be in, told apart by the file's first bytes so that
// each reader is only ever handed a file in its own format. Anything else is refused before a
// reader sees it: a general reader searching a large file for something it recognises can take
// minutes.
enum class SampleFileFormat
{
    unknown,
    wav,      // RIFF/WAVE
    aiff,     // FORM/AIFF
    aifc,     // FORM/AIFC
    flac,     // fLaC (after an optional ID3v2 tag), STREAMINFO first, audio after the metadata
    oggVorbis // OggS, its first page opening a Vorbis stream
};

// A real file has a handful of chunks; walking a file of empty ones eight bytes at a time
// would take minutes, so a chunk walk gives up after this many.
constexpr int kMaxChunksWalked = 1024;

struct SampleFileType
{
    SampleFileFormat format = SampleFileFormat::unknown;
    // How far a reader may read: the file's length, but for FLAC no further than the frames
    // its stream info announces can take (when it announces how many), so that a decoder
    // looking for the next frame in a damaged file never searches gigabytes of what follows;
    // for Ogg Vorbis no further than the end of its last whole page that a decoder reaches
    // (OggPageReader), whatever follows it.
    juce::int64 readableBytes = 0;
};

// Reads only headers: a few bytes, plus one 4-byte header per FLAC metadata block; an Ogg
// file is read through once, to check each page's checksum.
SampleFileType recogniseSampleFile (juce::InputStream& stream);

// Whether the chunks of a WAV or AIFF file (RF64 included) lead to its audio ("data" or
// "SSND") within kMaxChunksWalked chunks. A general reader walks every chunk to the end of the
// file, which for a large file of tiny chunks takes minutes. Reads one chunk header per chunk.
bool reachesAudioChunk (juce::InputStream& stream, SampleFileFormat format);
