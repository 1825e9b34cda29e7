#pragma once

#include "support/ToolProcess.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace testsupport
{
/** Puts the whole process in a Turkish locale (tr_TR.UTF-8) for the object's lifetime, as a
    host may from its user's settings: there the C library lower-cases "I" to a dotless "ı".
    When the system has not generated that locale, it is built from Debian's definitions (the
    "locales" package) into a temporary folder that LOCPATH names. isSet() is false, with
    whyNot, when neither works; the caller skips. The previous locale comes back afterwards. */
class ScopedTurkishLocale
{
public:
    ScopedTurkishLocale()
    {
        if (const char* current = std::setlocale (LC_ALL, nullptr))
            previousLocale = current;

        if (const char* current = std::getenv ("LOCPATH"))
            previousLocpath = current;

        if (std::setlocale (LC_ALL, name) == nullptr)
            buildLocale();

        set = std::setlocale (LC_ALL, name) != nullptr && std::towlower (L'I') == L'\u0131';

        if (! set && whyNot.isEmpty())
            whyNot = juce::String ("the C library does not take ") + name + " as a Turkish locale";
    }

    ~ScopedTurkishLocale()
    {
        std::setlocale (LC_ALL, previousLocale.toRawUTF8());

        if (previousLocpath.isNotEmpty())
            setenv ("LOCPATH", previousLocpath.toRawUTF8(), 1);
        else
            unsetenv ("LOCPATH");

        std::error_code error;
        std::filesystem::remove_all (std::filesystem::path (folder.getFullPathName().toStdString()), error);
    }

    bool isSet() const noexcept { return set; }
    juce::String whyNot;

private:
    void buildLocale()
    {
        folder.createDirectory();
        ToolOptions options;
        options.errorsIntoOutput = true;
        const auto localedef = runTool ({ "localedef", "-i", "tr_TR", "-f", "UTF-8", folder.getChildFile (name).getFullPathName() }, options);

        if (! localedef.started)
        {
            whyNot = "localedef did not start";
            return;
        }

        if (localedef.timedOut || ! folder.getChildFile (name).isDirectory())
        {
            whyNot = "localedef could not build " + juce::String (name) + " (is Debian's \"locales\" package installed?): " + localedef.output;
            return;
        }

        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    static constexpr const char* name = "tr_TR.UTF-8";
    juce::String previousLocale { "C" }, previousLocpath;
    juce::File folder = juce::File::createTempFile ("locale");
    bool set = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTurkishLocale)
};
} // namespace testsupport
