#pragma once

// 4-point (third order) Lagrange read from a circular delay line.
// delay is how many samples behind writeIndex to read: the sample written
// k calls ago lies k behind. The caller keeps 2 <= delay < length - 2, so the
// four taps floor(delay) - 1 .. floor(delay) + 2 all lie inside the line.
inline float readLagrange4 (const float* line, int length, int writeIndex, float delay) noexcept
{
    const int whole = (int) delay;
    const float f = delay - (float) whole;

    int i1 = writeIndex - whole + 1; // floor(delay) - 1 behind
    if (i1 < 0)
        i1 += length;

    // Taps run backwards in time from i1; at most one wrap happens in between.
    int i2 = i1 - 1; if (i2 < 0) i2 += length;
    int i3 = i2 - 1; if (i3 < 0) i3 += length;
    int i4 = i3 - 1; if (i4 < 0) i4 += length;

    const float s1 = line[i1], s2 = line[i2], s3 = line[i3], s4 = line[i4];

    const float fp1 = f + 1.0f, fm1 = f - 1.0f, fm2 = f - 2.0f;
    return -f * fm1 * fm2 * (1.0f / 6.0f) * s1
         + fp1 * fm1 * fm2 * 0.5f * s2
         - fp1 * f * fm2 * 0.5f * s3
         + fp1 * f * fm1 * (1.0f / 6.0f) * s4;
}
