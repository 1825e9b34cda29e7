#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** Reads a whole regular file, following links, but never a pipe, a socket or a device (a
    named pipe blocks the open until a writer comes, /dev/zero never ends) and never more than
    maxBytes. Returns an empty string when the data holds the whole file, else why not. */
juce::String readRegularFileBounded (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);
} // namespace vosk
