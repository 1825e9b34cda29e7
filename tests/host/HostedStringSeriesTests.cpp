// One string plucked through the built bundle: its whole partial series sits on
// the note's harmonics, the ear hears the note, and the tone dies away in the
// decay it was given.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "engine/strings/StringMeasurement.h"

#include <iomanip>
#include <sstream>

namespace
{
using namespace sombrel::host;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kAnalysisStartSeconds = 0.1;

struct StringPatch
{
    int rootNote;
    const char* material;
    const char* decaySeconds;
    const char* damping;         // 0..1, as the parameter reads plain numbers
};

// Renders a short noise pluck into one string (no detune, no dispersion, all
// wet, delay and reverb out) and returns the sum of both channels from
// kAnalysisStartSeconds on.
std::vector<float> pluckOneString (const StringPatch& patch, double seconds)
{
    juce::String error;
    auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), kRate, kBlock, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    // The root's text is its note name, middle C being C3.
    const auto root = juce::MidiMessage::getMidiNoteName (patch.rootNote, true, true, 3);
    for (const auto& [id, text] : { std::pair<const char*, juce::String> { "density", "1" }, { "detuneCents", "0" },
                                    { "dispersion", "0" }, { "dryWet", "100" }, { "delayMix", "0" },
                                    { "reverbMix", "0" }, { "rootNote", root }, { "material", patch.material },
                                    { "decay", patch.decaySeconds }, { "damping", patch.damping } })
        if (! setParameterFromText (*plugin, id, text, error))
            ADD_FAILURE() << error;

    juce::AudioBuffer<float> input (2, (int) ((kAnalysisStartSeconds + seconds) * kRate));
    input.clear();
    juce::Random random (3);
    for (int i = 0; i < 240; ++i)
    {
        const float x = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
        input.setSample (0, i, x);
        input.setSample (1, i, x);
    }

    const auto output = renderThrough (*plugin, input, kRate, kBlock);
    std::vector<float> tail;
    for (int i = (int) (kAnalysisStartSeconds * kRate); i < output.getNumSamples(); ++i)
        tail.push_back (output.getSample (0, i) + output.getSample (output.getNumChannels() > 1 ? 1 : 0, i));
    return tail;
}
} // namespace

TEST (HostedStringSeries, PartialsAndHeardPitchSitOnTheNote)
{
    // The strong partials (within 30 dB of the strongest) below 4 kHz lie within
    // +-5 cents of k x f(note), and the pitch an ear hears within +-5 cents.
    const StringPatch cases[] = {
        { 24, "Plain", "4", "0.35" }, { 36, "Plain", "4", "0.35" }, { 48, "Plain", "4", "0.35" },
        { 60, "Plain", "4", "0.35" }, { 72, "Plain", "4", "0.35" }, { 84, "Plain", "4", "0.35" },
        { 36, "Nylon", "4", "0.35" }, { 36, "Gut", "4", "0.35" }, { 36, "Steel", "4", "0.35" },
        { 36, "Bronze", "4", "0.35" }, { 36, "Crystal", "4", "0.35" }, { 36, "Felt", "4", "0.35" },
    };
    constexpr double kToleranceCents = 5.0;

    std::ostringstream table;
    table << std::fixed << std::setprecision (1)
          << "root material  fundamental  partials 2..6 (cents)              worst strong  heard\n";

    for (const auto& c : cases)
    {
        const double f0 = StringMeasurement::midiToHz (c.rootNote);
        const auto signal = pluckOneString (c, 2.8);
        ASSERT_FALSE (signal.empty());

        const auto all = StringMeasurement::partialSeries (signal, kRate, f0, 4000.0);
        const auto strong = StringMeasurement::strongPartials (all, 30.0);
        const double heard = StringMeasurement::centsBetween (StringMeasurement::heardPitch (signal, kRate, f0), f0);

        double worst = 0.0;
        int worstHarmonic = 0;
        for (const auto& p : strong)
            if (std::abs (p.cents) > std::abs (worst))
            {
                worst = p.cents;
                worstHarmonic = p.harmonic;
            }

        table << std::setw (4) << c.rootNote << " " << std::setw (8) << c.material << " "
              << std::setw (9) << all[0].cents << "    ";
        for (size_t k = 1; k < 6 && k < all.size(); ++k)
            table << std::setw (7) << all[k].cents;
        table << "    " << std::setw (7) << worst << " (k " << worstHarmonic << ", " << strong.size() << " strong)"
              << std::setw (8) << heard << "\n";

        SCOPED_TRACE (std::to_string (c.rootNote) + " " + c.material);
        for (const auto& p : strong)
            EXPECT_NEAR (p.cents, 0.0, kToleranceCents) << "partial " << p.harmonic << " at " << p.frequency << " Hz";
        EXPECT_NEAR (heard, 0.0, kToleranceCents);
    }

    std::cout << table.str();
}

TEST (HostedStringSeries, WholeToneDecaysInTheGivenTime)
{
    // Decay 4 s, damping 20 %: the tone's overall T60 within +-15 % at C1..C4.
    // The loop's low-pass lets the partials far above the note die sooner by
    // design, and a noise pluck puts most of its energy up there; so the tone
    // is measured below 1 kHz, where it carries its pitch.
    constexpr double kDecaySeconds = 4.0;
    std::ostringstream table;
    table << std::fixed << std::setprecision (2) << "root  T60 below 1 kHz (s)  whole band (s)\n";

    for (int root : { 24, 36, 48, 60 })
    {
        const auto signal = pluckOneString ({ root, "Plain", "4", "0.2" }, 3.0);
        ASSERT_FALSE (signal.empty());

        const double t60 = StringMeasurement::overallT60 (StringMeasurement::lowPassed (signal, kRate, 1000.0), kRate);
        table << std::setw (4) << root << "  " << std::setw (19) << t60 << "  " << std::setw (14)
              << StringMeasurement::overallT60 (signal, kRate) << "\n";
        EXPECT_NEAR (t60 / kDecaySeconds, 1.0, 0.15) << "root " << root;
    }

    std::cout << table.str();
}
