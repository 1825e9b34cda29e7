#pragma once

#include <cstdint>

// Small 32-bit xorshift (13, 17, 5): cheap, deterministic noise and detune
// that always repeats for the same seed.
class Xorshift32
{
public:
    explicit Xorshift32 (uint32_t seed = 0x2545F491u) noexcept : state (seed) {}

    void setState (uint32_t newState) noexcept { state = newState; }
    uint32_t getState() const noexcept { return state; }

    uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Next value read as signed 32-bit and scaled to -1 .. 1 (exclusive of 1).
    float nextBipolar() noexcept
    {
        return (float) (int32_t) next() * (1.0f / 2147483648.0f);
    }

    // Next value mapped linearly to about -1 .. 1 (used for detune offsets).
    double nextUnsignedBipolar() noexcept
    {
        return (double) next() / 2147483647.5 - 1.0;
    }

private:
    uint32_t state;
};
