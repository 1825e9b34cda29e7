#include "processor/SombrelProcessor.h"
#include "framework/presets/VoskPresetBar.h"
#include "support/MessagePump.h"
#include "support/ModalAlerts.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::modalAlert;

void answer (juce::AlertWindow& alert, int result)
{
    const juce::Component::SafePointer<juce::Component> window (&alert);
    alert.exitModalState (result);
    testsupport::pumpUntil ([&] { return window == nullptr; });
}

void saveThroughDialog (vosk::VoskPresetBar& bar, const juce::String& name)
{
    bar.showSaveDialog();
    auto* dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText (name, false);
    answer (*dialog, 1);
}
} // namespace

// The bar on the plug-in's own processor, over the factory presets it installs.
TEST (PresetBarOnFactoryTree, ChoosesStepsSavesAndConfirmsOverwrite)
{
    TemporaryHome home;
    SombrelProcessor processor;
    auto& manager = processor.getPresetManager();
    ASSERT_GT (manager.presets.size(), 2);

    vosk::VoskPresetBar bar;
    bar.setSize (463, 30);
    int announced = 0;
    bar.onBeforeLoad = [&] { ++announced; };
    bar.setPresetManager (&manager);

    const auto first = manager.presets[0];
    const auto second = manager.presets[1];
    EXPECT_EQ (first.category, "Factory");

    bar.presetCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (manager.currentPresetName, second.name);
    EXPECT_EQ (bar.presetCombo.getText(), second.name);

    bar.step (-1);
    EXPECT_EQ (manager.currentPresetName, first.name);
    bar.step (-1);   // round to the last of the list
    EXPECT_EQ (manager.currentPresetName, manager.presets.getLast().name);
    EXPECT_EQ (announced, 3);

    // A new name goes to User at once.
    bar.step (1);
    bar.setDirty (true);
    saveThroughDialog (bar, "My Strings");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (manager.getUserPresetFile ("My Strings").existsAsFile());
    EXPECT_EQ (bar.presetCombo.getText(), "My Strings");

    // A factory preset saved to User under its own name; then, with the factory copy shown
    // again, saving that name asks first.
    bar.presetCombo.setSelectedId (2, juce::sendNotificationSync);
    saveThroughDialog (bar, first.name);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (manager.currentCategory, "User");

    // Back to the factory copy.
    int factoryId = -1;
    for (int k = 0; k < manager.presets.size(); ++k)
        if (manager.presets[k].name == first.name && manager.presets[k].category == "Factory")
            factoryId = k + 2;
    bar.presetCombo.setSelectedId (factoryId, juce::sendNotificationSync);
    EXPECT_EQ (manager.currentCategory, "Factory");

    saveThroughDialog (bar, first.name);
    auto* question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Overwrite preset?");
    answer (*question, 1);
    EXPECT_EQ (manager.currentCategory, "User");
    EXPECT_EQ (manager.currentPresetName, first.name);
}
