// The built VST3 bundle, loaded through JUCE's own VST3 hosting as a host would load it.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "host/HostedSombrel.h"

namespace
{
using namespace sombrel::host;
using hosttest::loadSombrel;

constexpr double sampleRate = 48000.0;

// Builds a repeatable pluck: in each channel the first 256 samples are noise whose amplitude falls
// linearly from 1 to 0, and the rest is silence. Sample 128, for example, is at most 0.5 in size.
// Random (7) carries on across channels, so the two channels get different noise.
juce::AudioBuffer<float> pluckInput (int channels, int length)
{
    juce::AudioBuffer<float> input (channels, length);
    input.clear();
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < 256; ++i)
            input.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) i / 256.0f));
    return input;
}

// Stops at the first NaN or infinite sample in any channel. A buffer with no samples counts as
// finite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (HostedPlugin, IdentityAndBuses)
{
    // loadSombrel already reports why loading failed; this ASSERT only stops the test before a
    // null plugin is used.
    auto plugin = loadSombrel (sampleRate, 512);
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Sombrel");
    EXPECT_EQ (description.manufacturerName, "Fennmarrow");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // The tail the host is told about must be 4 s, to within a microsecond.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 4.0, 1.0e-6);
}

TEST (HostedPlugin, ParametersAsTheHostSeesThem)
{
    auto plugin = loadSombrel (sampleRate, 512);
    ASSERT_NE (plugin, nullptr);

    // The 88 parameters and the wrapper's own bypass.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 89);
    EXPECT_TRUE (plugin->getBypassParameter() != nullptr);

    const struct
    {
        int index;
        const char* id;
        const char* name;
        const char* defaultText;
    } rows[] = {
        { 0, "decay", "Decay", "4.00 s" },
        { 1, "damping", "Damping", "35 %" },
        { 6, "rootNote", "Root Note", "C2" },
        { 7, "tuningSet", "Tuning Set", "Pent Minor" },
        { 11, "driveIn", "Drive In", "0.0 dB" },
        { 27, "exciteLP", "Excite LP", "20.0 kHz" },
        { 36, "scaleNote0", "Scale Note 1", "Off" },
        { 67, "scaleOct15", "Scale Oct 16", "0" },
        { 87, "texLoopMode", "Tex Loop Mode", "Forward" },
    };

    for (const auto& row : rows)
    {
        // Rows are looked up by position, so each row's index must match the order in which the
        // host lists the parameters.
        auto* parameter = parameters[row.index];
        // The ASSERT ends the row before a failed cast is dereferenced.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), hostParameterId (row.id)) << row.id;
        EXPECT_EQ (parameter->getName (100), row.name);
        // The default value is turned back into the host's display text; decay's default, for
        // example, must read "4.00 s".
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), row.defaultText) << row.id;
    }

    // Typed texts go through the plug-in's own parsers.
    juce::String error;
    ASSERT_TRUE (setParameterFromText (*plugin, "rootNote", "A3", error)) << error;
    EXPECT_EQ (findParameter (*plugin, "rootNote")->getCurrentValueAsText(), "A3");
    // Damping takes a plain 0..1 number: 0.5 is shown as "50 %". In the next check, drive's typed
    // "3" comes back with a sign and unit, as "+3.0 dB".
    ASSERT_TRUE (setParameterFromText (*plugin, "damping", "0.5", error)) << error;
    EXPECT_EQ (findParameter (*plugin, "damping")->getCurrentValueAsText(), "50 %");
    ASSERT_TRUE (setParameterFromText (*plugin, "driveIn", "3", error)) << error;
    EXPECT_EQ (findParameter (*plugin, "driveIn")->getCurrentValueAsText(), "+3.0 dB");
}

TEST (HostedPlugin, ProcessesAnyBlockSize)
{
    auto plugin = loadSombrel (sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    // 512 is the largest size in the list below, so every block fits within what was prepared.
    plugin->prepareToPlay (sampleRate, 512);

    const auto input = pluckInput (2, 4096);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // The zeros send empty blocks, and 511 and 512 sit at the prepared limit. One pass covers 1432
    // samples, so the two passes cover 2864. That stays under 3000 and the 4096-sample input, so
    // the modulo below never wraps.
    const int sizes[] = { 0, 1, 7, 0, 64, 511, 512, 3, 1, 333 };

    int position = 0;
    float peak = 0.0f;

    for (int repeat = 0; repeat < 2; ++repeat)
    {
        for (const auto n : sizes)
        {
            // With avoidReallocating set to true, the buffer keeps its 512-sample storage while
            // its size changes, including down to zero.
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                if (n > 0)
                    block.copyFrom (ch, 0, input, ch, position % 3000, n);

            plugin->processBlock (block, midi);
            ASSERT_TRUE (allFinite (block)) << "block of " << n;
            // getMagnitude is only called on non-empty blocks. The peak is taken from channel 0
            // alone.
            if (n > 0)
                peak = juce::jmax (peak, block.getMagnitude (0, n));
            position += n;
        }
    }

    EXPECT_GT (peak, 0.0f);
    // The output must not rise much above full scale, allowing 0.1 %.
    EXPECT_LE (peak, 1.001f);
    plugin->releaseResources();
}

TEST (HostedPlugin, RunsMonoInMonoOut)
{
    auto plugin = loadSombrel (sampleRate, 512);
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Mono in and mono out is accepted as a layout, but mono in with stereo out is rejected.
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoToStereo));

    // 9600 samples is 0.2 s at 48 kHz, rendered in 128-sample blocks.
    const auto output = renderThrough (*plugin, pluckInput (1, 9600), sampleRate, 128);
    EXPECT_EQ (output.getNumChannels(), 1);
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (output.getMagnitude (0, 0, output.getNumSamples()), 0.0f);
}

TEST (HostedPlugin, StateRestoresIntoASecondInstance)
{
    auto first = loadSombrel (sampleRate, 512);
    ASSERT_NE (first, nullptr);

    const struct
    {
        const char* id;
        const char* text;
    } settings[] = {
        { "decay", "7.5" }, { "material", "Crystal" }, { "rootNote", "A2" }, { "tuningSet", "Dorian" },
        { "reverbFreeze", "On" }, { "scaleNote3", "F#" }, { "scaleOct15", "-2" }, { "texCutoff", "1234" },
    };

    juce::String error;
    for (const auto& s : settings)
        ASSERT_TRUE (setParameterFromText (*first, s.id, s.text, error)) << error;

    // The saved state must not be empty before it is given to a second instance.
    const auto state = saveState (*first);
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadSombrel (sampleRate, 512);
    ASSERT_NE (second, nullptr);
    loadState (*second, state);

    for (const auto& s : settings)
        EXPECT_EQ (findParameter (*second, s.id)->getCurrentValueAsText(),
                   findParameter (*first, s.id)->getCurrentValueAsText()) << s.id;

    // Two settings are also checked against literal names, so a restore that left both instances
    // at their defaults could not pass.
    EXPECT_EQ (findParameter (*second, "rootNote")->getCurrentValueAsText(), "A2");
    EXPECT_EQ (findParameter (*second, "material")->getCurrentValueAsText(), "Crystal");
}
