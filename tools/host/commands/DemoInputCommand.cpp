/*
 * Implements the demo-input verb: checks the rate and format options, generates a buffer with
 * makeDemoInput and writes it as a WAV file. It then prints the path, channels, rate, format and
 * length.
 */
#include "CommandSupport.h"
#include "Commands.h"
#include "DemoInput.h"
#include "WavFiles.h"

#include <iostream>

namespace sombrel::host
{
namespace
{
    const VerbSyntax syntax {
        "demo-input",
        { "OUT.wav" },
        { { "--rate", "HZ", "sample rate, a whole number from 8000 to 384000 (default 48000)" },
          { "--format", "16|24|32f", "WAV sample format (default 32f, 32-bit float)" } }
    };

    void runDemoInput (const juce::ArgumentList& arguments)
    {
        const auto parsed = syntax.parse (arguments);
        // Without --rate the demo is made at 48000 Hz; the bounds are the shared 8000 to 384000.
        const auto sampleRate = boundedIntOption (parsed, "--rate", (int) defaultSampleRate, minSampleRate,
                                                  maxSampleRate, "Hz", syntax.usageLine());
        auto format = WavSampleFormat::float32;

        if (parsed.has ("--format") && ! parseWavSampleFormat (parsed.valueOf ("--format"), format))
            failUsage ("--format " + parsed.valueOf ("--format") + ": give 16, 24 or 32f", syntax.usageLine());

        juce::String error;
        const auto file = resolvePath (parsed.positional[0]);
        // Checked before the audio is generated, so an unusable path fails before any work.
        checkOutputOrFail (file);
        const auto audio = makeDemoInput (sampleRate);

        if (! writeWavFile (file, audio, sampleRate, error, format))
            fail (error);

        // The length is frames divided by rate to three decimals, e.g. 336000 frames at 48000 Hz
        // print as 7.000 s.
        std::cout << file.getFullPathName() << "\n"
                  << audio.getNumChannels() << " channels, " << sampleRate << " Hz, "
                  << describeWavSampleFormat (format) << ", " << juce::String (audio.getNumSamples() / (double) sampleRate, 3)
                  << " s\n";
    }
} // namespace

juce::ConsoleApplication::Command makeDemoInputCommand()
{
    return { syntax.verb, syntax.usageLine(),
             "Writes a demo input: plucked notes, a drum burst, then silence (7 s)",
             syntax.optionHelp(), runDemoInput };
}
} // namespace sombrel::host
