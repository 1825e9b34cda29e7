/*
 * Implements move: asks the manager to move the presets tree under the directory in the second
 * argument. On failure it lists what cannot move and says the presets stayed in the old root. On
 * success it notes what was left behind and prints the new root as the manager reports it.
 */
#include "Verbs.h"

#include <iostream>

namespace sombrel::presets
{
namespace
{
    int runMove (VoskPresetManager& manager, const juce::StringArray& args, const juce::String& root)
    {
        const juce::File target (args[1]);
        vosk::FileReport report;

        if (! manager.movePresetsFolder (target, &report))
        {
            for (const auto& item : report.refused)
                std::cout << "cannot move " << item << "\n";

            return fail ("could not move the presets from " + shown (root) + " to " + shown (target.getFullPathName()) + ": "
                         + report.failure + "; nothing was moved, the presets stay in " + shown (root));
        }

        printNotes (report.leftOut, "left in the old tree: ");
        // root is the root captured before the move, while getPresetsRoot already returns the new
        // one.
        std::cout << "presets now in " << shown (manager.getPresetsRoot().getFullPathName()) << " (the old tree stays in "
                  << shown (root) << ")\n";
        return 0;
    }
} // namespace

Verb makeMoveVerb()
{
    return { "move", "move DIR     (into an existing DIR/Sombrel Presets: same-named files are replaced)", true,
             [] (const juce::StringArray& args) { return args.size() == 2; }, runMove };
}
} // namespace sombrel::presets
