/*
 * Renders a timeline of settings changes through the built plug-in bundle block by block, and
 * measures the sample-to-sample steps around each change against the steady signal before it. Test
 * samples are written once per process into a temporary folder owned by a function-local static,
 * and reach the plug-in through an edited copy of its saved state. renderTimeline applies the base
 * and before settings and prepares the plug-in. At the block starts holding the change and back
 * times it applies after (or a restored state) and back. measure renders that, optionally renders
 * a held twin with the final settings from the start, and compares jumps and levels.
 */
#include "host/ClickRendering.h"

#include "PluginHost.h"
#include "WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace clicktest
{
namespace
{
using namespace sombrel::host;

// Writes a mono WAV at kRate holding a 0.5-peak sine at hz plus a sine at three times hz scaled by
// thirdHarmonic. A failed write counts as a test failure, but the file is still returned.
juce::File writeSample (const juce::File& folder, const char* name, double seconds, double hz,
                        double thirdHarmonic)
{
    juce::AudioBuffer<float> audio (1, samplesFor (seconds));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The phase comes from the sample index, so it does not drift. At 220 Hz over 48000
        // samples the last phase is just short of 2π·220, so the loop's end meets its start.
        const double phase = juce::MathConstants<double>::twoPi * hz * i / kRate;
        audio.setSample (0, i, (float) (0.5 * std::sin (phase) + thirdHarmonic * std::sin (3.0 * phase)));
    }
    const auto file = folder.getChildFile (name);
    juce::String error;
    EXPECT_TRUE (writeWavFile (file, audio, kRate, error)) << error;
    return file;
}

// The test samples, written once per run and removed when it ends.
struct SampleFiles
{
    SampleFiles()
    {
        // createTempFile only names a path; creating a directory there turns it into the folder
        // for the samples.
        folder.createDirectory();
        loop = writeSample (folder, "loop.wav", 1.0, 220.0, 0.1);   // a whole number of cycles: seamless
        longTone = writeSample (folder, "tone.wav", 4.0, 240.0, 0.0);
    }
    ~SampleFiles() { folder.deleteRecursively(); }

    // Default member initialisers run before the constructor body, so the path is set before the
    // body creates the folder.
    juce::File folder = juce::File::createTempFile ("sombrel-clicks");
    juce::File loop, longTone;
};

const juce::File& sampleFile (TextureSample which)
{
    // A function-local static is built on the first request, so each file is written once per
    // process; its destructor deletes the folder at exit.
    static const SampleFiles files;
    // Any value other than longTone, including none, yields the loop; renderTimeline only calls
    // this when the texture is not none.
    return which == TextureSample::longTone ? files.longTone : files.loop;
}

// Hands the plug-in a texture sample the way a restored host state does.
void loadTextureSample (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    // The current state is edited rather than built from scratch, so all other settings stay as
    // they are. Removing the loop points makes the plug-in take the loop from the file. An ASSERT
    // here only returns from this helper.
    auto xml = readPluginXml (saveState (plugin));
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("texSamplePath", file.getFullPathName());
    xml->removeAttribute ("texLoopStart");
    xml->removeAttribute ("texLoopEnd");
    // A second saveState supplies a host frame to wrap the edited XML in.
    loadState (plugin, withPluginXml (saveState (plugin), *xml));
}

// Entries are applied in order, so a later entry for the same ID wins. "bypass" goes to the host's
// bypass switch. A leading '#' sets the normalised value written after it ("#1" gives 1.0).
// Anything else goes through the parameter's own text conversion.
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
        if (text[0] == '#')   // a normalised value, as a host's automation writes it
        {
            auto* parameter = findParameter (plugin, id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (juce::String (text + 1).getFloatValue());
            continue;
        }
        juce::String error;
        ASSERT_TRUE (setParameterFromText (plugin, id, text, error)) << id << ": " << error;
    }
}

// Rounds a time down to the start of its block. 2.0 s is 96000 samples; with 512-sample blocks
// 96000 / 512 truncates to 187, giving 95744.
int blockStartAt (double seconds, int blockSize)
{
    return samplesFor (seconds) / blockSize * blockSize;
}
} // namespace

juce::AudioBuffer<float> steadyInput (int length)
{
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / kRate));
    return input;
}

juce::AudioBuffer<float> noiseBurstInput (int length, int at)
{
    juce::AudioBuffer<float> input (2, length);
    input.clear();
    juce::Random random (7);
    // The burst is clamped to the buffer. The fixed seed gives every render the same noise, so a
    // changed render and its held twin get identical input.
    for (int i = std::max (0, at); i < std::min (length, at + samplesFor (0.02)); ++i)
    {
        const float x = random.nextFloat() - 0.5f;
        input.setSample (0, i, x);
        input.setSample (1, i, x);
    }
    return input;
}

