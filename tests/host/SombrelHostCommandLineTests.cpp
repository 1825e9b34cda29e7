// sombrel-host as a user runs it: the built executable, through its command line.
#include <gtest/gtest.h>

#include "DemoInput.h"
#include "PluginHost.h"
#include "WavFiles.h"
#include "support/CraftedSampleFiles.h"
#include "support/TestAudioFiles.h"
#include "support/ToolProcess.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using namespace sombrel::host;

constexpr double sampleRate = 48000.0;

using HostRun = testsupport::ToolResult;

// The limit is given in KiB, as `ulimit -v` takes it, so 3000000 × 1024 is 3,072,000,000 bytes of
// address space for the child; a run that tries to allocate a lying size near 4 GB fails inside
// that budget instead of swapping.
constexpr rlim_t memoryLimit = 3000000ull * 1024; // ulimit -v 3000000

// Runs the built sombrel-host in folder with the given arguments, for at most two minutes
// and, when asked, within a memory limit, as `ulimit -v` sets it.
HostRun runHost (const juce::StringArray& arguments, const juce::File& folder, rlim_t addressSpace = RLIM_INFINITY)
{
    // The executable path comes first, so each test argument lands after it in the order given.
    juce::StringArray commandLine { SOMBREL_HOST_EXECUTABLE };
    commandLine.addArray (arguments);

    testsupport::ToolOptions options;
    options.workingFolder = folder;
    // This caps each run at 120 seconds. Tests that care about speed time the run themselves with
    // tighter bounds.
    options.timeoutSeconds = 120.0;
    // RLIM_INFINITY, the default, leaves the child's address space unlimited. Only the
    // crafted-input and lying-state runs pass memoryLimit.
    options.addressSpace = addressSpace;
    return testsupport::runTool (commandLine, options);
}

// Returns `frames` frames of uniform noise in [-gain, gain) on each channel. With gain 0.3 the
// peak is about -10.5 dBFS, well above the -30 dB floor the render checks ask of the output.
juce::AudioBuffer<float> noiseBurst (int channels, int frames, float gain)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    // The fixed seed makes every burst with the same size identical across calls and runs. Renders
    // of the same input can therefore be compared sample for sample.
    juce::Random random (11);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, gain * (random.nextFloat() * 2.0f - 1.0f));

    return buffer;
}

// Returns a stereo sine with both channels equal and amplitude 0.5. Its peak of about -6 dBFS is
// the level the resampling test expects to keep.
juce::AudioBuffer<float> sine (double hz, double rate, int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto x = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    return buffer;
}

// Returns the loudest absolute sample over all channels in [start, start + length), in dBFS. Pure
// silence gives the -300 floor instead of minus infinity, so comparisons such as `endOfCut - 70`
// stay finite.
float peakDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    auto peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, start, length));
    return juce::Decibels::gainToDecibels (peak, -300.0f);
}

// Frequency from upward zero crossings of channel 0 between start and end.
double crossingFrequency (const juce::AudioBuffer<float>& buffer, double rate, int start, int end)
{
    // Only channel 0 is measured, which is enough because sine writes the same signal to both
    // channels.
    const auto* x = buffer.getReadPointer (0);
    int first = -1, last = -1, count = 0;

    // An upward crossing is a sample at or above zero right after one below it. The scan starts at
    // start + 1 so that x[i - 1] stays inside the window.
    for (int i = start + 1; i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // The first crossing only sets the origin. Each later crossing adds one full period,
            // so count is crossings minus one.
            if (first < 0)
                first = i;
            else
                ++count;
            last = i;
        }
    }

    // Whole periods divided by the time they span. For 1 kHz at 48 kHz over 4800..43200, about 799
    // periods span 38352 samples, giving 799 × 48000 / 38352 = 1000 Hz. Fewer than two crossings
    // return 0.
    return count > 0 ? count * rate / (last - first) : 0.0;
}

// Each test gets a fresh fixture, so each test runs the tool in its own empty temporary folder and
// finds only the files it wrote there.
class SombrelHostCommandLine : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name, so the folder is created here. Failing to create
    // it stops the test before any run.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // This removes the folder and everything the tool wrote in it, named pipes and sparse files
    // included.
    void TearDown() override { folder.deleteRecursively(); }

    // Writes audio as a WAV in the test folder, at sampleRate unless another rate is given. A
    // failed write fails the test with the writer's own message.
    void writeInput (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = sampleRate)
    {
        juce::String error;
        ASSERT_TRUE (writeWavFile (folder.getChildFile (name), audio, rate, error)) << error;
    }

    // Reads an output file back into a buffer and reports its sample rate through `rate`.
    juce::AudioBuffer<float> readOutput (const juce::String& name, double& rate)
    {
        juce::AudioBuffer<float> audio;
        AudioFileDetails details;
        juce::String error;
        // 48000LL × 600 is 28,800,000, ten minutes' worth of frames at 48 kHz. Uses EXPECT rather
        // than ASSERT so the helper can return a value; a failed read yields the empty buffer and
        // a zero rate.
        EXPECT_TRUE (readAudioFile (folder.getChildFile (name), 48000LL * 600, audio, details, error)) << error;
        rate = details.sampleRate;
        return audio;
    }

    // Every run starts in the fixture's folder, so relative file names in arguments resolve there.
    HostRun run (const juce::StringArray& arguments, rlim_t addressSpace = RLIM_INFINITY)
    {
        return runHost (arguments, folder, addressSpace);
    }

    const juce::String bundle { SOMBREL_VST3_BUNDLE };
    // A unique path under the system temp folder, only reserved here and made a directory in
    // SetUp.
    juce::File folder = juce::File::createTempFile ("sombrel-host-cli");
};
} // namespace

