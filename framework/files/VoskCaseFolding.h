#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** Case-insensitive comparisons of names that give the same answer in every locale. JUCE's own
    follow the C library's current locale, which a host may set from its user's: in a Turkish
    one "I" lower-cases to a dotless "ı" and "i" upper-cases to "İ", so "PACK.ZIP" would not end
    in ".zip". These fold case by Unicode's simple mapping whatever the process's locale. */
juce::juce_wchar foldCase (juce::juce_wchar character) noexcept;

/** Below 0, 0 or above 0, as juce::String::compareIgnoreCase orders in an English locale. */
int compareIgnoringCase (const juce::String& a, const juce::String& b);

bool endsWithIgnoringCase (const juce::String& text, const juce::String& suffix);
} // namespace vosk
