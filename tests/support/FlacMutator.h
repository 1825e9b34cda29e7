#pragma once

// FLAC frames found and rewritten, and mutants of an honest FLAC stream whose frames still carry
// right checksums (CRC-8 over the frame header, CRC-16 over the whole frame), so that libFLAC
// decodes them instead of skipping them. No test framework here: the libFuzzer target uses it too.
#include "support/ByteMutations.h"

#include <cstdint>
#include <vector>

namespace fuzzfiles
{
std::uint8_t flacCrc8 (const std::uint8_t* data, std::size_t size);   // polynomial 0x07
std::uint16_t flacCrc16 (const std::uint8_t* data, std::size_t size); // polynomial 0x8005

struct FlacLayout
{
    std::size_t streamInfo = 0; // where STREAMINFO's 34 bytes start; 0 when there is none
    std::size_t audio = 0;      // where the metadata ends
    struct Frame { std::size_t offset, size; };
    std::vector<Frame> frames;  // each with right checksums, one after another
};

// An honest stream's layout: "fLaC" at the start, its metadata blocks, then the frames as far
// as each starts with a header whose CRC-8 is right and ends where the next one starts (or
// the stream ends) with a right CRC-16.
FlacLayout readFlacLayout (const Bytes& flac);

// Recomputes both checksums of every frame that a plausible header starts after the metadata,
// each frame running to the next such header.
void fixFlacChecksums (Bytes& flac);

// The most frames a decoder can make of the stream: the block sizes that every plausible frame
// header after the metadata announces, added up, and for each header the silence libFLAC may put
// before it in place of frames its number says are missing (at most the position it claims).
std::uint64_t flacFramesBound (const Bytes& flac);

enum class FlacMutation
{
    frameHeaderField, // block size, rate, channel assignment, sample size, number, blocking strategy
    subframeBytes,
    frameLength,      // bytes inserted into a frame or taken out of it
    dropFrame,
    duplicateFrame,
    swapFrames,
    cutMidFrame,
    unknownLength,    // STREAMINFO's total samples 0
    streamInfoField,  // total samples, block and frame sizes, bits per sample, channels, rate
    zeroTail,
    count
};

const char* nameOf (FlacMutation mutation);

class FlacMutator
{
public:
    explicit FlacMutator (std::uint64_t seed) : random (seed) {}

    Bytes mutate (const Bytes& flac, FlacMutation mutation);
    Bytes mutate (const Bytes& flac) { return mutate (flac, (FlacMutation) random.below ((std::size_t) FlacMutation::count)); }

    FuzzRandom& randomSource() { return random; }

private:
    FuzzRandom random;

    Bytes mutatedHeader (const Bytes& frame);
    void mutateStreamInfo (std::uint8_t* info);
};
} // namespace fuzzfiles
