/*
 * Tests the preset bar on a real manager over a temporary home. They cover its grouped list,
 * choosing and stepping between presets, the unsaved mark, saving through its own dialog, failed
 * loads and saves, a bar with no manager, and the layout of its children. The fixture writes a
 * small tree and scans it before handing over the manager. idOf maps a category and name to a
 * combo id, and choose selects that id with synchronous notification, so the load is done when
 * choose returns. onBeforeLoad logs the current name and gain at every announced load, so a test
 * sees what was current just before.
 */
#include "framework/presets/VoskPresetBar.h"
#include "support/BareTestProcessor.h"
#include "support/FileSizeCap.h"
#include "support/MessagePump.h"
#include "support/ModalAlerts.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using testsupport::closeAlerts;
using testsupport::modalAlert;

struct PresetBarFixture : ::testing::Test
{
    TemporaryHome home;
    // A processor of its own, so the bar is tested on a real manager without the plug-in.
    testsupport::BareTestProcessor processor { testsupport::BareTestProcessor::gainLayout() };
    VoskPresetManager manager { processor.state, "Sombrel", "Fennmarrow" };
    vosk::VoskPresetBar bar;
    // Entries read "name@gain" with two decimals; the name part is empty before anything has been
    // loaded.
    juce::StringArray beforeLoadLog;

    PresetBarFixture()
    {
        bar.setBounds (0, 0, 463, 30);
        bar.onBeforeLoad = [this] { beforeLoadLog.add (manager.currentPresetName + "@" + juce::String (processor.get ("gain"), 2)); };
    }

    ~PresetBarFixture() override { closeAlerts(); }

    juce::File root() const { return manager.getPresetsRoot(); }

    void writePreset (const juce::String& relativePath, float gain)
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<VXPreset presetName=\"x\" author=\"Fenn\"><PARAMS><PARAM id=\"gain\" value=\""
                                           + juce::String (gain) + "\"/></PARAMS></VXPreset>"));
    }

    // Root, Factory, User and an expansion, with "Air" in both Factory and User.
    void writeTree()
    {
        writePreset ("Alpha.xml", 0.05f);
        writePreset ("Factory/Air.xml", 0.1f);
        writePreset ("Factory/Bell.xml", 0.2f);
        writePreset ("User/Air.xml", 0.9f);
        writePreset ("User/Mine.xml", 0.3f);
        writePreset ("Expansions/Pack/Pad.xml", 0.4f);
        manager.scanPresets();
        bar.setPresetManager (&manager);
    }

    // Combo ids are the list index plus two: the first preset has id 2 and the last has count + 1,
    // as the stepping tests expect. The result is -1 when nothing matches.
    int idOf (const juce::String& category, const juce::String& name) const
    {
        for (int k = 0; k < manager.presets.size(); ++k)
            if (manager.presets[k].category == category && manager.presets[k].name == name)
                return k + 2;

        return -1;
    }

    // Synchronous notification runs the bar's change handler inside setSelectedId, so the load has
    // happened before the next check.
    void choose (int id) { bar.presetCombo.setSelectedId (id, juce::sendNotificationSync); }

    // Types a name into the bar's own save dialog and presses its Save button.
    void saveThroughDialog (const juce::String& name)
    {
        bar.showSaveDialog();
        auto* dialog = modalAlert();
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (dialog->getName(), "Save Preset");
        // The text is set without a change message, and the dialog is closed with result 1, the
        // Save button.
        dialog->getTextEditor ("name")->setText (name, false);
        dialog->exitModalState (1);
        // A SafePointer turns null once the dialog is deleted, which a plain pointer could not
        // show; the wait ends once the save has gone through.
        testsupport::pumpUntil ([dialog = juce::Component::SafePointer<juce::Component> (dialog)] { return dialog == nullptr; });
    }

    juce::String fileText (const juce::String& relativePath) const { return root().getChildFile (relativePath).loadFileAsString(); }
};

// Flattens the menu into "separator", "heading <text>" and "<id> <text>" lines, so a whole list
// compares as one StringArray.
juce::StringArray comboEntries (juce::ComboBox& combo)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            entries.add ("separator");
        else if (item.isSectionHeader)
            entries.add ("heading " + item.text);
        else
            entries.add (juce::String (item.itemID) + " " + item.text);
    }

    return entries;
}
} // namespace

