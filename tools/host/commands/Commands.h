#pragma once

#include <juce_core/juce_core.h>

namespace sombrel::host
{
// One function a verb, each in its own file; CommandTable.cpp lists them.
juce::ConsoleApplication::Command makeInfoCommand();
juce::ConsoleApplication::Command makeRenderCommand();
juce::ConsoleApplication::Command makeStateCommand();
juce::ConsoleApplication::Command makeDemoInputCommand();
juce::ConsoleApplication::Command makeScreenshotCommand();
juce::ConsoleApplication::Command makePresetsCommand();
} // namespace sombrel::host
