#pragma once

// A fresh HOME with the tree a first run of `sombrel-host presets` makes, and a folder beside it
// for the files the verbs take in (src) and write out (out).
#include "support/PresetsCommand.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace presetscommand
{
inline const std::string plainPresetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"p\"><PARAMS/></VXPreset>\n";

struct Home
{
    Home()
    {
        const auto first = runPresets ({ "list" }, 60);
        EXPECT_EQ (first.exitCode, 0) << first.output;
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
} // namespace presetscommand
