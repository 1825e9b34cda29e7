#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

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
        folder.deleteRecursively();
    }

    juce::File getFolder() const { return folder; }
    juce::File getDocuments() const { return folder.getChildFile ("Documents"); }

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile ("home");

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
