// Start-up cost of the factory content: a processor construction when everything is
// already installed (the quick path every host session takes), and a full install.
#include "FactoryContentInstaller.h"
#include "SombrelProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Keeps the benchmark's preset tree out of the real Documents folder.
struct ScratchHome
{
    ScratchHome()
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::String previous;
    juce::File folder = juce::File::createTempFile ("bench-home");
};

void processorConstructionWithContentInstalled (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome home;
    { SombrelProcessor first; } // installs everything once

    for (auto _ : state)
    {
        SombrelProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstructionWithContentInstalled)->Unit (benchmark::kMillisecond);

void fullFactoryInstall (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome home;
    SombrelProcessor processor;
    const auto defaults = processor.getParameterState().copyState();
    const auto root = home.folder.getChildFile ("Other").getChildFile ("Presets");

    for (auto _ : state)
    {
        state.PauseTiming();
        root.getParentDirectory().deleteRecursively();
        state.ResumeTiming();
        benchmark::DoNotOptimize (FactoryContentInstaller (root, defaults).run());
    }
}
BENCHMARK (fullFactoryInstall)->Unit (benchmark::kMillisecond);
}
