#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** What an install could not write, each file by its path below the folder it belongs in
    ("Factory/Koto Garden.xml", "Samples/...wav", "factory_version.txt"), with the reason. */
struct FactoryInstallReport
{
    struct Failure
    {
        juce::String path;
        juce::String reason;
    };

    std::vector<Failure> failures;

    bool isComplete() const noexcept { return failures.empty(); }

    /** For the user: how many files and why, the first few by name, and that the next start
        finishes the install (it runs again until the marker is written). Empty when complete. */
    juce::String describe() const;
};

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

    /** Installs or tops up the content. True when every write it attempted worked; the
        report names the rest. */
    bool run();
    const FactoryInstallReport& getReport() const noexcept { return report; }

    bool isUpToDate() const;

    juce::File getMarkerFile() const { return parentFolder.getChildFile ("factory_version.txt"); }
    juce::File getSamplesFolder() const { return parentFolder.getChildFile ("Samples"); }
    juce::File getFactoryFolder() const { return presetsRoot.getChildFile ("Factory"); }

    /** Writes every embedded sample that is missing, differs in size, or all of them when forced. */
    bool installFactorySamples (const juce::File& samplesFolder, bool force);

private:
    bool runFullInstall();
    bool writeFactoryPreset (juce::StringArray& installedNames, const juce::String& name, const juce::ValueTree& state);
    bool installEmbeddedPresets (juce::StringArray& installedNames);
    /** Notes the failure in the report; returns whether the step worked. */
    bool note (const juce::File& file, const juce::Result& result);
    void removeOldAmbientFactoryFiles() const;
    void purgeObsoleteFactoryFiles (const juce::StringArray& installedNames) const;

    const juce::File presetsRoot;
    const juce::File parentFolder;
    const juce::ValueTree defaultState;
    FactoryInstallReport report;
};
