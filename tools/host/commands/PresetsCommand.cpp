/*
 * Implements the presets verb by handing the whole command to the separate sombrel-presets
 * executable. runPresets copies the words after the verb and calls runPresetsTool. That function
 * finds the tool, builds an argv with the tool's own path first and replaces this process with it
 * through execv, so the tool's output and exit code become the verb's. runPresetsTool returns only
 * when the tool is missing or execv fails, each time with 1.
 */
#include "CommandSupport.h"
#include "Commands.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sombrel::host
{
namespace
{
    // The preset manager lives in the plug-in's code, which this program cannot link (it
    // compiles its own JUCE), so the verb runs sombrel-presets, built from tools/presets.
    juce::File findPresetsTool()
    {
        // A sombrel-presets beside the running executable is preferred; otherwise the path
        // SOMBREL_PRESETS_EXECUTABLE gives at build time is returned, whether or not it exists.
        const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getSiblingFile ("sombrel-presets");

        return beside.existsAsFile() ? beside : juce::File (SOMBREL_PRESETS_EXECUTABLE);
    }

    void runPresets (const juce::ArgumentList& arguments)
    {
        std::vector<std::string> strings;

        // Index 0 is the verb "presets" itself, so only what follows reaches the tool.
        for (int i = 1; i < arguments.size(); ++i)
            strings.push_back (arguments[i].text.toStdString());

        // Any return means the tool did not run; runPresetsTool has already printed why.
        if (runPresetsTool (strings) != 0)
            fail ("cannot run sombrel-presets");
    }
} // namespace

int runPresetsTool (const std::vector<std::string>& arguments)
{
    const auto tool = findPresetsTool();

    if (! tool.existsAsFile())
    {
        std::cerr << "sombrel-host: cannot find sombrel-presets beside sombrel-host or at " << tool.getFullPathName() << "\n";
        return 1;
    }

    std::vector<std::string> strings { tool.getFullPathName().toStdString() };
    strings.insert (strings.end(), arguments.begin(), arguments.end());

    // execv needs a null-terminated array of mutable char pointers; they point into strings, which
    // stays alive until the call.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // The tool takes over this process: its output and exit code are the verb's own.
    std::cout.flush();
    // Anything still buffered in cout or cerr would be lost when execv replaces the process image.
    std::cerr.flush();
    execv (argv[0], argv.data());
    // Reached only when execv fails; errno holds the reason.
    std::cerr << "sombrel-host: cannot run " << tool.getFullPathName() << ": " << std::strerror (errno) << "\n";
    return 1;
}

juce::ConsoleApplication::Command makePresetsCommand()
{
    // The verb has no VerbSyntax, so this string is its usage line; the long description is
    // printed by printHelp after the command list.
    return { "presets", "presets list|backup ZIP|restore ZIP|install-expansion ZIP|import FILE [--folder NAME]|"
                        "move DIR|mkdir NAME|rename-folder OLD NEW",
             "Works on the current user's preset tree (under HOME) as the plug-in does",
             "presets verbs:\n"
             "  list                          every preset with its folder, and the files it would not read\n"
             "  backup ZIP                    every .xml file where the list looks into one zip, byte for byte\n"
             "  restore ZIP                   a backup back into the tree, replacing same names\n"
             "  install-expansion ZIP         the zip's .xml entries as the pack Expansions/(zip name)\n"
             "  import FILE [--folder NAME]   one preset, or a zip of presets, into a folder (default User)\n"
             "  move DIR                      the whole tree to DIR/Sombrel Presets, used from then on (the old\n"
             "                                tree stays as a copy); into an existing one, same-named files are\n"
             "                                replaced. Links and special files are named and left; anything else\n"
             "                                that cannot be copied moves nothing\n"
             "  mkdir NAME                    a new top-level folder\n"
             "  rename-folder OLD NEW         a folder, or a pack, under a new name\n"
             "Each prints what it wrote and every archive entry it refused with the reason; the exit code\n"
             "is 1 when the operation failed or did not write everything it should (what was left out is\n"
             "listed), 2 for a wrong command line. Notes on stderr (files a backup does not carry because the\n"
             "list does not look there, links a move leaves) do not make it 1. When the folder the presets\n"
             "were moved to is missing, every verb but list says so and exits 1 without writing.",
             runPresets };
}
} // namespace sombrel::host
