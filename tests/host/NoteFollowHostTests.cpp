// The note tracker through the built VST3 bundle, as a host runs it.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "support/EngineTestSignals.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace sombrel::host;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kVowelHz = 200.0;            // G3 + 31 cents
constexpr int kNearestNote = 55;              // G3, 196 Hz
constexpr double kLeadIn = 0.25, kVowelSeconds = 1.0, kTailSeconds = 0.6;

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

struct Case
{
    const char* name;
    float peakDbfs;        // of the sung tone
    bool texturePlucks;    // strings fed by the (silent) texture layer instead of the input
};

// Left output of the bundle for a steady vowel: 13 chromatic strings C3..C4, strings only.
std::vector<float> renderVowel (const Case& c, float noteFollowPercent)
{
    juce::String error;
    auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), kRate, kBlock, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    std::vector<std::pair<const char*, juce::String>> settings {
        { "rootNote", "C2" } /* MIDI 48 */, { "tuningSet", "Chromatic" }, { "spreadOct", "1" }, { "density", "24" },
        { "detuneCents", "0" }, { "dryWet", "100" }, { "morph", "0" },
        { "noteFollow", juce::String (noteFollowPercent) },
    };
    if (c.texturePlucks)
    {
        settings.push_back ({ "textureOn", "1" });
        settings.push_back ({ "exciteSrc", "Texture" });
    }
    for (const auto& [id, text] : settings)
        EXPECT_TRUE (setParameterFromText (*plugin, id, text, error)) << id << ": " << error;

    auto vowel = testsignals::vowel (kVowelHz, kRate, (int) (kVowelSeconds * kRate), 1.0f);
    float peak = 0.0f;
    for (const auto x : vowel)
        peak = std::max (peak, std::abs (x));
    const float gain = juce::Decibels::decibelsToGain (c.peakDbfs) / peak;

    const int leadIn = (int) (kLeadIn * kRate);
    juce::AudioBuffer<float> input (2, leadIn + (int) ((kVowelSeconds + kTailSeconds) * kRate));
    input.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < vowel.size(); ++i)
            input.setSample (ch, leadIn + (int) i, gain * vowel[i]);

    const auto output = renderThrough (*plugin, input, kRate, kBlock);
    return { output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples() };
}
} // namespace

TEST (HostedNoteFollow, SteadyVowelPlucksTheNearestString)
{
    const Case cases[] = {
        { "quiet vowel ringing the strings itself", -30.0f, false },
        { "loud vowel, strings fed by the texture layer", -6.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto followed = renderVowel (c, 100.0f);
        const auto unfollowed = renderVowel (c, 0.0f);
        ASSERT_EQ (followed.size(), unfollowed.size());
        ASSERT_FALSE (followed.empty());

        // The only difference between the two renders is the tracker's pluck.
        std::vector<float> pluck (followed.size());
        for (size_t i = 0; i < pluck.size(); ++i)
            pluck[i] = followed[i] - unfollowed[i];

        // A quarter second from 0.15 s into the vowel: the pluck comes about 30 ms after the
        // tone starts (one analysis hop plus the stable time).
        const int start = (int) ((kLeadIn + 0.15) * kRate), length = (int) (0.25 * kRate);
        const auto levelDbfs = [&] (const std::vector<float>& x, int note)
        {
            // A Hann-windowed bin of a sine of amplitude a reads a x length / 4.
            const double bin = testsignals::toneLevel (x, start, length, noteHz (note), kRate);
            return juce::Decibels::gainToDecibels (4.0 * bin / length, -200.0);
        };

        // The pluck's ring: the burst (1.5 at full follow) through the saturating string loop
        // and the 13-string normalisation lands near -58 dBFS.
        const double plucked = levelDbfs (pluck, kNearestNote);
        EXPECT_GT (plucked, -65.0);

        // Only the nearest string was plucked: every other one is at least 20 dB weaker.
        for (int note = 48; note <= 60; ++note)
            if (note != kNearestNote)
                EXPECT_GT (plucked, levelDbfs (pluck, note) + 20.0) << note;

        // With the strings fed by the texture layer, the pluck is all that rings them.
        if (c.texturePlucks)
        {
            EXPECT_LT (levelDbfs (unfollowed, kNearestNote), plucked - 60.0);
            EXPECT_NEAR (levelDbfs (followed, kNearestNote), plucked, 0.1);
        }
    }
}
