/*
 * Finds the user's standard folders and turns typed paths into files. On Linux and BSD,
 * lookUpUserFolder reads ~/.config/user-dirs.dirs through readSettingsText, hands the text to
 * parseUserDirsEntry, and falls back to a fixed child of home. Elsewhere JUCE's special locations
 * are used. parseUserDirsEntry walks each line with a character pointer and skips blanks around
 * the key and the equals sign.
 */
#include "framework/files/VoskUserPaths.h"

#include "framework/files/VoskRegularFile.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdlib>
 #include <cstring>
 #include <unistd.h>
#endif

namespace vosk
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
juce::File lookUpUserFolder (const char* key, const char* defaultName)
{
    const auto home = juce::File ("~");
    const auto text = readSettingsText (home.getChildFile (".config/user-dirs.dirs"));

    // An entry that names no existing folder falls back to home plus defaultName, for example
    // ~/Documents. That includes the empty File returned when no line matches.
    if (const auto named = parseUserDirsEntry (text, key, home); named.isDirectory())
        return named;

    return home.getChildFile (defaultName);
}
#endif

// Spaces and tabs, as xdg-user-dirs skips them.
juce::String::CharPointerType skipBlanks (juce::String::CharPointerType p)
{
    while (*p == ' ' || *p == '\t')
        ++p;

    return p;
}
} // namespace

juce::File parseUserDirsEntry (const juce::String& text, const juce::String& key, const juce::File& home)
{
    juce::File found;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        auto p = skipBlanks (line.getCharPointer());

        if (! juce::String (p).startsWith (key))
            continue;

        // The key is matched only as a prefix, so a longer key such as XDG_DOCUMENTS_DIR2 is
        // refused by the '=' check below: after the blanks, the next character is '2'.
        p = skipBlanks (p + key.length());

        if (*p != '=')
            continue;

        p = skipBlanks (p + 1);

        if (*p != '"')
            continue;

        juce::String rest (p + 1);
        // Only the two forms xdg-user-dirs writes are taken. A relative value such as "Docs" skips
        // the line.
        const bool fromHome = rest.startsWith ("$HOME/");

        if (fromHome)
            rest = rest.substring (6);
        else if (! rest.startsWith ("/"))
            continue;

        // Up to the closing quote; a backslash takes the next character as it is.
        juce::String path;

        // A value with no closing quote runs to the end of the line. Tracing "$HOME/My\"Docs"
        // gives the path My"Docs, which becomes a child of home.
        for (auto c = rest.getCharPointer(); ! c.isEmpty() && *c != '"'; ++c)
        {
            // A backslash as the last character has nothing to take, so it is kept as itself.
            if (*c == '\\' && ! (c + 1).isEmpty())
                ++c;

            path += *c;
        }

        found = fromHome ? home.getChildFile (path) : juce::File (path);
    }

    return found;
}

#if JUCE_LINUX || JUCE_BSD
juce::File getUserDocumentsFolder() { return lookUpUserFolder ("XDG_DOCUMENTS_DIR", "Documents"); }
juce::File getUserDesktopFolder() { return lookUpUserFolder ("XDG_DESKTOP_DIR", "Desktop"); }
juce::File getUserPicturesFolder() { return lookUpUserFolder ("XDG_PICTURES_DIR", "Pictures"); }

juce::Result fileFromCommandLine (const juce::String& typed, juce::File& file)
{
    if (juce::File::isAbsolutePath (typed))
    {
        file = juce::File (typed);
        return juce::Result::ok();
    }

    // Not juce::File::getCurrentWorkingDirectory: it gives an empty path when the folder was
    // deleted, from which every relative name leads into "/".
    char* workingFolder = getcwd (nullptr, 0);

    if (workingFolder == nullptr)
        return juce::Result::fail (errno == ENOENT ? juce::String ("the working folder no longer exists")
                                                   : "the working folder cannot be found (" + juce::String (std::strerror (errno)) + ")");

    file = juce::File (juce::String::fromUTF8 (workingFolder)).getChildFile (typed);
    // getcwd with a null buffer allocated this string itself, so it is released with free.
    std::free (workingFolder);
    return juce::Result::ok();
}
#else
juce::File getUserDocumentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
juce::File getUserDesktopFolder() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }
juce::File getUserPicturesFolder() { return juce::File::getSpecialLocation (juce::File::userPicturesDirectory); }

juce::Result fileFromCommandLine (const juce::String& typed, juce::File& file)
{
    // Nothing is checked here, so the result is always ok.
    file = juce::File::getCurrentWorkingDirectory().getChildFile (typed);
    return juce::Result::ok();
}
#endif
} // namespace vosk
