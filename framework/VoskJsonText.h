#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** The value as juce::JSON::toString writes it on several lines (2-space indent), except that
    every fractional number is the shortest text that reads back as the same double, with at
    least one and at most 15 decimals: 0.6568 stays "0.6568" where JUCE writes
    "0.6568000000000001". Whole numbers and everything else are written as JUCE writes them. */
juce::String toJsonWithShortNumbers (const juce::var& value);

/** The shortest fixed-point text of 1..15 decimals that reads back as the same double; the
    value rounded to 15 decimals when none does. */
juce::String shortestDecimalText (double value);
} // namespace vosk
