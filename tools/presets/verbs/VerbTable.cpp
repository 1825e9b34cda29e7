/*
 * Builds the verb table once and serves it to findVerb and usage; the table's order is the order
 * usage prints.
 */
#include "Verbs.h"

#include <iostream>

namespace sombrel::presets
{
const std::vector<Verb>& allVerbs()
{
    // A function-local static built on the first call, so the returned reference and the pointers
    // findVerb hands out stay valid for the rest of the program.
    static const std::vector<Verb> verbs {
        makeListVerb(),
        makeBackupVerb(),
        makeRestoreVerb(),
        makeInstallExpansionVerb(),
        makeImportVerb(),
        makeMoveVerb(),
        makeMkdirVerb(),
        makeRenameFolderVerb(),
    };

    return verbs;
}

// Linear search with an exact name match; the first verb with that name wins.
const Verb* findVerb (const juce::String& name)
{
    for (const auto& verb : allVerbs())
        if (verb.name == name)
            return &verb;

    return nullptr;
}

int usage()
{
    std::cerr << "usage:\n";

    for (const auto& verb : allVerbs())
        std::cerr << "  sombrel-host presets " << verb.usage << "\n";

    return 2;
}
} // namespace sombrel::presets
