/*
 * Computes a real FFT of size samples by packing even samples into the real part and odd samples
 * into the imaginary part of a half-size radix-2 complex FFT run on split real and imaginary
 * arrays. The constructor builds the bit-reversal table and twiddles. Each transform runs in two
 * calls that share workRe and workIm: begin packs the input, reorders it and runs the short spans,
 * and finish runs the long spans and unpacks. The inverse reuses the forward butterflies by
 * conjugating on the way in and out.
 */
#include "engine/follower/RealFft.h"

#include "engine/dsp/Float4.h"

#include <algorithm>
#include <cmath>

RealFft::RealFft (int order)
    : size (1 << order), half (1 << (order - 1))
{
    constexpr double pi = 3.14159265358979323846;

    bitReversed.resize ((size_t) half);
    // bits is log2 of half, which is a power of two. r mirrors the low bits of i, so with 3 bits i
    // = 1 (001) maps to 4 (100).
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    twiddleRe.resize ((size_t) std::max (1, half / 2));
    twiddleIm.resize (twiddleRe.size());
    for (int k = 0; k < half / 2; ++k)
    {
        twiddleRe[(size_t) k] = (float) std::cos (-2.0 * pi * k / half);
        twiddleIm[(size_t) k] = (float) std::sin (-2.0 * pi * k / half);
    }

    spanTwiddleRe.resize ((size_t) std::max (1, half - 1));
    spanTwiddleIm.resize (spanTwiddleRe.size());
    for (int span = 1; span < half; span *= 2)
        for (int k = 0; k < span; ++k)
        {
            // Span s needs e^(-2πik/2s), which is entry k·half/(2s) of the base table. At span 1
            // only entry 0 (value 1) is taken; at span half/2 every entry is taken in turn.
            spanTwiddleRe[(size_t) (span - 1 + k)] = twiddleRe[(size_t) (k * (half / (2 * span)))];
            spanTwiddleIm[(size_t) (span - 1 + k)] = twiddleIm[(size_t) (k * (half / (2 * span)))];
        }

    fullTwiddles.resize ((size_t) half + 1);
    // Entry half is e^(-iπ) = -1, which finishForward uses for bin size/2.
    for (int k = 0; k <= half; ++k)
        fullTwiddles[(size_t) k] = std::polar (1.0f, (float) (-2.0 * pi * k / size));

    workRe.resize ((size_t) half);
    workIm.resize ((size_t) half);
}

int RealFft::splitSpan() const noexcept
{
    // Every span level costs the same number of butterflies; the first half also reorders.
    int levels = 0;
    while ((1 << levels) < half)
        ++levels;
    // levels is log2 of half. For half 2048 (11 levels) this returns 64, so the first half runs
    // spans 1 to 32 (6 levels) plus the reorder, and the second runs spans 64 to 1024 (5 levels).
    return 1 << ((levels + 1) / 2);
}

