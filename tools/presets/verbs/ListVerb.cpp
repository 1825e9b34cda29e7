/*
 * Implements list: prints the presets root, then one tab-separated category and name line per
 * loaded preset, then each file the manager skipped, and ends with a count.
 */
#include "Verbs.h"

#include "framework/files/VoskPrintableText.h"

#include <iostream>

namespace sombrel::presets
{
namespace
{
    int runList (VoskPresetManager& manager, const juce::StringArray&, const juce::String& root)
    {
        std::cout << "presets root: " << shown (root) << "\n";

        for (const auto& preset : manager.presets)
            std::cout << (preset.category.isEmpty() ? juce::String ("(root)") : shown (preset.category)) << "\t"
                      << shown (preset.name) << "\n";

        // Files that would hang or crash a load are not listed; the user learns which.
        for (const auto& skipped : manager.skippedPresets)
            std::cout << "skipped " << shown (skipped) << "\n";

        // Only listed presets are counted, not skipped files.
        std::cout << vosk::countOf (manager.presets.size(), "preset", "presets") << "\n";
        return 0;
    }
} // namespace

Verb makeListVerb()
{
    return { "list", "list", false, [] (const juce::StringArray& args) { return args.size() == 1; }, runList };
}
} // namespace sombrel::presets
