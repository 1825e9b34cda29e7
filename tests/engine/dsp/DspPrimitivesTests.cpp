/*
 * Tests the numeric building blocks the engine relies on: the accuracy of the FastMath tanh
 * approximation and that its four-wide path matches the scalar one, bit-for-bit agreement of the
 * strings' soft limit between two formulations, exactness of the four-tap Lagrange weights on
 * cubics, and the repeatability and range of Xorshift32. Xorshift32 also supplies the random
 * inputs of the FastMath tests, so every run checks the same values.
 */
#include "engine/dsp/FastMath.h"
#include "engine/dsp/LagrangeInterpolation.h"
#include "engine/dsp/Xorshift32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST (FastMath, TanhStaysWithinMinus80dBAndVectorMatchesScalar)
{
    double worst = 0.0;
    // Sweeps x from -20 to 20 in steps of 1e-4 (400,001 points), well past where tanh saturates,
    // against the double-precision reference.
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = (float) i * 1.0e-4f;
        worst = std::max (worst, std::abs ((double) FastMath::tanh (x) - std::tanh ((double) x)));
    }
    EXPECT_LT (worst, 1.0e-4); // -80 dB of full scale
    // Both inputs land in the saturated region, so they must return the identical held value.
    EXPECT_EQ (FastMath::tanh (1.0e6f), FastMath::tanh (5.0f));
    EXPECT_TRUE (std::isnan (FastMath::tanh (std::numeric_limits<float>::quiet_NaN())));

#if SOMBREL_HAS_FLOAT4
    Xorshift32 noise (11);
    for (int i = 0; i < 10000; ++i)
    {
        alignas (16) float in[4], out[4];
        for (auto& v : in)
            v = 8.0f * noise.nextBipolar();
        // The first group puts a NaN in lane 2, checking that a NaN in one lane comes out as NaN
        // in that lane.
        if (i == 0)
            in[2] = std::numeric_limits<float>::quiet_NaN();
        Float4Ops::store (out, FastMath::tanhOf<Float4> (Float4Ops::loadAs<Float4> (in)));
        for (int k = 0; k < 4; ++k)
        {
            const float scalar = FastMath::tanh (in[k]);
            // NaN never compares equal, so NaN lanes are matched by kind rather than by value.
            if (std::isnan (scalar))
                EXPECT_TRUE (std::isnan (out[k]));
            else
                EXPECT_EQ (out[k], scalar);
        }
    }
#endif
}

TEST (FastMath, TwiceTanhOfHalfGivesTheVeryValuesOfTanhOverAHalf)
{
    // The strings' soft limit, 2 tanh (y / 2), must not move by a bit from tanhOver (y / 2, 0.5),
    // in the held region, at the limit, for zeros, infinities and NaN, scalar and four wide.
    const float special[] = { 0.0f, -0.0f, 9.58f, -9.58f, 9.5800009f, 1.0e30f, -1.0e30f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::min(), std::numeric_limits<float>::quiet_NaN() };
    std::vector<float> inputs (std::begin (special), std::end (special));
    Xorshift32 noise (5);
    for (int i = 0; i < 200000; ++i)
        inputs.push_back (12.0f * noise.nextBipolar() * (i % 3 == 0 ? 0.01f : 1.0f));

    // Comparing bits tells 0.0 from -0.0, which == treats as equal. Any two NaNs count as a match
    // whatever their payload.
    auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };
    for (size_t i = 0; i + 4 <= inputs.size(); i += 4)
    {
        for (size_t k = i; k < i + 4; ++k)
            ASSERT_TRUE (sameBits (FastMath::twiceTanhOfHalf (inputs[k]), FastMath::tanhOver (0.5f * inputs[k], 0.5f))) << inputs[k];
#if SOMBREL_HAS_FLOAT4
        alignas (16) float out[4];
        Float4Ops::store (out, FastMath::twiceTanhOfHalf (Float4Ops::loadAs<Float4> (inputs.data() + i)));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_TRUE (sameBits (out[k], FastMath::twiceTanhOfHalf (inputs[i + k]))) << inputs[i + k];
#endif
    }
}

TEST (LagrangeInterpolation, ReadsCubicsExactlyAndHitsTheTapsAtWholeDelays)
{
    // Taps at positions -1, 0, 1, 2 of a cubic: the read at any fraction lands on it.
    auto cubic = [] (double t) { return 0.3 * t * t * t - 0.7 * t * t + 0.2 * t + 1.0; };
    for (float f : { 0.0f, 0.25f, 0.5f, 0.9f })
    {
        const auto w = lagrange4Weights (f);
        const double value = w.w[0] * cubic (-1) + w.w[1] * cubic (0) + w.w[2] * cubic (1) + w.w[3] * cubic (2);
        EXPECT_NEAR (value, cubic (f), 1.0e-6) << "fraction " << f;
        // Weights that sum to one pass a constant signal through unchanged.
        EXPECT_NEAR (w.w[0] + w.w[1] + w.w[2] + w.w[3], 1.0f, 1.0e-6f);
    }

    const auto whole = lagrange4Weights (0.0f);
    EXPECT_EQ (whole.w[1], 1.0f);
    EXPECT_EQ (whole.w[0], 0.0f);
    EXPECT_EQ (whole.w[2], 0.0f);
}

TEST (Xorshift32, RepeatsItsSequenceAndScalesToPlusMinusOne)
{
    Xorshift32 a (1), b (1);
    EXPECT_EQ (a.next(), 270369u); // 13, 17, 5 shifts from seed 1
    // Both generators have now stepped once from the same seed, so the next 100 values must match
    // pairwise.
    b.next();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (a.next(), b.next());

    Xorshift32 noise;
    EXPECT_EQ (noise.getState(), 0x2545F491u);
    double lowest = 1.0, highest = -1.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.nextBipolar();
        lowest = std::min (lowest, (double) v);
        highest = std::max (highest, (double) v);
    }
    // Values must stay in [-1, 1), and 100,000 draws must reach within 0.01 of both ends.
    EXPECT_GE (lowest, -1.0);
    EXPECT_LT (highest, 1.0);
    EXPECT_LT (lowest, -0.99);
    EXPECT_GT (highest, 0.99);
}
