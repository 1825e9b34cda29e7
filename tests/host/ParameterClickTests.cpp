// Moving a control, switching a mode or bypassing the plug-in through a host never clicks,
// and the sound it settles to is the one the new setting gives when held from the start.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "WavFiles.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace sombrel::host;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChangeBlock = 188;                          // about 2 s in: strings and texture have settled
constexpr int kChangeAt = kChangeBlock * kBlock;
constexpr int kLength = kChangeAt + 188 * kBlock;              // whole blocks
constexpr int kClickWindow = (int) (0.030 * kRate);        // a click shows within 30 ms of the change
constexpr int kSteadyWindow = (int) (0.5 * kRate);
constexpr int kSettledFrom = kChangeAt + (int) (1.0 * kRate);
constexpr double kMaxJumpRatio = 4.0;
constexpr double kMaxLevelDifferenceDb = 0.1;

using Settings = std::vector<std::pair<const char*, const char*>>;

// The largest step from one sample to the next, over both channels.
double largestJump (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double largest = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, (double) std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
    return largest;
}

double levelDb (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return 10.0 * std::log10 (sum / (audio.getNumChannels() * (to - from)) + 1.0e-12);   // silence reads -120 dB
}

juce::AudioBuffer<float> steadyInput()
{
    juce::AudioBuffer<float> input (2, kLength);
    for (int i = 0; i < kLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / kRate));
    return input;
}

// A seamless one-second loop: 220 Hz with a little third harmonic, a whole number of cycles.
juce::File writeTextureSample (const juce::File& folder)
{
    juce::AudioBuffer<float> audio (1, (int) kRate);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * 220.0 * i / kRate;
        audio.setSample (0, i, (float) (0.5 * std::sin (phase) + 0.1 * std::sin (3.0 * phase)));
    }
    const auto file = folder.getChildFile ("tone.wav");
    juce::String error;
    EXPECT_TRUE (writeWavFile (file, audio, kRate, error)) << error;
    return file;
}

// Hands the plug-in a texture sample the way a restored host state does.
void loadTextureSample (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    auto xml = readPluginXml (saveState (plugin));
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("texSamplePath", file.getFullPathName());
    xml->removeAttribute ("texLoopStart");
    xml->removeAttribute ("texLoopEnd");

    juce::MemoryBlock componentState, hostState;
    juce::AudioProcessor::copyXmlToBinary (*xml, componentState);
    juce::XmlElement wrapped ("VST3PluginState");
    wrapped.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (wrapped, hostState);
    loadState (plugin, hostState);
}

struct Case
{
    const char* name;
    Settings base;             // held throughout
    Settings before, after;    // the change at kChangeAt; "bypass" is the host's own switch
    bool texture = false;      // loads the test sample
    int clickWindow = kClickWindow;
    bool settledIsSteady = true; // false when the new setting keeps moving (modulation)
};

void apply (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    for (const auto& [id, text] : settings)
    {
        if (juce::String (id) == "bypass")
        {
            ASSERT_NE (plugin.getBypassParameter(), nullptr);
            plugin.getBypassParameter()->setValueNotifyingHost (juce::String (text) == "on" ? 1.0f : 0.0f);
            continue;
        }
        juce::String error;
        ASSERT_TRUE (setParameterFromText (plugin, id, text, error)) << id << ": " << error;
    }
}

// Renders the steady input, applying `after` between two blocks when `change` is set;
// otherwise `after` never comes (heldAfter: it is there from the start instead).
juce::AudioBuffer<float> render (const Case& c, const juce::File& sample, bool change, bool heldAfter)
{
    juce::String error;
    auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), kRate, kBlock, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    if (c.texture)
        loadTextureSample (*plugin, sample);
    apply (*plugin, c.base);
    apply (*plugin, heldAfter ? c.after : c.before);

    const auto input = steadyInput();
    juce::AudioBuffer<float> output (2, kLength), block (2, kBlock);
    juce::MidiBuffer midi;
    plugin->prepareToPlay (kRate, kBlock);

    for (int start = 0; start < kLength; start += kBlock)
    {
        if (change && start == kChangeAt)
            apply (*plugin, c.after);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, kBlock);
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, kBlock);
    }

    plugin->releaseResources();
    return output;
}
} // namespace

