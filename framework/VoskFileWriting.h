#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** Writes the bytes beside the target and moves them over it only once they are all on disk,
    so that a failed write (a full disk, a blocked target) leaves the old file whole. The
    temporary file is hidden and not "*.xml", so a folder scan never lists a leftover.
    Returns false when the target was not replaced. */
bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** The XML document, written with replaceFileSafely. */
bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target);
} // namespace vosk
