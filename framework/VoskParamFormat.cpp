/*
 * Builds the lambdas that turn parameter values into display text and note names back into note
 * numbers. Each factory captures its settings by value, so the returned function does not depend
 * on the caller's arguments. Note parsing trims and upper-cases the text, then reads a letter, an
 * optional sharp or flat and an octave number. It falls back to a plain integer when the first
 * character is not a note letter.
 */
#include "VoskParamFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vosk::pfmt
{
IntToText count (juce::String suffix)
{
    return [suffix] (int value, int) { return juce::String (value) + suffix; };
}

FloatToText dB (bool showPlus)
{
    return [showPlus] (float value, int)
    {
        // The plus sign is only for strictly positive values, so 0 shows "0.0 dB".
        return juce::String (showPlus && value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
    };
}

FloatToText hzKhz()
{
    return [] (float value, int)
    {
        // The test comes before rounding, so 999.6 shows "1000 Hz", not "1.0 kHz".
        if (value >= 1000.0f)
            return juce::String (value / 1000.0f, 1) + " kHz";

        return juce::String (juce::roundToInt (value)) + " Hz";
    };
}

IntToText noteName (int octaveForMiddleC)
{
    return [octaveForMiddleC] (int value, int)
    {
        return juce::MidiMessage::getMidiNoteName (value, true, true, octaveForMiddleC);
    };
}

namespace
{
    // The leading integer of the text, as JUCE reads it (optional white space and minus
    // sign, then digits), but saturated so that a long run of digits cannot overflow.
    juce::int64 leadingInteger (const juce::String& text)
    {
        constexpr juce::int64 saturation = 1'000'000'000'000'000;
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';

        if (negative)
            ++p;

        juce::int64 value = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
            value = juce::jmin (saturation, value * 10 + (c - '0'));

        return negative ? -value : value;
    }

    int clampToInt (juce::int64 value)
    {
        // Clamps to the int range rather than wrapping, so "123456789012" becomes 2147483647.
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   value);
    }

    int semitoneOfLetter (juce::juce_wchar letter)
    {
        switch (letter)
        {
            case 'C': return 0;
            case 'D': return 2;
            case 'E': return 4;
            case 'F': return 5;
            case 'G': return 7;
            case 'A': return 9;
            case 'B': return 11;
            default:  return -1;
        }
    }
} // namespace

TextToInt noteFromName (int octaveForMiddleC)
{
    return [octaveForMiddleC] (const juce::String& text)
    {
        const auto t = text.trim().toUpperCase();

        // Empty or blank text maps to note 0.
        if (t.isEmpty())
            return 0;

        auto semitone = semitoneOfLetter (t[0]);

        // A start such as a digit or a minus sign is read as a plain note number.
        if (semitone < 0)
            return clampToInt (leadingInteger (t));

        auto octaveStart = 1;

        // 'S' accepts the spelled form "CS3". Because of the upper-casing, a lower-case flat "b"
        // arrives as 'B', so a 'B' in second place means flat, not the note B.
        if (t.length() > 1 && (t[1] == '#' || t[1] == 'S'))
        {
            ++semitone;
            octaveStart = 2;
        }
        else if (t.length() > 1 && t[1] == 'B')
        {
            --semitone;
            octaveStart = 2;
        }

        const auto octave = leadingInteger (t.substring (octaveStart));
        // With octaveForMiddleC 3, "C#4" gives 1 + 12 * (4 - 3) + 60 = 73, and "A3" gives 9 + 0 +
        // 60 = 69.
        return clampToInt (semitone + 12 * (octave - octaveForMiddleC) + 60);
    };
}

FloatToText pct (float scale, bool showPlus)
{
    return [scale, showPlus] (float value, int)
    {
        const auto n = juce::roundToInt (value * scale);
        return juce::String (showPlus && n > 0 ? "+" : "") + juce::String (n) + " %";
    };
}

FloatToText unit (juce::String suffix, int decimals)
{
    return [suffix, decimals] (float value, int)
    {
        // With 0 decimals the value is rounded to an integer, so 2.6 with " ms" shows "3 ms".
        const auto number = decimals != 0 ? juce::String (value, decimals)
                                           : juce::String (juce::roundToInt (value));
        return number + suffix;
    };
}
} // namespace vosk::pfmt
