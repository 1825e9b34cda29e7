/*
 * Implements the render verb: reads an input audio file, brings it to the render rate, loads the
 * plug-in and applies --set values. It then renders the input plus a tail through renderThrough
 * and writes the result as WAV with a level report. runRender orders the steps so cheap checks
 * come first: options, output path and the same-file test run before any audio is read, and the
 * length limit before resampling. The tail is read only after the settings. Notices go to stderr;
 * the output path, applied settings and summary go to stdout.
 */
#include "CommandSupport.h"
#include "Commands.h"
#include "ParameterCatalogue.h"
#include "PluginHost.h"
#include "Resampling.h"
#include "WavFiles.h"

#include "framework/files/VoskOutputFile.h"

#include <cmath>
#include <iostream>

namespace sombrel::host
{
namespace
{
    constexpr double maxPluginTailSeconds = 30.0; // a longer tail is cut here unless --tail asks for it
    constexpr double maxTailSeconds = 120.0;

    // Continuation lines of a description start with 23 spaces, matching optionHelp's two-space
    // indent, 20-wide name column and one space, so they line up under the first line.
    const VerbSyntax syntax {
        "render",
        { "BUNDLE", "IN.wav", "OUT.wav" },
        { { "--set", "ID=VALUE",
            "sets a parameter before rendering (repeatable; `info` lists IDs and ranges). VALUE is a plain\n"
            "                       number in the parameter's own units (reverbMix 0..1, dryWet 0..100), a value with its\n"
            "                       unit as shown (\"30 %\"), a choice by name or index, or a note name. A value it\n"
            "                       cannot take is refused; a number out of range is clamped, with a notice.",
            true },
          { "--rate", "HZ",
            "renders at this sample rate (whole number, 8000..384000); the input is resampled to it.\n"
            "                       Default: the input's own rate" },
          { "--block", "N", "block size in frames, 1..65536 (default 512)" },
          { "--tail", "SECONDS",
            "silence rendered after the input so the sound rings out, 0..120 (default: the plug-in's\n"
            "                       tail, at most 30 s; 0 for none)" },
          { "--format", "16|24|32f", "WAV sample format of OUT.wav (default 32f, 32-bit float)" } }
    };

    // Peak is the largest magnitude over all channels; rms combines the channels as the square
    // root of the mean of their squared RMS, e.g. 0.5 and 0 give 0.354, about -9.03 dBFS. Silence
    // reads -200 dBFS instead of minus infinity.
    juce::String levelReport (const juce::AudioBuffer<float>& buffer)
    {
        auto peak = 0.0f;
        double sumSquares = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
            const auto rms = buffer.getRMSLevel (ch, 0, buffer.getNumSamples());
            sumSquares += (double) rms * rms;
        }

        // jmax keeps a buffer without channels from dividing by zero.
        const auto rms = std::sqrt (sumSquares / juce::jmax (1, buffer.getNumChannels()));
        return "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 2) + " dBFS ("
             + juce::String (peak, 4) + "), rms " + juce::String (juce::Decibels::gainToDecibels ((float) rms, -200.0f), 2)
             + " dBFS";
    }

    juce::String seconds (juce::int64 frames, double sampleRate)
    {
        return juce::String ((double) frames / sampleRate, 3) + " s";
    }

    void applySettings (juce::AudioPluginInstance& plugin, const juce::StringArray& settings)
    {
        // Without --set no catalogue is built and nothing is printed.
        if (settings.isEmpty())
            return;

        const ParameterCatalogue catalogue (plugin);
        juce::Array<const ParameterEntry*> applied;

        for (const auto& setting : settings)
        {
            if (! setting.containsChar ('='))
                failUsage ("--set " + setting + ": write ID=VALUE", syntax.usageLine());

            // Only the first '=' splits, so a value may itself contain '='; the key is trimmed,
            // the value is passed on as given.
            const auto key = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto* entry = catalogue.find (key);

            // An unknown parameter ends with exit code 1 through fail, not a usage error, since
            // the command line itself parsed.
            if (entry == nullptr)
                fail ("--set " + setting + ": the plug-in has no parameter \"" + key
                      + "\"; sombrel-host info BUNDLE lists them");

            juce::String notice, error;

            if (! catalogue.apply (*entry, setting.fromFirstOccurrenceOf ("=", false, false), notice, error))
                fail (error);

            if (notice.isNotEmpty())
                std::cerr << "sombrel-host: " << notice << "\n";

            // A parameter set twice is listed once, in the place where it was first set; the print
            // below runs after all settings, so it shows the last value.
            applied.addIfNotAlreadyThere (entry);
        }

        for (const auto* entry : applied)
            std::cout << entry->name << " = " << entry->parameter->getCurrentValueAsText() << "\n";
    }

