#pragma once

#include <juce_core/juce_core.h>

// One generated resource: the file name it is embedded under and its bytes.
struct ContentFile
{
    juce::String fileName;
    juce::MemoryBlock data;
};
