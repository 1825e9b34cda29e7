#pragma once

#include "ContentFile.h"
#include <vector>

// Writes a resource namespace as C++: a header with the sizes and lookups,
// one source per resource holding its bytes, and one source with the tables
// and the hash lookup. Files whose text is unchanged are left untouched so the
// build recompiles only what changed.
namespace ResourceEmitter
{
    // Source file name -> identifier: spaces and dots become underscores and
    // everything but ASCII letters, digits and underscores is dropped.
    juce::String identifierFor (const juce::String& fileName);

    // The hash the lookup switches on (31 x hash + signed byte, wrapping).
    juce::uint32 hashOf (const juce::String& identifier);

    // Fails (with a message) on an invalid or colliding identifier.
    juce::Result write (const juce::String& nameSpace, const std::vector<ContentFile>& files,
                        const juce::File& includeFolder, const juce::File& sourceFolder);
}
