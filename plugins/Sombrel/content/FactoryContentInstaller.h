#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Puts the factory presets and samples into the preset folder tree.

    A full install runs when the version marker beside the presets root does not
    read kFactoryContentVersion or the Factory folder holds no preset; otherwise
    only samples that are missing or differ in size are written again. */
class FactoryContentInstaller
{
public:
    static constexpr const char* kFactoryContentVersion = "8.1";
    static constexpr double kFactoryContentVersionNumber = 8.1;
    static constexpr const char* kFactoryAuthor = "Fenn Marrow";
    static constexpr const char* kFactoryDescription = "Factory";

    /** defaultState: the parameter state every generated preset starts from. contentFolder holds
        the samples and the version marker: the product folder, which stays where it is when the
        presets are moved; when none is given, the folder the presets root lies in. */
    FactoryContentInstaller (const juce::File& presetsRoot, const juce::ValueTree& defaultState,
                             const juce::File& contentFolder = {});

    /** Installs or tops up the content. True when every write it attempted worked. */
    bool run();

    bool isUpToDate() const;

    juce::File getMarkerFile() const { return parentFolder.getChildFile ("factory_version.txt"); }
    juce::File getSamplesFolder() const { return parentFolder.getChildFile ("Samples"); }
    juce::File getFactoryFolder() const { return presetsRoot.getChildFile ("Factory"); }

    /** Writes every embedded sample that is missing, differs in size, or all of them when forced. */
    bool installFactorySamples (const juce::File& samplesFolder, bool force) const;

private:
    bool runFullInstall();
    bool writeFactoryPreset (juce::StringArray& installedNames, const juce::String& name, const juce::ValueTree& state) const;
    bool installEmbeddedPresets (juce::StringArray& installedNames) const;
    void removeOldAmbientFactoryFiles() const;
    void purgeObsoleteFactoryFiles (const juce::StringArray& installedNames) const;

    const juce::File presetsRoot;
    const juce::File parentFolder;
    const juce::ValueTree defaultState;
};
