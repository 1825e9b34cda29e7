#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>
#include <vector>

namespace vosk
{
/** Replaces many files in one go, with the promise of replaceFileSafely for each: a target is
    only ever replaced by all of its bytes. Every file is written beside its target first, then
    all are made durable together and only then moved over their targets. One flush of the
    filesystem instead of one per file is what keeps a few hundred presets quick.

    A file that cannot be staged is left out and the others still go in; a failed flush
    replaces nothing. Whatever is staged and not committed is deleted when the batch goes
    away. A process killed half-way leaves its temporaries, so the first file staged into a
    folder clears out the ones whose writer is gone.
*/
class SafeFileBatch
{
public:
    SafeFileBatch() = default;
    ~SafeFileBatch();

    /** How a staged file takes its name at commit. */
    enum class Placing
    {
        replace,         // over a regular file of the name; a folder, a pipe, a device or a link is left as it is
        onlyIfFree,      // never over anything: fails when the name is taken by then
        firstFreeNumber  // the name, or else "Name (2).ext", "Name (3).ext", ... whichever is free then
    };

    /** Writes the bytes into a hidden file beside the target (its folder must exist). A failure,
        with the reason, when they did not all get there; the batch then holds nothing for
        this call. */
    juce::Result stage (const juce::File& target, const void* data, size_t numBytes, Placing placing = Placing::replace);

    /** Whether a staged file is waiting to replace this target. */
    bool willReplace (const juce::File& target) const;

    int getNumStaged() const { return (int) staged.size(); }

    /** Makes every staged file durable, then moves each over its target in the order staged;
        replaced[i] says whether the i-th one got there, or why not (a folder may have taken its
        place, or the name is too long for the file system). Returns false, with nothing
        replaced, when the files could not be made durable. The batch is empty afterwards
        either way. landed, when given, gets the name each file has now (the numbered one a
        clash gave it), or an empty File for one that did not get there. */
    bool commit (std::vector<juce::Result>& replaced, std::vector<juce::File>* landed = nullptr);

    /** Deletes every staged file; the targets keep what they had. */
    void discard();

    /** Whether the name is that of a batch's temporary file (a copy of a tree leaves them out). */
    static bool isTemporaryFile (const juce::File& file);

private:
    struct Staged
    {
        juce::File target;
        juce::File temporary;
        Placing placing;
    };

    juce::File makeTemporaryFor (const juce::File& target);
    void removeStaleTemporariesOnce (const juce::File& folder);

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    std::vector<Staged> staged;
    std::unordered_set<juce::String, PathHash> stagedTargets; // a temporary must not take the name of a target still to come
    std::unordered_set<juce::String, PathHash> clearedFolders;
    int temporariesMade = 0;

    JUCE_DECLARE_NON_COPYABLE (SafeFileBatch)
};
} // namespace vosk