TEST_F (SombrelHostCommandLine, DocumentedCommandsWorkAsWritten)
{
    // In order: later commands use the files earlier ones write. The README's own commands
    // (scripts/demo's render among them) come first.
    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray expectedOut;
        juce::String expectedErr;
    };

    // Six channels, with noise on channel 0 only and the rest cleared to zero. 4800 frames is 0.1
    // s at 48 kHz.
    juce::AudioBuffer<float> wide (6, 4800);
    wide.clear();
    wide.copyFrom (0, 0, noiseBurst (1, 4800, 0.3f), 0, 0, 4800);
    writeInput ("wide.wav", wide);

    // Each case passes when the exit code is 0, every expected piece appears in stdout, and stderr
    // holds the expected text or is empty. Order matters: the first render reads demo-input.wav,
    // state load reads sombrel.state, and the 96 kHz render reads demo-44k.wav.
    const Case cases[] = {
        { { "demo-input", "demo-input.wav" }, { "demo-input.wav", "7.000 s" } },
        { { "render", bundle, "demo-input.wav", "demo-output.wav", "--set", "dryWet=60", "--set", "reverbMix=0.3" },
          { "Dry/Wet = 60 %", "Reverb Mix = 30 %", "demo-output.wav", "12.000 s tail" } },
        { { "info", bundle },
          { "name: Sombrel", "tail seconds: 4", "parameters: 89", "dryWet\tDry/Wet\tnumber 0 .. 100 (0 % .. 100 %)",
            "reverbMix\tReverb Mix\tnumber 0 .. 1 (0 % .. 100 %)", "rootNote\tRoot Note\tnote 24 .. 84 (C0 .. C5)",
            "material\tMaterial\tchoice 0 Plain, 1 Nylon, 2 Gut, 3 Steel, 4 Bronze, 5 Crystal, 6 Felt",
            "exciteLP\tExcite LP\tnumber 500 .. 20000 (500 Hz .. 20.0 kHz)\tdefault 20.0 kHz" } },
        { { "state", "save", bundle, "sombrel.state" }, { "sombrel.state (" } },
        { { "state", "load", bundle, "sombrel.state" }, { "loaded", "88 parameter values", "decay\tDecay" } },
        { { "demo-input", "demo-44k.wav", "--rate", "44100", "--format", "16" }, { "44100 Hz", "16-bit integer" } },
        { { "render", bundle, "demo-44k.wav", "out-96k.wav", "--rate=96000", "--block", "64", "--tail", "0.5",
            "--format", "24", "--set", "tuningSet=Pent Major", "--set", "material=3", "--set", "rootNote=A3" },
          { "resampled demo-44k.wav from 44100 Hz to 96000 Hz", "Tuning Set = Pent Major", "Material = Steel",
            "Root Note = A3", "96000 Hz, 24-bit integer", "7.500 s (7.000 s input + 0.500 s tail)" } },
        { { "render", bundle, "wide.wav", "wide-out.wav", "--tail", "0" }, { "2 channels" },
          "wide.wav has 6 channels; the plug-in takes two, so only the first two are rendered" },
        { { "--help" },
          { "info BUNDLE", "render BUNDLE IN.wav OUT.wav", "state save|load BUNDLE FILE", "demo-input OUT.wav",
            "--set ID=VALUE", "--rate HZ", "--block N", "--tail SECONDS", "--format 16|24|32f", "32-bit float" } },
        { { "render", "--help" }, { "render options:", "--tail SECONDS" } },
    };

    // A case that fails leaves its files behind, so later cases in the list may also fail from
    // missing input.
    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        // The trace attaches the command and the run's own description to every failure in this
        // iteration, so a failed case names itself.
        SCOPED_TRACE (c.arguments.joinIntoString (" ") + "\n" + result.describe());

        // With no expected error, any stderr output at all fails the case, warnings included.
        EXPECT_EQ (result.exitCode, 0);
        for (const auto& expected : c.expectedOut)
            EXPECT_TRUE (result.out.contains (expected)) << expected;
        if (c.expectedErr.isNotEmpty())
            EXPECT_TRUE (result.err.contains (c.expectedErr));
        else
            EXPECT_TRUE (result.err.isEmpty());
    }

    double rate = 0.0;
    // The file is read back after the loop so its header, not the tool's printout, confirms the
    // rate and length.
    const auto out96 = readOutput ("out-96k.wav", rate);
    EXPECT_EQ (rate, 96000.0);
    // 7 s of input plus the 0.5 s tail at 96 kHz is 672000 + 48000 = 720000 frames.
    EXPECT_EQ (out96.getNumSamples(), 7 * 96000 + 48000);
    // The six-channel input renders to two channels, matching the notice checked on stderr above.
    EXPECT_EQ (readOutput ("wide-out.wav", rate).getNumChannels(), 2);
}

