#pragma once

#include <juce_core/juce_core.h>

namespace vosk
{
/** What a verb that touches several files did, for callers that show it: whether it ran at all,
    the files it wrote, and each file or entry it names, with the reason, by what it means for
    the user. A verb with one reason to give returns a juce::Result instead. */
struct FileReport
{
    juce::String failure;      // why the verb as a whole did nothing; empty when it ran
    juce::StringArray written; // paths of what it wrote (or carried), in the order it did
    juce::StringArray refused; // "name: why", what it should have written and could not: the result is incomplete
    juce::StringArray leftOut; // "name: what", what it leaves alone on purpose (links, special files)
    juce::StringArray notes;   // "name: what", for the user to know; nothing is missing because of them

    int refusedUnnamed = 0;    // refused with the whole, too many to name one by one
    int folderEntries = 0;     // entries that stand for a folder alone, made or already there
    int passedOver = 0;        // entries the caller's rule leaves out on purpose (no preset file)

    bool failed() const { return failure.isNotEmpty(); }
    /** Says why the verb did nothing; false, for the verb to return. */
    bool fail (const juce::String& why)
    {
        failure = why;
        return false;
    }

    int getNumRefused() const { return refused.size() + refusedUnnamed; }
};
} // namespace vosk
