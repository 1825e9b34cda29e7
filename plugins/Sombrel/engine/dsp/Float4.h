/*
 * Gives plain float and a four-lane SSE2 Float4 one shared set of free functions in Float4Ops.
 * Template code written once over V can then run one sample or four at a time with matching
 * single-precision results. The scalar overloads always exist; Float4, Int4 and their overloads
 * exist only when SOMBREL_HAS_FLOAT4 is 1. Int4 carries whole numbers and lane masks beside the
 * Float4 lanes, and laneCount tells a template how many samples one V holds.
 */
#pragma once

// Four floats processed together, with the same single-precision results as
// the scalar code it stands in for. Without SSE2 only the scalar helpers exist
// and callers take their scalar path.
#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 // Callers test this macro to choose between their Float4 path and their scalar path.
 #define SOMBREL_HAS_FLOAT4 1
#else
 #define SOMBREL_HAS_FLOAT4 0
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Float4Ops
{
    // There is only a declaration here; each specialisation supplies the load. The float one reads
    // a single value.
    template <typename V> V loadAs (const float* p) noexcept;
    template <> inline float loadAs<float> (const float* p) noexcept { return *p; }

    // Scalar forms, defined to match the vector instructions exactly
    // (including which operand comes back when one is NaN).
    inline void store (float* p, float v) noexcept                { *p = v; }
    // When either operand is NaN, a < b is false and b comes back, the same operand _mm_min_ps
    // returns.
    inline float minOf (float a, float b) noexcept                { return a < b ? a : b; }
    inline float maxOf (float a, float b) noexcept                { return a > b ? a : b; }
    inline float absOf (float a) noexcept                         { return std::fabs (a); }
    // NaN != 0 is true, so a NaN mask selects a, as _mm_cmpneq_ps does.
    inline float whereNonZero (float m, float a, float b) noexcept { return m != 0.0f ? a : b; }
    inline float whereLess (float x, float limit, float a, float b) noexcept { return x < limit ? a : b; }

    // Whole numbers beside the float lanes: int for float, Int4 for Float4.
    inline int loadInts (const int* p, float) noexcept            { return *p; }
    inline void store (int* p, int v) noexcept                    { *p = v; }
    inline int truncated (float x) noexcept                       { return (int) x; }
    inline float toFloat (int x) noexcept                         { return (float) x; }
    // For example, with added 100, x = -3 gives 97 and x = 5 stays 5.
    inline int plusWhereNegative (int x, int added) noexcept      { return x < 0 ? x + added : x; }
    inline bool anyDifferent (int a, int b) noexcept              { return a != b; }
    inline bool allEqual (float a, float b) noexcept              { return a == b; }
    // With limit 64, x = 64 gives 0 and x = 63 stays 63.
    inline int zeroWhereEqual (int x, int limit) noexcept         { return x == limit ? 0 : x; }
    // Masks: all bits set where true.
    inline int equalMask (float a, float b) noexcept              { return a == b ? -1 : 0; }
    // Masks are -1 or 0, so a bitwise and leaves -1 only where both inputs are true.
    inline int bothMask (int a, int b) noexcept                   { return a & b; }
    inline bool allNonZero (int x) noexcept                       { return x != 0; }
    inline bool anyNonFinite (float x) noexcept
    {
        // The test is on the exponent bits: all eight set means infinity or NaN.
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    // Lanes in one value of V.
    template <typename V> constexpr int laneCount = 1;
}

#if SOMBREL_HAS_FLOAT4
struct Float4
{
    __m128 v;

    Float4() noexcept = default;
    Float4 (__m128 value) noexcept : v (value) {}
    // A lone float is copied into all four lanes, so expressions like V (0.5f) in the templates
    // compile for both float and Float4.
    Float4 (float scalar) noexcept : v (_mm_set1_ps (scalar)) {}

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return _mm_div_ps (a.v, b.v); }
    // Flipping only the sign bit negates every lane exactly, zeros and NaNs included.
    Float4 operator-() const noexcept                     { return _mm_xor_ps (v, _mm_set1_ps (-0.0f)); }
};

struct Int4
{
    __m128i v;

    Int4 (__m128i value) noexcept : v (value) {}
    Int4 (int scalar) noexcept : v (_mm_set1_epi32 (scalar)) {}

    friend Int4 operator+ (Int4 a, Int4 b) noexcept { return _mm_add_epi32 (a.v, b.v); }
    friend Int4 operator- (Int4 a, Int4 b) noexcept { return _mm_sub_epi32 (a.v, b.v); }
};

