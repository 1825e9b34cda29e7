#pragma once

// Small, honest sample files of every format the texture decoder reads, made in memory by the
// formats' own encoders (libvorbisenc, libFLAC) or spelled out byte by byte: the starting
// points of the fuzz tests and the libFuzzer target's seed corpus. No test framework here.
#include <cstdint>
#include <vector>

namespace fuzzfiles
{
using Bytes = std::vector<std::uint8_t>;

// A tone per channel (each channel a little higher than the one before), at half scale.
struct ToneSpec
{
    int channels = 2;
    int sampleRate = 44100;
    int frames = 4410;
};

// An Ogg Vorbis stream of one link with the given serial number, or empty if libvorbisenc
// refused the layout.
Bytes oggVorbisTone (const ToneSpec& spec, std::uint32_t serial);

// A FLAC stream with its STREAMINFO complete (length, frame sizes, MD5); empty on failure.
Bytes flacTone (const ToneSpec& spec, int bitsPerSample = 16, int blockSize = 1152);

// 16-bit PCM in a RIFF/WAVE, an AIFF, an AIFC ("NONE") and an RF64 (its sizes in ds64).
Bytes wavTone (const ToneSpec& spec);
Bytes aiffTone (const ToneSpec& spec);
Bytes aifcTone (const ToneSpec& spec);
Bytes rf64Tone (const ToneSpec& spec);

// What a cat of the files does: an Ogg chain when each has its own serial number.
Bytes joined (const std::vector<Bytes>& files);
} // namespace fuzzfiles
