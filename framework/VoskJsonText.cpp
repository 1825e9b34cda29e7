#include "framework/VoskJsonText.h"

#include <cstdlib>

namespace vosk
{
namespace
{
constexpr int maxDecimals = 15;

bool startsNumber (juce::juce_wchar c)
{
    return c == '-' || juce::CharacterFunctions::isDigit (c);
}

bool continuesNumber (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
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
    // the text is kept and only the number tokens outside strings are rewritten.
    const auto json = juce::JSON::toString (value, false, maxDecimals);
    juce::String result;
    result.preallocateBytes (json.getNumBytesAsUTF8());

    bool inString = false;
    auto p = json.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (inString)
        {
            result << juce::String::charToString (p.getAndAdvance());

            if (c == '\\' && ! p.isEmpty())
                result << juce::String::charToString (p.getAndAdvance());
            else if (c == '"')
                inString = false;

            continue;
        }

        if (c == '"')
        {
            inString = true;
            result << juce::String::charToString (p.getAndAdvance());
            continue;
        }

        if (! startsNumber (c))
        {
            result << juce::String::charToString (p.getAndAdvance());
            continue;
        }

        const auto start = p;

        while (! p.isEmpty() && continuesNumber (*p))
            ++p;

        const juce::String token (start, p);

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

    return result;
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
