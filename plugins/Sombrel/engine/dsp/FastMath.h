#pragma once

#include "engine/dsp/Float4.h"

#include <cstdint>
#include <cstring>

// Cheap stand-ins for library calls in per-sample string code. Each stays
// within -80 dB (1e-4) of the exact result over its whole input range.
namespace FastMath
{
    // Numerator and denominator of a rational tanh, held beyond the limit.
    template <typename V>
    struct TanhParts
    {
        V numerator, denominator;
    };

    template <typename V>
    inline TanhParts<V> tanhParts (V x) noexcept
    {
        using namespace Float4Ops;
        const V limit (4.79f); // the held value sits closest to tanh on both sides
        x = minOf (limit, maxOf (-limit, x));
        const V x2 = x * x;
        return { x * (V (135135.0f) + x2 * (V (17325.0f) + x2 * (V (378.0f) + x2))),
                 V (135135.0f) + x2 * (V (62370.0f) + x2 * (V (3150.0f) + x2 * V (28.0f))) };
    }

    // Rational tanh, error below 7.1e-5 (-83 dB) everywhere, held beyond the
    // limit. V is float or Float4; both give the same values lane by lane.
    template <typename V>
    inline V tanhOf (V x) noexcept
    {
        const auto parts = tanhParts (x);
        return parts.numerator / parts.denominator;
    }

    inline float tanh (float x) noexcept { return tanhOf<float> (x); }

    // tanhOf (x) / divisor with a single division, which keeps a feedback
    // loop's sequential path short. A power-of-two divisor gives the very
    // same values as the division after the fact.
    template <typename V>
    inline V tanhOver (V x, V divisor) noexcept
    {
        const auto parts = tanhParts (x);
        return parts.numerator / (parts.denominator * divisor);
    }

    // 2 tanhOf (y / 2): the very values of tanhOver (y / 2, 0.5) with one multiply fewer on the
    // way to the result, as halving, doubling and holding at the limit commute exactly.
    template <typename V>
    inline V twiceTanhOfHalf (V y) noexcept
    {
        using namespace Float4Ops;
        const V limit (2.0f * 4.79f);
        y = minOf (limit, maxOf (-limit, y));
        const V x = V (0.5f) * y;
        const V x2 = x * x;
        return y * (V (135135.0f) + x2 * (V (17325.0f) + x2 * (V (378.0f) + x2)))
             / (V (135135.0f) + x2 * (V (62370.0f) + x2 * (V (3150.0f) + x2 * V (28.0f))));
    }

    // True for finite values; works under -ffinite-math-only as well.
    inline bool isFinite (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return (bits & 0x7f800000u) != 0x7f800000u;
    }
}