TEST_F (PresetBarFixture, ListGroupsPresetsByFolderInListOrder)
{
    writeTree();

    // at() throws for a category not in this map, so an unexpected folder fails the test.
    const std::map<juce::String, juce::String> headings = {
        { "", "-- ROOT --" }, { "Factory", "-- FACTORY --" }, { "User", "-- USER --" },
        { "Expansions/Pack", "-- EXPANSIONS/PACK --" },
    };

    juce::StringArray expected;
    // "none" matches no category, so the first preset always opens a heading; a separator is added
    // only between groups, from k > 0.
    juce::String lastCategory { "none" };

    for (int k = 0; k < manager.presets.size(); ++k)
    {
        const auto& preset = manager.presets.getReference (k);

        if (preset.category != lastCategory)
        {
            if (k > 0)
                expected.add ("separator");
            expected.add ("heading " + headings.at (preset.category));
            lastCategory = preset.category;
        }

        // Position 0 gives "2 <name>", the same plus-two ids that idOf uses.
        expected.add (juce::String (k + 2) + " " + preset.name);
    }

    EXPECT_EQ (comboEntries (bar.presetCombo), expected);
    EXPECT_EQ (manager.presets.size(), 6);
    EXPECT_TRUE (expected.contains ("heading -- EXPANSIONS/PACK --"));
    // Nothing has been chosen yet, so the placeholder shows.
    EXPECT_EQ (bar.presetCombo.getText(), "--SELECT PRESET--");
}

TEST_F (PresetBarFixture, RefillingNeverLoadsNorClearsTheMark)
{
    writeTree();
    choose (idOf ("Factory", "Bell"));
    processor.set ("gain", 0.77f);
    bar.setDirty (true);
    // Cleared after the choose above, so any entry from now on would come from the refill.
    beforeLoadLog.clear();

    bar.populate();
    bar.sync();
    testsupport::pumpMessages();

    EXPECT_TRUE (beforeLoadLog.isEmpty());
    EXPECT_FLOAT_EQ (processor.get ("gain"), 0.77f);
    EXPECT_TRUE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Bell *");
    EXPECT_EQ (bar.getSelectedId(), idOf ("Factory", "Bell"));
}

TEST_F (PresetBarFixture, ChoosingADuplicatedNameLoadsThatCopy)
{
    writeTree();
    const int userAir = idOf ("User", "Air");
    choose (userAir);

    EXPECT_FLOAT_EQ (processor.get ("gain"), 0.9f);
    EXPECT_EQ (manager.currentCategory, "User");
    EXPECT_EQ (bar.presetCombo.getSelectedId(), userAir);
    EXPECT_EQ (bar.getSelectedId(), userAir);
    EXPECT_EQ (bar.presetCombo.getText(), "Air");

    // ">" goes on from the chosen copy, not from the first "Air" of the list.
    const auto next = manager.presets[userAir - 2 + 1];
    // userAir - 2 is the list index of User/Air, so the preset after it sits at that index plus
    // one.
    bar.step (1);
    EXPECT_EQ (manager.currentPresetName, next.name);
    EXPECT_EQ (manager.currentCategory, next.category);
    EXPECT_EQ (bar.presetCombo.getSelectedId(), userAir + 1);

    // A refresh after a restore shows the same copy.
    bar.step (-1);
    // The step back makes User/Air current again; the refill must reselect that copy rather than
    // the first "Air".
    bar.populate();
    EXPECT_EQ (bar.presetCombo.getSelectedId(), userAir);
}

TEST_F (PresetBarFixture, SteppingWrapsBothWaysAndStartsAtTheEnds)
{
    writeTree();
    const auto count = manager.presets.size();
    const auto first = manager.presets.getFirst();
    const auto last = manager.presets.getLast();

    bar.step (1);   // nothing current: the first
    EXPECT_EQ (manager.currentPresetName, first.name);
    EXPECT_EQ (bar.getShownName(), first.name);
    EXPECT_EQ (bar.presetCombo.getSelectedId(), 2);

    bar.step (-1);   // from the first round to the last
    EXPECT_EQ (manager.currentPresetName, last.name);
    EXPECT_EQ (manager.currentCategory, last.category);
    // The last preset's index is count - 1, so its id is count + 1.
    EXPECT_EQ (bar.presetCombo.getSelectedId(), count + 1);

    bar.step (1);   // from the last round to the first
    EXPECT_EQ (manager.currentPresetName, first.name);

    // Each load is announced before it happens.
    EXPECT_EQ (beforeLoadLog.size(), 3);
    // The first load has no current preset, so its log entry starts with "@". The second is logged
    // from the first preset, the third from the last.
    EXPECT_TRUE (beforeLoadLog[0].startsWith ("@"));
    EXPECT_TRUE (beforeLoadLog[1].startsWith (first.name + "@"));
    EXPECT_TRUE (beforeLoadLog[2].startsWith (last.name + "@"));
}