TEST_F (SombrelHostCommandLine, BadInputIsRefusedWithAMessageNamingTheProblem)
{
    writeInput ("in.wav", noiseBurst (2, 4800, 0.3f));

    // A WAV whose header announces more audio than the file holds.
    {
        // 48000 stereo frames, one second. Keeping the first third of its bytes leaves a header
        // that still announces the whole second.
        writeInput ("whole.wav", noiseBurst (2, 48000, 0.3f));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile ("whole.wav").loadFileAsData (bytes));
        bytes.setSize (bytes.getSize() / 3);
        ASSERT_TRUE (folder.getChildFile ("truncated.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (folder.getChildFile ("empty.state").create());
    // A named pipe with the .state suffix. Opening it for reading would block with no writer, so
    // the tool has to refuse it by kind, not by trying to read it.
    ASSERT_EQ (mkfifo (folder.getChildFile ("pipe.state").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (folder.getChildFile ("folder.state").createDirectory());
    {
        // 3000 seeded random bytes, the same on every run, as a state file that is no state at
        // all.
        juce::MemoryBlock junk (3000);
        juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());
        ASSERT_TRUE (folder.getChildFile ("junk.state").replaceWithData (junk.getData(), junk.getSize()));
    }

    // A saved state edited by hand to a decay the plug-in cannot hold.
    {
        // A real state written by the tool itself, so the edit below changes only the decay value.
        ASSERT_EQ (run ({ "state", "save", bundle, "saved.state" }).exitCode, 0);
        juce::MemoryBlock saved;
        ASSERT_TRUE (folder.getChildFile ("saved.state").loadFileAsData (saved));
        auto xml = readPluginXml (saved);
        ASSERT_NE (xml, nullptr);
        auto* decay = xml->getChildByAttribute ("id", "decay");
        ASSERT_NE (decay, nullptr);
        // 100 lies outside the 0.2 .. 20 that Decay takes, as the refusal messages below show. The
        // plug-in's stored value (20.0) then differs from the file's (100.0).
        decay->setAttribute ("value", 100.0);

        juce::MemoryBlock component, state;
        // The state is rebuilt in the same shape load reads: the plug-in XML as JUCE binary,
        // base64-encoded inside an IComponent child of VST3PluginState, and that outer XML again
        // as JUCE binary.
        juce::AudioProcessor::copyXmlToBinary (*xml, component);
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (head, state);
        ASSERT_TRUE (folder.getChildFile ("edited.state").replaceWithData (state.getData(), state.getSize()));
    }

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String expectedErr;
    };

    // Builds a render of in.wav to refused.wav with extra arguments appended, so only the option
    // under test differs between cases.
    const auto render = [this] (juce::StringArray extra)
    {
        juce::StringArray arguments { "render", bundle, "in.wav", "refused.wav" };
        arguments.addArray (extra);
        return arguments;
    };

    // Exit code 1 covers values, files and states that are refused. Exit code 2 covers a malformed
    // command line: missing or repeated options, out-of-range option numbers, a --set with no "=".
    // Each expected text is a piece of stderr, not all of it.
    const Case cases[] = {
        // values the plug-in cannot take
        { render ({ "--set", "dryWet=abc" }), 1, "dryWet=abc: not a number it takes; Dry/Wet takes a plain number in its own units from 0 to 100" },
        { render ({ "--set", "dryWet=" }), 1, "dryWet=: no value given" },
        { render ({ "--set", "decay=abc" }), 1, "Decay takes a plain number in its own units from 0.2 to 20, or a value with its unit as shown (0.20 s .. 20.00 s)" },
        { render ({ "--set", "decay=4 ms" }), 1, "decay=4 ms: not a number it takes" },
        { render ({ "--set", "tuningSet=Banana" }), 1, "tuningSet=Banana: no such choice; Tuning Set takes one of its choices, by name or by index: 0 Chromatic, 1 Major" },
        { render ({ "--set", "material=7" }), 1, "material=7: no choice has that index; Material takes one of its choices, by name or by index: 0 Plain" },
        { render ({ "--set", "reverbFreeze=maybe" }), 1, "Reverb Freeze takes one of its choices, by name or by index: 0 Off, 1 On" },
        { render ({ "--set", "rootNote=H2" }), 1, "Root Note takes a note name (C0 .. C5) or a MIDI note number from 24 to 84" },
        { render ({ "--set", "noSuchThing=1" }), 1, "no parameter \"noSuchThing\"" },
        { render ({ "--set", "=1" }), 1, "--set =1: the plug-in has no parameter \"\"" },
        { render ({ "--set", "dryWet" }), 2, "--set dryWet: write ID=VALUE" },
        // options out of bounds or malformed
        { render ({ "--block", "2147483647" }), 2, "--block 2147483647: give a whole number of frames from 1 to 65536" },
        { render ({ "--block", "0" }), 2, "from 1 to 65536" },
        { render ({ "--rate", "1e9" }), 2, "--rate 1e9: give a whole number of Hz from 8000 to 384000" },
        { render ({ "--rate", "1000" }), 2, "from 8000 to 384000" },
        { render ({ "--tail", "-1" }), 2, "--tail -1: give a number of seconds from 0 to 120" },
        { render ({ "--tail", "abc" }), 2, "--tail abc" },
        { render ({ "--format", "8" }), 2, "--format 8: give 16, 24 or 32f" },
        { render ({ "--block" }), 2, "--block needs a value" },
        { render ({ "--block", "64", "--block", "128" }), 2, "--block is given twice" },
        { render ({ "--frobnicate", "1" }), 2, "render has no option --frobnicate" },
        { { "demo-input", "refused.wav", "--rate", "0" }, 2, "--rate 0: give a whole number of Hz from 8000 to 384000" },
        // files
        { { "render", bundle, "truncated.wav", "refused.wav" }, 1, "truncated.wav is truncated" },
        { { "render", bundle, "missing.wav", "refused.wav" }, 1, "cannot open" },
        { { "render", bundle, "notes.txt", "refused.wav" }, 1, "cannot read" },
        { { "render", bundle, "pipe.state", "refused.wav" }, 1, "pipe.state: a named pipe, not a regular file" },
        { { "render", bundle, "/dev/zero", "refused.wav" }, 1, "/dev/zero: a device, not a regular file" },
        { { "render", "no-such.vst3", "in.wav", "refused.wav" }, 1, "no such bundle" },
        { { "state", "load", bundle, "junk.state" }, 1, "the plug-in did not take it" },
        { { "state", "load", bundle, "empty.state" }, 1, "the plug-in did not take it" },
        { { "state", "load", bundle, "missing.state" }, 1, "no such file" },
        { { "state", "load", bundle, "pipe.state" }, 1, "pipe.state is a named pipe, not a regular file" },
        { { "state", "load", bundle, "/dev/zero" }, 1, "/dev/zero is a device, not a regular file" },
        { { "state", "load", bundle, "folder.state" }, 1, "folder.state is a folder, not a file" },
        { { "state", "load", bundle, "edited.state" }, 1, "did not take the state in" },
        { { "state", "load", bundle, "edited.state" }, 1, "decay: stored 100.0, the plug-in holds 20.0" },
        // the command line itself
        { { "state", "X", "save", bundle, "x.state" }, 2, "state takes 3 arguments" },
        { { "state", "keep", bundle, "x.state" }, 2, "state takes save or load" },
        { { "render", bundle, "in.wav" }, 2, "render takes 3 arguments (BUNDLE IN.wav OUT.wav), not 2" },
        { { "info" }, 2, "info takes 1 argument" },
        { { "frobnicate" }, 2, "unknown command \"frobnicate\"" },
        { {}, 2, "no command given" },
    };

    // The same check runs for every case. No signal, so the tool did not crash or get killed. The
    // exit code and message must match. refused.wav must not exist, so no refused render leaves a
    // partial file behind.
    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        SCOPED_TRACE (c.arguments.joinIntoString (" ") + "\n" + result.describe());

        EXPECT_EQ (result.signal, 0);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.err.contains (c.expectedErr)) << c.expectedErr;
        // Every render case names refused.wav as output, so a single name covers them all.
        EXPECT_FALSE (folder.getChildFile ("refused.wav").exists());
    }

    // A saved state whose base64 length before the "." lies: JUCE's decoder would allocate
    // what it says (a negative one wraps to the largest size) before reading the text.
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (folder.getChildFile ("saved.state").loadFileAsData (saved));
        const auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (head, nullptr);
        auto* component = head->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        // Keeps the "." and everything after it. Prepending a length string below then yields
        // "<length>.<base64>", the shape the decoder reads its size from.
        const auto encoded = component->getAllSubText().fromFirstOccurrenceOf (".", true, false);

        // A negative length, one beyond 32 bits, one beyond 64 bits, and the largest int. Each
        // must be caught before any allocation by that size.
        const std::pair<const char*, juce::String> lies[] = {
            { "-498", "the state is damaged: <IComponent>: its base64 length \"-498\" is not a plain number" },
            { "4000000000", "the state is damaged: <IComponent>: its base64 length 4000000000 is more than its text holds (" },
            { "99999999999999999999", "length 99999999999999999999 is more than its text holds (" },
            { "2147483647", "length 2147483647 is more than its text holds (" },
        };

        for (const auto& [length, expectedErr] : lies)
        {
            component->deleteAllTextElements();
            // The old text is removed first so the component holds exactly one text element with
            // the lying length.
            component->addTextElement (length + encoded);
            juce::MemoryBlock state;
            juce::AudioProcessor::copyXmlToBinary (*head, state);
            ASSERT_TRUE (folder.getChildFile ("lying.state").replaceWithData (state.getData(), state.getSize()));

            const auto started = juce::Time::getMillisecondCounterHiRes();
            // Run under the address-space limit, so trusting the length would end in a failed
            // allocation or signal, not a slow success.
            const auto result = run ({ "state", "load", bundle, "lying.state" }, memoryLimit);
            SCOPED_TRACE (juce::String (length) + "\n" + result.describe());

            // Ten seconds rules out both an allocation that is filled and a long decode before the
            // refusal.
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0);
            EXPECT_EQ (result.signal, 0);
            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.err.contains (expectedErr)) << expectedErr;
        }
    }

    // A large file that is no audio is refused from its first bytes, not searched for a frame.
    for (const auto* name : { "huge.wav", "huge.flac" })
    {
        const auto huge = folder.getChildFile (name);
        // Only the four magic bytes are real. The resize below pads the file to 3 GiB with zeros
        // that the filesystem stores sparsely.
        ASSERT_TRUE (huge.replaceWithText (juce::String (name).endsWith ("flac") ? "fLaC" : "RIFF"));
        std::filesystem::resize_file (huge.getFullPathName().toStdString(), 3LL * 1024 * 1024 * 1024);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = run ({ "render", bundle, name, "refused.wav" });
        // Three seconds is far less than reading 3 GiB would take, so only a refusal based on the
        // first bytes passes.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0) << name;
        EXPECT_EQ (result.exitCode, 1) << result.describe();
        EXPECT_TRUE (result.err.contains ("cannot read")) << result.describe();
        huge.deleteFile();
    }

    // A WAV header followed by 100 MB of tiny chunks and no audio: JUCE's reader walks them all.
    {
        juce::MemoryOutputStream chunks;
        // The RIFF size of 0xffffffff claims the largest file a RIFF can describe, so the size
        // alone does not stop a reader walking on.
        chunks.write ("RIFF\xff\xff\xff\xffWAVE", 12);

        // Each chunk is 10 bytes: the id "junk", a little-endian size of 2, and two zero bytes.
        // Ten million of them make 100 MB with no fmt or data chunk anywhere.
        for (int i = 0; i < 10 * 1000 * 1000; ++i)
            chunks.write ("junk\x02\0\0\0\0\0", 10);

        const auto tiny = folder.getChildFile ("tiny-chunks.wav");
        ASSERT_TRUE (tiny.replaceWithData (chunks.getData(), chunks.getDataSize()));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = run ({ "render", bundle, "tiny-chunks.wav", "refused.wav" });
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
        EXPECT_EQ (result.exitCode, 1) << result.describe();
        EXPECT_TRUE (result.err.contains ("cannot read")) << result.describe();
        tiny.deleteFile();
    }
}

