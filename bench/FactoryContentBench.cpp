// Start-up cost of the factory content: a processor construction when everything is
// already installed (the quick path every host session takes), and a full install.
#include "content/FactoryContentInstaller.h"
#include "processor/SombrelProcessor.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

namespace
{
void processorConstructionWithContentInstalled (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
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
    TemporaryHome home;
    SombrelProcessor processor;
    const auto defaults = processor.getParameterState().copyState();
    const auto root = home.getFolder().getChildFile ("Other").getChildFile ("Presets");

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
