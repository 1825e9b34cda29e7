#pragma once

#include <juce_core/juce_core.h>

// The editor's default layout: one entry per layout key the editor binds.
namespace LayoutJson
{
    juce::String build();
}
