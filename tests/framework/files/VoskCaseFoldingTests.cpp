// Names compared ignoring case: the same answers whatever locale the host process runs in.
#include "framework/files/VoskCaseFolding.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

namespace
{
// One check of endsWithIgnoringCase: ends is the answer expected when text is tested against
// suffix, ignoring case.
struct Ending { const char* text; const char* suffix; bool ends; };

// The "zip" row expects false: a suffix longer than the text cannot end it, even when the letters
// match.
const Ending endings[] = {
    { "PACK.ZIP", ".zip", true },
    { "pad.AIF", ".aif", true },
    { "Pad.Aiff", ".AIFF", true },
    { "bells.wav", ".aif", false },
    { "zip", ".zip", false },
    { "CAF\xc3\x89.XML", ".xml", true },
    { "caf\xc3\xa9", "CAF\xc3\x89", true },
};

// Pairs in the order an English-speaking user expects, whatever the case.
const std::pair<const char*, const char*> ordered[] = {
    { "iris", "Jade" }, { "Iris", "jade" }, { "Ice", "ivy" }, { "zeta", "\xc3\x89t\xc3\xa9" }, { "Alpha", "beta" },
};

// Both locale passes run this same table, so a fold that follows the locale passes the first call
// and fails only the second.
void expectLocaleFreeAnswers()
{
    for (const auto& e : endings)
        EXPECT_EQ (vosk::endsWithIgnoringCase (juce::String::fromUTF8 (e.text), juce::String::fromUTF8 (e.suffix)), e.ends)
            << e.text << " " << e.suffix;

    // Each pair is checked both ways, so a comparison that always gives one sign, or calls the
    // names equal, fails.
    for (const auto& [first, second] : ordered)
    {
        const auto a = juce::String::fromUTF8 (first), b = juce::String::fromUTF8 (second);
        EXPECT_LT (vosk::compareIgnoringCase (a, b), 0) << first << " " << second;
        EXPECT_GT (vosk::compareIgnoringCase (b, a), 0) << first << " " << second;
    }

    // Names equal but for case must compare as zero.
    EXPECT_EQ (vosk::compareIgnoringCase ("IRIS", "iris"), 0);
    EXPECT_EQ (vosk::compareIgnoringCase (juce::String::fromUTF8 ("\xc3\x89T\xc3\x89"), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9")), 0);
}
} // namespace

TEST (VoskCaseFolding, AnswersAlikeInThePlainAndTheTurkishLocale)
{
    {
        SCOPED_TRACE ("the process's own locale");
        expectLocaleFreeAnswers();
    }

    const testsupport::ScopedTurkishLocale turkish;
    // Where a Turkish locale cannot be set, the test is skipped after the first pass.
    if (! turkish.isSet())
        GTEST_SKIP() << turkish.whyNot;

    // JUCE's own comparisons follow the locale there.
    EXPECT_FALSE (juce::String ("PACK.ZIP").endsWithIgnoreCase (".zip"));

    SCOPED_TRACE ("a Turkish locale");
    expectLocaleFreeAnswers();
}
