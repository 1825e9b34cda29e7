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

    std::vector<ContentFile> build (const std::vector<SampleInfo>& samples);
}
