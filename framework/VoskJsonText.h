#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** The value as juce::JSON::toString writes it on several lines (2-space indent), except for
    fractional numbers. One that some text of 1 to 15 decimals reads back as exactly is
    written as the shortest such text: 0.6568 stays "0.6568" where JUCE writes
    "0.6568000000000001". One that needs more decimals is rounded to 15 (trailing zeros
    dropped), so it reads back within 5e-16 of the value, not as the same double: 1.0 / 3
    is written "0.333333333333333". One that JUCE writes with an exponent (below 1e-5 or from 1e6 up) starts
    from JUCE's 15 significant digits, and keeps JUCE's text unless 15 decimals hold that
    exactly. Whole numbers and everything else are written as JUCE writes them. */
juce::String toJsonWithShortNumbers (const juce::var& value);

/** The shortest fixed-point text of 1..15 decimals that reads back as the same double; the
    value rounded to 15 decimals when none does. */
juce::String shortestDecimalText (double value);

/** Layouts nest objects and arrays three or four levels deep; JUCE's JSON parser recurses once
    per level, so a deeper text could run the thread out of stack. */
constexpr int maxJsonDepth = 32;

/** Fails, saying so, when the text's objects and arrays nest deeper than maxDepth as
    juce::JSON::parse would read them: brackets are counted outside strings, either quote
    opens one, and a backslash in one escapes the character after it. */
juce::Result checkJsonDepth (const juce::String& text, int maxDepth = maxJsonDepth);
} // namespace vosk
