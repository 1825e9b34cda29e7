#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** A name from a file or an archive as it may be shown in one line of a report: control
    characters, line and paragraph separators and direction overrides are written as \xNN or
    \u{NNNN}, so a hostile name can neither break a line nor pass for another report line. */
juce::String printableText (const juce::String& text);

/** Raw bytes that are not valid UTF-8, shown the same way: printable ASCII as it is, every
    other byte as \xNN. */
juce::String printableBytes (const char* bytes);

/** A count with its noun, for a report: "1 file", "2 files", "0 files". */
juce::String countOf (juce::int64 count, const juce::String& singular, const juce::String& plural);
} // namespace vosk
