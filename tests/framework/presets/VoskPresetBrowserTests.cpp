/*
 * Checks how the preset browser works with the preset manager and the preset bar. It covers which
 * buttons are enabled for each chosen folder and preset, how folder rows are labelled and
 * indented, and where the bar's browse and save buttons open the browser. It also checks how save,
 * replace and load change the files on disk, the current preset and the changed marks. In the
 * fixture's tree, the Factory folder and the factory and pack presets cannot be renamed, replaced
 * or deleted. storedGain reads the results back from disk, so the checks see what was actually
 * written. The last case destroys a browser with its dialogs still open and checks that late
 * answers do nothing.
 */
#include "framework/presets/PresetBrowserFixture.h"
#include "support/FileSizeCap.h"

#include <gtest/gtest.h>

using testsupport::answerAlert;
using testsupport::modalAlert;

namespace
{
struct PresetBrowserTest : testsupport::PresetBrowserFixture
{
    // The gain a preset file stores, or -1 when it has none.
    float storedGain (const juce::String& relativePath) const
    {
        // Parses the file, looks inside its PARAMS element for the child whose id is "gain" and
        // returns that child's value. A missing or unparsable file, a missing PARAMS element or a
        // missing gain entry all fall through to −1.
        if (auto xml = juce::XmlDocument::parse (root().getChildFile (relativePath)))
            if (auto* state = xml->getChildByName ("PARAMS"))
                for (auto* param : state->getChildIterator())
                    if (param->getStringAttribute ("id") == "gain")
                        return (float) param->getDoubleAttribute ("value");

        return -1.0f;
    }

    // A snapshot of the selection-dependent buttons' enabled states, taken together so each case
    // checks them all at once.
    struct Buttons
    {
        bool load, exportPreset, renamePreset, replace, deletePreset, renameFolder, deleteFolder;
    };

    Buttons buttons() const
    {
        return { browser.loadButton.isEnabled(), browser.exportButton.isEnabled(), browser.renamePresetButton.isEnabled(),
                 browser.replaceButton.isEnabled(), browser.deletePresetButton.isEnabled(),
                 browser.renameFolderButton.isEnabled(), browser.deleteFolderButton.isEnabled() };
    }
};
} // namespace

TEST_F (PresetBrowserTest, ButtonsFollowTheChosenFolderAndPreset)
{
    writeTree();

    struct FolderCase
    {
        const char* key;
        bool editable;
    };

    // A null key stands for no folder chosen at all.
    const FolderCase folders[] = { { nullptr, false }, { "", false }, { "Factory", false },
                                   { "User", true }, { "Keys", true }, { "Expansions/Pack One", true } };

    // Each case starts from a chosen user preset, so the checks show the folder click clearing it.
    for (const auto& c : folders)
    {
        SCOPED_TRACE (c.key == nullptr ? "none" : c.key);
        select ("User", "Mine");
        ASSERT_TRUE (browser.loadButton.isEnabled());

        // A null key sends row −1, meaning no folder.
        browser.folderClicked (c.key == nullptr ? -1 : folderRow (c.key));

        const auto b = buttons();
        EXPECT_EQ (b.renameFolder, c.editable);
        EXPECT_EQ (b.deleteFolder, c.editable);

        // A folder click drops the preset choice.
        EXPECT_EQ (browser.getSelectedPreset(), -1);
        EXPECT_FALSE (b.load || b.exportPreset || b.renamePreset || b.replace || b.deletePreset);
    }

    struct PresetCase
    {
        const char* folder;
        const char* name;
        bool chosen, editable;
    };

    // An empty name chooses no preset. Factory and pack presets can be loaded and exported but not
    // renamed, replaced or deleted, even though the pack's folder itself is editable.
    const PresetCase presets[] = { { "User", "", false, false },
                                   { "Factory", "Bell", true, false },
                                   { "Expansions/Pack One", "Pad", true, false },
                                   { "User", "Mine", true, true },
                                   { "", "Alpha", true, true } };

    for (const auto& c : presets)
    {
        SCOPED_TRACE (juce::String (c.folder) + "/" + c.name);
        select (c.folder, c.name);

        const auto b = buttons();
        EXPECT_EQ (b.load, c.chosen);
        EXPECT_EQ (b.exportPreset, c.chosen);
        EXPECT_EQ (b.renamePreset, c.editable);
        EXPECT_EQ (b.replace, c.editable);
        EXPECT_EQ (b.deletePreset, c.editable);
    }
}

