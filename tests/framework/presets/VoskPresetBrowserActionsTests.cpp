/*
 * Tests the preset browser's tree actions on the shared fixture: adding, renaming and deleting
 * folders and presets, export, import, restore, backup, expansion install and moving the presets
 * folder. Each action is called through the handler a chooser or dialog would reach, so no native
 * chooser opens. Its outcome, whether complete, partial or failed, is read back from the alert it
 * leaves, using takeMessage. The first test checks that after any change to the tree the bar and
 * the browser list exactly what the manager holds, while the unsaved mark on Alpha survives.
 * Archives are built on the fly into a folder outside the presets root.
 */
#include "framework/presets/PresetBrowserFixture.h"
#include "support/TurkishLocale.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <tuple>

using testsupport::answerAlert;
using testsupport::modalAlert;

namespace
{
struct PresetBrowserActionsTest : testsupport::PresetBrowserFixture
{
    // Files here sit under the temporary home but outside the presets root, as a file chosen from
    // elsewhere would.
    juce::File outside (const juce::String& name) const { return home.getFolder().getChildFile ("elsewhere").getChildFile (name); }

    juce::File writeZip (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries) const
    {
        testzip::ArchiveBuilder builder;

        for (const auto& [stored, text] : entries)
            builder.add (stored, text);

        const auto file = outside (name);
        file.getParentDirectory().createDirectory();
        // EXPECT is used rather than ASSERT because a helper that returns a value cannot use
        // ASSERT; the path is returned either way.
        EXPECT_TRUE (builder.writeTo (file));
        return file;
    }

    juce::String presetText (float gain) const
    {
        return "<VXPreset presetName=\"z\"><PARAMS><PARAM id=\"gain\" value=\"" + juce::String (gain) + "\"/></PARAMS></VXPreset>";
    }

    // Returns the title and text of the open alert.
    std::pair<juce::String, juce::String> takeMessage() { return testsupport::takeAlertMessage(); }
};
} // namespace

