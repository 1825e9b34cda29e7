#pragma once

// A user's HOME for `sombrel-host presets`: the tree its first run installs, presets of the
// user's own in the root, User and a folder of theirs, and files beside the tree that no
// command may touch.
#include "support/PresetsCommand.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

namespace presetscommand
{
inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

inline void writeBytes (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

inline juce::String presetText (const juce::String& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"" + name
           + "\" author=\"me\"><PARAMS><PARAM id=\"decay\" value=\"0.3\"/></PARAMS></VXPreset>\n";
}

struct UserScene
{
    UserScene()
    {
        const auto first = runPresets ({ "list" });
        EXPECT_EQ (first.exitCode, 0) << first.output;

        writeText (root().getChildFile ("Init.xml"), presetText ("Init"));
        writeText (root().getChildFile ("User/Mine.xml"), presetText ("Mine"));
        writeText (root().getChildFile ("Pads/Pad.xml"), presetText ("Pad"));
        writeText (home.getFolder().getChildFile ("evil.xml"), "home sentinel");
        writeText (downloads().getChildFile ("keep.txt"), "beside the archives");
    }

    juce::File root() const { return home.getDocuments().getChildFile ("Fennmarrow/Sombrel/Presets"); }
    juce::File downloads() const { return home.getFolder().getChildFile ("Downloads"); }
    testzip::Tree outside() const { return testzip::snapshot (home.getFolder(), root()); }

    TemporaryHome home;
};
} // namespace presetscommand
