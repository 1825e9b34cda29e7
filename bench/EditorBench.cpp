// What opening the editor costs: constructing it with every control and attachment, laying
// it out from the embedded layout and painting it once, at the smallest and largest sizes.
#include "editor/SombrelEditor.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

namespace
{
void editorOpenLayOutAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    SombrelProcessor processor;
    const auto width = (int) state.range (0);
    processor.editorWidth = width;
    processor.editorHeight = width * 3 / 5;
    juce::Image canvas (juce::Image::ARGB, width, width * 3 / 5, true);

    for (auto _ : state)
    {
        SombrelEditor editor (processor);
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, width / 4));
    }
}
BENCHMARK (editorOpenLayOutAndPaint)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);
} // namespace
