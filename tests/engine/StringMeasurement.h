#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Measurements on rendered string output: spectral peak frequency and the
// decay rate of one partial.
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

    inline bool isDenormal (float v)
    {
        return v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL;
    }
}
