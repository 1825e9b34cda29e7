#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** One plug-in's preset store: finds or creates the preset folder tree under the user's
    Documents folder, lists its files, loads them into the parameter state, saves the
    current state as a preset and remembers which preset is current.

    Message thread only; the audio thread never reaches it.
*/
class VoskPresetManager
{
public:
    struct PresetInfo
    {
        juce::String name;
        juce::String category;
        juce::File file;
        juce::String author;
        juce::String description;
        juce::String date;
        bool isFactory = false;
        bool isExpansion = false;
    };

    VoskPresetManager (juce::AudioProcessorValueTreeState& state,
                       const juce::String& productName,
                       const juce::String& companyName);

    juce::File getPresetsRoot() const;
    juce::File getDefaultPresetsRoot() const;
    juce::File getProductFolder() const;
    void ensureFolders();

    void scanPresets();
    void scanFolder (const juce::File& folder, const juce::String& category, bool isFactory, bool isExpansion);
    void setCurrentPresetName (const juce::String& name);

    /** Loads exactly the listed file, so a name shared by two folders loads the chosen copy. */
    bool applyPreset (const PresetInfo& preset);
    /** Loads the first listed preset with this exact name. */
    bool loadPreset (const juce::String& name);
    bool loadNextPreset();
    bool loadPreviousPreset();

    bool savePreset (const juce::String& name, const juce::String& folder,
                     const juce::String& author, const juce::String& description);
    bool writePresetFile (const juce::File& file, const juce::String& presetName,
                          const juce::String& author, const juce::String& description);

    static juce::String makePresetFileName (const juce::String& name);
    juce::File getUserPresetFile (const juce::String& name) const;
    void markDirty();

    std::function<void (juce::XmlElement&)> onSaveXml;
    std::function<void (const juce::XmlElement&)> onLoadXml;

    juce::AudioProcessorValueTreeState& apvts;
    juce::String productName;
    juce::String companyName;

    juce::Array<PresetInfo> presets;
    juce::StringArray categories;
    juce::StringArray allPresetNames;
    juce::StringArray rootPresetNames;

    juce::String currentPresetName;
    juce::String currentCategory;
    int currentIndex = -1;
    bool isDirty = false;

private:
    int findCurrentEntry() const;
    bool stepBy (int delta);

    JUCE_DECLARE_NON_COPYABLE (VoskPresetManager)
};