TEST_F (PresetBarFixture, NoCurrentPresetStepsBackToTheLast)
{
    writeTree();
    // With nothing current, a backward step goes to the last preset.
    bar.step (-1);
    EXPECT_EQ (manager.currentPresetName, manager.presets.getLast().name);
    EXPECT_EQ (bar.presetCombo.getSelectedId(), manager.presets.size() + 1);
}

TEST_F (PresetBarFixture, MarkShowsUntilAnotherPresetIsChosen)
{
    writeTree();
    choose (idOf ("Factory", "Bell"));
    bar.setDirty (true);
    EXPECT_EQ (bar.presetCombo.getText(), "Bell *");

    choose (idOf ("User", "Mine"));
    EXPECT_EQ (bar.presetCombo.getText(), "Mine");
    // Choosing another preset drops the mark; stepping does the same below.
    EXPECT_FALSE (bar.isDirty());

    bar.setDirty (true);
    bar.step (1);
    EXPECT_FALSE (bar.isDirty());
    EXPECT_FALSE (bar.presetCombo.getText().endsWith (" *"));
}

TEST_F (PresetBarFixture, FailedLoadKeepsNameSelectionAndMark)
{
    writeTree();
    const int bell = idOf ("Factory", "Bell");
    choose (bell);
    bar.setDirty (true);
    processor.set ("gain", 0.66f);

    ASSERT_TRUE (root().getChildFile ("User/Mine.xml").deleteFile());   // gone since the scan
    // The load fails on the missing file: gain, name, mark and selection stay on Bell, and the
    // list is rebuilt without Mine.
    choose (idOf ("User", "Mine"));

    EXPECT_FLOAT_EQ (processor.get ("gain"), 0.66f);
    EXPECT_EQ (manager.currentPresetName, "Bell");
    EXPECT_EQ (bar.getShownName(), "Bell");
    EXPECT_TRUE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Bell *");
    EXPECT_EQ (bar.getSelectedId(), idOf ("Factory", "Bell"));
    EXPECT_FALSE (comboEntries (bar.presetCombo).joinIntoString ("|").contains ("Mine"));   // re-listed
}

TEST_F (PresetBarFixture, SaveWritesUserPresetsAndAsksBeforeReplacingAnother)
{
    writeTree();
    // Removing User/Air and rescanning makes "Air" a new name for the first save; populate
    // refreshes the bar's list.
    ASSERT_TRUE (root().getChildFile ("User/Air.xml").deleteFile());
    manager.scanPresets();
    bar.populate();
    choose (idOf ("Factory", "Bell"));

    // A new name: written at once, shown without a mark.
    processor.set ("gain", 0.375f);
    bar.setDirty (true);
    saveThroughDialog ("Air");
    EXPECT_EQ (modalAlert(), nullptr);
    const auto saved = juce::XmlDocument::parse (root().getChildFile ("User/Air.xml"));
    ASSERT_NE (saved, nullptr);
    // The saved file carries "User" as its author.
    EXPECT_EQ (saved->getStringAttribute ("author"), "User");
    EXPECT_EQ (bar.getShownName(), "Air");
    EXPECT_FALSE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Air");
    EXPECT_EQ (bar.presetCombo.getSelectedId(), idOf ("User", "Air"));

    // The shown preset itself: replaced without a question.
    processor.set ("gain", 0.625f);
    saveThroughDialog ("Air");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (fileText ("User/Air.xml").contains ("\"0.625\""));

    struct Case
    {
        // shownCategory and shownName are the preset on show, typed is the name entered, and
        // target is the file that would be replaced.
        juce::String shownCategory, shownName, typed, target;
    };

    // Another existing preset, or the User copy while the Factory one of that name is shown.
    for (const auto& c : { Case { "User", "Air", "Mine", "User/Mine.xml" }, Case { "Factory", "Air", "Air", "User/Air.xml" } })
    {
        // In the second case Factory/Air is shown, so typing "Air" aims at the User copy, which is
        // a different preset, and must ask first.
        choose (idOf (c.shownCategory, c.shownName));
        processor.set ("gain", 0.875f);
        const auto before = fileText (c.target);
        saveThroughDialog (c.typed);

        auto* question = modalAlert();
        ASSERT_NE (question, nullptr) << c.typed;
        EXPECT_EQ (question->getName(), "Overwrite preset?");
        EXPECT_TRUE (question->getDescription().endsWith ("A preset named \"" + c.typed + "\" already exists. Overwrite it?"))
            << question->getDescription();

        question->exitModalState (0);   // Cancel
        testsupport::pumpMessages();
        // Cancel leaves both the file and the shown name as they were.
        EXPECT_EQ (fileText (c.target), before);
        EXPECT_EQ (bar.getShownName(), c.shownName);

        saveThroughDialog (c.typed);
        question = modalAlert();
        ASSERT_NE (question, nullptr);
        question->exitModalState (1);   // Overwrite
        // The overwrite finishes after the alert closes, so the wait runs until the bar shows the
        // typed name in User.
        testsupport::pumpUntil ([&] { return bar.getShownName() == c.typed && manager.currentCategory == "User"; });
        EXPECT_TRUE (fileText (c.target).contains ("\"0.875\"")) << c.target;
        EXPECT_EQ (bar.presetCombo.getSelectedId(), idOf ("User", c.typed));
    }
}

