// The preset browser inside Sombrel's editor: opened from the bar, reporting its loads and
// changes to the bar, carrying the change mark, and safe to outlive.
#include "framework/presets/PresetBrowserFixture.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::answerAlert;
using testsupport::EditorHarness;
using testsupport::modalAlert;
using testsupport::pumpUntil;

int rowOf (const VoskPresetBrowser& browser, const juce::String& name)
{
    const auto& rows = browser.getFolderPresets();

    for (int i = 0; i < rows.size(); ++i)
        if (rows.getReference (i).name == name)
            return i;

    return -1;
}
} // namespace

TEST (SombrelEditorBrowser, CoversTheWindowHiddenInTheNightTheme)
{
    for (const auto& size : { juce::Point<int> (1000, 600), juce::Point<int> (2000, 1200) })
    {
        EditorHarness h (size.x, size.y);
        auto& browser = h.editor->getPresetBrowser();

        EXPECT_EQ (browser.getBounds(), h.editor->getLocalBounds());
        EXPECT_EQ (browser.getWidth(), size.x);
        EXPECT_FALSE (browser.isVisible());
        EXPECT_EQ (browser.getTheme(), 4);
        EXPECT_EQ (browser.getThemeColour (0), juce::Colour (0xff080c0f));
        EXPECT_EQ (browser.getPresetManager(), &h.processor.getPresetManager());
        EXPECT_EQ (h.editor->getPresetBar().getBrowser(), &browser);
    }
}

TEST (SombrelEditorBrowser, LoadsAndSavesReachTheBarAndTheMarkFollowsChanges)
{
    EditorHarness h;
    auto& editor = *h.editor;
    auto& browser = editor.getPresetBrowser();
    auto& bar = editor.getPresetBar();
    auto& manager = h.processor.getPresetManager();

    bar.browseButton.onClick();
    ASSERT_TRUE (browser.isVisible());
    juce::Component* front = nullptr;

    // In front of every other visible child of the window but the host's resize corner.

    for (auto* child : editor.getChildren())
        if (child->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            front = child;

    EXPECT_EQ (front, &browser);

    // Layout entries that come to the front on a resize stay under the open browser.
    editor.setSize (1500, 900);
    front = nullptr;

    for (auto* child : editor.getChildren())
        if (child->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            front = child;

    EXPECT_EQ (front, &browser);
    EXPECT_EQ (browser.getBounds(), editor.getLocalBounds());

    browser.folderClicked (browser.getFolderKeys().indexOf ("Factory"));
    ASSERT_GT (browser.getFolderPresets().size(), 1);
    const auto chosen = browser.getFolderPresets()[1];
    browser.presetDoubleClicked (1);

    EXPECT_EQ (manager.currentPresetName, chosen.name);
    ASSERT_TRUE (pumpUntil ([&] { return bar.presetCombo.getText() == chosen.name; }));
    EXPECT_FALSE (bar.isDirty());
    EXPECT_EQ (browser.titleLabel.getText(), "PRESETS");
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.isLoadingPreset(); }));

    // A turned knob marks the preset everywhere, the browser's title included.
    h.set ("decay", h.raw ("decay") > 5.0f ? 2.0f : 8.0f);
    ASSERT_TRUE (pumpUntil ([&] { return browser.isDirty(); }));
    EXPECT_EQ (browser.titleLabel.getText(), "PRESETS  *");
    EXPECT_TRUE (bar.isDirty());
    EXPECT_TRUE (manager.isDirty);

    // SAVE on the bar opens the browser on "User", as a factory preset is current.
    browser.hideBrowser();
    bar.saveButton.onClick();
    ASSERT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getFolderKeys()[browser.getSelectedFolder()], "User");
    EXPECT_EQ (browser.getSaveTargetFolder(), "User");

    browser.savePresetNamed ("Kept", browser.getSaveTargetFolder());
    EXPECT_TRUE (manager.getPresetsRoot().getChildFile ("User/Kept.xml").existsAsFile());
    ASSERT_TRUE (pumpUntil ([&] { return bar.presetCombo.getText() == "Kept"; }));
    EXPECT_FALSE (bar.isDirty());
    EXPECT_FALSE (browser.isDirty());
    EXPECT_FALSE (manager.isDirty);

    // A change that another preset takes (a rename) keeps the mark where it is.
    h.set ("decay", h.raw ("decay") > 5.0f ? 2.0f : 8.0f);
    ASSERT_TRUE (pumpUntil ([&] { return browser.isDirty(); }));
    browser.addFolderNamed ("Drones");
    testsupport::pumpMessages (30);
    EXPECT_TRUE (browser.isDirty());
    EXPECT_TRUE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Kept *");
}

TEST (SombrelEditorBrowser, ClosingTheEditorSilencesOpenDialogsAndPostedCalls)
{
    EditorHarness h;
    auto& manager = h.processor.getPresetManager();
    ASSERT_TRUE (manager.savePreset ("Mine", "User", {}, {}));
    const auto file = manager.getPresetsRoot().getChildFile ("User/Mine.xml");
    const auto before = file.loadFileAsString();
    h.set ("decay", h.raw ("decay") > 5.0f ? 2.0f : 8.0f);
    manager.markDirty();

    auto& browser = h.editor->getPresetBrowser();
    browser.show();
    browser.presetClicked (rowOf (browser, "Mine"));
    browser.doReplacePreset();
    ASSERT_NE (modalAlert(), nullptr);
    browser.show();

    h.editor.reset();
    answerAlert (1);
    testsupport::pumpMessages (100);

    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (manager.isDirty);
    EXPECT_EQ (manager.currentPresetName, "Mine");
}
