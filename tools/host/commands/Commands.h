#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace sombrel::host
{
// One function a verb, each in its own file; CommandTable.cpp lists them.
juce::ConsoleApplication::Command makeInfoCommand();
juce::ConsoleApplication::Command makeRenderCommand();
juce::ConsoleApplication::Command makeStateCommand();
juce::ConsoleApplication::Command makeDemoInputCommand();
juce::ConsoleApplication::Command makeScreenshotCommand();
juce::ConsoleApplication::Command makePresetsCommand();

/** Runs sombrel-presets in place of this process with the arguments exactly as typed (the
    command table trims them, drops empty ones and takes quotes off, which would change a
    file name). Returns only when the tool cannot be run, with the exit code to use. */
int runPresetsTool (const std::vector<std::string>& arguments);
} // namespace sombrel::host
