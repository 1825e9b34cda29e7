// Frame cost of every animated background type: an animation widget at 1000 x 600 with default
// settings but Size (0.1, 1 and 3, the ends of the range the animation inspector offers), a frame
// being a timer tick and a paint into an ARGB image, as the message loop makes it. Each run first
// warms up for one generator cycle and then averages over two.
#include "framework/anim/AnimWidgetComponent.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kGeneratorCycleTicks = 123;
constexpr int kWidth = 1000, kHeight = 600;

struct Variant
{
    float size = 1.0f;
};

void frames (benchmark::State& state, int type, Variant variant)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AnimWidgetComponent widget;
    widget.stopTimer();
    widget.setSize (kWidth, kHeight);
    widget.animType = type;
    widget.size = variant.size;
    widget.initState();

    juce::Image image (juce::Image::ARGB, kWidth, kHeight, true);
    const auto frame = [&]
    {
        widget.timerCallback();
        juce::Graphics g (image);
        widget.paint (g);
    };

    for (int i = 0; i < kGeneratorCycleTicks; ++i)
        frame();

    for (auto _ : state)
    {
        frame();
        benchmark::ClobberMemory();
    }
}

void fireTimerStep (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AnimWidgetComponent widget;
    widget.stopTimer();
    widget.setSize (kWidth, kHeight);
    widget.animType = 10;

    for (int i = 0; i < kGeneratorCycleTicks; ++i)
        widget.timerCallback();

    for (auto _ : state)
    {
        widget.timerCallback();
        benchmark::ClobberMemory();
    }
}

const bool registered = []
{
    // Every type at the default Size and at both ends of the Size range the inspector offers,
    // where the figures grow (3) or the cells multiply (0.1).
    for (const float size : { 1.0f, 0.1f, 3.0f })
    {
        for (int type = 0; type < GLBackground::numAnimTypes; ++type)
        {
            auto name = "Animation/" + std::to_string (type) + "_" + std::string (animTypeNames[(size_t) type])
                        + "/size:" + juce::String (size, 1).toStdString();
            benchmark::RegisterBenchmark (name.c_str(), frames, type, Variant { size })
                ->Unit (benchmark::kMillisecond)->Iterations (2 * kGeneratorCycleTicks);
        }
    }

    benchmark::RegisterBenchmark ("AnimationFireTimerStep", fireTimerStep)
        ->Unit (benchmark::kMicrosecond)->Iterations (2 * kGeneratorCycleTicks);
    return true;
}();
} // namespace
