#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vosk
{
// Writing to a path the user named as a command's output, as Unix tools do: a device or a
// named pipe is opened and written as a stream, never removed or replaced; a folder, a socket
// or a link to nothing is refused; anything else goes through replaceFileSafely, so that the
// old file stays whole unless every new byte is on disk.

/** Ok when writeOutputFile would write to the target; otherwise why not ("a folder, not a
    file"). For a check before any work is done. */
juce::Result checkOutputFile (const juce::File& target);

/** True when both paths lead to one existing file (the same device and inode), through links
    or other names. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Writes what writeContent puts into a stream that can seek (it returns false when it could
    not write it all); a failure says why. A pipe is waited for a reader for a few seconds. */
juce::Result writeOutputFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);
juce::Result writeOutputFile (const juce::File& target, const void* data, size_t numBytes);
} // namespace vosk
