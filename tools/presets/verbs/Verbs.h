#pragma once

#include "framework/files/zip/VoskZipExtractor.h"
#include "framework/presets/VoskPresetManager.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sombrel::presets
{
/** One verb of sombrel-presets. The arguments include the verb itself, as typed after
    "sombrel-host presets"; main() has made a first argument that is a path absolute. root is
    the presets root in use when the verb started. */
struct Verb
{
    juce::String name;
    juce::String usage; // after "sombrel-host presets "
    bool firstArgumentIsPath = false;
    bool (*takes) (const juce::StringArray& args) = nullptr;
    int (*run) (VoskPresetManager& manager, const juce::StringArray& args, const juce::String& root) = nullptr;
};

// One function a verb, in the file named after it; VerbTable.cpp lists them.
Verb makeListVerb();
Verb makeBackupVerb();
Verb makeRestoreVerb();
Verb makeInstallExpansionVerb();
Verb makeImportVerb();
Verb makeMoveVerb();
Verb makeMkdirVerb();
Verb makeRenameFolderVerb();

/** Every verb, in the order the usage lists them. */
const std::vector<Verb>& allVerbs();
/** The verb of that name, or nullptr. */
const Verb* findVerb (const juce::String& name);

/** Prints every verb's usage; returns exit code 2. */
int usage();
/** Says why the verb failed on stderr; returns exit code 1. */
int fail (const juce::String& message);

juce::String shown (const juce::String& text);
juce::String entries (int count);
juce::String files (int count);

/** Said on stderr: what the user may want to know about a verb that did what it was asked. */
void printNotes (const juce::StringArray& notes, const juce::String& heading);

/** Prints what an archive verb wrote and refused; the exit code is 0 only when every entry it
    took from the archive is in the tree now. */
int reportExtraction (const vosk::FileReport& report, const juce::String& done, const juce::File& zip,
                      const juce::String& into);
} // namespace sombrel::presets
