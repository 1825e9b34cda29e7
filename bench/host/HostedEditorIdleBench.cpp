// What an idle Sombrel costs the host that loaded it: the built VST3 bundle through JUCE's
// own hosting, no audio running, the host's message loop waiting for events as a host's
// does. The figure is the whole process's CPU time over wall time as a share of one core
// (host and plug-in threads alike; the X server's own CPU is not in it), with the message
// thread's part beside it, each the least of four two-second windows.
//
// HostedEditorIdle/W/S: W 0 is the plug-in loaded with no editor open; otherwise the editor
// opened at W x 3W/5, its host window shown (S 1) or hidden (S 0).
//
// SOMBREL_BENCH_BUNDLE=path/Sombrel.vst3 times another build of the bundle.
#include "PluginHost.h"
#include "PluginWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
constexpr double kWindowSeconds = 2.0;
constexpr int kWindows = 4;

juce::File bundle()
{
    if (const char* path = std::getenv ("SOMBREL_BENCH_BUNDLE"))
        return juce::File (path);
    return juce::File (SOMBREL_VST3_BUNDLE);
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void BM_HostedEditorIdle (benchmark::State& state)
{
    using namespace sombrel::host;
    const auto width = (int) state.range (0);
    const bool shown = state.range (1) != 0;

    if (! prepareDisplay())
    {
        state.SkipWithError ("no display: run under xvfb-run -a -s \"-screen 0 2560x1600x24\"");
        return;
    }

    juce::String error;
    auto plugin = loadPlugin (bundle(), 48000.0, 512, error);

    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    std::unique_ptr<PluginWindow> window;

    if (width > 0)
    {
        loadState (*plugin, stateWithEditorSize (saveState (*plugin), width, width * 3 / 5));
        window = std::make_unique<PluginWindow> (*plugin);

        if (! window->waitUntilPainted())
        {
            state.SkipWithError ("the editor never painted");
            return;
        }

        if (! shown)
            window->setShown (false);
    }

    pumpMessages (1000); // settle: first frames, posted layout work, a hidden window's last ticks

    // Other work on a shared machine only ever adds to these figures: each is the least of
    // several windows.
    double process = 1.0e9, messageThread = 1.0e9;

    for (auto _ : state)
    {
        double wallTotal = 0.0;

        for (int window = 0; window < kWindows; ++window)
        {
            const auto processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
            const auto threadStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            pumpMessages ((int) (kWindowSeconds * 1000.0));
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            process = std::min (process, (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall);
            messageThread = std::min (messageThread, (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadStart) / wall);
            wallTotal += wall;
        }

        state.SetIterationTime (wallTotal);
    }

    state.counters["processCorePercent"] = 100.0 * process;
    state.counters["messageThreadCorePercent"] = 100.0 * messageThread;
    window.reset();
    plugin.reset();
}
BENCHMARK (BM_HostedEditorIdle)
    ->ArgNames ({ "width", "shown" })
    ->Args ({ 0, 0 })
    ->Args ({ 1000, 1 })
    ->Args ({ 2000, 1 })
    ->Args ({ 1000, 0 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);
} // namespace
