/*
 * Makes file names and raw bytes fit on one line of a report by writing invisible or line-breaking
 * characters as escapes. printableText works on decoded characters, printableBytes on single
 * bytes, and both share escaped.
 */
#include "framework/files/VoskPrintableText.h"

namespace vosk
{
namespace
{
bool needsEscape (juce::juce_wchar c)
{
    // C0 controls, DEL and C1 controls, the direction marks, the line and paragraph separators,
    // the embedding and override controls, and the isolate controls.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)
        || c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

juce::String escaped (juce::juce_wchar c)
{
    return c < 0x100 ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2)
                     : "\\u{" + juce::String::toHexString ((int) c) + "}";
}
} // namespace

juce::String printableText (const juce::String& text)
{
    juce::String shown;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (needsEscape (c))
            shown << escaped (c);
        else
            shown << juce::String::charToString (c);
    }

    return shown;
}

juce::String printableBytes (const char* bytes)
{
    juce::String shown;

    for (auto* c = bytes; *c != 0; ++c)
    {
        const auto byte = (juce::juce_wchar) (unsigned char) *c;
        // Any byte outside 0x20 to 0x7e is escaped, UTF-8 lead bytes included: 0xc3 becomes
        // "\xc3".
        shown << (byte > 0x1f && byte < 0x7f ? juce::String::charToString (byte) : escaped (byte));
    }

    return shown;
}

juce::String countOf (juce::int64 count, const juce::String& singular, const juce::String& plural)
{
    return juce::String (count) + " " + (count == 1 ? singular : plural);
}
} // namespace vosk
