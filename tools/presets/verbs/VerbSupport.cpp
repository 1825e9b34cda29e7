/*
 * Holds the output helpers the verbs share: failures and notes go to stderr, results go to stdout,
 * and user-supplied text passes through printableText before it is printed.
 */
#include "Verbs.h"

#include "framework/files/VoskPrintableText.h"

#include <iostream>

namespace sombrel::presets
{
int fail (const juce::String& message)
{
    // Every failure carries this prefix; callers return the 1 as the process exit code.
    std::cerr << "sombrel-host presets: " << message << "\n";
    return 1;
}

juce::String shown (const juce::String& text)
{
    return vosk::printableText (text);
}

juce::String entries (int count)
{
    return vosk::countOf (count, "entry", "entries");
}

juce::String files (int count)
{
    return vosk::countOf (count, "file", "files");
}

void printNotes (const juce::StringArray& notes, const juce::String& heading)
{
    for (const auto& line : notes)
        std::cerr << "note: " << heading << line << "\n";
}

// done is a past-tense word spliced into messages, e.g. "imported" gives "nothing imported from
// X"; into is the folder named on success.
int reportExtraction (const vosk::FileReport& report, const juce::String& done, const juce::File& zip,
                      const juce::String& into)
{
    for (const auto& path : report.written)
        std::cout << "wrote " << shown (path) << "\n";

    for (const auto& refusal : report.refused)
        std::cout << "refused " << shown (refusal) << "\n";

    // Every entry is counted once, so the counts add up to what the archive holds.
    std::cout << files (report.written.size()) << " written, " << entries (report.getNumRefused()) << " refused";

    if (report.folderEntries > 0)
        std::cout << ", " << vosk::countOf (report.folderEntries, "folder entry", "folder entries");

    if (report.passedOver > 0)
        std::cout << ", " << entries (report.passedOver) << " passed over (no preset file)";

    std::cout << "\n";

    const auto zipPath = shown (zip.getFullPathName());

    // Checks run in order: an outright failure, then nothing written, then partial refusal. Only
    // when none applies does it print success and return 0.
    if (report.failed())
        return fail ("nothing " + done + " from " + zipPath + ": " + report.failure);

    if (report.written.isEmpty())
        return fail ("nothing " + done + " from " + zipPath
                     + (report.refused.isEmpty() ? ": it holds no preset" : ": every entry was refused (listed above)"));

    if (report.getNumRefused() > 0)
        return fail ("incomplete: " + entries (report.getNumRefused()) + " of " + zipPath + " not written (listed above); "
                     + entries (report.written.size()) + " " + done + " into " + shown (into));

    std::cout << done << " into " << shown (into) << "\n";
    return 0;
}
} // namespace sombrel::presets