TEST_F (SombrelHostCommandLine, RenderReadsEveryInputFormatItNames)
{
    const auto burst = noiseBurst (2, 9600, 0.3f);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The loop below writes one file per registered format, so the count pins down that all four
    // formats named in the comment are covered.
    ASSERT_EQ (formats.getNumKnownFormats(), 4); // WAV, AIFF, FLAC, Ogg Vorbis

    for (auto* format : formats)
    {
        // File extensions include their dot, so the names come out as "in.wav", "in.aiff" and so
        // on.
        const auto name = "in" + format->getFileExtensions()[0];
        SCOPED_TRACE (name);
        {
            std::unique_ptr<juce::OutputStream> stream (folder.getChildFile (name).createOutputStream());
            ASSERT_NE (stream, nullptr);
            // 16-bit stereo at 48 kHz. The last argument is the quality index, 0 here.
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            // Released only after the writer exists. If createWriterFor had failed, the unique_ptr
            // would still own the stream and free it.
            stream.release(); // the writer owns it
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (burst, 0, burst.getNumSamples()));
        }

        // With no tail the output must match the input's 9600 frames exactly.
        const auto result = run ({ "render", bundle, name, "out.wav", "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.describe();

        double rate = 0.0;
        const auto rendered = readOutput ("out.wav", rate);
        EXPECT_EQ (rate, sampleRate);
        EXPECT_EQ (rendered.getNumSamples(), burst.getNumSamples());
        // The render must carry audible sound, not silence from a reader that opened but decoded
        // nothing.
        EXPECT_GT (peakDb (rendered, 0, rendered.getNumSamples()), -30.0f);
    }

    // RF64, the WAV of more than 4 GB some recorders write, here with a short data chunk: its
    // sizes are in the ds64 chunk, the usual ones say 0xffffffff.
    {
        // 9600 stereo 16-bit frames take 4 bytes each, so dataBytes is 38400.
        const auto frames = (juce::uint64) burst.getNumSamples();
        const auto dataBytes = frames * 4;
        juce::MemoryOutputStream rf64;
        rf64.write ("RF64", 4);
        // -1 written as a 32-bit value is 0xffffffff, the RF64 marker telling a reader to take the
        // sizes from ds64.
        rf64.writeInt (-1);
        rf64.write ("WAVEds64", 8);
        // 28 bytes of ds64 body: three 64-bit sizes (RIFF, data, sample count) and a 32-bit table
        // length of zero.
        rf64.writeInt (28);
        // "WAVE" (4), the ds64 chunk with its header (8 + 28 = 36), fmt with its header (8 + 16 =
        // 24), and the data header (8), plus the audio. With the 38400 bytes of audio that is
        // 38472.
        rf64.writeInt64 ((juce::int64) (4 + 36 + 24 + 8 + dataBytes));
        rf64.writeInt64 ((juce::int64) dataBytes);
        rf64.writeInt64 ((juce::int64) frames);
        rf64.writeInt (0);
        rf64.write ("fmt ", 4);
        rf64.writeInt (16);
        rf64.writeShort (1);   // PCM
        rf64.writeShort (2);
        rf64.writeInt ((int) sampleRate);
        // Byte rate is rate × 4 and block align is 4, from 2 channels × 2 bytes per sample.
        rf64.writeInt ((int) sampleRate * 4);
        rf64.writeShort (4);
        rf64.writeShort (16);
        rf64.write ("data", 4);
        rf64.writeInt (-1);

        // Samples are interleaved frame by frame, left then right, scaled to the 16-bit range and
        // rounded.
        for (int i = 0; i < burst.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                rf64.writeShort ((short) juce::roundToInt (burst.getSample (ch, i) * 32767.0f));

        ASSERT_TRUE (folder.getChildFile ("in-rf64.wav").replaceWithData (rf64.getData(), rf64.getDataSize()));

        const auto result = run ({ "render", bundle, "in-rf64.wav", "out.wav", "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.describe();

        double rate = 0.0;
        const auto rendered = readOutput ("out.wav", rate);
        EXPECT_EQ (rendered.getNumSamples(), burst.getNumSamples());
        EXPECT_GT (peakDb (rendered, 0, rendered.getNumSamples()), -30.0f);
    }
}

TEST_F (SombrelHostCommandLine, CraftedInputsRenderOrAreRefusedAtOnceWithinAMemoryLimit)
{
    using namespace testfiles;
    // 4800 frames is 0.1 s at 48 kHz. The truncation messages below compare against that length.
    constexpr int frames = 4800;
    const auto tone = sine (440.0, sampleRate);
    const Chunk format { wavFormat (2, (int) sampleRate, 16) }, audio { wavData (frames, 2, 16, tone) };
    // Builds a RIFF WAV of fmt, the 4800-frame data chunk, and one more chunk placed after the
    // audio.
    const auto wavThen = [&] (const Chunk& after) { return riff ({ format, audio, after }); };
    const auto aiffThen = [&] (const std::vector<Chunk>& after)
    {
        std::vector<Chunk> chunks { aiffComm (2, frames, 16, sampleRate), aiffSound (pcm (frames, 2, 16, true, false, tone)) };
        chunks.insert (chunks.end(), after.begin(), after.end());
        return aiff (chunks);
    };
    // 16 real bytes under a claimed size of 0xfffffff0, so the chunk says it runs about 4 GB past
    // the end of a file that is only a few KB.
    const auto claimingFourGigabytes = [] (const char* id) { return Chunk { id, Bytes (16, 0), 0xfffffff0u }; };

    // 7 bits, stored as the 8-bit samples that hold them.
    auto sevenBitFormat = wavFormat (2, (int) sampleRate, 8);
    // Byte 14 of the fmt body is the WAV bits-per-sample field, so the header says 7 bits while
    // the sample data stays 8-bit.
    sevenBitFormat.data[14] = 7;

    // A real 16-bit stereo FLAC of noise.
    const auto flacOfNoise = [&] (int numFrames)
    {
        juce::MemoryBlock encoded;
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), sampleRate, 2, 16, {}, 5));
        const auto noise = noiseBurst (2, numFrames, 0.3f);
        EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples()));
        // The writer has to be destroyed before `encoded` is returned, or the stream's last bytes
        // and its finished header would be missing.
        writer.reset();
        return encoded;
    };

    // A real FLAC of two seconds, cut to 32 KB, whose stream info then announces 30 minutes.
    Bytes lyingFlac;
    {
        const auto encoded = flacOfNoise (2 * (int) sampleRate);
        ASSERT_GT (encoded.getSize(), (size_t) 32 * 1024);
        // 32 KB is less than the two-second FLAC, as asserted above, so the file ends partway
        // through the audio.
        lyingFlac.assign (encoded.begin(), encoded.begin() + 32 * 1024);
        // 48000 × 60 × 30 is 86,400,000 samples per channel, 1800 s at 48 kHz.
        const auto announced = (juce::uint64) sampleRate * 60 * 30;
        auto* info = lyingFlac.data() + 8; // after "fLaC" and the stream info block's header
        // FLAC keeps the total sample count in 36 bits, starting in the low nibble of byte 13 of
        // the stream info. 86,400,000 >> 32 is 0, so that nibble is cleared.
        info[13] = (std::uint8_t) ((info[13] & 0xf0) | (announced >> 32));
        // The low 32 bits go big-endian into bytes 14 to 17, the most significant byte first.
        for (int i = 0; i < 4; ++i)
            info[14 + i] = (std::uint8_t) (announced >> (24 - 8 * i));
    }

    // RF64 keeps its sizes in a ds64 chunk; the usual ones say 0xffffffff.
    const auto rf64 = [&] (juce::uint64 announcedDataBytes, const Chunk& after)
    {
        Writer w;
        w.id ("RF64").u32le (0xffffffffu).id ("WAVE").id ("ds64").u32le (28);
        // The three ds64 sizes as low then high 32-bit halves: a RIFF size of 0, the announced
        // data bytes, and a sample count of a quarter of them (4 bytes per stereo 16-bit frame).
        for (const auto size : { (juce::uint64) 0, announcedDataBytes, announcedDataBytes / 4 })
            w.u32le ((std::uint32_t) size).u32le ((std::uint32_t) (size >> 32));
        w.u32le (0).id ("fmt ").u32le ((std::uint32_t) format.data.size()).raw (format.data);
        w.id ("data").u32le (0xffffffffu).raw (audio.data);
        // A chunk after the data uses its claimed size if it has one, otherwise its real length. A
        // chunk can thus describe more bytes than follow it.
        w.id (after.id.c_str()).u32le (after.claimedSize.value_or ((std::uint32_t) after.data.size())).raw (after.data);
        return w.bytes;
    };

    // A FLAC whose stream info announces 24-bit samples, its frames holding 16-bit ones.
    Bytes otherDepthFlac;
    {
        const auto encoded = flacOfNoise (frames);
        otherDepthFlac.assign (encoded.begin(), encoded.end());
        auto* info = otherDepthFlac.data() + 8;
        // FLAC stores bits per sample minus one, so 23 announces 24-bit samples.
        constexpr int announcedBitsLessOne = 23;
        // The 5-bit field starts at the lowest bit of byte 12 and runs into the top nibble of byte
        // 13. 23 >> 4 is 1 for byte 12, and 23 & 0x0f is 7, shifted up for byte 13.
        info[12] = (std::uint8_t) ((info[12] & 0xfe) | (announcedBitsLessOne >> 4));
        info[13] = (std::uint8_t) ((info[13] & 0x0f) | ((announcedBitsLessOne & 0x0f) << 4));
    }

    struct Case
    {
        const char* name;
        Bytes bytes;
        int exitCode; // 1: refused with the message; 0: renders the input's frames, with sound
        juce::String expectedErr;
        juce::int64 sparseSize = 0; // the file grows to this with zeros that take no disk
    };

    // 31 minutes, more than render takes, in a sparse file.
    const auto longFrames = (std::uint32_t) sampleRate * 60 * 31;
    // The data chunk holds only the 0.1 s of real audio but claims all 31 minutes: 357,120,000
    // bytes at 4 bytes per frame.
    auto longWav = riff ({ format, { "data", audio.data, longFrames * 4u } });

    // Each crafted file is written and rendered with no tail under the memory limit. Oversized
    // trailing chunks and repeated markers must still render, and lying lengths must be refused
    // with the exact truncation message.
    std::vector<Case> cases {
        { "smpl.wav", wavThen (claimingFourGigabytes ("smpl")), 0, {} },
        { "cue.wav", wavThen (claimingFourGigabytes ("cue ")), 0, {} },
        { "inst.wav", wavThen (claimingFourGigabytes ("inst")), 0, {} },
        { "bext.wav", wavThen (claimingFourGigabytes ("bext")), 0, {} },
        { "inst.aiff", aiffThen ({ claimingFourGigabytes ("INST") }), 0, {} },
        { "marks.aiff", aiffThen (std::vector<Chunk> (50, mark ({}, 65535))), 0, {} },
        { "marks-first.aiff", [&]
          {
              std::vector<Chunk> chunks (50, mark ({}, 65535));
              chunks.insert (chunks.begin(), aiffComm (2, frames, 16, sampleRate));
              chunks.push_back (aiffSound (pcm (frames, 2, 16, true, false, tone)));
              return aiff (chunks);
          }(), 0, {} },
        { "smpl-rf64.wav", rf64 (audio.data.size(), claimingFourGigabytes ("smpl")), 0, {} },
        { "cut-rf64.wav", rf64 (audio.data.size() * 2, { "junk", {} }), 1,
          "cut-rf64.wav is truncated: its header announces 0.200 s of audio, but the file ends after 0.100 s" },
        { "long.wav", longWav, 1, "long.wav: the input is 31 min 0 s long; at most 30 min 0 s at 48000 Hz can be rendered", 44 + (juce::int64) longFrames * 4 },
        { "cut.aiff", aiff ({ aiffComm (2, frames * 10, 16, sampleRate), aiffSound (pcm (frames, 2, 16, true, false, tone)) }), 1,
          "cut.aiff is truncated: its header announces 1.000 s of audio, but the file ends after 0.100 s" },
        { "cut-most.aiff", aiff ({ aiffComm (2, 0x7fffffff, 16, sampleRate), aiffSound (pcm (frames, 2, 16, true, false, tone)) }), 1,
          "cut-most.aiff is truncated: its header announces 44739.243 s of audio, but the file ends after 0.100 s" },
        { "lying.flac", lyingFlac, 1, "lying.flac is truncated: its header announces 1800.000 s of audio, but the file ends after 0." },
        { "depth.flac", otherDepthFlac, 1, "FLAC frames of 16-bit samples in a stream of 24-bit samples are not supported" },
        // Read at their level or refused by name, never rendered as silence.
        { "7-bit.wav", riff ({ sevenBitFormat, { "data", pcm (frames, 2, 8, false, false, tone) } }), -1, "cannot read" },
        { "64-bit.aiff", aiff ({ aiffComm (2, frames, 64, sampleRate), aiffSound (pcm (frames, 2, 64, true, false, tone)) }), -1, "cannot read" },
    };

    // 100 MB of ten-byte chunks after the audio, inside the RIFF.
    {
        auto bytes = wavThen ({ "junk", Bytes (2, 0) });
        constexpr size_t tinyChunks = 10 * 1000 * 1000;
        // The last 10 bytes of the WAV are exactly the junk chunk just appended: id, size 2, two
        // zero bytes. They are copied ten million more times.
        const auto tiny = Bytes (bytes.end() - 10, bytes.end());
        // Reserving first keeps the 100 MB of appends from reallocating again and again.
        bytes.reserve (bytes.size() + tinyChunks * 10);
        for (size_t i = 0; i < tinyChunks; ++i)
            bytes.insert (bytes.end(), tiny.begin(), tiny.end());
        const auto riffSize = (juce::uint32) (bytes.size() - 8);
        // The RIFF size at byte 4 is rewritten to cover every added chunk, so all of them lie
        // inside the RIFF the reader walks.
        std::memcpy (bytes.data() + 4, &riffSize, 4);
        cases.push_back ({ "tiny-chunks-after.wav", std::move (bytes), 0, {} });
    }

    for (auto& c : cases)
    {
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithData (c.bytes.data(), c.bytes.size()));
        // Once on disk, each case's bytes are dropped, so the 100 MB case is not held in memory
        // for the rest of the loop.
        c.bytes = {};
        if (c.sparseSize > 0)
            std::filesystem::resize_file (folder.getChildFile (c.name).getFullPathName().toStdString(), (std::uintmax_t) c.sparseSize);
        // Cleared before each run, so the existence checks below see only what this run wrote.
        folder.getChildFile ("out.wav").deleteFile();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = run ({ "render", bundle, c.name, "out.wav", "--tail", "0" }, memoryLimit);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        SCOPED_TRACE (juce::String (c.name) + "\n" + result.describe());

        EXPECT_LT (seconds, 10.0);
        EXPECT_EQ (result.signal, 0);
        // A refusal is either what the case asks for, or what a case marked -1 happened to do.
        // Such a case then has to be refused in the same way as the others.
        const auto refused = c.exitCode == 1 || (c.exitCode < 0 && result.exitCode != 0);

        if (refused)
        {
            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.err.contains (c.expectedErr)) << c.expectedErr;
            EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        }
        else
        {
            EXPECT_EQ (result.exitCode, 0);
        }

        // Only a successful render is read back. It must keep the input's 4800 frames, as no tail
        // is added, and carry sound.
        if (! refused && result.exitCode == 0)
        {
            double rate = 0.0;
            const auto rendered = readOutput ("out.wav", rate);
            EXPECT_EQ (rendered.getNumSamples(), frames);
            EXPECT_GT (peakDb (rendered, 0, rendered.getNumSamples()), -30.0f);
        }

        folder.getChildFile (c.name).deleteFile();
    }
}