Render renderTimeline (const Timeline& t, int blockSize, bool heldFinal)
{
    juce::String error;
    // Each call loads its own instance, so a render starts from the plug-in's initial state.
    auto plugin = loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), kRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    if (t.texture != TextureSample::none)
        loadTextureSample (*plugin, sampleFile (t.texture));

    // The final settings are back when there is a second change, otherwise after.
    const auto& finalSettings = t.back.empty() ? t.after : t.back;
    juce::MemoryBlock restoredState;
    // For a restore, a state holding base plus after is captured from this instance first. base
    // and before are then applied over it, so the change can bring after back in one loadState, as
    // a host's restore does.
    if (t.restore && ! heldFinal)
    {
        apply (*plugin, t.base);
        apply (*plugin, t.after);
        restoredState = saveState (*plugin);
    }
    apply (*plugin, t.base);
    apply (*plugin, heldFinal ? finalSettings : t.before);

    // Rounds the length up to whole blocks. 3.5 s is 168000 samples; with 2048-sample blocks that
    // is 82.03 blocks, rounded up to 83, giving 169984.
    const int length = (samplesFor (t.lengthSeconds) + blockSize - 1) / blockSize * blockSize;
    const int changeAt = blockStartAt (t.changeSeconds, blockSize);
    // -1 never equals a block start, so no second change happens.
    const int backAt = t.back.empty() ? -1 : blockStartAt (t.changeSeconds + t.backSeconds, blockSize);

    Render result;
    result.audio.setSize (2, length);
    const auto input = t.input == Input::noiseBurst ? noiseBurstInput (length, samplesFor (t.burstSeconds))
                                                    : steadyInput (length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    if (t.preparedBefore)
    {
        plugin->prepareToPlay (kRate, blockSize);
        plugin->releaseResources();
    }
    // With preparedBefore, the plug-in has already been through one prepare and release before
    // this real prepare.
    plugin->prepareToPlay (kRate, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        // changeAt and backAt are block starts, so equality finds them. Change blocks are recorded
        // even when the final settings are held, so both renders are measured over the same
        // windows.
        if (start == changeAt)
        {
            result.changeBlocks.push_back (start);
            if (! heldFinal)
            {
                if (t.restore)
                    loadState (*plugin, restoredState);
                else
                    apply (*plugin, t.after);
            }
        }
        if (start == backAt)
        {
            result.changeBlocks.push_back (start);
            if (! heldFinal)
                apply (*plugin, t.back);
        }
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, blockSize);
        // processBlock works in place, so each block is refilled from the input before the call
        // and copied out after it.
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.audio.copyFrom (ch, start, block, ch, 0, blockSize);
    }

    plugin->releaseResources();
    return result;
}

Measured measure (const Case& c, int blockSize, bool compareHeld)
{
    const auto changed = renderTimeline (c.timeline, blockSize, false);
    EXPECT_FALSE (changed.changeBlocks.empty());
    if (changed.changeBlocks.empty())
        return {};

    const auto& audio = changed.audio;
    const int first = changed.changeBlocks.front();
    const int last = changed.changeBlocks.back();
    const int steady = samplesFor (kSteadySeconds);
    // The settled window starts settleSeconds after the last change block and is clipped at the
    // end of the render.
    const int settledFrom = last + samplesFor (c.settleSeconds);
    const int settledTo = std::min (audio.getNumSamples(), settledFrom + samplesFor (c.settledWindowSeconds));

    // A change to a brighter or louder sound steps faster once settled, which is no click:
    // the steady signal on either side is the measure.
    double steadyJump = largestJump (audio, first - steady, first);
    if (c.settledIsSteady)
        steadyJump = std::max (steadyJump, largestJump (audio, settledFrom, settledTo));

    double changeJump = 0.0;
    // Each change window covers its block plus clickSeconds; with 512-sample blocks and 30 ms that
    // is 512 + 1440 = 1952 samples.
    for (const int start : changed.changeBlocks)
        changeJump = std::max (changeJump, largestJump (audio, start, start + blockSize + samplesFor (c.clickSeconds)));

    Measured m;
    // The floor avoids dividing by zero when the steady signal is silent. A steady jump of 0.01
    // and a change jump of 0.03 give a ratio of 3.
    m.ratio = changeJump / std::max (steadyJump, 1.0e-9);
    m.before = levelDb (audio, first - steady, first);
    m.after = levelDb (audio, settledFrom, settledTo);
    // Without the held render, held equals after, so their difference is zero.
    m.held = m.after;
    if (compareHeld)
    {
        const auto held = renderTimeline (c.timeline, blockSize, true);
        EXPECT_EQ (held.audio.getNumSamples(), audio.getNumSamples());
        if (held.audio.getNumSamples() == audio.getNumSamples())
            m.held = levelDb (held.audio, settledFrom, settledTo);
    }

    const int window = samplesFor (0.05);
    // Windows of 2400 samples run from the first change; a partial window at the end is skipped.
    for (int from = first; from + window <= audio.getNumSamples(); from += window)
        m.highestWindow = std::max (m.highestWindow, levelDb (audio, from, from + window));
    return m;
}

double largestJump (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double largest = 0.0;
    // to is clipped to the buffer and from is raised to 1, so i - 1 is always valid; an empty
    // range returns 0.
    to = std::min (to, audio.getNumSamples());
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
    // Mean square over all channels and samples. A 0.25-peak sine has a mean square of 0.03125,
    // which reads about -15.05 dB.
    return 10.0 * std::log10 (sum / (audio.getNumChannels() * (to - from)) + 1.0e-12);   // silence reads -120 dB
}
} // namespace clicktest
