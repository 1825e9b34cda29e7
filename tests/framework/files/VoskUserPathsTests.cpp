// The Documents folder as xdg-user-dirs writes it into user-dirs.dirs.
#include "framework/files/VoskUserPaths.h"

#include <gtest/gtest.h>

TEST (VoskUserDirsEntry, ReadsTheFormsXdgUserDirsWritesAndNothingElse)
{
    const juce::File home ("/home/ann");
    const juce::String key ("XDG_DOCUMENTS_DIR");

    struct Case
    {
        const char* text;
        const char* expected; // empty: names no folder
    };

    // $HOME is replaced by home, an absolute path is taken as it is, escaped quotes are unescaped,
    // the last line for the key wins, and a trailing carriage return is dropped.
    const Case cases[] {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ann/Dokumente" },
        { "  XDG_DOCUMENTS_DIR = \"/srv/docs\"", "/srv/docs" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"", "/home/ann/My \"Files\"" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"", "/home/ann/b" },
        { "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\r\n", "/home/ann/Docs" },
        { "# XDG_DOCUMENTS_DIR=\"$HOME/commented\"", "" },
        { "XDG_DOCUMENTS_DIR=\"Documents\"", "" },          // relative: not a form it writes
        { "XDG_DOCUMENTS_DIR=$HOME/unquoted", "" },
        { "XDG_DOCUMENTS_DIRECTORY=\"$HOME/other\"", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // An empty expected path matches the empty full path of a default File, which is what an
        // entry that names no folder returns.
        EXPECT_EQ (vosk::parseUserDirsEntry (c.text, key, home).getFullPathName(), juce::String (c.expected));
    }
}
