#pragma once

#include "framework/VoskJuceInternals.h"

namespace testsupport
{
// While it lives, the fast paths that read JUCE's internals are off: what a build with a JUCE
// they were not checked against gets.
struct ScopedPlainJuce
{
    ScopedPlainJuce() { vosk::setReadsJuceInternals (false); }
    ~ScopedPlainJuce() { vosk::setReadsJuceInternals (true); }

    ScopedPlainJuce (const ScopedPlainJuce&) = delete;
    ScopedPlainJuce& operator= (const ScopedPlainJuce&) = delete;
};
} // namespace testsupport
