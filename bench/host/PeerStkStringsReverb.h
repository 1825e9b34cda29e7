#pragma once

// A second yardstick built from the Synthesis ToolKit's own classes rather than written by hand:
// 24 stk::Twang plucked strings, each driven by the input through its tick (input), summed
// across the stereo field into an stk::FreeVerb. The strings follow Sombrel's default tuning
// (minor pentatonic from C3, continued upwards) and its default 4-second decay. As JUCE's own
// plug-in template does, it flushes denormals for its block.
#include <stk/FreeVerb.h>
#include <stk/Twang.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace peer
{
class StkStringsReverbEffect
{
public:
    static constexpr int numStrings = 24;

    void prepare (double sampleRate)
    {
        // STK's classes size their delay lines from the global rate when they are built.
        stk::Stk::setSampleRate (sampleRate);

        static constexpr std::array<int, 5> minorPentatonic { 0, 3, 5, 7, 10 };
        constexpr int rootNote = 48;             // C3
        constexpr double decaySeconds = 4.0;     // to lose 60 dB
        constexpr double twangGainPerHz = 5.0e-6; // stk::Twang raises the loop gain by this much per hertz

        strings.clear();
        strings.reserve (numStrings);
        for (int i = 0; i < numStrings; ++i)
        {
            const int note = rootNote + 12 * (i / 5) + minorPentatonic[(size_t) (i % 5)];
            const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            auto& string = strings.emplace_back (50.0);
            string.setFrequency (hz);
            // A lossless loop with this gain would fall 60 dB in the decay time; the loop's
            // averaging filter shortens the upper strings, as it does on a plucked string.
            string.setLoopGain (std::pow (0.001, 1.0 / (decaySeconds * hz)) - twangGainPerHz * hz);
            pans[(size_t) i] = (double) i / (numStrings - 1);
        }

        reverb = std::make_unique<stk::FreeVerb>();
        reverb->setEffectMix (1.0);
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        juce::ScopedNoDenormals noDenormals;

        for (int n = 0; n < numSamples; ++n)
        {
            const double input = inputGain * 0.5 * ((double) left[n] + (double) right[n]);
            double wetLeft = 0.0, wetRight = 0.0;
            for (size_t i = 0; i < strings.size(); ++i)
            {
                const double s = strings[i].tick (input);
                wetLeft += s * (1.0 - pans[i]);
                wetRight += s * pans[i];
            }
            reverb->tick (wetLeft, wetRight);
            const double outLeft = wetLeft + reverbReturn * reverb->lastOut (0);
            const double outRight = wetRight + reverbReturn * reverb->lastOut (1);
            left[n] = (float) (0.65 * left[n] + 0.35 * outLeft);
            right[n] = (float) (0.65 * right[n] + 0.35 * outRight);
        }
    }

private:
    // Half a second after the demo input stops, the strings ring at Sombrel's default level
    // (about -60 dBFS RMS).
    static constexpr double inputGain = 0.05;
    static constexpr double reverbReturn = 0.3;

    std::vector<stk::Twang> strings;
    std::array<double, numStrings> pans {};
    std::unique_ptr<stk::FreeVerb> reverb;
};
} // namespace peer
