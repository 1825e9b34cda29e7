// What the open editor costs while nothing happens: the window on the X desktop with the
// animated background and the 30 Hz timer running over silent audio, the message loop
// asleep between events as a host's is. The figure is the message thread's CPU time over
// wall time, as a share of one core (the X server's own CPU is not in it); the frame
// benchmarks below explain it.
#include "editor/SombrelEditor.h"
#include "support/BareXServer.h"
#include "support/TemporaryHome.h"
#include "tools/host/HostRunLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace
{
constexpr double idleSeconds = 10.0;

// A bare X server needs its window-manager atoms before JUCE opens a window.
void makeWindowsWorkOnABareServer()
{
    static const testsupport::BareXServerAtoms atoms;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Silent blocks at the pace of a 48 kHz host, so the published values move as they would.
class SilentAudio
{
public:
    explicit SilentAudio (SombrelProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~SilentAudio()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds (blockSize * 1000000 / 48000);
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr int blockSize = 512;
    SombrelProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

// Counts the frames drawn over the background: it lies inside the area every frame repaints.
struct FrameCounter : juce::Component
{
    FrameCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++frames; }
    int frames = 0;
};

void editorIdleOnDesktop (benchmark::State& state)
{
    makeWindowsWorkOnABareServer();
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run -a -s \"-screen 0 2560x1600x24\"");
        return;
    }

    SombrelProcessor processor;
    const auto width = (int) state.range (0);
    processor.editorWidth = width;
    processor.editorHeight = width * 3 / 5;
    SilentAudio audio (processor);

    auto editor = std::make_unique<SombrelEditor> (processor);
    FrameCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getResonanceBackground().getBounds().getCentre().x, editor->getHeight() - 2, 1, 1);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    sombrel::host::runLoopFor (1000); // first frames and the posted layout work

    double cpu = 0.0, wall = 0.0;
    int frames = 0;

    for (auto _ : state)
    {
        counter.frames = 0;
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        sombrel::host::runLoopFor ((int) (idleSeconds * 1000.0));
        cpu = threadCpuSeconds() - cpuStart;
        wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        frames = counter.frames;
        state.SetIterationTime (wall);
    }

    state.counters["messageThreadCorePercent"] = 100.0 * cpu / wall;
    state.counters["framesPerSecond"] = frames / wall;
    state.counters["cpuMsPerFrame"] = frames > 0 ? 1000.0 * cpu / frames : 0.0;
    editor->removeChildComponent (&counter);
    editor->removeFromDesktop();
    editor.reset();
}
BENCHMARK (editorIdleOnDesktop)->Arg (1000)->Arg (2000)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// What any window pays on this display for repainting the background's area 60 times a
// second before it draws anything: the same window and timers, the background and editor
// replaced by one opaque colour. The editor's own drawing is what it costs over this.
void sixtyHertzFloorOnDesktop (benchmark::State& state)
{
    makeWindowsWorkOnABareServer();
    juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run -a -s \"-screen 0 2560x1600x24\"");
        return;
    }

    struct Plain : juce::Component, juce::Timer
    {
        Plain() { setOpaque (true); startTimerHz (60); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff070b0e)); }
        void timerCallback() override { repaint(); }
    };

    struct Window : juce::Component, juce::Timer
    {
        Window() { setOpaque (true); startTimerHz (30); } // the editor's own timer, doing nothing
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void timerCallback() override {}
    };

    const auto width = (int) state.range (0), height = width * 3 / 5;
    Window window;
    Plain background;
    window.setSize (width, height);
    window.addAndMakeVisible (background);
    background.setBounds (0, height / 10, width, height - height / 10);
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    sombrel::host::runLoopFor (1000);

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        sombrel::host::runLoopFor ((int) (idleSeconds * 1000.0));
        cpu = threadCpuSeconds() - cpuStart;
        wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        state.SetIterationTime (wall);
    }

    state.counters["messageThreadCorePercent"] = 100.0 * cpu / wall;
    window.removeFromDesktop();
}
BENCHMARK (sixtyHertzFloorOnDesktop)->Arg (1000)->Arg (2000)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// One frame of the background alone, at the size the editor gives it.
void backgroundFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto width = (int) state.range (0), height = width * 3 / 5;
    ResonanceBackground background;
    background.setSize (width, height - height / 10);
    juce::Image frame (juce::Image::ARGB, background.getWidth(), background.getHeight(), true); // as a window's
    double t = 0.0;

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        background.paintAt (g, t += 1.0 / 60.0);
        benchmark::DoNotOptimize (frame.getPixelAt (width / 2, height / 3));
    }
}
BENCHMARK (backgroundFrame)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);

// One frame of the main page: the whole editor (arg 0), or only what a background repaint
// redraws (arg 1): the background, and the controls and views over it from their pictures.
void editorFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    SombrelProcessor processor;
    const auto width = (int) state.range (0);
    const bool backgroundAreaOnly = state.range (1) != 0;
    processor.editorWidth = width;
    processor.editorHeight = width * 3 / 5;
    SombrelEditor editor (processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto area = backgroundAreaOnly ? editor.getResonanceBackground().getBounds() : editor.getLocalBounds();

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (width / 2, width / 4));
    }
}
BENCHMARK (editorFrame)->Args ({ 1000, 0 })->Args ({ 1000, 1 })->Args ({ 2000, 0 })->Args ({ 2000, 1 })->Unit (benchmark::kMillisecond);
} // namespace