void RealFft::transformFirstHalf() noexcept
{
    float* re = workRe.data();
    float* im = workIm.data();

    for (int i = 0; i < half; ++i)
    {
        const int j = bitReversed[(size_t) i];
        // Only j > i swaps, so each pair is exchanged once and fixed points stay put.
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    runSpans (1, splitSpan());
}

void RealFft::transformSecondHalf() noexcept
{
    runSpans (splitSpan(), half);
}

void RealFft::runSpans (int firstSpan, int endSpan) noexcept
{
    float* re = workRe.data();
    float* im = workIm.data();

    for (int span = firstSpan; span < endSpan; span *= 2)
    {
        const float* const spanRe = spanTwiddleRe.data() + (span - 1);
        const float* const spanIm = spanTwiddleIm.data() + (span - 1);
        // In each block of 2·span values, a is the first half and b the second; a becomes a + w·b
        // and b becomes a - w·b.
        for (int start = 0; start < half; start += 2 * span)
        {
            // The two halves of a span never overlap.
            float* __restrict aRe = re + start;
            float* __restrict aIm = im + start;
            float* __restrict bRe = aRe + span;
            float* __restrict bIm = aIm + span;
            int k = 0;
#if SOMBREL_HAS_FLOAT4
            // Four butterflies at once: the very same operations on each.
            for (; k + 4 <= span; k += 4)
            {
                // Spans 1 and 2 never enter this loop; they and any leftover butterflies take the
                // scalar loop below.
                const __m128 wRe = _mm_loadu_ps (spanRe + k);
                const __m128 wIm = _mm_loadu_ps (spanIm + k);
                const __m128 xRe = _mm_loadu_ps (bRe + k);
                const __m128 xIm = _mm_loadu_ps (bIm + k);
                const __m128 tRe = _mm_sub_ps (_mm_mul_ps (xRe, wRe), _mm_mul_ps (xIm, wIm));
                const __m128 tIm = _mm_add_ps (_mm_mul_ps (xRe, wIm), _mm_mul_ps (xIm, wRe));
                const __m128 yRe = _mm_loadu_ps (aRe + k);
                const __m128 yIm = _mm_loadu_ps (aIm + k);
                _mm_storeu_ps (bRe + k, _mm_sub_ps (yRe, tRe));
                _mm_storeu_ps (bIm + k, _mm_sub_ps (yIm, tIm));
                _mm_storeu_ps (aRe + k, _mm_add_ps (yRe, tRe));
                _mm_storeu_ps (aIm + k, _mm_add_ps (yIm, tIm));
            }
#endif
            for (; k < span; ++k)
            {
                const float wRe = spanRe[k];
                const float wIm = spanIm[k];
                const float tRe = bRe[k] * wRe - bIm[k] * wIm;
                const float tIm = bRe[k] * wIm + bIm[k] * wRe;
                bRe[k] = aRe[k] - tRe;
                bIm[k] = aIm[k] - tIm;
                aRe[k] += tRe;
                aIm[k] += tIm;
            }
        }
    }
}

void RealFft::forward (const float* samples, std::complex<float>* bins) noexcept
{
    beginForward (samples);
    finishForward (bins);
}

void RealFft::beginForward (const float* samples) noexcept
{
    for (int k = 0; k < half; ++k)
    {
        workRe[(size_t) k] = samples[2 * k];
        workIm[(size_t) k] = samples[2 * k + 1];
    }

    transformFirstHalf();
}

void RealFft::finishForward (std::complex<float>* bins) noexcept
{
    transformSecondHalf();
    // Split the half-size transform into the even and odd samples' spectra and combine, on
    // plain floats: complex temporaries cost a trip through memory each.
    for (int k = 0; k <= half; ++k)
    {
        // Z is periodic in half, so index half wraps to 0. kc is the mirrored index half - k, with
        // 0 mapping to 0.
        const auto kk = (size_t) (k == half ? 0 : k);
        const auto kc = (size_t) (k == 0 ? 0 : half - k);
        const float zkRe = workRe[kk], zkIm = workIm[kk];
        const float zcRe = workRe[kc], zcIm = -workIm[kc];   // conjugate
        const float evenRe = 0.5f * (zkRe + zcRe), evenIm = 0.5f * (zkIm + zcIm);
        const float oddTimesIRe = 0.5f * (zkRe - zcRe), oddTimesIIm = 0.5f * (zkIm - zcIm);
        // E = (Z_k + conj Z_{half-k})/2 and O = (Z_k - conj Z_{half-k})/(2i). Dividing a + bi by i
        // gives b - ai, hence the swap and the sign.
        const float oddRe = oddTimesIIm, oddIm = -oddTimesIRe;
        const auto w = fullTwiddles[(size_t) k];
        // X_k = E_k + W^k·O_k. For k = 0 this is (zRe + zIm, 0): the sum of the even samples plus
        // the sum of the odd ones.
        bins[k] = { evenRe + (oddRe * w.real() - oddIm * w.imag()),
                    evenIm + (oddRe * w.imag() + oddIm * w.real()) };
    }
}

void RealFft::inverse (std::complex<float>* bins, float* samples) noexcept
{
    beginInverse (bins);
    finishInverse (samples);
}

void RealFft::beginInverse (std::complex<float>* bins) noexcept
{
    // On plain floats, as in finishForward.
    for (int k = 0; k < half; ++k)
    {
        const float xkRe = bins[k].real(), xkIm = bins[k].imag();
        const float xcRe = bins[half - k].real(), xcIm = -bins[half - k].imag();   // conjugate
        const float evenRe = xkRe + xcRe, evenIm = xkIm + xcIm;
        // The negated imaginary part gives the conjugate twiddle W^-k that undoes the forward
        // combine.
        const float wRe = fullTwiddles[(size_t) k].real(), wIm = -fullTwiddles[(size_t) k].imag();
        const float diffRe = xkRe - xcRe, diffIm = xkIm - xcIm;
        const float oddRe = diffRe * wRe - diffIm * wIm;
        const float oddIm = diffRe * wIm + diffIm * wRe;
        // Z = even + i odd, conjugated so the forward transform computes the inverse.
        workRe[(size_t) k] = evenRe + -oddIm;
        // Conjugating here lets the forward butterflies compute an inverse; finishInverse negates
        // the imaginary parts back.
        workIm[(size_t) k] = -(evenIm + oddRe);
    }

    transformFirstHalf();
}

void RealFft::finishInverse (float* samples) noexcept
{
    transformSecondHalf();

    // A half-size inverse needs 1/half, and beginInverse leaves out the 0.5 on both even and odd,
    // which doubles Z. Together these give 1/size.
    const float scale = 1.0f / (float) size;
    for (int k = 0; k < half; ++k)
    {
        samples[2 * k] = workRe[(size_t) k] * scale;
        // Real parts carry the even samples and the negated imaginary parts the odd ones,
        // interleaved back into size samples.
        samples[2 * k + 1] = -workIm[(size_t) k] * scale;
    }
}
