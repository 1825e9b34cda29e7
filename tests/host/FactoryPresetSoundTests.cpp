// Every factory preset, as installed on first start, played through the built bundle.
#include <gtest/gtest.h>

#include "PluginHost.h"

namespace
{
using namespace sombrel::host;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Three noise plucks over a quiet 220 Hz tone: something for the strings, the
// note follower and the texture trigger to respond to.
juce::AudioBuffer<float> testInput()
{
    juce::AudioBuffer<float> input (2, (int) (2.0 * sampleRate));
    input.clear();
    juce::Random random (11);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float tone = 0.1f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) sampleRate);
        const int sinceOnset = i % (int) (0.6 * sampleRate);
        const float burst = sinceOnset < 400 ? (random.nextFloat() * 2.0f - 1.0f) * 0.7f * (1.0f - (float) sinceOnset / 400.0f) : 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, tone + burst);
    }
    return input;
}

// The host state a preset amounts to: its parameter state with the sample, loop points and curve,
// as the plug-in's own state inside the host's VST3 state.
juce::MemoryBlock hostStateFor (const juce::XmlElement& preset)
{
    juce::MemoryBlock block;
    const auto* params = preset.getChildByName ("PARAMS");
    if (params == nullptr)
        return block;

    juce::XmlElement state (*params);
    for (const char* attribute : { "texSamplePath", "texLoopStart", "texLoopEnd" })
        if (preset.hasAttribute (attribute))
            state.setAttribute (attribute, preset.getStringAttribute (attribute));
    state.setAttribute ("currentPreset", preset.getStringAttribute ("presetName"));
    if (const auto* curve = preset.getChildByName ("MODCURVE"))
        state.addChildElement (new juce::XmlElement (*curve));

    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (state, componentState);

    // Wrapped the way JUCE's VST3 hosting stores a plug-in's component state.
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    return block;
}
} // namespace

TEST (FactoryPresetSound, EveryFactoryPresetRendersFiniteAudibleOutput)
{
    juce::String error;
    auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    // Constructing the plug-in installed the factory content under this test's HOME.
    const auto factory = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                             .getChildFile ("Fennmarrow/Sombrel/Presets/Factory");
    const auto files = factory.findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_EQ (files.size(), 48);

    const auto input = testInput();
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto preset = juce::XmlDocument::parse (file);
        ASSERT_NE (preset, nullptr);
        const auto state = hostStateFor (*preset);
        ASSERT_GT (state.getSize(), (size_t) 0);
        loadState (*plugin, state);

        // The preset reached the plug-in: the host sees its dry/wet and decay
        // (both linear ranges: dry/wet 0..100, decay 0.2..20 s).
        struct Linear { const char* id; float minimum, maximum; };
        for (const auto& range : { Linear { "dryWet", 0.0f, 100.0f }, Linear { "decay", 0.2f, 20.0f } })
        {
            auto* parameter = findParameter (*plugin, range.id);
            ASSERT_NE (parameter, nullptr) << range.id;
            float expected = std::numeric_limits<float>::quiet_NaN();
            for (auto* p : preset->getChildByName ("PARAMS")->getChildWithTagNameIterator ("PARAM"))
                if (p->getStringAttribute ("id") == range.id)
                    expected = (float) p->getDoubleAttribute ("value");
            EXPECT_NEAR (parameter->getValue(), (expected - range.minimum) / (range.maximum - range.minimum), 1.0e-3f) << range.id;
        }

        const auto output = renderThrough (*plugin, input, sampleRate, blockSize);
        bool finite = true;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                finite = finite && std::isfinite (output.getSample (ch, i));
        EXPECT_TRUE (finite);

        // Audible: a peak above -50 dBFS somewhere in the two seconds.
        EXPECT_GT (juce::Decibels::gainToDecibels (output.getMagnitude (0, output.getNumSamples())), -50.0f);
    }
}