// Chained, damaged and unknown-length inputs: rendered whole, with what was skipped said on
// stderr, or refused by name; never a signal.
TEST_F (SombrelHostCommandLine, ChainedDamagedAndUnknownLengthInputsRenderWholeOrAreRefusedByName)
{
    using namespace testfiles;
    // Two seconds of stereo at 48 kHz, the first stream of every chained case.
    const auto stereo = encodedOggVorbis (2, sampleRate, 2 * (int) sampleRate);
    // One minute at 44.1 kHz. The damaged cases break a page a quarter and a half of the way in.
    const auto minute = encodedOggVorbis (2, 44100.0, 60 * 44100, 0);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int exitCode;
        juce::String expectedErr;
        int minFrames, maxFrames; // of the output, when rendered
    };

    // Chained streams with the same channels and rate join into one render: 2 s plus 3 s gives
    // exactly 5 s. A change of channels or rate is refused. A damaged page costs at most about
    // three seconds of the minute, with what was skipped named on stderr.
    const Case cases[] = {
        { "chain.ogg", joined (stereo, encodedOggVorbis (2, sampleRate, 3 * (int) sampleRate)), 0, {},
          5 * (int) sampleRate, 5 * (int) sampleRate },
        { "drop.ogg", joined (stereo, encodedOggVorbis (1, sampleRate, 3 * (int) sampleRate)), 1,
          "drop.ogg: the file chains streams of 2 and 1 channels", 0, 0 },
        { "rate.ogg", joined (stereo, encodedOggVorbis (2, 22050.0, 3 * 22050)), 1,
          "rate.ogg: the file chains streams of 48000 and 22050 Hz", 0, 0 },
        // A page of a steady tone at a low rate holds a second or so.
        { "flipped.ogg", oggWithFlippedMarker (minute, 0.25), 0, "flipped.ogg: skipped 4,", 57 * 44100, 60 * 44100 - 1 },
        { "broken.ogg", oggWithBrokenPage (minute, 0.5), 0, "broken.ogg: skipped 4,", 57 * 44100, 60 * 44100 - 1 },
        { "unknown.flac", flacOfUnknownLength (1, sampleRate, 30 * (int) sampleRate), 0, {},
          30 * (int) sampleRate, 30 * (int) sampleRate },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithData (c.bytes.data(), c.bytes.size()));
        folder.getChildFile ("out.wav").deleteFile();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = run ({ "render", bundle, c.name, "out.wav", "--tail", "0" }, memoryLimit);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        SCOPED_TRACE (juce::String (c.name) + "\n" + result.describe());

        EXPECT_LT (seconds, 30.0); // a minute of audio through the plug-in takes a few seconds
        EXPECT_EQ (result.signal, 0);
        // Each case must end with its own exit code. Refused cases must leave no out.wav, checked
        // below.
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.err.contains (c.expectedErr));

        // minFrames and maxFrames bound the output only when both the case and the run succeed.
        if (c.exitCode == 0 && result.exitCode == 0)
        {
            double rate = 0.0;
            const auto rendered = readOutput ("out.wav", rate);
            EXPECT_GE (rendered.getNumSamples(), c.minFrames);
            EXPECT_LE (rendered.getNumSamples(), c.maxFrames);
        }
        else
        {
            EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        }
    }

    // Where in the audio, in minutes and seconds: the page broken at half of the minute.
    const auto err = run ({ "render", bundle, "broken.ogg", "out.wav", "--tail", "0" }).err;
    // Takes the text after the last " damaged bytes at ", the position as minutes:seconds.tenths.
    const auto at = err.fromLastOccurrenceOf (" damaged bytes at ", false, false).trim();
    EXPECT_TRUE (at.matchesWildcard ("0:??.?", false)) << err;
    // The broken page was placed at half of the 60 s, so its reported second must be within 2 s of
    // 30.
    EXPECT_NEAR (at.fromFirstOccurrenceOf (":", false, false).getDoubleValue(), 30.0, 2.0) << err;
}