TEST (VoskPresetBrowser, WithoutManagerOnlyCloseAndThemeButtonsWork)
{
    TemporaryHome home;
    VoskPresetBrowser browser;
    browser.setBounds (0, 0, 900, 600);
    int closed = 0;
    browser.onClosed = [&] { ++closed; };

    // With no manager the folder list still shows one Root row, with a count of 0 and no presets.
    ASSERT_EQ (browser.folderModel->getNumRows(), 1);
    EXPECT_EQ (browser.getFolderRowText (0), "Root (0)");
    EXPECT_EQ (browser.presetModel->getNumRows(), 0);

    // Every action button is clicked; none may open an alert, choose a preset or create the
    // documents folder.
    for (auto* button : { &browser.addFolderButton, &browser.renameFolderButton, &browser.deleteFolderButton,
                          &browser.exportButton, &browser.importButton, &browser.installExpansionButton,
                          &browser.loadButton, &browser.saveButton, &browser.renamePresetButton, &browser.replaceButton,
                          &browser.deletePresetButton, &browser.openFolderButton, &browser.moveFolderButton,
                          &browser.backupButton, &browser.restoreButton })
        button->onClick();

    browser.folderClicked (0);
    browser.presetDoubleClicked (0);
    browser.show();
    // Pumps messages so that anything show() posted runs before the checks.
    testsupport::pumpMessages (30);

    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (browser.getSelectedPreset(), -1);
    EXPECT_FALSE (home.getDocuments().exists());

    ASSERT_TRUE (browser.isVisible());
    browser.closeXButton.onClick();
    EXPECT_FALSE (browser.isVisible());
    browser.setVisible (true);
    browser.closeButton.onClick();
    EXPECT_FALSE (browser.isVisible());
    // Each close button hides the browser and calls onClosed, so the count reaches 2.
    EXPECT_EQ (closed, 2);

    // Theme buttons work even without a manager.
    browser.themeButtons[3].onClick();
    EXPECT_EQ (browser.getTheme(), 3);
    EXPECT_EQ (browser.getThemeColour (0), juce::Colour (0xfff2f5f0));
}

TEST_F (PresetBrowserTest, FolderRowsShowNameCountAndIndent)
{
    writeTree();

    struct Case
    {
        juce::String key, text;
        int indentAt900, indentAt1800;
    };

    const juce::String lock (juce::CharPointer_UTF8 ("\xf0\x9f\x94\x92 "));
    // Root keeps an 8-pixel indent at both sizes. The top-level folders go from 14 to 28, and the
    // pack, one level deeper, goes from 24 to 48. Each count is that folder's number of presets.
    const Case cases[] = { { "", "Root (1)", 8, 8 },
                           { "Factory", lock + "Factory (2)", 14, 28 },
                           { "User", "User (3)", 14, 28 },
                           { "Keys", "Keys (1)", 14, 28 },
                           { "Expansions/Pack One", "Pack One (1)", 24, 48 } };

    ASSERT_EQ (browser.getFolderKeys().size(), 5);
    // The prefix must be a single character, not its separate UTF-8 bytes.
    EXPECT_EQ (lock[0], (juce::juce_wchar) 0x1f512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto row = folderRow (c.key);
        ASSERT_GE (row, 0);
        EXPECT_EQ (browser.getFolderRowText (row), c.text);

        // Resizing between the two checks shows the indent follows the current scale each time.
        browser.setSize (900, 600);
        EXPECT_EQ (browser.getFolderRowIndent (row), c.indentAt900);
        browser.setSize (1800, 1200);
        EXPECT_EQ (browser.getFolderRowIndent (row), c.indentAt1800);
    }
}

