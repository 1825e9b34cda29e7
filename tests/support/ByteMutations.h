#pragma once

// The byte-level changes the structure-aware mutators make inside a packet or a frame, from a
// seeded generator so that a fixed seed gives the same mutants everywhere.
#include <cstdint>
#include <vector>

namespace fuzzfiles
{
using Bytes = std::vector<std::uint8_t>;

// xorshift64*: the same sequence on every platform and standard library.
class FuzzRandom
{
public:
    explicit FuzzRandom (std::uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }

    // 0 .. n - 1; 0 when n is 0.
    std::size_t below (std::size_t n) { return n == 0 ? 0 : (std::size_t) (next() % n); }
    bool oneIn (std::size_t n) { return below (n) == 0; }
    std::uint8_t byte() { return (std::uint8_t) next(); }

private:
    std::uint64_t state;
};

// One change to bytes[from ..]: a bit flipped, a byte set (at random, to 0 or to 0xff), bytes
// inserted or removed, the tail cut, or a run copied over another place. Nothing happens
// when there is nothing at or after `from`.
void mutateBytes (Bytes& bytes, FuzzRandom& random, std::size_t from = 0);
} // namespace fuzzfiles
