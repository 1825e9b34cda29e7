/*
 * Test fixture that puts a preset browser and a preset bar on one manager over a temporary home,
 * with the browser's load and save callbacks keeping the bar's name and unsaved mark in step.
 * Tests call writeTree first: it writes the files, rescans, and only then hands the manager to
 * both views. select, folderRow and presetRow turn folder keys and names into the row indexes that
 * the browser's click handlers take. barItems, managerNames and fileText read back what each side
 * holds.
 */
#pragma once

#include "framework/presets/VoskPresetBar.h"
#include "framework/presets/VoskPresetBrowser.h"
#include "support/MessagePump.h"
#include "support/ModalAlerts.h"
#include "support/PresetTestProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace testsupport
{
// A browser and a bar on one manager, wired as the editor wires them.
struct PresetBrowserFixture : ::testing::Test
{
    TemporaryHome home;
    PresetTestProcessor processor;
    // Members are built in declaration order, so the processor and its state exist before the
    // manager takes them; moving this line above the processor would pass an unbuilt state.
    VoskPresetManager manager { processor.state, "Sombrel", "Fennmarrow" };
    vosk::VoskPresetBar bar;
    VoskPresetBrowser browser;
    juce::Array<VoskPresetManager::PresetInfo> loaded;
    // Tests compare this count before and after an action to tell whether the action ended in a
    // refresh.
    int savedCalls = 0;

    PresetBrowserFixture()
    {
        browser.setBounds (0, 0, 900, 600);
        bar.setBounds (0, 0, 463, 30);
        bar.setBrowser (&browser);

        browser.onLoaded = [this] (const VoskPresetManager::PresetInfo& preset)
        {
            loaded.add (preset);
            bar.sync();
            // A freshly loaded preset matches the parameters, so the mark is cleared here.
            bar.setDirty (false);
        };

        browser.onSaved = [this]
        {
            ++savedCalls;
            bar.sync();
            // The mark is taken from the manager rather than cleared, so a tree change made while
            // edits are unsaved keeps the " *" on both views.
            bar.setDirty (manager.isDirty);
            browser.setDirty (manager.isDirty);
        };
    }

    ~PresetBrowserFixture() override { closeAlerts(); }

    juce::File root() const { return manager.getPresetsRoot(); }

    void writePreset (const juce::String& relativePath, float gain)
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        // Every file has presetName "x", yet the tests find presets as "Mine" or "Bell", so the
        // listed name follows the file name.
        ASSERT_TRUE (file.replaceWithText ("<VXPreset presetName=\"x\" author=\"Fenn\" description=\"d\"><PARAMS><PARAM id=\"gain\" value=\""
                                           + juce::String (gain) + "\"/></PARAMS></VXPreset>"));
    }

    // Root, Factory, User (3), a user folder and a pack; "Air" lives in Factory and User.
    void writeTree()
    {
        writePreset ("Alpha.xml", 0.05f);
        writePreset ("Factory/Air.xml", 0.1f);
        writePreset ("Factory/Bell.xml", 0.2f);
        writePreset ("User/Air.xml", 0.9f);
        writePreset ("User/Mine.xml", 0.3f);
        writePreset ("User/Third.xml", 0.35f);
        writePreset ("Keys/Soft.xml", 0.6f);
        writePreset ("Expansions/Pack One/Pad.xml", 0.4f);
        // The scan must see every file before the views get the manager, since they fill their
        // lists from it.
        manager.scanPresets();
        browser.setPresetManager (&manager);
        bar.setPresetManager (&manager);
    }

    int folderRow (const juce::String& key) const { return browser.getFolderKeys().indexOf (key); }

    int presetRow (const juce::String& name) const
    {
        const auto& rows = browser.getFolderPresets();

        for (int i = 0; i < rows.size(); ++i)
            if (rows.getReference (i).name == name)
                return i;

        return -1;
    }

    void select (const juce::String& folder, const juce::String& name = {})
    {
        // The folder goes first because presetRow looks only in the selected folder; an empty name
        // selects the folder alone.
        browser.folderClicked (folderRow (folder));

        if (name.isNotEmpty())
            browser.presetClicked (presetRow (name));
    }

    VoskPresetManager::PresetInfo entry (const juce::String& folder, const juce::String& name) const
    {
        for (const auto& preset : manager.presets)
            if (preset.category == folder && preset.name == name)
                return preset;

        return {};
    }

    void markChanged()
    {
        manager.markDirty();
        bar.setDirty (true);
        browser.setDirty (true);
    }

    // The bar's items (names only), after its posted refill ran.
    juce::StringArray barItems()
    {
        // Lets the bar's posted refill run first, so the menu read below is current.
        pumpMessages (30);
        juce::StringArray items;

        // Separators and headings are dropped so the result lines up entry for entry with
        // managerNames.
        for (juce::PopupMenu::MenuItemIterator it (*bar.presetCombo.getRootMenu()); it.next();)
            if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
                items.add (it.getItem().text);

        return items;
    }

    juce::StringArray managerNames() const
    {
        juce::StringArray names;

        for (const auto& preset : manager.presets)
            names.add (preset.name);

        return names;
    }

    juce::String fileText (const juce::String& relativePath) const { return root().getChildFile (relativePath).loadFileAsString(); }
};
} // namespace testsupport
