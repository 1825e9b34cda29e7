#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** Writes the bytes beside the target and moves them over it only once they are all on disk,
    so that a failed write (a full disk, a blocked target) leaves the old file whole. The
    temporary file is hidden and not "*.xml", so a folder scan never lists a leftover.
    Returns false when the target was not replaced. */
bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** The hidden file beside the target that replaceFileSafely writes first: not "*.xml", so a
    folder scan never lists a leftover, and short enough for any file system even when the
    target's own name is near the longest allowed. */
juce::File makeTemporarySibling (const juce::File& target);

/** The longest start of a file name that fits in maxBytes of UTF-8, cut between characters. */
juce::String fitFileName (const juce::String& name, int maxBytes);

/** The XML document, written with replaceFileSafely. */
bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target);
} // namespace vosk
