/*
 * Table-driven checks of the text formatters and the note-name parser built by the vosk::pfmt
 * factories. Each case row pairs a formatter made by a factory with an input and the exact string
 * it must produce. The loops call every formatter with the value and a fixed second argument. The
 * last test builds one parser with middle C at octave three and feeds it well-formed, loose,
 * unreadable and overlong texts.
 */
#include <gtest/gtest.h>

#include "framework/VoskParamFormat.h"

namespace pfmt = vosk::pfmt;

namespace
{
// One float row: the formatter under test, the value handed to it, and the exact text expected
// back.
struct FloatCase
{
    pfmt::FloatToText format;
    float value;
    const char* expected;
};

// The integer counterpart of FloatCase, used for count and note-name formatters.
struct IntCase
{
    pfmt::IntToText format;
    int value;
    const char* expected;
};
} // namespace

TEST (VoskParamFormat, FloatTextsMatchTheirFactories)
{
    // dB with true adds "+" only above zero. hzKhz rounds to whole hertz below 1000, so 999.6
    // becomes "1000 Hz" rather than "1.0 kHz". pct scales by 100: 0.125 gives 12.5, which rounds
    // to 12. unit rounds to the given number of decimals, with 2.5 giving "2" and 3.5 giving "4".
    const FloatCase cases[] = {
        { pfmt::dB (true), 3.0f, "+3.0 dB" },
        { pfmt::dB (true), 0.0f, "0.0 dB" },
        { pfmt::dB (true), -6.0f, "-6.0 dB" },
        { pfmt::dB (false), 3.0f, "3.0 dB" },
        { pfmt::dB (false), -40.0f, "-40.0 dB" },
        { pfmt::hzKhz(), 999.4f, "999 Hz" },
        { pfmt::hzKhz(), 999.6f, "1000 Hz" },
        { pfmt::hzKhz(), 1000.0f, "1.0 kHz" },
        { pfmt::hzKhz(), 20000.0f, "20.0 kHz" },
        { pfmt::hzKhz(), 20.0f, "20 Hz" },
        { pfmt::pct (100.0f, false), 0.35f, "35 %" },
        { pfmt::pct (100.0f, false), 0.125f, "12 %" },   // ties go to the even neighbour
        { pfmt::pct (100.0f, true), 0.004f, "0 %" },     // the sign follows the rounded value
        { pfmt::pct (100.0f, true), 0.5f, "+50 %" },
        { pfmt::pct (100.0f, true), -0.25f, "-25 %" },
        { pfmt::unit (" s", 2), 4.0f, "4.00 s" },
        { pfmt::unit (" ms", 0), 120.0f, "120 ms" },
        { pfmt::unit (" Hz", 2), 1.0f, "1.00 Hz" },
        { pfmt::unit (" oct", 1), 2.0f, "2.0 oct" },
        { pfmt::unit ("", 0), 2.5f, "2" },
        { pfmt::unit ("", 0), 3.5f, "4" },
    };

    // The value is streamed into the failure message so a failing row can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value, 3), juce::String (c.expected)) << "value " << c.value;
}

TEST (VoskParamFormat, IntTextsMatchTheirFactories)
{
    // count appends its suffix unchanged, even for 1. noteName(3) reads 60 as C3, and each 12
    // steps moves one octave: 48 is C2, 24 is C0 and 84 is C5. noteName(4) shifts the labels so
    // that 60 reads C4.
    const IntCase cases[] = {
        { pfmt::count (" strings"), 12, "12 strings" },
        { pfmt::count (" strings"), 1, "1 strings" },
        { pfmt::noteName (3), 60, "C3" },
        { pfmt::noteName (3), 48, "C2" },
        { pfmt::noteName (3), 61, "C#3" },
        { pfmt::noteName (3), 24, "C0" },
        { pfmt::noteName (3), 84, "C5" },
        { pfmt::noteName (4), 60, "C4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value, 8), juce::String (c.expected)) << "value " << c.value;
}

TEST (VoskParamFormat, NoteNamesParseWithMiddleCAtOctaveThree)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        { "C3", 60 }, { "A3", 69 }, { "c#3", 61 }, { "Db3", 61 }, { "CS3", 61 }, { "B", 35 },
        { "60", 60 }, { "  a3  ", 69 }, { "E#3", 65 }, { "Fb3", 64 }, { "X7", 0 }, { "", 0 },
        { "C-1", 12 }, { "-5", -5 }, { "C", 24 },
        // A long run of digits saturates instead of overflowing.
        { "C99999999999", std::numeric_limits<int>::max() },
        { "C-99999999999999999999999", std::numeric_limits<int>::min() },
        { "99999999999999999999", std::numeric_limits<int>::max() },
    };

    // A single parser is built and reused for every row.
    const auto parse = pfmt::noteFromName (3);

    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text), c.expected) << "text \"" << c.text << "\"";
}
