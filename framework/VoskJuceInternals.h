#pragma once

#include <juce_core/juce_core.h>

/** The JUCE whose internal state the framework's fast paths read (the software renderer's
    state, the X11 window system) and was checked to mean what they take it to mean. With any
    other JUCE they are not compiled, and plain JUCE drawing and visibility do the work: a
    member that kept its name but changed its meaning would otherwise draw wrong in silence. */
#define VOSK_KNOWN_JUCE_INTERNALS (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5)

namespace vosk
{
/** Whether the fast paths that read JUCE's internals run: never with a JUCE they were not
    checked against, and otherwise until turned off, as a test does to hold them to the plain
    paths they stand in for. */
bool readsJuceInternals() noexcept;
void setReadsJuceInternals (bool) noexcept;
} // namespace vosk
