#pragma once

// Weights of the 4-point (third order) Lagrange read at fraction f (0..1) past
// the second tap: the value is w[0] s1 + w[1] s2 + w[2] s3 + w[3] s4 for taps
// s1..s4 at positions -1, 0, 1, 2 relative to the whole part. V is float, or a
// vector of floats that gives the same values lane by lane.
template <typename V>
struct LagrangeWeightsOf
{
    V w[4];
};

using LagrangeWeights = LagrangeWeightsOf<float>;

template <typename V>
inline LagrangeWeightsOf<V> lagrange4Weights (V f) noexcept
{
    const V fp1 = f + V (1.0f), fm1 = f - V (1.0f), fm2 = f - V (2.0f);
    return { { -f * fm1 * fm2 * V (1.0f / 6.0f),
               fp1 * fm1 * fm2 * V (0.5f),
               -fp1 * f * fm2 * V (0.5f),
               fp1 * f * fm1 * V (1.0f / 6.0f) } };
}
