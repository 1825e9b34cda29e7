/*
 * Makes one random change to a byte vector at or after an offset, picking one of eight kinds with
 * the seeded FuzzRandom so that a fixed seed reproduces the same mutant.
 */
#include "support/ByteMutations.h"

#include <algorithm>

namespace fuzzfiles
{
void mutateBytes (Bytes& bytes, FuzzRandom& random, std::size_t from)
{
    // With nothing at or after from there is no position to change.
    if (from >= bytes.size())
        return;

    const auto span = bytes.size() - from;
    const auto at = from + random.below (span);

    switch (random.below (8))
    {
        case 0: bytes[at] ^= (std::uint8_t) (1u << random.below (8)); break;
        case 1: bytes[at] = random.byte(); break;
        case 2: bytes[at] = random.oneIn (2) ? 0x00 : 0xff; break;
        case 3:
        {
            const auto n = 1 + random.below (16);
            Bytes inserted (n);
            for (auto& b : inserted)
                b = random.byte();
            bytes.insert (bytes.begin() + (long) at, inserted.begin(), inserted.end());
            break;
        }
        case 4:
        {
            // Removal is clamped to the bytes left: with size 10 and at 8, at most 2 go.
            const auto n = std::min (bytes.size() - at, 1 + random.below (16));
            bytes.erase (bytes.begin() + (long) at, bytes.begin() + (long) (at + n));
            break;
        }
        // Cuts the tail at at, which can leave the vector shorter than from.
        case 5: bytes.resize (at); break;
        case 6:
        {
            const auto source = from + random.below (span);
            const auto n = std::min ({ bytes.size() - at, bytes.size() - source, 1 + random.below (64) });
            // The run is copied out first so overlapping ranges copy correctly; n keeps both ends
            // inside the vector.
            std::copy_n (Bytes (bytes.begin() + (long) source, bytes.begin() + (long) (source + n)).begin(), n,
                         bytes.begin() + (long) at);
            break;
        }
        default:
            // Fewer than four bytes change when at is near the end.
            for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = random.byte();
            break;
    }
}
} // namespace fuzzfiles
