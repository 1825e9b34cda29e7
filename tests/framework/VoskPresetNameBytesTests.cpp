// A preset whose file name is not UTF-8 is listed by its shown name, and every action on it
// reaches the file as the disk names it.
#include "framework/presets/VoskPresetManager.h"
#include "support/PresetTestProcessor.h"
#include "support/RawTree.h"

#include <gtest/gtest.h>

namespace
{
const std::string presetBytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"p\"><PARAMS/></VXPreset>\n";
const juce::String shownCafe = juce::String::fromUTF8 ("Caf\xef\xbf\xbd");

struct NameBytesFixture : testsupport::PresetFixture
{
    NameBytesFixture()
    {
        rawtree::write (user(), "Caf\xe9.xml", presetBytes);
        rawtree::write (user(), "A\x80" "BCDEFGHIJKLMNOPQRSTUVWXYZ.xml", presetBytes);
        manager.scanPresets();
    }

    juce::File user() const { return root().getChildFile ("User"); }

    VoskPresetManager::PresetInfo listed (const juce::String& name) const
    {
        for (const auto& p : manager.presets)
            if (p.name == name)
                return p;

        ADD_FAILURE() << "not listed: " << name;
        return {};
    }
};
} // namespace

TEST (VoskPresetNameBytes, LoadRenameAndDeleteReachTheFileOnDisk)
{
    NameBytesFixture f;
    EXPECT_TRUE (f.manager.skippedPresets.isEmpty()) << f.manager.skippedPresets.joinIntoString ("\n");

    auto cafe = f.listed (shownCafe);
    EXPECT_TRUE (f.manager.applyPreset (cafe));
    EXPECT_EQ (f.manager.currentPresetName, shownCafe);

    ASSERT_TRUE (f.manager.renamePreset (cafe, "Cafe"));
    EXPECT_FALSE (rawtree::exists (f.user(), "Caf\xe9.xml"));
    EXPECT_TRUE (f.user().getChildFile ("Cafe.xml").existsAsFile());
    EXPECT_EQ (cafe.name, "Cafe");

    const auto stray = f.listed (juce::String::fromUTF8 ("A\xef\xbf\xbd" "BCDEFGHIJKLMNOPQRSTUVWXYZ"));
    ASSERT_TRUE (f.manager.deletePreset (stray));
    EXPECT_FALSE (rawtree::exists (f.user(), "A\x80" "BCDEFGHIJKLMNOPQRSTUVWXYZ.xml"));

    // A folder holding such a name is deleted whole.
    rawtree::write (f.root().getChildFile ("Mine"), "Caf\xe9.xml", presetBytes);
    f.manager.scanPresets();
    ASSERT_TRUE (f.manager.deleteFolder ("Mine"));
    EXPECT_FALSE (rawtree::exists (f.root(), "Mine"));
}

TEST (VoskPresetNameBytes, TwoNamesThatShowAlikeAreNamedNotListed)
{
    NameBytesFixture f;
    rawtree::write (f.user(), "Caf\xe8.xml", presetBytes);
    f.manager.scanPresets();

    EXPECT_FALSE (f.manager.allPresetNames.contains (shownCafe));
    EXPECT_EQ (f.manager.skippedPresets.size(), 2);

    for (const auto& skipped : f.manager.skippedPresets)
        EXPECT_TRUE (skipped.contains ("its name is not valid UTF-8 and shows as another's does")) << skipped;

    // A real file of the shown name keeps its place; only the one it cannot be told from goes.
    std::filesystem::remove (rawtree::pathOf (f.user()) / "Caf\xe8.xml");
    rawtree::write (f.user(), "Caf\xef\xbf\xbd.xml", presetBytes);
    f.manager.scanPresets();
    ASSERT_EQ (f.manager.getPresetsInCategory ("User").size(), 2);
    EXPECT_EQ (f.manager.skippedPresets.size(), 1);
    EXPECT_TRUE (f.manager.applyPreset (f.listed (shownCafe)));
}
