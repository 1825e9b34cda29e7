// Layout numbers are written as typed: the shortest text that reads back as the same double.
#include "framework/VoskJsonText.h"

#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

TEST (VoskJsonText, NumbersAreTheShortestTextThatReadsBackTheSame)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] = {
        { 0.6568, "0.6568" }, { 0.7838, "0.7838" }, { 0.6074, "0.6074" }, { 0.0006, "0.0006" }, { 0.1235, "0.1235" },
        { 1.0, "1.0" }, { 0.0, "0.0" }, { -0.6568, "-0.6568" }, { -0.0006, "-0.0006" }, { -12.5, "-12.5" },
        { 1234567.25, "1234567.25" },
        // Needing more than 15 decimals: rounded to 15, trailing zeros dropped.
        { 0.1 + 0.2, "0.3" }, { 1.0 / 3.0, "0.333333333333333" },
        // Written by JUCE with an exponent and held by no 15-decimal text: kept as JUCE wrote it.
        { 1.5e-20, "1.5e-20" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::DynamicObject::Ptr entry (new juce::DynamicObject());
        entry->setProperty ("x", c.value);
        EXPECT_EQ (vosk::toJsonWithShortNumbers (juce::var (entry.get())), "{\r\n  \"x\": " + juce::String (c.text) + "\r\n}");
    }
}

TEST (VoskJsonText, EveryFourDecimalFractionReadsBackAndOnlyNumbersChange)
{
    // What JUCE writes otherwise: 611 of these come out with 16 to 19 decimals.
    for (int i = 0; i <= 10000; ++i)
    {
        const auto value = i / 10000.0;
        const auto text = vosk::shortestDecimalText (value);
        ASSERT_EQ (text.getDoubleValue(), value) << text;
        ASSERT_LE (text.fromFirstOccurrenceOf (".", false, false).length(), 4) << text;
    }

    juce::DynamicObject::Ptr entry (new juce::DynamicObject());
    entry->setProperty ("frames", 65);
    entry->setProperty ("text", "0.6568000000000001 -1e5");
    entry->setProperty ("list", juce::Array<juce::var> { 0.6568, true, juce::var() });
    EXPECT_EQ (vosk::toJsonWithShortNumbers (juce::var (entry.get())),
               "{\r\n  \"frames\": 65,\r\n  \"text\": \"0.6568000000000001 -1e5\",\r\n  \"list\": [\r\n    0.6568,\r\n    true,\r\n    null\r\n  ]\r\n}");
}

TEST (VoskJsonText, ALongStringIsWrittenInTimeAndAsJuceWritesIt)
{
    // Quotes, backslashes, digits and exponents, control and non-ASCII characters, one and two
    // UTF-16 units: what JUCE escapes, and text that looks like numbers, which must stay as it is.
    const juce::String piece (juce::CharPointer_UTF8 ("ab\"c\\d 0.6568 -1.5e-20 [x]\t\n \xc3\xa9 \xf0\x9d\x84\x9e '\x01' 42"));
    const auto text = juce::String::repeatedString (piece, 800000 / piece.length() + 1);
    ASSERT_GE (text.length(), 800000);

    const juce::var value (juce::Array<juce::var> { text, 0.6568, 7 });
    juce::String written;
    const auto seconds = testsupport::secondsTaken ("writing 800,000 characters", [&] { written = vosk::toJsonWithShortNumbers (value); });

    EXPECT_LT (seconds, 10.0); // a machine busy with other tests; it takes milliseconds
    EXPECT_EQ (written, "[\r\n  " + juce::JSON::toString (text) + ",\r\n  0.6568,\r\n  7\r\n]");
}

TEST (VoskJsonText, DepthIsCountedAsTheParserNests)
{
    struct Case
    {
        const char* text;
        int depth; // the least maxDepth the text passes
    };

    const Case cases[] = {
        { "{}", 1 },
        { "{ \"a\": [1, { \"b\": [] }], \"c\": {} }", 4 },
        { "[[[]]] [[]]", 3 },
        { "[\"[[[\"]", 1 },
        { "[\"\\\"[[[\"]", 1 },          // an escaped quote does not end the string
        { "[\"\\\\\", [[[]]]]", 4 },     // an escaped backslash does not escape the quote
        { "['\"[[', [[]]]", 3 },            // JUCE takes single quotes for a string too
        { "[\"[[[\\u005b\", [[]]]", 3 },
        { "]]]][[", 2 },
        { "[[[\"", 3 },                     // a string left open hides nothing after it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_TRUE (vosk::checkJsonDepth (c.text, c.depth).wasOk());
        const auto refused = vosk::checkJsonDepth (c.text, c.depth - 1);
        EXPECT_EQ (refused.getErrorMessage(), "nested deeper than " + juce::String (c.depth - 1) + " levels");
    }
}