TEST_F (SombrelHostCommandLine, SettingsApplyWhatWasTypedAndSayWhatTheyClamped)
{
    // 480 frames, 10 ms, enough for each setting to render quickly.
    writeInput ("in.wav", noiseBurst (2, 480, 0.3f));

    struct Case
    {
        const char* setting;
        const char* applied;  // the line the tool prints
        const char* notice;   // on stderr; empty for none
    };

    // Plain numbers are read in each parameter's own units, and text with a unit is read as shown.
    // Damping reads 35 as a plain value above its 0 .. 1 range, clamps it to 100 %, and says how
    // to write 35 %. Root Note maps C0 .. C5 onto MIDI 24 .. 84, so 60 is C3. Out-of-range values
    // are clamped with a notice.
    const Case cases[] = {
        { "dryWet=80", "Dry/Wet = 80 %", "" },
        { "dryWet=80 %", "Dry/Wet = 80 %", "" },
        { "dryWet=-50", "Dry/Wet = 0 %", "dryWet=-50 is below the range of Dry/Wet (0 .. 100); clamped to 0" },
        { "dryWet=150", "Dry/Wet = 100 %", "is above the range of Dry/Wet" },
        { "reverbMix=0.3", "Reverb Mix = 30 %", "" },
        { "reverbMix=30 %", "Reverb Mix = 30 %", "" },
        { "damping=35", "Damping = 100 %", "to mean 35 % as shown, write \"35 %\"" },
        { "decay=2.5", "Decay = 2.50 s", "" },
        { "decay=1e1", "Decay = 10.00 s", "" },
        { "density=1e1", "Density = 10 strings", "" },
        { "density=12 strings", "Density = 12 strings", "" },
        { "driveIn=-6", "Drive In = -6.0 dB", "" },
        { "exciteLP=5 kHz", "Excite LP = 5.0 kHz", "" },
        { "exciteLP=800 Hz", "Excite LP = 800 Hz", "" },
        { "material=3", "Material = Steel", "" },
        { "material=crystal", "Material = Crystal", "" },
        { "tuningSet=Kurd Handpan", "Tuning Set = Kurd Handpan", "" },
        { "modDiv=1/8T", "Mod Div = 1/8T", "" },
        { "reverbFreeze=On", "Reverb Freeze = On", "" },
        { "reverbFreeze=1", "Reverb Freeze = On", "" },
        { "rootNote=A3", "Root Note = A3", "" },
        { "rootNote=Db3", "Root Note = C#3", "" },
        { "rootNote=60", "Root Note = C3", "" },
        { "rootNote=C9", "Root Note = C5", "rootNote=C9 is outside the range of Root Note (C0 .. C5); clamped to C5" },
        { "rootNote=10", "Root Note = C0", "rootNote=10 is below the range of Root Note (24 .. 84); clamped to 24" },
        { "Dry/Wet=20", "Dry/Wet = 20 %", "" },
    };

    for (const auto& c : cases)
    {
        const auto result = run ({ "render", bundle, "in.wav", "out.wav", "--tail", "0", "--set", c.setting });
        SCOPED_TRACE (juce::String (c.setting) + "\n" + result.describe());

        EXPECT_EQ (result.exitCode, 0);
        // The trailing newline makes the expected text end where the printed line ends, so a
        // prefix of a longer line cannot pass.
        EXPECT_TRUE (result.out.contains (juce::String (c.applied) + "\n"));

        // A setting taken as typed must print nothing at all on stderr.
        if (juce::String (c.notice).isEmpty())
            EXPECT_TRUE (result.err.isEmpty());
        else
            EXPECT_TRUE (result.err.contains (c.notice));
    }
}

