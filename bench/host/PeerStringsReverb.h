#pragma once

// The yardstick the hosted figures are set against: what a plain sympathetic-strings effect
// costs when written the way the classic synthesis toolkits write it. 24 plucked strings, each
// an allpass-tuned delay loop with a one-zero averaging filter (double precision, one object
// tick a sample, as those toolkits do), driven by the input instead of a noise burst, then a
// stereo Schroeder-Moorer reverb (8 combs and 4 allpasses a side). No vectorisation, no tricks,
// and no shortcuts a fair implementation would not also take.
#include <array>
#include <cmath>
#include <vector>

namespace peer
{
class AllpassDelay
{
public:
    void setDelay (double samples)
    {
        auto whole = std::floor (samples - 0.5);
        const double fraction = samples - whole;
        length = (int) whole;
        coefficient = (1.0 - fraction) / (1.0 + fraction);
        buffer.assign ((size_t) length + 2, 0.0);
    }

    double tick (double input) noexcept
    {
        buffer[(size_t) writeIndex] = input;
        writeIndex = writeIndex + 1 == (int) buffer.size() ? 0 : writeIndex + 1;
        int readIndex = writeIndex - length;
        if (readIndex < 0)
            readIndex += (int) buffer.size();
        const double tap = buffer[(size_t) readIndex];
        last = -coefficient * last + tap + coefficient * previousTap;   // first-order allpass
        previousTap = tap;
        return last;
    }

    double lastOut() const noexcept { return last; }

private:
    std::vector<double> buffer;
    int writeIndex = 0, length = 1;
    double coefficient = 0.0, previousTap = 0.0, last = 0.0;
};

class OneZero
{
public:
    double tick (double input) noexcept
    {
        const double out = 0.5 * (input + previous);
        previous = input;
        return out;
    }

private:
    double previous = 0.0;
};

// A plucked string whose loop the input keeps exciting.
class PluckedString
{
public:
    void setFrequency (double sampleRate, double hz, double decaySeconds)
    {
        const double period = sampleRate / hz - 0.5;   // the one-zero filter adds half a sample
        delay.setDelay (period);
        loopGain = std::pow (0.001, 1.0 / (decaySeconds * hz));
    }

    double tick (double input) noexcept
    {
        return delay.tick (loop.tick (delay.lastOut() * loopGain) + input);
    }

private:
    AllpassDelay delay;
    OneZero loop;
    double loopGain = 0.99;
};

class Comb
{
public:
    void setLength (int samples) { buffer.assign ((size_t) samples, 0.0); }

    double tick (double input, double feedback, double damping) noexcept
    {
        const double out = buffer[(size_t) index];
        filterState = out * (1.0 - damping) + filterState * damping;
        buffer[(size_t) index] = input + filterState * feedback;
        index = index + 1 == (int) buffer.size() ? 0 : index + 1;
        return out;
    }

private:
    std::vector<double> buffer;
    int index = 0;
    double filterState = 0.0;
};

class SchroederAllpass
{
public:
    void setLength (int samples) { buffer.assign ((size_t) samples, 0.0); }

    double tick (double input) noexcept
    {
        const double delayed = buffer[(size_t) index];
        buffer[(size_t) index] = input + delayed * 0.5;
        index = index + 1 == (int) buffer.size() ? 0 : index + 1;
        return delayed - input;
    }

private:
    std::vector<double> buffer;
    int index = 0;
};

class StereoReverb
{
public:
    void prepare (double sampleRate)
    {
        static constexpr std::array<int, 8> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
        static constexpr std::array<int, 4> allpassTunings { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;
        const double scale = sampleRate / 44100.0;
        for (int side = 0; side < 2; ++side)
        {
            for (size_t i = 0; i < combs[0].size(); ++i)
                combs[(size_t) side][i].setLength ((int) ((combTunings[i] + side * stereoSpread) * scale));
            for (size_t i = 0; i < allpasses[0].size(); ++i)
                allpasses[(size_t) side][i].setLength ((int) ((allpassTunings[i] + side * stereoSpread) * scale));
        }
    }

    void tick (double left, double right, double& outLeft, double& outRight) noexcept
    {
        const double input = 0.015 * (left + right);
        double out[2] = { 0.0, 0.0 };
        for (size_t side = 0; side < 2; ++side)
        {
            for (auto& comb : combs[side])
                out[side] += comb.tick (input, 0.84, 0.2);
            for (auto& allpass : allpasses[side])
                out[side] = allpass.tick (out[side]);
        }
        outLeft = out[0];
        outRight = out[1];
    }

private:
    std::array<std::array<Comb, 8>, 2> combs;
    std::array<std::array<SchroederAllpass, 4>, 2> allpasses;
};

// 24 strings over three octaves of a minor pentatonic scale from C2, spread across the
// stereo field, a dry/wet mix and the reverb on the wet signal.
class StringsReverbEffect
{
public:
    static constexpr int numStrings = 24;

    void prepare (double sampleRate)
    {
        static constexpr std::array<int, 5> scale { 0, 3, 5, 7, 10 };
        for (int i = 0; i < numStrings; ++i)
        {
            const int note = 36 + 12 * (i / 5) + scale[(size_t) (i % 5)];
            strings[(size_t) i].setFrequency (sampleRate, 440.0 * std::pow (2.0, (note - 69) / 12.0), 4.0);
            pans[(size_t) i] = (double) i / (numStrings - 1);
        }
        reverb.prepare (sampleRate);
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const double input = 0.5 * ((double) left[n] + (double) right[n]) * 0.05;
            double wetLeft = 0.0, wetRight = 0.0;
            for (size_t i = 0; i < strings.size(); ++i)
            {
                const double s = strings[i].tick (input);
                wetLeft += s * (1.0 - pans[i]);
                wetRight += s * pans[i];
            }
            double reverbLeft = 0.0, reverbRight = 0.0;
            reverb.tick (wetLeft, wetRight, reverbLeft, reverbRight);
            left[n] = (float) (0.65 * left[n] + 0.35 * (wetLeft + reverbLeft));
            right[n] = (float) (0.65 * right[n] + 0.35 * (wetRight + reverbRight));
        }
    }

private:
    std::array<PluckedString, numStrings> strings;
    std::array<double, numStrings> pans {};
    StereoReverb reverb;
};
} // namespace peer
