// sombrel-host: loads a VST3 bundle through JUCE's own hosting and reports, renders or
// stores what a host would see.
#include "DemoInput.h"
#include "PluginHost.h"
#include "WavFiles.h"

#include <iostream>

namespace
{
using namespace sombrel::host;

constexpr double defaultSampleRate = 48000.0;
constexpr int defaultBlockSize = 512;

int usage()
{
    std::cerr << "usage:\n"
                 "  sombrel-host info BUNDLE\n"
                 "  sombrel-host render BUNDLE IN.wav OUT.wav [--set ID=TEXT]... [--rate R] [--block N]\n"
                 "  sombrel-host state save|load BUNDLE FILE\n"
                 "  sombrel-host demo-input OUT.wav [--rate R]\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "sombrel-host: " << message << "\n";
    return 1;
}

struct RenderOptions
{
    juce::StringPairArray settings;
    juce::StringArray settingOrder;
    double sampleRate = 0.0;
    int blockSize = defaultBlockSize;
};

bool parseRenderOptions (const juce::StringArray& args, int first, RenderOptions& options, juce::String& error)
{
    for (int i = first; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (i + 1 >= args.size())
        {
            error = "missing value after " + arg;
            return false;
        }

        const auto value = args[++i];

        if (arg == "--set" && value.containsChar ('='))
        {
            options.settingOrder.add (value.upToFirstOccurrenceOf ("=", false, false));
            options.settings.set (options.settingOrder.strings.getLast(), value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--rate" && value.getDoubleValue() > 0.0)
            options.sampleRate = value.getDoubleValue();
        else if (arg == "--block" && value.getIntValue() > 0)
            options.blockSize = value.getIntValue();
        else
        {
            error = "bad option " + arg + " " + value;
            return false;
        }
    }

    return true;
}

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

    const auto rms = std::sqrt (sumSquares / juce::jmax (1, buffer.getNumChannels()));
    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 2) + " dBFS ("
         + juce::String (peak, 4) + "), rms " + juce::String (juce::Decibels::gainToDecibels ((float) rms, -200.0f), 2)
         + " dBFS";
}

int runInfo (const juce::File& bundle)
{
    juce::String error;
    auto plugin = loadPlugin (bundle, defaultSampleRate, defaultBlockSize, error);

    if (plugin == nullptr)
        return fail (error);

    std::cout << describePlugin (*plugin);
    return 0;
}

int runRender (const juce::StringArray& args)
{
    if (args.size() < 4)
        return usage();

    RenderOptions options;
    juce::String error;

    if (! parseRenderOptions (args, 4, options, error))
        return fail (error);

    juce::AudioBuffer<float> input;
    double fileRate = 0.0;

    if (! readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[2]), input, fileRate, error))
        return fail (error);

    const auto sampleRate = options.sampleRate > 0.0 ? options.sampleRate : fileRate;
    auto plugin = loadPlugin (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                              sampleRate, options.blockSize, error);

    if (plugin == nullptr)
        return fail (error);

    for (const auto& key : options.settingOrder)
        if (! setParameterFromText (*plugin, key, options.settings[key], error))
            return fail (error);

    const auto output = renderThrough (*plugin, input, sampleRate, options.blockSize);
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[3]);

    if (! writeWavFile (outFile, output, sampleRate, error))
        return fail (error);

    std::cout << outFile.getFullPathName() << "\n" << levelReport (output) << "\n";
    return 0;
}

int runState (const juce::StringArray& args)
{
    if (args.size() != 5 || (args[2] != "save" && args[2] != "load"))
        return usage();

    juce::String error;
    auto plugin = loadPlugin (juce::File::getCurrentWorkingDirectory().getChildFile (args[3]),
                              defaultSampleRate, defaultBlockSize, error);

    if (plugin == nullptr)
        return fail (error);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[4]);

    if (args[2] == "save")
    {
        const auto state = saveState (*plugin);

        if (! file.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFullPathName() << " (" << (int) state.getSize() << " bytes)\n";
        return 0;
    }

    juce::MemoryBlock state;

    if (! file.loadFileAsData (state))
        return fail ("cannot read " + file.getFullPathName());

    loadState (*plugin, state);
    std::cout << describePlugin (*plugin);
    return 0;
}

int runDemoInput (const juce::StringArray& args)
{
    if (args.size() != 2 && args.size() != 4)
        return usage();

    auto sampleRate = defaultSampleRate;

    if (args.size() == 4)
    {
        if (args[2] != "--rate" || args[3].getDoubleValue() <= 0.0)
            return usage();

        sampleRate = args[3].getDoubleValue();
    }

    juce::String error;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);

    if (! writeWavFile (file, makeDemoInput (sampleRate), sampleRate, error))
        return fail (error);

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    const auto command = args[0];

    if (command == "info" && args.size() == 2)
        return runInfo (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (command == "render")
        return runRender (args);

    if (command == "state")
        return runState (args);

    if (command == "demo-input")
        return runDemoInput (args);

    return usage();
}
