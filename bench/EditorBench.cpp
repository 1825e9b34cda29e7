// What opening the editor costs: constructing it with every control and attachment, laying
// it out from the embedded layout and painting it once, at the smallest and largest sizes.
#include "editor/SombrelEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Keeps the benchmark's preset tree out of the real Documents folder.
struct EditorScratchHome
{
    EditorScratchHome()
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~EditorScratchHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::String previous;
    juce::File folder = juce::File::createTempFile ("editor-bench-home");
};

void editorOpenLayOutAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorScratchHome home;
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