TEST (ParameterClicks, ChangesRampOrCrossfadeAndSettleWhereTheyWould)
{
    const auto folder = juce::File::createTempFile ("sombrel-clicks");
    ASSERT_TRUE (folder.createDirectory());
    const auto sample = writeTextureSample (folder);

    const Settings strings { { "dryWet", "100" } };
    // The texture alone at full level, looping in Flow mode and following the input's level.
    const Settings texture { { "dryWet", "100" }, { "stringsOn", "Off" }, { "textureOn", "On" },
                             { "texMode", "Flow" }, { "texDryWet", "100" } };
    // Both layers at full level: the strings go on while the texture switches mode.
    const Settings textureOverStrings { { "dryWet", "100" }, { "textureOn", "On" }, { "texDryWet", "100" } };

    const Case cases[] = {
        { "no change (reference)", strings, {}, {} },
        { "Material Plain -> Felt", strings, { { "material", "Plain" } }, { { "material", "Felt" } } },
        { "Material Felt -> Plain", strings, { { "material", "Felt" } }, { { "material", "Plain" } } },
        { "Width 0 -> 100 %", strings, { { "width", "0" } }, { { "width", "100" } } },
        { "Width 100 -> 0 %", strings, { { "width", "100" } }, { { "width", "0" } } },
        { "Exc LP 20 kHz -> 2 kHz", strings, { { "exciteLP", "20000" } }, { { "exciteLP", "2000" } } },
        { "Exc LP 8 kHz -> 1 kHz", strings, { { "exciteLP", "8000" } }, { { "exciteLP", "1000" } } },
        { "Exc HP 20 Hz -> 300 Hz", strings, { { "exciteHP", "20" } }, { { "exciteHP", "300" } } },
        { "Reverb Mix 0 -> 100 %", strings, { { "reverbMix", "0" } }, { { "reverbMix", "100" } } },
        { "Reverb Mix 100 -> 0 %", strings, { { "reverbMix", "100" } }, { { "reverbMix", "0" } } },
        { "Damping 35 -> 90 %", strings, { { "damping", "35" } }, { { "damping", "90" } } },
        { "Bypass on", strings, { { "bypass", "off" } }, { { "bypass", "on" } } },
        { "Bypass off", strings, { { "bypass", "on" } }, { { "bypass", "off" } } },
        { "Tex Cutoff 20 kHz -> 16.9 kHz", texture, { { "texCutoff", "20000" } }, { { "texCutoff", "16900" } }, true },
        { "Tex Cutoff 16.9 kHz -> 20 kHz", texture, { { "texCutoff", "16900" } }, { { "texCutoff", "20000" } }, true },
        { "Tex Pan -100 -> +100 %", texture, { { "texPan", "-100" } }, { { "texPan", "100" } }, true },
        { "Tex Pan +100 -> -100 %", texture, { { "texPan", "100" } }, { { "texPan", "-100" } }, true },
        { "Tex Reso 0 -> 100 %", texture, { { "texReso", "0" } }, { { "texReso", "100" } }, true },
        { "Tex Reso 100 -> 0 %", texture, { { "texReso", "100" } }, { { "texReso", "0" } }, true },
        { "Tex Tone Follow 0 -> 100 %", texture, { { "texToneFollow", "0" } }, { { "texToneFollow", "100" } }, true },
        { "Tex Tone Follow 100 -> 0 %", texture, { { "texToneFollow", "100" } }, { { "texToneFollow", "0" } }, true },
        { "Texture On -> Off", texture, { { "textureOn", "On" } }, { { "textureOn", "Off" } }, true },
        { "Texture Off -> On", texture, { { "textureOn", "Off" } }, { { "textureOn", "On" } }, true },
        { "Tex Mode Flow -> Trigger", texture, { { "texMode", "Flow" } }, { { "texMode", "Trigger" } }, true },
        { "Tex Mode Trigger -> Flow", textureOverStrings, { { "texMode", "Trigger" } }, { { "texMode", "Flow" } }, true },
        // Every cycle sweeps the cutoff across the filter's switch-in point: two cycles are watched.
        { "Mod Tex Cutoff +-50 %, 1 Hz", texture, { { "modDest", "Off" }, { "modAmount", "50" }, { "modRateHz", "1" } },
          { { "modDest", "Tex Cutoff" } }, true, (int) (2.0 * kRate), false },
    };

    std::printf ("%-32s %8s %10s %10s %10s\n", "change", "jump x", "before dB", "after dB", "held dB");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto changed = render (c, sample, true, false);
        const auto held = render (c, sample, false, true);
        ASSERT_EQ (changed.getNumSamples(), kLength);
        ASSERT_EQ (held.getNumSamples(), kLength);

        // A change to a brighter or louder sound steps faster once settled, which is no click:
        // the steady signal on either side is the measure.
        double steadyJump = largestJump (changed, kChangeAt - kSteadyWindow, kChangeAt);
        if (c.settledIsSteady)
            steadyJump = std::max (steadyJump, largestJump (changed, kSettledFrom, kSettledFrom + kSteadyWindow));
        const double changeJump = largestJump (changed, kChangeAt, kChangeAt + c.clickWindow);
        const double ratio = changeJump / std::max (steadyJump, 1.0e-9);

        const double before = levelDb (changed, kChangeAt - kSteadyWindow, kChangeAt);
        const double after = levelDb (changed, kSettledFrom, kSettledFrom + kSteadyWindow);
        const double heldAfter = levelDb (held, kSettledFrom, kSettledFrom + kSteadyWindow);
        std::printf ("%-32s %8.2f %10.2f %10.2f %10.2f\n", c.name, ratio, before, after, heldAfter);

        EXPECT_GT (before, -60.0);    // something to click against
        EXPECT_LE (ratio, kMaxJumpRatio);
        EXPECT_NEAR (after, heldAfter, kMaxLevelDifferenceDb);
    }

    folder.deleteRecursively();
}

TEST (ParameterClicks, BypassedOutputIsTheInputOnceTheFadeIsDone)
{
    const Case c { "bypass", { { "dryWet", "100" } }, { { "bypass", "off" } }, { { "bypass", "on" } } };
    const auto output = render (c, {}, true, false);
    const auto input = steadyInput();
    ASSERT_EQ (output.getNumSamples(), kLength);

    // Processed up to the switch, the input itself from the end of the fade on.
    double processedDifference = 0.0;
    for (int i = kChangeAt - kSteadyWindow; i < kChangeAt; ++i)
        processedDifference = std::max (processedDifference, (double) std::abs (output.getSample (0, i) - input.getSample (0, i)));
    EXPECT_GT (processedDifference, 0.01);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = kChangeAt + kClickWindow; i < kLength; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
