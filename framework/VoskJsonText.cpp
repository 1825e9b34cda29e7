#include "framework/VoskJsonText.h"

#include <cstdlib>

namespace vosk
{
namespace
{
constexpr int maxDecimals = 15;

bool isDigit (juce::uint8 c)
{
    return c >= '0' && c <= '9';
}

bool startsNumber (juce::uint8 c)
{
    return c == '-' || isDigit (c);
}

bool continuesNumber (juce::uint8 c)
{
    return isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The shortest text of 1..15 decimals that reads back as the value; empty when none does.
juce::String exactDecimalText (double value)
{
    for (int decimals = 1; decimals <= maxDecimals; ++decimals)
    {
        const juce::String text (value, decimals);

        if (std::strtod (text.toRawUTF8(), nullptr) == value)
            return text;
    }

    return {};
}
} // namespace

juce::String shortestDecimalText (double value)
{
    const auto exact = exactDecimalText (value);

    if (exact.isNotEmpty())
        return exact;

    // Rounded to 15 decimals, without the zeros that rounding may leave at the end.
    auto rounded = juce::String (value, maxDecimals);

    while (rounded.endsWithChar ('0') && ! rounded.endsWith (".0"))
        rounded = rounded.dropLastCharacters (1);

    return rounded;
}

juce::String toJsonWithShortNumbers (const juce::var& value)
{
    // JUCE 7 ignores its decimal limit for doubles and writes up to 20 decimals; its layout of
    // the text is kept and only the number tokens outside strings are rewritten. JUCE writes
    // every character past ASCII as an escape, so the text is walked byte by byte; appending
    // to a juce::String would measure it again on every append.
    const auto json = juce::JSON::toString (value, false, maxDecimals);
    const auto* text = json.toRawUTF8();
    const auto length = json.getNumBytesAsUTF8();
    juce::MemoryOutputStream result (length + 1);
    size_t i = 0;

    while (i < length)
    {
        if (text[i] == '"')
        {
            // The string up to its closing quote, escapes and all.
            const auto start = i++;

            while (i < length && text[i] != '"')
                i += text[i] == '\\' && i + 1 < length ? 2 : 1;

            i = juce::jmin (length, i + 1);
            result.write (text + start, i - start);
            continue;
        }

        if (! startsNumber ((juce::uint8) text[i]))
        {
            result.writeByte (text[i++]);
            continue;
        }

        const auto start = i;

        while (i < length && continuesNumber ((juce::uint8) text[i]))
            ++i;

        const juce::String token (text + start, i - start);

        if (! token.containsAnyOf (".eE"))
        {
            result << token;
            continue;
        }

        const auto exact = exactDecimalText (std::strtod (token.toRawUTF8(), nullptr));

        // A value so small or large that JUCE wrote it with an exponent, and that no text of
        // 15 decimals holds, keeps JUCE's text rather than turning into another number.
        if (exact.isNotEmpty())
            result << exact;
        else if (token.containsAnyOf ("eE"))
            result << token;
        else
            result << shortestDecimalText (token.getDoubleValue());
    }

    return result.toUTF8();
}

juce::Result checkJsonDepth (const juce::String& text, int maxDepth)
{
    // The parser stops at the first zero, as this walk does.
    const auto* p = text.toRawUTF8();
    int depth = 0;

    for (; *p != 0; ++p)
    {
        if (*p == '"' || *p == '\'')
        {
            const auto quote = *p;

            for (++p; *p != 0 && *p != quote; ++p)
                if (*p == '\\' && p[1] != 0)
                    ++p;

            if (*p == 0)
                break;
        }
        else if (*p == '{' || *p == '[')
        {
            if (++depth > maxDepth)
                return juce::Result::fail ("nested deeper than " + juce::String (maxDepth) + " levels");
        }
        else if ((*p == '}' || *p == ']') && depth > 0)
        {
            --depth;
        }
    }

    return juce::Result::ok();
}
} // namespace vosk