TEST_F (PresetBrowserTest, BarButtonsOpenTheBrowserOnTheCurrentPreset)
{
    writeTree();

    // BROWSE: the current folder, then (posted) the current preset's row.
    ASSERT_TRUE (manager.applyPreset (entry ("Keys", "Soft")));
    // The folder is chosen at once, but the preset row only after a posted message. That is why
    // the selected preset is still −1 here and pumpUntil waits for it.
    bar.browseButton.onClick();
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getSelectedFolder(), folderRow ("Keys"));
    EXPECT_EQ (browser.folderList.getSelectedRow(), folderRow ("Keys"));
    EXPECT_EQ (browser.getSelectedPreset(), -1);
    ASSERT_TRUE (testsupport::pumpUntil ([this] { return browser.getSelectedPreset() == presetRow ("Soft"); }));
    EXPECT_EQ (browser.presetList.getSelectedRow(), presetRow ("Soft"));
    EXPECT_TRUE (browser.loadButton.isEnabled());
    browser.hideBrowser();

    // SAVE with a factory or pack preset current opens on "User"; with a user preset on its folder.
    struct Case
    {
        juce::String folder, name, expectedFolder;
        bool rowSelected;
    };

    // Factory and pack presets send the save to User with no row chosen; user and root presets
    // open on their own folder with their row selected.
    const Case cases[] = { { "Factory", "Bell", "User", false },
                           { "Expansions/Pack One", "Pad", "User", false },
                           { "Keys", "Soft", "Keys", true },
                           { "User", "Third", "User", true },
                           { "", "Alpha", "", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder + "/" + c.name);
        ASSERT_TRUE (manager.applyPreset (entry (c.folder, c.name)));
        bar.saveButton.onClick();
        EXPECT_TRUE (browser.isVisible());
        EXPECT_EQ (browser.getSelectedFolder(), folderRow (c.expectedFolder));
        // Lets the posted row selection run before the check.
        testsupport::pumpMessages (30);
        EXPECT_EQ (browser.getSelectedPreset(), c.rowSelected ? presetRow (c.name) : -1);
        browser.hideBrowser();
    }

    EXPECT_EQ (modalAlert(), nullptr);
}

TEST_F (PresetBrowserTest, AfterAHostRestoreOpensOnTheFolderTheBarShows)
{
    writeTree();

    // A restored host state names the preset but not its folder.
    manager.currentPresetName = "Bell";
    // With no category, the browser must find the folder from the preset name alone.
    manager.currentCategory = {};
    // Refreshes the bar from the manager's restored state before its button is used.
    bar.populate();

    bar.browseButton.onClick();
    EXPECT_EQ (browser.getSelectedFolder(), folderRow ("Factory"));
    ASSERT_TRUE (testsupport::pumpUntil ([this] { return browser.getSelectedPreset() == presetRow ("Bell"); }));
    browser.hideBrowser();

    // It is a factory preset, so a save goes to "User".
    bar.saveButton.onClick();
    EXPECT_EQ (browser.getSelectedFolder(), folderRow ("User"));
    browser.hideBrowser();

    // "Air" is listed in Factory and in User: the first copy, as the bar shows it.
    manager.currentPresetName = "Air";
    bar.browseButton.onClick();
    EXPECT_EQ (browser.getSelectedFolder(), folderRow ("Factory"));
}

TEST_F (PresetBrowserTest, SaveTargetAvoidsFactoryAndPacks)
{
    writeTree();

    struct Case
    {
        int row;
        juce::String expected;
    };

    // No folder (−1), Factory and the pack all save to User; the root saves to "" and user folders
    // save to themselves.
    const Case cases[] = { { -1, "User" },
                           { folderRow (""), "" },
                           { folderRow ("Factory"), "User" },
                           { folderRow ("Expansions/Pack One"), "User" },
                           { folderRow ("User"), "User" },
                           { folderRow ("Keys"), "Keys" } };

    for (const auto& c : cases)
    {
        browser.folderClicked (c.row);
        EXPECT_EQ (browser.getSaveTargetFolder(), c.expected) << "row " << c.row;
    }
}

