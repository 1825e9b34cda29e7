#pragma once

// Weights of the 4-point (third order) Lagrange read at fraction f (0..1) past
// the second tap: the value is w[0] s1 + w[1] s2 + w[2] s3 + w[3] s4 for taps
// s1..s4 at positions -1, 0, 1, 2 relative to the whole part.
struct LagrangeWeights
{
    float w[4];
};

inline LagrangeWeights lagrange4Weights (float f) noexcept
{
    const float fp1 = f + 1.0f, fm1 = f - 1.0f, fm2 = f - 2.0f;
    return { { -f * fm1 * fm2 * (1.0f / 6.0f),
               fp1 * fm1 * fm2 * 0.5f,
               -fp1 * f * fm2 * 0.5f,
               fp1 * f * fm1 * (1.0f / 6.0f) } };
}
