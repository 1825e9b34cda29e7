/*
 * Reads bits least significant first from a packet held by pointer and size, tracking a bit
 * position. A read or skip past the end sets the overrun flag, moves the position to the end and
 * gives zero, so every later read also gives zero.
 */
#include "engine/texture/VorbisBitReader.h"

#include <cstring>

VorbisBitReader::VorbisBitReader (const void* data, std::size_t numBytes)
    : bytes (static_cast<const std::uint8_t*> (data)), sizeInBits ((std::uint64_t) numBytes * 8)
{
}

std::uint32_t VorbisBitReader::read (int numBits)
{
    if (numBits < 0 || numBits > 32 || (std::uint64_t) numBits > bitsLeft())
    {
        overrun = true;
        position = sizeInBits;
        return 0;
    }

    std::uint32_t value = 0;
    for (int i = 0; i < numBits; ++i, ++position)
        value |= (std::uint32_t) ((bytes[position / 8] >> (position % 8)) & 1) << i;
    return value;
}

void VorbisBitReader::skipBits (std::uint64_t numBits)
{
    if (numBits > bitsLeft())
    {
        overrun = true;
        position = sizeInBits;
        return;
    }
    position += numBits;
}

std::uint64_t VorbisBitReader::bytesAfterLastBitRead() const
{
    // The position rounds up to a byte boundary first: with 80 bits and 9 read, it becomes 16,
    // leaving (80 - 16) / 8 = 8 bytes.
    return (sizeInBits - (position + 7) / 8 * 8) / 8;
}

bool VorbisBitReader::readsPreamble (int packetType)
{
    const auto type = read (8);
    char signature[6];
    for (auto& c : signature)
        c = (char) read (8);
    return ! overrun && (int) type == packetType && std::memcmp (signature, "vorbis", 6) == 0;
}
