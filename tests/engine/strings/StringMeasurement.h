#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// Measurements on rendered string output: spectral peak frequency, the
// partial series, the heard pitch, the mean and the decay rate.
namespace StringMeasurement
{
    constexpr double pi = 3.14159265358979323846;

    inline double centsBetween (double measured, double expected)
    {
        return 1200.0 * std::log2 (measured / expected);
    }

    inline double midiToHz (double note)
    {
        return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }

    // |DTFT| of a Hann-windowed stretch at an arbitrary frequency.
    inline double windowedMagnitude (const float* x, int n, double frequency, double sampleRate)
    {
        const double w = 2.0 * pi * frequency / sampleRate;
        const std::complex<double> step = std::polar (1.0, -w);
        std::complex<double> phasor (1.0, 0.0);
        std::complex<double> sum (0.0, 0.0);

        for (int i = 0; i < n; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / n);
            sum += (double) x[i] * window * phasor;
            phasor *= step;
            if ((i & 1023) == 0)
                phasor /= std::abs (phasor); // keep the rotation on the unit circle
        }
        return std::abs (sum);
    }

    // Frequency of the largest spectral peak within +-searchCents of nearHz,
    // found on a 1-cent grid and refined by golden-section search.
    inline double peakFrequency (const std::vector<float>& x, double sampleRate, double nearHz,
                                 double searchCents = 40.0)
    {
        const int n = (int) x.size();
        auto magnitudeAtCents = [&] (double cents)
        {
            return windowedMagnitude (x.data(), n, nearHz * std::pow (2.0, cents / 1200.0), sampleRate);
        };

        double bestCents = -searchCents, bestMagnitude = -1.0;
        for (double c = -searchCents; c <= searchCents; c += 1.0)
        {
            const double m = magnitudeAtCents (c);
            if (m > bestMagnitude)
            {
                bestMagnitude = m;
                bestCents = c;
            }
        }

        const double ratio = 0.5 * (std::sqrt (5.0) - 1.0);
        double a = bestCents - 1.0, b = bestCents + 1.0;
        double c = b - ratio * (b - a), d = a + ratio * (b - a);
        double mc = magnitudeAtCents (c), md = magnitudeAtCents (d);

        while (b - a > 0.005)
        {
            if (mc > md)
            {
                b = d; d = c; md = mc;
                c = b - ratio * (b - a);
                mc = magnitudeAtCents (c);
            }
            else
            {
                a = c; c = d; mc = md;
                d = a + ratio * (b - a);
                md = magnitudeAtCents (d);
            }
        }

        return nearHz * std::pow (2.0, 0.5 * (a + b) / 1200.0);
    }

    // Seconds for the partial at frequencyHz to fall by 60 dB, from a line fit
    // of its level (Hann frames) over the whole signal.
    inline double measureT60 (const std::vector<float>& x, double sampleRate, double frequencyHz)
    {
        // Frames long enough to keep the next partial out of the measurement.
        int frame = 1024;
        while (frame < (int) (4.0 * sampleRate / frequencyHz) && frame < 16384)
            frame *= 2;
        const int hop = frame / 4;

        double sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
        int count = 0;

        for (int start = 0; start + frame <= (int) x.size(); start += hop)
        {
            const double m = windowedMagnitude (x.data() + start, frame, frequencyHz, sampleRate);
            const double t = (start + 0.5 * frame) / sampleRate;
            const double level = 20.0 * std::log10 (m + 1.0e-30);
            sumT += t; sumL += level; sumTT += t * t; sumTL += t * level;
            ++count;
        }

        const double slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT); // dB per second
        return -60.0 / slope;
    }

    // In-place radix-2 FFT; size must be a power of two.
    inline void fft (std::vector<std::complex<double>>& data)
    {
        const size_t n = data.size();
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (data[i], data[j]);
        }
        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * pi / (double) len);
            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> w (1.0, 0.0);
                for (size_t k = 0; k < len / 2; ++k)
                {
                    const auto a = data[i + k], b = data[i + k + len / 2] * w;
                    data[i + k] = a + b;
                    data[i + k + len / 2] = a - b;
                    w *= step;
                }
            }
        }
    }

    struct Partial { int harmonic; double frequency; double levelDb; double cents; };

    // The strongest peak in each band (k - 1/2 .. k + 1/2) x f0 below maxHz, with
    // its level and its cents from k x f0. Blackman-Harris frames (sidelobes near
    // -92 dB) zero-padded four times, peaks refined on the log magnitude.
    inline std::vector<Partial> partialSeries (const std::vector<float>& x, double sampleRate, double f0,
                                               double maxHz)
    {
        size_t n = 1;
        while (n * 2 <= x.size() && n < (size_t) 1 << 17)
            n *= 2;
        std::vector<std::complex<double>> data (4 * n);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = 2.0 * pi * ((double) i + 0.5) / (double) n;
            const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
            data[i] = (double) x[i] * w;
        }
        fft (data);

        const double binHz = sampleRate / (double) data.size();
        auto levelAt = [&] (size_t bin) { return 20.0 * std::log10 (std::abs (data[bin]) + 1.0e-30); };

        std::vector<Partial> partials;
        for (int k = 1; (k + 0.5) * f0 < maxHz; ++k)
        {
            const auto first = (size_t) std::max (1.0, std::ceil ((k - 0.5) * f0 / binHz));
            const auto last = (size_t) std::floor ((k + 0.5) * f0 / binHz);
            size_t best = first;
            for (size_t b = first; b <= last; ++b)
                if (std::abs (data[b]) > std::abs (data[best]))
                    best = b;

            const double l = levelAt (best - 1), c = levelAt (best), r = levelAt (best + 1);
            const double denominator = l - 2.0 * c + r;
            const double offset = denominator < 0.0 ? 0.5 * (l - r) / denominator : 0.0;
            const double frequency = ((double) best + offset) * binHz;
            partials.push_back ({ k, frequency, c - 0.25 * (l - r) * offset, centsBetween (frequency, k * f0) });
        }
        return partials;
    }

    // The partials within rangeDb of the strongest one.
    inline std::vector<Partial> strongPartials (const std::vector<Partial>& all, double rangeDb)
    {
        double strongest = -1.0e30;
        for (const auto& p : all)
            strongest = std::max (strongest, p.levelDb);
        std::vector<Partial> strong;
        for (const auto& p : all)
            if (p.levelDb >= strongest - rangeDb)
                strong.push_back (p);
        return strong;
    }

    // The pitch an ear hears: the period of the autocorrelation's highest peak
    // between 0.7 and 1.5 of the expected period (parabolic refinement).
    inline double heardPitch (const std::vector<float>& x, double sampleRate, double expectedHz)
    {
        const int first = (int) (0.7 * sampleRate / expectedHz);
        const int last = (int) (1.5 * sampleRate / expectedHz) + 1;
        const int n = (int) x.size() - last;
        if (n <= 0 || first < 2)
            return 0.0;

        auto correlation = [&] (int lag)
        {
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            return sum;
        };

        std::vector<double> r ((size_t) (last - first + 2));
        for (int lag = first - 1; lag <= last; ++lag)
            r[(size_t) (lag - first + 1)] = correlation (lag);

        int best = first;
        for (int lag = first; lag < last; ++lag)
            if (r[(size_t) (lag - first + 1)] > r[(size_t) (best - first + 1)])
                best = lag;

        const double a = r[(size_t) (best - first)], b = r[(size_t) (best - first + 1)], c = r[(size_t) (best - first + 2)];
        const double denominator = a - 2.0 * b + c;
        const double period = best + (denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0);
        return sampleRate / period;
    }

    // Hann-weighted mean: the DC left in a stretch, with tones far above 1 / length rejected.
    inline double weightedMean (const float* x, int n)
    {
        return windowedMagnitude (x, n, 0.0, 1.0) / (0.5 * n);
    }

    // Linear-phase low-pass (Blackman-windowed sinc, 511 taps): keeps the
    // band below cutoffHz and removes what lies well above it.
    inline std::vector<float> lowPassed (const std::vector<float>& x, double sampleRate, double cutoffHz)
    {
        constexpr int taps = 511, half = taps / 2;
        std::vector<double> h (taps);
        const double fc = cutoffHz / sampleRate;
        for (int i = 0; i < taps; ++i)
        {
            const int m = i - half;
            const double sinc = m == 0 ? 2.0 * fc : std::sin (2.0 * pi * fc * m) / (pi * m);
            const double t = 2.0 * pi * i / (taps - 1);
            h[(size_t) i] = sinc * (0.42 - 0.5 * std::cos (t) + 0.08 * std::cos (2.0 * t));
        }

        std::vector<float> y (x.size(), 0.0f);
        for (size_t n = 0; n < x.size(); ++n)
        {
            double sum = 0.0;
            for (int i = 0; i < taps; ++i)
            {
                const auto j = (long) n + half - i;
                if (j >= 0 && j < (long) x.size())
                    sum += h[(size_t) i] * x[(size_t) j];
            }
            y[n] = (float) sum;
        }
        return y;
    }

    // Seconds for the whole tone to fall by 60 dB, as rooms are measured: the
    // backward-integrated energy (smooth where partials beat), its fall from
    // -5 dB to -25 dB fitted by a line and extrapolated to 60 dB. The signal
    // should ring on well past the -25 dB point. A tone that never falls that
    // far gives infinity.
    inline double overallT60 (const std::vector<float>& x, double sampleRate)
    {
        std::vector<double> decay (x.size() + 1, 0.0);
        for (size_t i = x.size(); i-- > 0;)
            decay[i] = decay[i + 1] + (double) x[i] * x[i];
        if (decay[0] <= 0.0)
            return INFINITY;

        const int step = (int) (0.005 * sampleRate);
        double sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
        int count = 0;
        for (size_t i = 0; i < x.size(); i += (size_t) step)
        {
            const double level = 10.0 * std::log10 (decay[i] / decay[0] + 1.0e-30);
            if (level > -5.0)
                continue;
            if (level < -25.0)
                break;
            const double t = (double) i / sampleRate;
            sumT += t; sumL += level; sumTT += t * t; sumTL += t * level;
            ++count;
        }

        if (count < 2)
            return INFINITY;
        const double slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT); // dB per second
        return slope < 0.0 ? -60.0 / slope : INFINITY;
    }

    inline bool isDenormal (float v)
    {
        return v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL;
    }
}