TEST_F (PresetBrowserActionsTest, TreeChangesKeepTheBarInStepAndTheMarkSet)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetBrowserActionsTest&)> run;
        // done is checked after the alerts are closed and tells whether run took effect.
        std::function<bool (PresetBrowserActionsTest&)> done;
    };

    // Folder add trims the name, and folder delete returns the selection to row 0. An expansion's
    // folder is named after its zip, and a move puts the root in a new folder inside the one
    // chosen.
    const Case cases[] = {
        { "folder add", [] (auto& t) { t.browser.addFolderNamed ("  Strings  "); },
          [] (auto& t) { return t.manager.categories.contains ("Strings"); } },
        { "folder rename", [] (auto& t) { t.browser.renameFolderTo ("Keys", "Piano"); },
          [] (auto& t) { return t.manager.categories.contains ("Piano") && t.browser.getFolderKeys()[t.browser.getSelectedFolder()] == "Piano"; } },
        { "folder delete", [] (auto& t) { t.browser.deleteFolderAnswered (1, "Keys"); },
          [] (auto& t) { return ! t.manager.categories.contains ("Keys") && t.browser.getSelectedFolder() == 0; } },
        { "preset rename", [] (auto& t) { t.browser.renamePresetTo (t.entry ("User", "Mine"), "Yours"); },
          [] (auto& t) { return t.root().getChildFile ("User/Yours.xml").existsAsFile(); } },
        { "preset delete", [] (auto& t) { t.browser.deletePresetAnswered (1, t.entry ("User", "Third")); },
          [] (auto& t) { return ! t.root().getChildFile ("User/Third.xml").exists(); } },
        { "import", [] (auto& t)
          {
              const auto file = t.outside ("Found.xml");
              file.getParentDirectory().createDirectory();
              file.replaceWithText (t.presetText (0.5f));
              // Although "Factory" is passed, a single preset file ends up in User, as done
              // checks; a zip pack follows the chosen folder instead, as a later test shows.
              t.browser.importChosenFile (file, "Factory");
          },
          [] (auto& t) { return t.root().getChildFile ("User/Found.xml").existsAsFile(); } },
        { "restore", [] (auto& t)
          { t.browser.restoreChosenFile (t.writeZip ("backup.zip", { { "User/Restored.xml", t.presetText (0.4f) } })); },
          [] (auto& t) { return t.root().getChildFile ("User/Restored.xml").existsAsFile(); } },
        { "expansion", [] (auto& t)
          { t.browser.installChosenExpansion (t.writeZip ("My Pack.zip", { { "a.xml", t.presetText (0.1f) } })); },
          [] (auto& t) { return t.manager.categories.contains ("Expansions/My Pack"); } },
        { "move", [] (auto& t) { t.browser.moveChosenFolder (t.home.getFolder().getChildFile ("Moved")); },
          [] (auto& t) { return t.root() == t.home.getFolder().getChildFile ("Moved/Sombrel Presets"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a fresh tree with the file in the product folder removed, so
        // nothing an earlier case did, the move included, carries over.
        root().deleteRecursively();
        manager.getProductFolder().getChildFile ("preset_location.txt").deleteFile();
        writeTree();
        // Alpha is loaded and then marked, so every case must end with "Alpha *" still shown.
        ASSERT_TRUE (manager.applyPreset (entry ("", "Alpha")));
        bar.populate();
        markChanged();
        const auto callsBefore = savedCalls;

        c.run (*this);
        // Dismisses whatever alert the action left, success or failure, before the checks.
        testsupport::closeAlerts();

        EXPECT_TRUE (c.done (*this));
        // Each action ends in the onSaved refresh, which is what keeps the views in step.
        EXPECT_GT (savedCalls, callsBefore);
        EXPECT_EQ (barItems(), managerNames());
        EXPECT_EQ (browser.getFolderKeys(), manager.categories);
        EXPECT_TRUE (manager.isDirty);
        EXPECT_TRUE (bar.isDirty());
        EXPECT_TRUE (browser.isDirty());
        EXPECT_EQ (bar.presetCombo.getText(), "Alpha *");
    }
}

TEST_F (PresetBrowserActionsTest, ExpansionAndMoveReportTheirOutcome)
{
    writeTree();

    browser.installChosenExpansion (writeZip ("My Pack.zip", { { "a.xml", presetText (0.1f) }, { "readme.txt", "hello" } }));
    auto [title, text] = takeMessage();
    EXPECT_EQ (title, "Expansion Installed");
    EXPECT_TRUE (text.contains ("\"My Pack\" installed successfully.")) << text;
    EXPECT_GE (folderRow ("Expansions/My Pack"), 0);

    // A zip with no preset in it extracts nothing.
    browser.installChosenExpansion (writeZip ("Empty Pack.zip", { { "readme.txt", "hello" } }));
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Install Failed");
    EXPECT_TRUE (text.contains ("Could not install. Make sure the .zip is valid.")) << text;
    // The failed pack leaves no folder behind.
    EXPECT_LT (folderRow ("Expansions/Empty Pack"), 0);

    // Into its own tree: refused.
    const auto oldRoot = root();
    browser.moveChosenFolder (oldRoot.getChildFile ("User"));
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Move Failed");
    EXPECT_TRUE (text.contains ("Could not move the folder. Check write permissions.")) << text;
    EXPECT_TRUE (text.contains ("lies inside the presets tree itself")) << text;
    // The refused move leaves the root where it was.
    EXPECT_EQ (root(), oldRoot);

    browser.moveChosenFolder (home.getFolder().getChildFile ("Moved"));
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Folder Moved");
    EXPECT_TRUE (text.contains ("Presets moved successfully. The original folder is kept as a copy.")) << text;
    EXPECT_EQ (root(), home.getFolder().getChildFile ("Moved/Sombrel Presets"));
    ASSERT_FALSE (browser.getFolderPresets().isEmpty());

    // Every listed file lies under the new root, so the browser reads the moved copy and not the
    // original kept behind.
    for (const auto& listed : browser.getFolderPresets())
        EXPECT_TRUE (listed.file.isAChildOf (root())) << listed.file.getFullPathName();

    // A restore or import that brought nothing in says so, and why.
    browser.restoreChosenFile (outside ("missing.zip"));
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Restore Failed");
    EXPECT_TRUE (text.contains ("Nothing was restored from \"missing.zip\": No such file")) << text;

    browser.importChosenFile (outside ("missing.xml"), "User");
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Import Failed");
    EXPECT_TRUE (text.contains ("Could not import \"missing.xml\": No such file")) << text;

    // A whole backup that went in says nothing; a folder that cannot be made says why.
    browser.backupChosenFile (home.getFolder().getChildFile ("backup.zip"));
    // A complete backup opens no alert.
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (home.getFolder().getChildFile ("backup.zip").existsAsFile());

    // A name with a slash is refused, and the alert says why.
    browser.addFolderNamed ("a/b");
    std::tie (title, text) = takeMessage();
    EXPECT_EQ (title, "Folder Not Created");
    EXPECT_TRUE (text.contains ("cannot hold a slash")) << text;
}

TEST_F (PresetBrowserActionsTest, ArchivesTakenInPartSayWhatWasLeftOut)
{
    writeTree();

    // A file where the archive needs a folder: that entry cannot go in, the others do.
    ASSERT_TRUE (root().getChildFile ("Blocked").replaceWithText ("a file"));
    // Blocked/x.xml needs a folder where the file above stands, while User/Fine.xml goes in.
    const auto zip = writeZip ("backup.zip", { { "User/Fine.xml", presetText (0.3f) }, { "Blocked/x.xml", presetText (0.4f) } });

    struct Case
    {
        const char* what;
        std::function<void (PresetBrowserActionsTest&)> run;
        const char* title;
        const char* text;
    };

    // Restore and pack import take the same zip and the blocking file stays, so each reports one
    // of its two entries left out.
    const Case cases[] = {
        { "restore", [&] (auto& t) { t.browser.restoreChosenFile (zip); }, "Restore Incomplete",
          "1 of the entries in \"backup.zip\" could not be restored; the other 1 were.\nBlocked/x.xml: " },
        { "pack", [&] (auto& t) { t.browser.importChosenFile (zip, ""); }, "Import Incomplete",
          "1 of the entries in \"backup.zip\" could not be imported; the other 1 were.\nBlocked/x.xml: " },
        { "expansion", [] (auto& t)
          {
              // An expansion installs under Expansions/Pack, so the blocking file is placed there
              // instead.
              t.root().getChildFile ("Expansions/Pack").createDirectory();
              t.root().getChildFile ("Expansions/Pack/Blocked").replaceWithText ("a file");
              t.browser.installChosenExpansion (t.writeZip ("Pack.zip", { { "a.xml", t.presetText (0.1f) }, { "Blocked/b.xml", t.presetText (0.2f) } }));
          },
          "Expansion Incomplete", "\"Pack\" was installed without 1 of its entries, which could not be written:\nBlocked/b.xml: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.run (*this);
        const auto [title, text] = takeMessage();
        EXPECT_EQ (title, c.title);
        EXPECT_TRUE (text.contains (c.text)) << text;
    }

    // A link into a folder is not moved along, and the message names it.
    ASSERT_TRUE (home.getFolder().getChildFile ("Linked").createDirectory());
    // Creates a link at root/Linked that points to the folder outside the tree.
    ASSERT_TRUE (home.getFolder().getChildFile ("Linked").createSymbolicLink (root().getChildFile ("Linked"), true));
    // The move copies what it can and lists everything it left out in one message.
    browser.moveChosenFolder (home.getFolder().getChildFile ("Moved"));
    const auto [title, text] = takeMessage();
    EXPECT_EQ (title, "Folder Moved");
    EXPECT_TRUE (text.contains ("Presets moved, but not these, which stay only in the original folder:\n")) << text;
    EXPECT_TRUE (text.contains ("\nLinked: a linked folder")) << text;
    // The files the cases above left in the tree are no presets, and stay behind too.
    EXPECT_TRUE (text.contains ("\nBlocked: no preset the list shows")) << text;
}

TEST_F (PresetBrowserActionsTest, FolderDialogsAndConfirmations)
{
    writeTree();

    // Clicking opens the New Folder dialog with an empty name; answer 1 confirms it.
    browser.addFolderButton.onClick();
    auto* dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "New Folder");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "");
    dialog->getTextEditor ("name")->setText ("Drones", false);
    answerAlert (1);
    EXPECT_TRUE (root().getChildFile ("Drones").isDirectory());

    // A pack's rename offers the pack's own name; an unchanged name does nothing.
    select ("Expansions/Pack One");
    browser.renameFolderButton.onClick();
    dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Folder");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Pack One");
    // Confirming the pack's own name unchanged must not refresh, so savedCalls stays put.
    const auto callsBefore = savedCalls;
    answerAlert (1);
    EXPECT_EQ (savedCalls, callsBefore);

    browser.renameFolderButton.onClick();
    modalAlert()->getTextEditor ("name")->setText ("Pack Two", false);
    answerAlert (1);
    EXPECT_TRUE (root().getChildFile ("Expansions/Pack Two/Pad.xml").existsAsFile());
    // The renamed pack stays selected under its new key.
    EXPECT_EQ (browser.getFolderKeys()[browser.getSelectedFolder()], "Expansions/Pack Two");

    browser.deleteFolderButton.onClick();
    auto* question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Delete Folder");
    EXPECT_TRUE (question->getDescription().contains ("Delete folder \"Expansions/Pack Two\" and all its presets?"));
    // Answer 0 cancels and the folder stays; the second click with answer 1 deletes it and selects
    // row 0.
    answerAlert (0);
    EXPECT_TRUE (root().getChildFile ("Expansions/Pack Two").isDirectory());
    browser.deleteFolderButton.onClick();
    answerAlert (1);
    EXPECT_FALSE (root().getChildFile ("Expansions/Pack Two").exists());
    EXPECT_EQ (browser.getSelectedFolder(), 0);

    // Root and "Factory" offer no rename or delete at all.
    for (const auto* key : { "", "Factory" })
    {
        select (key);
        browser.renameFolderButton.onClick();
        browser.deleteFolderButton.onClick();
        EXPECT_EQ (modalAlert(), nullptr) << key;
    }

    // For a User preset, rename is offered with its current name.
    select ("User", "Mine");
    browser.renamePresetButton.onClick();
    dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Mine");
    dialog->getTextEditor ("name")->setText ("Ours", false);
    answerAlert (1);
    EXPECT_TRUE (root().getChildFile ("User/Ours.xml").existsAsFile());
    EXPECT_GE (presetRow ("Ours"), 0);

    select ("User", "Ours");
    browser.deletePresetButton.onClick();
    question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Delete Preset");
    EXPECT_TRUE (question->getDescription().contains ("Delete \"Ours\"? This action cannot be undone."));
    answerAlert (1);
    EXPECT_FALSE (root().getChildFile ("User/Ours.xml").exists());
    // No preset stays selected after its file is gone.
    EXPECT_EQ (browser.getSelectedPreset(), -1);

    // Factory presets are refused even when asked directly.
    browser.deletePresetAnswered (1, entry ("Factory", "Bell"));
    browser.renamePresetTo (entry ("Factory", "Bell"), "Gong");
    EXPECT_TRUE (root().getChildFile ("Factory/Bell.xml").existsAsFile());
    EXPECT_FALSE (root().getChildFile ("Factory/Gong.xml").exists());
}

