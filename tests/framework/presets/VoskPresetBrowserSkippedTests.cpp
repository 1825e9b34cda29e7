/*
 * Checks the alert that names preset files the scan would not list, shown when the browser opens.
 * A file with a document type declaration is named while the good preset stays listed. Reopening
 * with nothing new shows no alert, and a large batch is cut short so the alert's text stays within
 * a few lines.
 */
#include "framework/presets/PresetBrowserFixture.h"

#include <gtest/gtest.h>

using testsupport::modalAlert;

namespace
{
using PresetBrowserSkippedTest = testsupport::PresetBrowserFixture;

// A document type declaring an entity that refers to itself; the scan must leave such a file
// unlisted.
const juce::String recursiveEntity = "<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]><VXPreset author=\"&a;\"/>";
} // namespace

TEST_F (PresetBrowserSkippedTest, FilesTheScanRefusedAreNamedOnceWhenTheBrowserOpens)
{
    writePreset ("User/Good.xml", 0.2f);
    ASSERT_TRUE (root().getChildFile ("User/Bad.xml").replaceWithText (recursiveEntity));
    browser.setPresetManager (&manager);

    browser.show();
    const auto [title, text] = testsupport::takeAlertMessage();
    EXPECT_EQ (title, "Presets Not Listed");
    EXPECT_TRUE (text.contains ("User/Bad.xml: holds a document type or entity declaration")) << text;

    EXPECT_EQ (managerNames(), juce::StringArray { "Good" });

    // Opened again with nothing new: no second alert.
    browser.setVisible (false);
    browser.show();
    EXPECT_EQ (modalAlert(), nullptr);

    // Many at once: the alert stays short enough to show its button.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (root().getChildFile ("User/Bad" + juce::String (i) + ".xml").replaceWithText (recursiveEntity));

    browser.setVisible (false);
    browser.show();
    const auto [secondTitle, secondText] = testsupport::takeAlertMessage();
    EXPECT_EQ (secondTitle, "Presets Not Listed");
    // Only part of the batch is named and the rest is summed up as a count, keeping the text to at
    // most 14 lines.
    EXPECT_TRUE (secondText.contains ("and 21 more")) << secondText;
    EXPECT_LE (juce::StringArray::fromLines (secondText).size(), 14);
}