    void runRender (const juce::ArgumentList& arguments)
    {
        const auto parsed = syntax.parse (arguments);
        const auto usage = syntax.usageLine();

        const auto blockSize = boundedIntOption (parsed, "--block", defaultBlockSize, minBlockSize, maxBlockSize, "frames", usage);
        // 0 stands for no --rate, since a given rate must be at least 8000; likewise -1 below
        // stands for no --tail.
        const auto requestedRate = boundedIntOption (parsed, "--rate", 0, minSampleRate, maxSampleRate, "Hz", usage);
        const auto tailOverride = boundedNumberOption (parsed, "--tail", -1.0, 0.0, maxTailSeconds, "seconds", usage);
        auto format = WavSampleFormat::float32;

        if (parsed.has ("--format") && ! parseWavSampleFormat (parsed.valueOf ("--format"), format))
            failUsage ("--format " + parsed.valueOf ("--format") + ": give 16, 24 or 32f", usage);

        const auto inFile = resolvePath (parsed.positional[1]);
        const auto outFile = resolvePath (parsed.positional[2]);
        checkOutputOrFail (outFile);

        // Before anything is read: the output would replace the input it is made from.
        if (vosk::isSameFile (inFile, outFile))
            fail (outFile.getFullPathName() + " is the input " + inFile.getFullPathName()
                  + "; rendering into it would destroy it, so name another output");

        juce::AudioBuffer<float> input;
        AudioFileDetails details;
        juce::String error;

        if (! readAudioFile (inFile, maxAudioFrames, input, details, error))
            fail (error);

        // The file plays through its damage; what it lost is said, not hidden.
        for (const auto& line : details.damageSkipped)
            std::cerr << "sombrel-host: " << inFile.getFileName() << ": " << line << "\n";

        if (details.channelsInFile > 2)
            std::cerr << "sombrel-host: " << inFile.getFileName() << " has " << details.channelsInFile
                      << " channels; the plug-in takes two, so only the first two are rendered\n";

        auto sampleRate = details.sampleRate;

        // The file rate is rounded before comparing, so --rate 44100 on a 44100 Hz file does not
        // resample, while --rate 48000 on it does.
        if (requestedRate > 0 && requestedRate != (int) std::lround (details.sampleRate))
        {
            // The resampled length is checked before resampling, against maxAudioFrames of 48000 ×
            // 60 × 30 = 86,400,000 frames, so an oversized result is never built.
            if (resampledLength (input.getNumSamples(), details.sampleRate, requestedRate) > maxAudioFrames)
                fail (inFile.getFileName() + " at " + juce::String (requestedRate) + " Hz would be longer than "
                      + juce::String (maxAudioFrames) + " frames");

            input = resample (input, details.sampleRate, requestedRate);
            std::cout << "resampled " << inFile.getFileName() << " from " << details.sampleRate << " Hz to "
                      << requestedRate << " Hz\n";
            sampleRate = requestedRate;
        }
        else if (sampleRate < minSampleRate || sampleRate > maxSampleRate)
        {
            fail (inFile.getFileName() + " runs at " + juce::String (sampleRate) + " Hz; give --rate from "
                  + juce::String (minSampleRate) + " to " + juce::String (maxSampleRate) + " to resample it");
        }

        // The plug-in is prepared at the final rate, after any resampling, so input and render
        // share one rate.
        auto plugin = loadPluginOrFail (parsed.positional[0], sampleRate, blockSize);
        applySettings (*plugin, parsed.valuesOf ("--set"));

        // Read after the settings: the tail follows the decay and reverb the render uses.
        const auto tailSeconds = tailOverride >= 0.0 ? tailOverride
                                                     : juce::jlimit (0.0, maxPluginTailSeconds, plugin->getTailLengthSeconds());
        // Rounded to whole frames: a 2.5 s tail at 48000 Hz is 120,000 frames; the largest, 120 s
        // at 384000 Hz, is 46,080,000 and fits an int.
        const auto tailFrames = (int) std::lround (tailSeconds * sampleRate);
        const auto output = renderThrough (*plugin, input, sampleRate, blockSize, tailFrames);

        if (! writeWavFile (outFile, output, sampleRate, error, format))
            fail (error);

        // The input and tail lengths are printed beside the output's own length, all converted at
        // the render rate.
        std::cout << outFile.getFullPathName() << "\n"
                  << output.getNumChannels() << " channels, " << sampleRate << " Hz, " << describeWavSampleFormat (format)
                  << ", " << seconds (output.getNumSamples(), sampleRate) << " (" << seconds (input.getNumSamples(), sampleRate)
                  << " input + " << seconds (tailFrames, sampleRate) << " tail)\n"
                  << levelReport (output) << "\n";
    }
} // namespace

juce::ConsoleApplication::Command makeRenderCommand()
{
    return { syntax.verb, syntax.usageLine(),
             "Renders IN.wav through the plug-in into OUT.wav (32-bit float WAV unless --format), tail included",
             syntax.optionHelp(), runRender };
}
} // namespace sombrel::host