TEST_F (SombrelHostCommandLine, EveryParameterTakesItsOwnDefaultTextAsItsDefault)
{
    // The IDs and default texts as a host sees them, from an instance in this process.
    juce::String error;
    // An in-process instance at 48 kHz and 512-frame blocks, only to read each parameter's ID,
    // name and default text as a host sees them.
    auto plugin = loadPlugin (juce::File (bundle), sampleRate, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto xml = readPluginXml (saveState (*plugin));
    ASSERT_NE (xml, nullptr);

    // Maps the host-side ID, as hostParameterId derives it from a state PARAM id, back to the
    // state ID that --set takes.
    std::map<juce::String, juce::String> idByHostId;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        idByHostId[hostParameterId (param->getStringAttribute ("id"))] = param->getStringAttribute ("id");

    juce::StringArray settings, expectedLines;

    for (auto* parameter : plugin->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        const auto found = idByHostId.find (hosted->getParameterID());

        // A hosted parameter with no PARAM entry in the state is left out of the settings.
        if (found == idByHostId.end())
            continue; // the wrapper's own bypass

        // The default value rendered as the plug-in's own display text, which --set is then asked
        // to parse back.
        const auto text = parameter->getText (parameter->getDefaultValue(), 1024);
        settings.add ("--set");
        settings.add (found->second + "=" + text);
        expectedLines.add (parameter->getName (1024) + " = " + text);
    }

    // 88 is the count of state parameters, matching the "88 parameter values" that state load
    // reports.
    ASSERT_EQ (expectedLines.size(), 88);
    // The in-process instance is freed before the tool runs, so only the child process holds the
    // plug-in.
    plugin.reset();

    writeInput ("in.wav", noiseBurst (2, 9600, 0.3f));
    juce::StringArray arguments { "render", bundle, "in.wav", "defaults.wav", "--tail", "0.5" };
    arguments.addArray (settings);

    const auto typed = run (arguments);
    ASSERT_EQ (typed.exitCode, 0) << typed.describe();
    // Empty stderr means no default text was clamped or read differently from what it shows.
    EXPECT_TRUE (typed.err.isEmpty()) << typed.err;

    for (const auto& line : expectedLines)
        EXPECT_TRUE (typed.out.contains (line + "\n")) << line;

    // Exactly the defaults: the render matches one with nothing set, sample for sample.
    const auto untouched = run ({ "render", bundle, "in.wav", "untouched.wav", "--tail", "0.5" });
    ASSERT_EQ (untouched.exitCode, 0) << untouched.describe();

    double rate = 0.0;
    // defaults.wav came from typing every default, untouched.wav from typing none. Equal samples
    // mean each default text maps exactly onto the default value.
    const auto a = readOutput ("defaults.wav", rate);
    const auto b = readOutput ("untouched.wav", rate);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

TEST_F (SombrelHostCommandLine, RenderAppendsThePluginsTail)
{
    // The README's input with default settings: input plus the plug-in's 4 s tail, ending in silence.
    ASSERT_EQ (run ({ "demo-input", "demo.wav" }).exitCode, 0);
    // No --tail, so the plug-in's own tail of 4 s is appended, as `info` reports it.
    const auto withTail = run ({ "render", bundle, "demo.wav", "demo-out.wav" });
    ASSERT_EQ (withTail.exitCode, 0) << withTail.describe();

    double rate = 0.0;
    const auto demo = readOutput ("demo-out.wav", rate);
    // 7 s of demo input plus 4 s of tail at 48 kHz is 336000 + 192000 = 528000 frames.
    EXPECT_EQ (demo.getNumSamples(), (int) (7.0 * sampleRate) + (int) (4.0 * sampleRate));
    // 480 frames is the last 10 ms at 48 kHz. Below -90 dBFS the tail has decayed to silence by
    // the end.
    EXPECT_LT (peakDb (demo, demo.getNumSamples() - 480, 480), -90.0f); // last 10 ms, dBFS

    // A burst that stops at the end of its file: without a tail the render stops on it.
    writeInput ("burst.wav", noiseBurst (2, 24000, 0.5f));
    // The same 0.5 s burst at gain 0.5 is rendered three ways: no tail, the plug-in's 4 s tail,
    // and an explicit 6.25 s tail.
    ASSERT_EQ (run ({ "render", bundle, "burst.wav", "cut.wav", "--tail", "0" }).exitCode, 0);
    ASSERT_EQ (run ({ "render", bundle, "burst.wav", "rung.wav" }).exitCode, 0);
    ASSERT_EQ (run ({ "render", bundle, "burst.wav", "long.wav", "--tail", "6.25" }).exitCode, 0);

    const auto cut = readOutput ("cut.wav", rate);
    const auto rung = readOutput ("rung.wav", rate);
    EXPECT_EQ (cut.getNumSamples(), 24000);
    EXPECT_EQ (rung.getNumSamples(), 24000 + (int) (4.0 * sampleRate));
    // 6.25 s at 48 kHz is 300000 frames, added to the 24000 of the burst.
    EXPECT_EQ (readOutput ("long.wav", rate).getNumSamples(), 24000 + (int) (6.25 * sampleRate));

    const auto endOfCut = peakDb (cut, cut.getNumSamples() - 480, 480);
    const auto endOfRung = peakDb (rung, rung.getNumSamples() - 480, 480);
    EXPECT_GT (endOfCut, -20.0f);
    // Cut off while the burst still plays, the last 10 ms stay loud. With the tail they fall at
    // least 70 dB lower.
    EXPECT_LT (endOfRung, endOfCut - 70.0f); // dB

    // The first frames are the same render either way.
    for (int i = 0; i < cut.getNumSamples(); ++i)
        ASSERT_EQ (cut.getSample (0, i), rung.getSample (0, i)) << i;
}

TEST_F (SombrelHostCommandLine, RateResamplesTheInputInsteadOfRelabellingIt)
{
    // Dry signal only, so the output's pitch is the input's.
    struct Case { double fileRate; int renderRate; };
    // Up, down, a rate that does not divide evenly, and the same rate, where nothing is resampled.
    const Case cases[] = { { 48000.0, 96000 }, { 96000.0, 48000 }, { 44100.0, 48000 }, { 48000.0, 48000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " -> " + juce::String (c.renderRate));
        // One second of 1 kHz at the file's own rate, so the file holds fileRate frames.
        writeInput ("tone.wav", sine (1000.0, c.fileRate, (int) c.fileRate), c.fileRate);

        // dryWet=0 passes the dry signal only, so pitch and level come from the resampler alone.
        const auto result = run ({ "render", bundle, "tone.wav", "tone-out.wav", "--rate", juce::String (c.renderRate),
                                   "--tail", "0", "--set", "dryWet=0" });
        ASSERT_EQ (result.exitCode, 0) << result.describe();

        double rate = 0.0;
        const auto output = readOutput ("tone-out.wav", rate);
        EXPECT_EQ (rate, (double) c.renderRate);
        EXPECT_EQ (output.getNumSamples(), c.renderRate); // one second
        // Both checks skip the first and last tenth of the second, away from edge effects at the
        // start and end of the render.
        EXPECT_NEAR (crossingFrequency (output, rate, c.renderRate / 10, c.renderRate * 9 / 10), 1000.0, 2.0); // Hz
        // The 0.5-amplitude sine peaks near -6 dBFS, and resampling must keep it within 0.5 dB.
        EXPECT_NEAR (peakDb (output, c.renderRate / 10, c.renderRate * 8 / 10), -6.0f, 0.5f); // level kept, dB
    }

    // Going down, what lies above the new Nyquist frequency is filtered out rather than folded back.
    writeInput ("high.wav", sine (30000.0, 96000.0, 96000), 96000.0);
    // 30 kHz lies above the 24 kHz Nyquist frequency of 48 kHz. Folded back, it would show up at
    // 48000 - 30000 = 18000 Hz.
    const auto result = run ({ "render", bundle, "high.wav", "high-out.wav", "--rate", "48000", "--tail", "0",
                               "--set", "dryWet=0" });
    ASSERT_EQ (result.exitCode, 0) << result.describe();
    double rate = 0.0;
    const auto output = readOutput ("high-out.wav", rate);
    // Frames 4800 to 43200 are 0.1 s to 0.9 s of the output, where a folded tone would be as loud
    // as the input.
    EXPECT_LT (peakDb (output, 4800, 38400), -60.0f); // dBFS, from a -6 dBFS tone
}

TEST_F (SombrelHostCommandLine, OutputFormatIsFloatUnlessAsked)
{
    writeInput ("in.wav", noiseBurst (2, 4800, 0.3f));

    struct Case { const char* format; int bits; bool isFloat; };
    // A null format leaves --format out, so the first case checks the tool's default of 32-bit
    // float.
    const Case cases[] = { { nullptr, 32, true }, { "32f", 32, true }, { "24", 24, false }, { "16", 16, false } };

    for (const auto& c : cases)
    {
        juce::StringArray arguments { "render", bundle, "in.wav", "out.wav", "--tail", "0" };
        if (c.format != nullptr)
            arguments.addArray (juce::StringArray { "--format", c.format });

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.describe();

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The output's header is read directly, so the test checks the stored bit depth and sample
        // type, not the decoded samples.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile ("out.wav")));
        ASSERT_NE (reader, nullptr);
        // With no tail the length must stay the 4800 input frames in every format.
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits) << (c.format != nullptr ? c.format : "default");
        EXPECT_EQ (reader->usesFloatingPointData, c.isFloat);
        EXPECT_EQ (reader->lengthInSamples, 4800);
    }
}