TEST_F (PresetBarFixture, SaveDialogNamesAndBlanks)
{
    writeTree();
    choose (idOf ("Factory", "Bell"));

    bar.showSaveDialog();
    auto* dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    // The dialog starts with the shown preset's name.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Bell");
    bar.showSaveDialog();   // one dialog at a time
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    dialog->exitModalState (0);
    testsupport::pumpMessages();

    const auto countUserFiles = [this] { return root().getChildFile ("User").getNumberOfChildFiles (juce::File::findFiles); };
    const auto filesBefore = countUserFiles();
    // A name of spaces only writes nothing and opens no alert.
    saveThroughDialog ("   ");
    EXPECT_EQ (countUserFiles(), filesBefore);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (bar.getShownName(), "Bell");

    saveThroughDialog ("<*>");   // nothing left of the name
    EXPECT_TRUE (root().getChildFile ("User/Untitled.xml").existsAsFile());
    EXPECT_EQ (bar.getShownName(), "Untitled");
}

TEST_F (PresetBarFixture, FailedSaveKeepsNameAndMarkAndSaysSo)
{
    writeTree();
    choose (idOf ("Factory", "Bell"));
    bar.setDirty (true);

    {
        // The cap exists only inside this block, so it hits this save alone and not the checks
        // below.
        const testsupport::FileSizeCap cap (64);
        bar.saveUserPreset ("Big");
    }

    EXPECT_FALSE (root().getChildFile ("User/Big.xml").existsAsFile());
    EXPECT_EQ (bar.getShownName(), "Bell");
    EXPECT_TRUE (bar.isDirty());
    EXPECT_EQ (bar.presetCombo.getText(), "Bell *");

    // The failure alert appears later, so the test waits for it; it names the full path that could
    // not be written.
    ASSERT_TRUE (testsupport::pumpUntil ([] { return modalAlert() != nullptr; }));
    EXPECT_TRUE (modalAlert()->getDescription().contains (root().getChildFile ("User/Big.xml").getFullPathName()));
}

TEST_F (PresetBarFixture, WithoutManagerNothingHappens)
{
    writeTree();
    vosk::VoskPresetBar lone;
    int loads = 0;
    lone.onBeforeLoad = [&] { ++loads; };

    // With no manager set, each call below must do nothing: no load announced, no alert, no items
    // and no file.
    lone.populate();
    lone.step (1);
    lone.comboChanged();
    lone.showSaveDialog();
    lone.saveUserPreset ("Nothing");
    lone.sync();
    testsupport::pumpMessages();

    EXPECT_EQ (loads, 0);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (lone.presetCombo.getNumItems(), 0);
    EXPECT_FALSE (root().getChildFile ("User/Nothing.xml").existsAsFile());
}

TEST (VoskPresetBar, ChildrenFollowTheBarsSize)
{
    vosk::VoskPresetBar bar;

    struct Case
    {
        int width, height;
        juce::Rectangle<int> prev, combo, next, save, browse;
    };

    // The second case is the first doubled in every coordinate, so each child scales with the
    // bar's size.
    const Case cases[] = {
        { 463, 30, { 0, 0, 30, 30 }, { 39, 1, 304, 28 }, { 352, 0, 30, 30 }, { 412, 4, 22, 22 }, { 438, 3, 25, 25 } },
        { 926, 60, { 0, 0, 60, 60 }, { 78, 2, 608, 56 }, { 704, 0, 60, 60 }, { 824, 8, 44, 44 }, { 876, 6, 50, 50 } },
    };

    for (const auto& c : cases)
    {
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.prevButton.getBounds(), c.prev) << c.width;
        EXPECT_EQ (bar.presetCombo.getBounds(), c.combo) << c.width;
        EXPECT_EQ (bar.nextButton.getBounds(), c.next) << c.width;
        EXPECT_EQ (bar.saveButton.getBounds(), c.save) << c.width;
        EXPECT_EQ (bar.browseButton.getBounds(), c.browse) << c.width;
    }
}
