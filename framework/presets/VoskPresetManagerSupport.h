#pragma once

#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"

#include <juce_core/juce_core.h>

// What the preset manager's own sources share; nothing else includes this.
namespace vosk
{
// In the product folder: the path of the presets tree when it is not the default one.
inline const juce::String locationFileName { "preset_location.txt" };

// Nothing is written through a link inside the tree: it may lead anywhere, outside the presets
// folder included. A link as the presets folder itself is followed.
inline juce::String checkNoLinkOnTheWay (const juce::File& root, const juce::File& target)
{
    if (! target.isAChildOf (root))
        return "'" + vosk::printableText (target.getFullPathName()) + "' is not in the presets tree";

    if (! vosk::passesThroughLink (root, target))
        return {};

    return "'" + vosk::printableText (target.getRelativePathFrom (root).replaceCharacter ('\\', '/'))
           + "' passes through a symbolic link; nothing is written through one";
}
} // namespace vosk
