#pragma once

#include "framework/VoskJuceInternals.h"

namespace testsupport
{
// While it lives, the fast paths that read JUCE's internals are off: what a build with a JUCE
// they were not checked against gets. After, they are as they were, so one inside another
// leaves them off until the outer one ends.
struct ScopedPlainJuce
{
    ScopedPlainJuce() { vosk::setReadsJuceInternals (false); }
    ~ScopedPlainJuce() { vosk::setReadsJuceInternals (wasReading); }

    ScopedPlainJuce (const ScopedPlainJuce&) = delete;
    ScopedPlainJuce& operator= (const ScopedPlainJuce&) = delete;

    const bool wasReading = vosk::readsJuceInternals();
};
} // namespace testsupport
