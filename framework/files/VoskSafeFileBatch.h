#pragma once

#include "framework/files/VoskFileWriting.h"

#include <juce_core/juce_core.h>

#include <unordered_set>
#include <vector>

namespace vosk
{
/** Replaces many files in one go, with the promise of replaceFileSafely for each: a target is
    only ever replaced by all of its bytes. Every file is written beside its target first, then
    all are made durable together and only then moved over their targets. One flush of the
    filesystem instead of one per file is what keeps a few hundred presets quick.

    Each file goes through StagedFile, as every single write does. A file that cannot be
    staged is left out and the others still go in; a failed flush replaces nothing. Whatever is
    staged and not committed is deleted when the batch goes away. A process killed half-way
    leaves its temporaries, so the first file staged into a folder clears out the ones whose
    writer is gone.
*/
class SafeFileBatch
{
public:
    SafeFileBatch() = default;
    ~SafeFileBatch();

    using Placing = vosk::Placing;

    /** Writes the bytes into a hidden file beside the target (its folder must exist). A failure,
        with the reason, when they did not all get there; the batch then holds nothing for
        this call. */
    juce::Result stage (const juce::File& target, const void* data, size_t numBytes, Placing placing = Placing::replace);

    /** Whether a staged file is waiting to replace this target. */
    bool willReplace (const juce::File& target) const;

    int getNumStaged() const { return (int) staged.size(); }

    /** Makes every staged file durable, then moves each over its target in the order staged,
        then makes the new names durable; replaced[i] says whether the i-th one got there, or why
        not (a folder may have taken its place, or the name is too long for the file system).
        Returns false, with nothing replaced, when the files could not be made durable. The
        batch is empty afterwards either way. landed, when given, gets the name each file has
        now (the numbered one a clash gave it), or an empty File for one that did not get there. */
    bool commit (std::vector<juce::Result>& replaced, std::vector<juce::File>* landed = nullptr);

    /** Deletes every staged file; the targets keep what they had. */
    void discard();

    /** Kept for callers of the earlier name: isWritersTemporary. */
    static bool isTemporaryFile (const juce::File& file) { return isWritersTemporary (file); }

private:
    struct Staged
    {
        juce::File target;
        StagedFile file;
        Placing placing;
    };

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    std::vector<Staged> staged;
    std::unordered_set<juce::String, PathHash> stagedTargets;
    std::unordered_set<juce::String, PathHash> clearedFolders;

    JUCE_DECLARE_NON_COPYABLE (SafeFileBatch)
};
} // namespace vosk
