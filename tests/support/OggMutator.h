#pragma once

// Ogg pages and packets taken apart and put back together, and mutants of an honest Ogg Vorbis
// stream whose pages still carry right checksums, so that libogg takes them and the damage
// reaches libvorbis. No test framework here: the libFuzzer target uses it too.
#include "support/ByteMutations.h"

#include <cstdint>
#include <vector>

namespace fuzzfiles
{
// The page checksum: polynomial 0x04c11db7, not reflected, over the page with its CRC field zero.
std::uint32_t oggCrc (const std::uint8_t* data, std::size_t size);

struct OggPage
{
    static constexpr std::uint8_t continued = 0x01, beginning = 0x02, end = 0x04;

    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0, sequence = 0;
    std::vector<std::uint8_t> lacing;
    Bytes body;
    std::size_t offset = 0; // where it was read
    std::size_t size() const { return 27 + lacing.size() + body.size(); }
};

// The whole pages from the start of the stream, as far as they follow each other; checksums
// are not checked.
std::vector<OggPage> readOggPages (const Bytes& ogg);
Bytes writeOggPages (const std::vector<OggPage>& pages);

// Recomputes the checksum of every whole page found, looking for "OggS" past anything else.
void fixOggChecksums (Bytes& ogg);

struct OggPacket
{
    Bytes data;
    std::int64_t granule = -1; // the page's, when the packet is the last one ending on it
};

// How many packets end on the whole pages found anywhere in the bytes (a Vorbis packet gives
// at most 4096 frames).
std::size_t oggPacketsIn (const Bytes& ogg);

// One logical stream; a chain holds several one after another.
struct OggLink
{
    std::uint32_t serial = 0;
    std::vector<OggPacket> packets; // identification, comment, setup, then audio
    bool ended = false;
};

std::vector<OggLink> readOggLinks (const std::vector<OggPage>& pages);

// Pages as an encoder makes them: each ends after a packet that carried a granule position,
// so the positions stay where they were whatever the packets' new lengths.
std::vector<OggPage> paginate (const OggLink& link);

// The stream with every page under a new serial number, so that it can follow another in a chain.
Bytes withSerial (const Bytes& ogg, std::uint32_t serial);

enum class OggMutation
{
    identificationHeader, // a field (channels, rate, block sizes, framing) or any byte
    commentHeader,
    setupHeader,          // any byte, bit or length
    setupCodebook,        // a codebook's dimension or entry count
    audioPackets,
    pageBodyInPlace,      // a byte of a page changed where it is, its checksum recomputed
    granulePosition,
    dropPage,
    duplicatePage,
    swapPages,
    flipCapture,          // one bit of an "OggS", the checksum left as it was
    cutMidPage,
    zeroTail,
    noiseTail,
    chainedWithItself,    // a second link of the same layout, under another serial number
    count
};

const char* nameOf (OggMutation mutation);

// Mutants of an honest Ogg Vorbis stream. Packet mutations re-paginate and recompute checksums;
// page mutations work on the pages as they are.
class OggMutator
{
public:
    explicit OggMutator (std::uint64_t seed) : random (seed) {}

    Bytes mutate (const Bytes& ogg, OggMutation mutation);
    Bytes mutate (const Bytes& ogg) { return mutate (ogg, (OggMutation) random.below ((std::size_t) OggMutation::count)); }

    FuzzRandom& randomSource() { return random; }

private:
    FuzzRandom random;

    Bytes mutatePacket (const Bytes& ogg, OggMutation mutation);
    void mutateIdentification (Bytes& packet);
    void mutateCodebook (Bytes& setup);
};
} // namespace fuzzfiles
