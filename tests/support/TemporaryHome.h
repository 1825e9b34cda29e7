#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

/** Points HOME at a fresh empty folder for the lifetime of the object, so that the
    Documents folder (and the preset tree under it) starts clean; restores HOME after. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;

        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);

        // Not JUCE's deleteRecursively: its listing cannot take a name that is not UTF-8, and a
        // test may leave a pipe or a link behind. Errors are ignored; nothing here may throw.
        std::error_code error;
        std::filesystem::remove_all (std::filesystem::path (folder.getFullPathName().toStdString()), error);
    }

    juce::File getFolder() const { return folder; }
    juce::File getDocuments() const { return folder.getChildFile ("Documents"); }

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile ("home");

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
