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

// Reads only headers: a few bytes, plus one 4-byte header per FLAC metadata block.
SampleFileFormat recogniseSampleFileFormat (juce::InputStream& stream);