TEST_F (PresetBrowserActionsTest, ExportImportAndPacksThroughTheirChosenFiles)
{
    writeTree();

    // Export copies the file over whatever was there; no file chosen does nothing.
    const auto target = outside ("Exported.xml");
    target.getParentDirectory().createDirectory();
    ASSERT_TRUE (target.replaceWithText ("old"));
    // The old text of target is replaced by a copy of Mine's file.
    browser.exportChosenFile (entry ("User", "Mine"), target);
    EXPECT_EQ (target.loadFileAsString(), fileText ("User/Mine.xml"));
    // With an empty File as target the export writes nothing, so target still holds Mine's text.
    browser.exportChosenFile (entry ("User", "Air"), juce::File());
    EXPECT_EQ (target.loadFileAsString(), fileText ("User/Mine.xml"));

    // A preset file that is a link to a device is not read without end: refused, and said so.
    VoskPresetManager::PresetInfo endless;
    endless.name = "Endless";
    endless.file = outside ("Endless.xml");
    // The link sits outside the tree and points at /dev/zero, which never reaches an end of file.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless.file, true));
    browser.exportChosenFile (endless, target);
    const auto [exportTitle, exportText] = takeMessage();
    EXPECT_EQ (exportTitle, "Export Failed");
    EXPECT_TRUE (exportText.contains ("Could not export \"Endless.xml\": a device, not a regular file.")) << exportText;
    // The refused export leaves target untouched.
    EXPECT_EQ (target.loadFileAsString(), fileText ("User/Mine.xml"));

    // A factory pack imported with "Factory" chosen lands in "Factory".
    browser.importChosenFile (writeZip ("Pack.ZIP", { { "New.xml", presetText (0.2f) }, { "notes.txt", "x" } }), "Factory");
    // The upper-case extension is still taken as a zip, and notes.txt, being no preset, is left
    // out.
    EXPECT_TRUE (root().getChildFile ("Factory/New.xml").existsAsFile());
    EXPECT_FALSE (root().getChildFile ("Factory/notes.txt").exists());

    // A zip with nothing to import ends there: no refresh, only the message that says so.
    const auto callsBefore = savedCalls;
    browser.importChosenFile (writeZip ("Nothing.zip", {}), "User");
    // No refresh happened.
    EXPECT_EQ (savedCalls, callsBefore);
    const auto [title, text] = takeMessage();
    EXPECT_EQ (title, "Import Failed");
    EXPECT_TRUE (text.contains ("Nothing was imported from \"Nothing.zip\": not a zip archive, or one with no entries")) << text;

    // A cancelled chooser hands over no file: nothing happens.
    for (const auto& handler : std::vector<std::function<void()>> {
             [this] { browser.importChosenFile ({}, "User"); },
             [this] { browser.installChosenExpansion ({}); },
             [this] { browser.moveChosenFolder ({}); },
             [this] { browser.backupChosenFile ({}); },
             [this] { browser.restoreChosenFile ({}); } })
        handler();

    // savedCalls is still the count from before the empty zip, and no alert is open.
    EXPECT_EQ (savedCalls, callsBefore);
    EXPECT_EQ (modalAlert(), nullptr);
}

TEST_F (PresetBrowserActionsTest, AZipNamedInCapitalsIsImportedAsAPackInATurkishLocale)
{
    // There ".ZIP" lower-cases to ".zıp"; the pack would be refused as no preset.
    const testsupport::ScopedTurkishLocale turkish;
    // Skipped where the locale cannot be set, with the reason reported.
    if (! turkish.isSet())
        GTEST_SKIP() << turkish.whyNot;

    writeTree();
    // Only a zip named in capitals is used here, so the test hinges on how the extension is
    // checked under this locale.
    browser.importChosenFile (writeZip ("PACK.ZIP", { { "Packed.xml", presetText (0.2f) } }), "User");
    testsupport::closeAlerts();
    EXPECT_TRUE (root().getChildFile ("User/Packed.xml").existsAsFile());
}
