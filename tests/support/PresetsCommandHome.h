#pragma once

// A fresh HOME with the tree a first run of `sombrel-host presets` makes, and a folder beside it
// for the files the verbs take in (src) and write out (out); and a user's HOME on top of that,
// with presets of their own and files beside the tree that no command may touch.
#include "support/PresetsCommand.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <string>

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

inline const std::string plainPresetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"p\"><PARAMS/></VXPreset>\n";

struct Home
{
    Home()
    {
        const auto first = runPresets ({ "list" }, 60);
        EXPECT_EQ (first.exitCode, 0) << first.output;
        EXPECT_TRUE (first.output.contains (root().getFullPathName())) << first.output;
        src.createDirectory();
        out.createDirectory();
    }

    juce::File product() const { return home.getDocuments().getChildFile ("Fennmarrow/Sombrel"); }
    juce::File root() const { return product().getChildFile ("Presets"); }

    /** A file in src, named by its bytes; its full path. */
    juce::String source (const std::string& name, const std::string& bytes = plainPresetText) const
    {
        rawtree::write (src, name, bytes);
        return src.getFullPathName() + "/" + juce::String::fromUTF8 (name.c_str());
    }

    juce::String zip (const juce::String& name, const testzip::ArchiveBuilder& builder) const
    {
        const auto file = src.getChildFile (name);
        EXPECT_TRUE (builder.writeTo (file));
        return file.getFullPathName();
    }

    TemporaryHome home;
    juce::File src = home.getFolder().getChildFile ("src");
    juce::File out = home.getFolder().getChildFile ("out"); // where backups are written
};

/** Home with the user's presets in the root, User and a folder of theirs, and files beside the
    tree that no command may touch. */
struct UserScene : Home
{
    UserScene()
    {
        writeText (root().getChildFile ("Init.xml"), presetText ("Init"));
        writeText (root().getChildFile ("User/Mine.xml"), presetText ("Mine"));
        writeText (root().getChildFile ("Pads/Pad.xml"), presetText ("Pad"));
        writeText (home.getFolder().getChildFile ("evil.xml"), "home sentinel");
        writeText (downloads().getChildFile ("keep.txt"), "beside the archives");
    }

    juce::File downloads() const { return home.getFolder().getChildFile ("Downloads"); }
    rawtree::Tree outside() const { return rawtree::snapshot (home.getFolder(), root()); }
};
} // namespace presetscommand
