#pragma once

#include <cstddef>
#include <cstdint>

// Reads a Vorbis packet's bits least significant first, as Vorbis I packs them. Reading past
// the end yields zeros and marks the reader as overrun, so a header cut short is caught by one
// test after each structure instead of one per field; nothing is ever read beyond the packet.
class VorbisBitReader
{
public:
    VorbisBitReader (const void* data, std::size_t numBytes);

    // 0 to 32 bits, as an unsigned value.
    std::uint32_t read (int numBits);
    bool readFlag() { return read (1) != 0; }
    void skipBits (std::uint64_t numBits);
    // Reads the packet type and the "vorbis" that open every header; whether they are there.
    bool readsPreamble (int packetType);

    bool overran() const { return overrun; }
    std::uint64_t bitsLeft() const { return sizeInBits - position; }
    std::uint64_t bytesLeft() const { return bitsLeft() / 8; }
    // Whole bytes after the one that holds the last bit read.
    std::uint64_t bytesAfterLastBitRead() const;

private:
    const std::uint8_t* bytes;
    std::uint64_t sizeInBits;
    std::uint64_t position = 0;
    bool overrun = false;
};