namespace Float4Ops
{
    // Loads and stores need 16-byte aligned addresses.
    template <> inline Float4 loadAs<Float4> (const float* p) noexcept { return _mm_load_ps (p); }
    inline void store (float* p, Float4 x) noexcept                { _mm_store_ps (p, x.v); }
    inline Float4 minOf (Float4 a, Float4 b) noexcept              { return _mm_min_ps (a.v, b.v); }
    inline Float4 maxOf (Float4 a, Float4 b) noexcept              { return _mm_max_ps (a.v, b.v); }
    // Clearing the sign bit gives each lane's absolute value.
    inline Float4 absOf (Float4 a) noexcept                        { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v); }

    inline Float4 blend (__m128 mask, Float4 a, Float4 b) noexcept
    {
        // Every mask lane is all ones or all zeros, so each lane takes a where the mask is set and
        // b where it is clear.
        return _mm_or_ps (_mm_and_ps (mask, a.v), _mm_andnot_ps (mask, b.v));
    }

    inline Float4 whereNonZero (Float4 m, Float4 a, Float4 b) noexcept
    {
        return blend (_mm_cmpneq_ps (m.v, _mm_setzero_ps()), a, b);
    }

    inline Float4 whereLess (Float4 x, Float4 limit, Float4 a, Float4 b) noexcept
    {
        // An ordered less-than is false in NaN lanes, so those lanes take b, as the scalar form
        // does.
        return blend (_mm_cmplt_ps (x.v, limit.v), a, b);
    }

    // Loads need 16-byte aligned addresses; the Float4 picks this overload.
    inline Int4 loadInts (const int* p, Float4) noexcept           { return _mm_load_si128 ((const __m128i*) p); }
    inline void store (int* p, Int4 x) noexcept                    { _mm_store_si128 ((__m128i*) p, x.v); }
    // Conversion truncates toward zero, as the scalar cast does; for example, -2.7 becomes -2.
    inline Int4 truncated (Float4 x) noexcept                      { return _mm_cvttps_epi32 (x.v); }
    inline Float4 toFloat (Int4 x) noexcept                        { return _mm_cvtepi32_ps (x.v); }

    inline Int4 plusWhereNegative (Int4 x, Int4 added) noexcept
    {
        return _mm_add_epi32 (x.v, _mm_and_si128 (_mm_cmplt_epi32 (x.v, _mm_setzero_si128()), added.v));
    }

    inline bool allEqual (Float4 a, Float4 b) noexcept
    {
        // movemask packs one bit per lane, so 0xf means all four lanes compared equal.
        return _mm_movemask_ps (_mm_cmpeq_ps (a.v, b.v)) == 0xf;
    }

    inline bool anyDifferent (Int4 a, Int4 b) noexcept
    {
        // The byte movemask gives 16 bits, four per 32-bit lane, so 0xffff means every lane
        // matched.
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (a.v, b.v)) != 0xffff;
    }

    inline Int4 zeroWhereEqual (Int4 x, Int4 limit) noexcept
    {
        return _mm_andnot_si128 (_mm_cmpeq_epi32 (x.v, limit.v), x.v);
    }

    // The float compare mask is reinterpreted as integers so that bothMask can combine it with
    // other masks.
    inline Int4 equalMask (Float4 a, Float4 b) noexcept     { return _mm_castps_si128 (_mm_cmpeq_ps (a.v, b.v)); }
    inline Int4 bothMask (Int4 a, Int4 b) noexcept          { return _mm_and_si128 (a.v, b.v); }

    inline bool allNonZero (Int4 x) noexcept
    {
        // The compare sets a lane where it is zero, so a zero movemask means no lane was zero.
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (x.v, _mm_setzero_si128())) == 0;
    }

    // By the exponent bits alone, like the scalar test under any floating-point flags.
    inline bool anyNonFinite (Float4 x) noexcept
    {
        const __m128i exponent = _mm_set1_epi32 (0x7f800000);
        const __m128i bits = _mm_and_si128 (_mm_castps_si128 (x.v), exponent);
        // The integer compare on the exponent bits behaves the same under any floating-point
        // flags.
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (bits, exponent)) != 0;
    }

    // The primary template's 1 covers float; Float4 holds four samples.
    template <> constexpr int laneCount<Float4> = 4;
}
#endif
