#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace hosttest
{
/** The freshly built VST3 bundle, loaded and prepared as a host would; on failure the
    current test fails with the host's message and the result is null. */
inline std::unique_ptr<juce::AudioPluginInstance> loadSombrel (double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = sombrel::host::loadPlugin (juce::File (SOMBREL_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
} // namespace hosttest
