#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** The user's Documents folder. On Linux it is the folder XDG_DOCUMENTS_DIR names in
    ~/.config/user-dirs.dirs, parsed as xdg-user-dirs writes it ("$HOME/..." or an absolute
    path, in double quotes), read as a small settings file: a pipe, a device, a link to one, a
    file too large or missing, or a name that leads to no folder gives ~/Documents. JUCE's own
    lookup reads that file whatever it is, so a pipe there would hang every caller for good.
    Elsewhere, JUCE's. */
juce::File getUserDocumentsFolder();
/** The same for the desktop (XDG_DESKTOP_DIR, ~/Desktop). */
juce::File getUserDesktopFolder();
/** The same for pictures (XDG_PICTURES_DIR, ~/Pictures). */
juce::File getUserPicturesFolder();

/** The folder that key names in the text of a user-dirs.dirs file, or an empty File when it names
    none in a form xdg-user-dirs writes. home stands for "$HOME". The last line for a key wins. */
juce::File parseUserDirsEntry (const juce::String& text, const juce::String& key, const juce::File& home);

/** The file a path typed on a command line names: an absolute path as it is, a relative one
    from the working folder. A relative path is refused, saying why, when the working folder no
    longer exists: JUCE would then resolve it from "/". */
juce::Result fileFromCommandLine (const juce::String& typed, juce::File& file);
} // namespace vosk
