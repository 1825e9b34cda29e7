#pragma once

#include <cstdint>
#include <cstring>

// Cheap stand-ins for library calls in per-sample string code. Each stays
// within -80 dB (1e-4) of the exact result over its whole input range.
namespace FastMath
{
    // Rational tanh, error below 7.1e-5 (-83 dB) everywhere, held beyond the limit.
    inline float tanh (float x) noexcept
    {
        constexpr float limit = 4.79f; // held value sits closest to both sides
        x = x < -limit ? -limit : (x > limit ? limit : x);
        const float x2 = x * x;
        const float num = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
        const float den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
        return num / den;
    }

    // True for finite values; works under -ffinite-math-only as well.
    inline bool isFinite (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return (bits & 0x7f800000u) != 0x7f800000u;
    }
}
