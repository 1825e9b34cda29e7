/*
 * Builds test signals as float vectors, each sample computed from its index and the rate, plus
 * pitch and level measures to check results against. The tone builders sum sine harmonics only
 * while k × hz stays below 0.45 × rate, so none reaches Nyquist; pluck and vowel also stop at the
 * 40th harmonic.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Small signal generators and measurements shared by the engine tests.
namespace testsignals
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double hz, double rate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * i / rate);
    return out;
}

// Band-limited sawtooth: every harmonic below 0.45 x rate at 1/k.
inline std::vector<float> saw (double hz, double rate, int numSamples, float amplitude = 0.4f)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    // At 100 Hz and 48 kHz this runs k = 1..215, since 216 × 100 is not below 21,600.
    for (int k = 1; k * hz < 0.45 * rate; ++k)
        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] += amplitude * (float) (std::sin (twoPi * k * hz * i / rate) / k);
    return out;
}

// Plucked-string-like tone: harmonics at 1/k with upper ones dying faster.
inline std::vector<float> pluck (double hz, double rate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    for (int k = 1; k * hz < 0.45 * rate && k <= 40; ++k)
    {
        // The fundamental decays at 2.3 per second and the 10th harmonic at 9.5, so upper
        // harmonics fade first; the 0.3 × k term staggers their starting phases.
        const double decayPerSecond = 1.5 + 0.8 * k;
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / rate;
            out[(size_t) i] += amplitude * (float) (std::exp (-decayPerSecond * t) * std::sin (twoPi * k * hz * t + 0.3 * k) / k);
        }
    }
    return out;
}

// Vowel-like tone: harmonics shaped by two formant bumps.
inline std::vector<float> vowel (double hz, double rate, int numSamples, float amplitude = 0.3f)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    for (int k = 1; k * hz < 0.45 * rate && k <= 40; ++k)
    {
        const double f = k * hz;
        // Two Gaussian bumps, full height at 700 Hz and 0.6 at 1200 Hz, plus a 0.15 / k floor so
        // harmonics far from both keep some level.
        const double gain = std::exp (-std::pow ((f - 700.0) / 250.0, 2.0)) + 0.6 * std::exp (-std::pow ((f - 1200.0) / 300.0, 2.0)) + 0.15 / k;
        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] += amplitude * (float) (gain * std::sin (twoPi * f * i / rate + k));
    }
    return out;
}

inline std::vector<float> whiteNoise (int numSamples, float amplitude = 0.5f, uint32_t seed = 12345u)
{
    std::vector<float> out ((size_t) numSamples);
    for (auto& x : out)
    {
        // Xorshift steps; a seed of 0 stays 0 and gives silence.
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
        // Read as signed and divided by 2^31, the state maps into [-1, 1).
        x = amplitude * (float) ((double) (int32_t) seed / 2147483648.0);
    }
    return out;
}

// Takes note numbers, not hertz: notes 69.0 and 68.5 are 50 cents apart.
inline double centsBetween (double noteA, double noteB) { return 100.0 * (noteA - noteB); }

// 440 Hz gives 69 and 880 Hz gives 81.
inline double hzToNote (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }

inline double energy (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

// Expects a power ratio, such as a quotient of energies: 100 gives 20 dB.
inline double toDb (double powerRatio) { return 10.0 * std::log10 (powerRatio); }
} // namespace testsignals
