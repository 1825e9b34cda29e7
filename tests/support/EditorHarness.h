#pragma once

#include "editor/SombrelEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport
{
// A processor with Sombrel's own editor open at the given stored size, and lookups of the
// editor's controls by their layout key.
struct EditorHarness
{
    explicit EditorHarness (int width = 1000, int height = 600)
    {
        processor.editorWidth = width;
        processor.editorHeight = height;
        open();
    }

    void open()
    {
        editor = std::make_unique<SombrelEditor> (processor);
        pumpMessages (20);
    }

    juce::Component* find (const juce::String& key) const
    {
        for (const auto& binding : editor->getBindings())
            if (binding.key == key)
                return binding.component.getComponent();

        return nullptr;
    }

    template <typename Type>
    Type& get (const juce::String& key) const
    {
        auto* typed = dynamic_cast<Type*> (find (key));
        jassert (typed != nullptr);
        return *typed;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float raw (const juce::String& id) { return processor.getParameterState().getRawParameterValue (id)->load(); }

    // Loads the first preset of the tree as the bar does and lets the editor's timer see it,
    // so that a later change shows as " *" after the preset's name. Call it inside
    // ASSERT_NO_FATAL_FAILURE: it stops at the first step that fails.
    void loadFirstPreset (juce::String& loadedName)
    {
        auto& manager = processor.getPresetManager();
        ASSERT_FALSE (manager.presets.isEmpty());
        ASSERT_TRUE (manager.loadPreset (manager.presets.getReference (0).name));
        loadedName = manager.currentPresetName;
        editor->onPresetLoaded (manager.presets.getReference (0));
        pumpMessages (30);
        editor->timerCallback();
        ASSERT_FALSE (manager.isDirty);
    }

    // A click as the user makes it: the button posts its click to itself, so the pump waits
    // until that message has been delivered.
    void click (const juce::String& key)
    {
        get<juce::Button> (key).triggerClick();
        pumpPosted();
    }

    SombrelProcessor processor;
    std::unique_ptr<SombrelEditor> editor;
};
} // namespace testsupport
