#include "framework/files/VoskCaseFolding.h"

#if JUCE_LINUX || JUCE_MAC
 #include <locale.h>
 #include <wctype.h>
#endif

namespace vosk
{
namespace
{
#if JUCE_LINUX || JUCE_MAC
// The C library's full Unicode case mapping, without any language's exceptions; null where the
// system lacks it, and then only ASCII letters fold.
locale_t unicodeCaseLocale()
{
    static const locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    return locale;
}
#endif
} // namespace

juce::juce_wchar foldCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;

   #if JUCE_LINUX || JUCE_MAC
    if (const auto locale = unicodeCaseLocale())
        return (juce::juce_wchar) towupper_l ((wint_t) c, locale);
   #endif

    return c;
}

int compareIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto s = a.getCharPointer(), t = b.getCharPointer();

    for (;;)
    {
        const auto c = foldCase (s.getAndAdvance()), d = foldCase (t.getAndAdvance());

        if (c != d)
            return c < d ? -1 : 1;

        if (c == 0)
            return 0;
    }
}

bool endsWithIgnoringCase (const juce::String& text, const juce::String& suffix)
{
    const auto textLength = text.length(), suffixLength = suffix.length();
    return textLength >= suffixLength && compareIgnoringCase (text.substring (textLength - suffixLength), suffix) == 0;
}
} // namespace vosk
