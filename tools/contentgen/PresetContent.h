#pragma once

#include "ContentFile.h"
#include <vector>

// The 26 preset files embedded with the plug-in.
namespace PresetContent
{
    struct SampleInfo
    {
        juce::String fileName;
        int length = 0;
        int loopStart = -1;
        int loopEnd = -1;
    };

    // Appends the preset files; fails on a design that names an unknown sample or
    // parameter or sets a value outside its range.
    juce::Result build (const std::vector<SampleInfo>& samples, std::vector<ContentFile>& files);
}
