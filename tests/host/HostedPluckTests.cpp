// A pluck rendered through the built bundle rings at the root's pitch.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "engine/strings/StringMeasurement.h"

namespace
{
using namespace sombrel::host;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
} // namespace

TEST (HostedPluck, RingsAtTheRootsPitch)
{
    // One string, no detune: the tail after a short noise pluck is that string alone.
    struct Case { const char* root; double midiNote; const char* material; };
    const Case cases[] = {
        { "A1", 45.0, "Plain" }, { "C2", 48.0, "Plain" }, { "A2", 57.0, "Steel" }, { "E4", 76.0, "Nylon" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), kRate, kBlock, error);
        ASSERT_NE (plugin, nullptr) << error;

        for (const auto& [id, text] : { std::pair { "density", "1" }, { "detuneCents", "0" }, { "dryWet", "100" },
                                        { "rootNote", c.root }, { "material", c.material } })
            ASSERT_TRUE (setParameterFromText (*plugin, id, text, error)) << error;

        // Rendering prepares the plug-in, so its strings come on at their pitch: the pluck
        // comes at once, with no time allowed for a glide.
        const int pluckAt = 0;
        juce::AudioBuffer<float> input (2, 2 * (int) kRate);
        input.clear();
        juce::Random random (3);
        for (int i = 0; i < 240; ++i)
        {
            const float x = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
            input.setSample (0, pluckAt + i, x);
            input.setSample (1, pluckAt + i, x);
        }

        const auto output = renderThrough (*plugin, input, kRate, kBlock);
        const int start = pluckAt + (int) (0.05 * kRate);
        std::vector<float> tail (output.getReadPointer (0) + start, output.getReadPointer (0) + output.getNumSamples());

        const double rootHz = StringMeasurement::midiToHz (c.midiNote);
        const double measured = StringMeasurement::peakFrequency (tail, kRate, rootHz, 50.0);
        EXPECT_NEAR (StringMeasurement::centsBetween (measured, rootHz), 0.0, 2.0) << c.root << " " << c.material;   // cents

        // The root is the strongest partial around it, not a neighbour an octave away.
        const double atRoot = StringMeasurement::windowedMagnitude (tail.data(), (int) tail.size(), measured, kRate);
        const double octaveBelow = StringMeasurement::windowedMagnitude (tail.data(), (int) tail.size(), measured / 2.0, kRate);
        EXPECT_GT (atRoot, 10.0 * octaveBelow) << c.root;
    }
}