TEST_F (PresetBrowserTest, SaveWritesNewAndCurrentNamesAtOnceAndAsksBeforeReplacingAnother)
{
    writeTree();
    ASSERT_TRUE (manager.applyPreset (entry ("User", "Mine")));

    // A new name.
    processor.set ("gain", 0.7f);
    markChanged();
    // Surrounding spaces are trimmed, so the file written is Keys/Fresh.xml.
    browser.savePresetNamed ("  Fresh  ", "Keys");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_NEAR (storedGain ("Keys/Fresh.xml"), 0.7f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Fresh");
    EXPECT_EQ (manager.currentCategory, "Keys");
    EXPECT_FALSE (browser.isDirty());
    // savedCalls counts completed saves: 1 here, 2 after saving Fresh again, still 2 after the
    // cancelled overwrite, and 3 after the accepted one.
    EXPECT_EQ (savedCalls, 1);
    EXPECT_EQ (barItems(), managerNames());
    EXPECT_FALSE (bar.isDirty());

    // The current preset's own name.
    processor.set ("gain", 0.2f);
    markChanged();
    browser.savePresetNamed ("Fresh", "Keys");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_NEAR (storedGain ("Keys/Fresh.xml"), 0.2f, 1e-6f);
    EXPECT_FALSE (browser.isDirty());

    // Another preset's name: asked first, written only on "Overwrite".
    processor.set ("gain", 0.8f);
    markChanged();
    // Soft still holds 0.6 while the question is open, so nothing is written before the answer.
    browser.savePresetNamed ("Soft", "Keys");
    auto* question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Overwrite preset?");
    EXPECT_TRUE (question->getDescription().contains ("A preset named \"Soft\" already exists. Overwrite it?"));
    EXPECT_NEAR (storedGain ("Keys/Soft.xml"), 0.6f, 1e-6f);

    // Button 0 cancels: the file, the current preset and the changed mark all stay as they were.
    answerAlert (0);
    EXPECT_NEAR (storedGain ("Keys/Soft.xml"), 0.6f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Fresh");
    EXPECT_TRUE (browser.isDirty());

    browser.savePresetNamed ("Soft", "Keys");
    // Button 1 overwrites, then Soft becomes current and the mark clears.
    answerAlert (1);
    EXPECT_NEAR (storedGain ("Keys/Soft.xml"), 0.8f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Soft");
    EXPECT_FALSE (browser.isDirty());
    EXPECT_EQ (savedCalls, 3);

    // A blank name does nothing.
    markChanged();
    browser.savePresetNamed ("   ", "Keys");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (savedCalls, 3);
    EXPECT_TRUE (browser.isDirty());
    // No file under a default name is created either.
    EXPECT_FALSE (root().getChildFile ("Keys/Untitled.xml").exists());
}

TEST_F (PresetBrowserTest, SaveDialogTakesTheTypedName)
{
    writeTree();

    // Without a current preset the dialog offers "My Preset".
    browser.saveButton.onClick();
    auto* dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
    // Cancelling writes nothing under the offered name.
    answerAlert (0);
    EXPECT_FALSE (root().getChildFile ("User/My Preset.xml").exists());

    ASSERT_TRUE (manager.applyPreset (entry ("User", "Mine")));
    // With a current preset, its name "Mine" is offered even though the chosen folder is Keys.
    select ("Keys");
    browser.saveButton.onClick();
    dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Mine");

    // The posted call gives the field the focus with its text selected.
    testsupport::pumpMessages (30);
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditor ("name")->getHighlightedText(), "Mine");

    dialog->getTextEditor ("name")->setText ("  Typed  ", false);
    // The typed text is trimmed and saved into the chosen folder, Keys.
    answerAlert (1);
    EXPECT_TRUE (root().getChildFile ("Keys/Typed.xml").existsAsFile());
    EXPECT_EQ (manager.currentPresetName, "Typed");
    EXPECT_GE (presetRow ("Typed"), 0);
}

TEST_F (PresetBrowserTest, ReplaceClearsTheMarksOnlyWhenItWrote)
{
    writeTree();
    ASSERT_TRUE (manager.applyPreset (entry ("User", "Mine")));
    processor.set ("gain", 0.75f);
    markChanged();
    select ("User", "Third");

    browser.replaceButton.onClick();
    auto* question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace Preset");
    EXPECT_TRUE (question->getDescription().contains ("Overwrite \"Third\" with the current settings?"));
    // Cancelled, so Third keeps its stored 0.35.
    answerAlert (0);
    EXPECT_NEAR (storedGain ("User/Third.xml"), 0.35f, 1e-6f);

    // A failed write keeps the old file, the current preset and every mark.
    {
        // While the cap is in scope the write fails. The answer is passed straight in so the
        // failure path runs without a dialog.
        const testsupport::FileSizeCap cap (64);
        browser.replacePresetAnswered (1, entry ("User", "Third"));
    }

    EXPECT_NEAR (storedGain ("User/Third.xml"), 0.35f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Mine");
    EXPECT_TRUE (manager.isDirty);
    EXPECT_TRUE (browser.isDirty());
    EXPECT_EQ (barItems(), managerNames());
    EXPECT_TRUE (bar.isDirty());

    // With the cap gone, answering 1 writes the file, clears every mark and makes the bar show
    // Third.
    browser.replaceButton.onClick();
    answerAlert (1);
    EXPECT_NEAR (storedGain ("User/Third.xml"), 0.75f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Third");
    EXPECT_FALSE (manager.isDirty);
    EXPECT_FALSE (browser.isDirty());
    EXPECT_EQ (barItems(), managerNames());
    EXPECT_FALSE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Third");
}

TEST_F (PresetBrowserTest, LoadReportsThePresetAndClearsTheMark)
{
    writeTree();
    // Marked as changed first, so the load can be seen clearing the mark from the title.
    markChanged();

    select ("Keys");
    browser.presetDoubleClicked (presetRow ("Soft"));
    ASSERT_EQ (loaded.size(), 1);
    EXPECT_EQ (loaded[0].file, root().getChildFile ("Keys/Soft.xml"));
    EXPECT_NEAR (processor.get ("gain"), 0.6f, 1e-6f);
    // Once loaded, the title carries no " *" mark.
    EXPECT_EQ (browser.titleLabel.getText(), "PRESETS");
    EXPECT_EQ (browser.getSelectedPreset(), presetRow ("Soft"));

    // "Air" is in Factory and User: the chosen copy loads.
    select ("User", "Air");
    browser.loadButton.onClick();
    ASSERT_EQ (loaded.size(), 2);
    EXPECT_EQ (loaded[1].category, "User");
    EXPECT_NEAR (processor.get ("gain"), 0.9f, 1e-6f);

    // A file deleted behind the browser's back changes nothing and reports nothing.
    markChanged();
    select ("User", "Third");
    // Third's row stays listed while its file is gone.
    ASSERT_TRUE (root().getChildFile ("User/Third.xml").deleteFile());
    browser.presetDoubleClicked (presetRow ("Third"));
    EXPECT_EQ (loaded.size(), 2);
    EXPECT_NEAR (processor.get ("gain"), 0.9f, 1e-6f);
    EXPECT_EQ (manager.currentPresetName, "Air");
    // The failed load leaves the changed mark in the title.
    EXPECT_EQ (browser.titleLabel.getText(), "PRESETS  *");
}

TEST_F (PresetBrowserTest, HidingResyncsTheBarButKeepsItsMark)
{
    writeTree();
    ASSERT_TRUE (manager.applyPreset (entry ("User", "Mine")));
    bar.populate();
    markChanged();

    // Something changed the tree while the browser was open.
    writePreset ("User/Later.xml", 0.1f);
    // Opening and closing through the bar resyncs its list with the manager, which now holds
    // Later.
    bar.browseButton.onClick();
    browser.closeButton.onClick();

    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (barItems(), managerNames());
    EXPECT_TRUE (managerNames().contains ("Later"));
    // The " *" mark survives the resync.
    EXPECT_EQ (bar.presetCombo.getText(), "Mine *");
}

TEST_F (PresetBrowserTest, ClosedBrowserIgnoresLateAnswersAndPostedSelection)
{
    writeTree();
    ASSERT_TRUE (manager.applyPreset (entry ("User", "Mine")));
    processor.set ("gain", 0.95f);
    manager.markDirty();
    select ("User");

    // A second browser on the same manager, destroyed below while its dialogs are still open.
    auto doomed = std::make_unique<VoskPresetBrowser>();
    doomed->setBounds (0, 0, 900, 600);
    doomed->setPresetManager (&manager);
    int reports = 0;
    doomed->onSaved = [&] { ++reports; };
    doomed->onLoaded = [&] (const VoskPresetManager::PresetInfo&) { ++reports; };

    // Opening posts the row selection; then a confirmation and a text dialog stay open.
    doomed->show();
    doomed->presetClicked (presetRow ("Mine"));
    // Opens a replace confirmation and a save dialog on top of the posted selection.
    doomed->doReplacePreset();
    doomed->doSavePreset();
    ASSERT_NE (modalAlert(), nullptr);

    // Destroying the browser first means every answer below arrives after it is gone.
    doomed.reset();

    // Answers at most five open dialogs with button 1, the writing choice, so the loop ends even
    // if dialogs keep appearing.
    for (int guard = 0; guard < 5 && modalAlert() != nullptr; ++guard)
        answerAlert (1);

    testsupport::pumpMessages (50);

    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (reports, 0);
    // Mine keeps its 0.3 and User still holds three files, so neither dialog wrote anything.
    EXPECT_NEAR (storedGain ("User/Mine.xml"), 0.3f, 1e-6f);
    EXPECT_EQ (root().getChildFile ("User").findChildFiles (juce::File::findFiles, false).size(), 3);
    EXPECT_TRUE (manager.isDirty);
}
