/*
 * Builds the command-line front end and runs one command line through it: the table of verbs plus
 * a help command, inside a juce::ConsoleApplication. runCommandLine finds the verb by its first
 * argument. When --help or -h follows the verb, it prints that verb's own details instead of
 * running it. invokeCatchingFailures turns fail and failUsage into exit codes.
 */
#include "CommandSupport.h"
#include "Commands.h"

#include <iostream>

namespace sombrel::host
{
std::vector<juce::ConsoleApplication::Command> allCommands()
{
    // The order here is the order of the command list in the help.
    return {
        makeInfoCommand(),
        makeRenderCommand(),
        makeStateCommand(),
        makeDemoInputCommand(),
        makeScreenshotCommand(),
        makePresetsCommand(),
    };
}

namespace
{
    constexpr auto helpOption = "--help|-h|help";

    bool asksForHelp (const juce::ArgumentList& arguments)
    {
        // Starts at 1 so the verb itself is not counted; a --help anywhere after it wins over
        // running the verb, presets included.
        for (int i = 1; i < arguments.size(); ++i)
            if (arguments[i].text == "--help" || arguments[i].text == "-h")
                return true;

        return false;
    }

    void printHelp (const juce::ConsoleApplication& app, const juce::ArgumentList& arguments)
    {
        std::cout << "sombrel-host loads a VST3 bundle through JUCE's own hosting, as a host does, and reports,\n"
                     "renders or stores what a host would see. Paths are relative to the current folder.\n\n"
                     "Commands:\n";
        app.printCommandList (arguments);

        // Verbs with an empty long description, such as info, add nothing after the list.
        for (const auto& command : app.getCommands())
            if (command.longDescription.isNotEmpty())
                std::cout << command.longDescription << "\n";
    }
} // namespace

int runCommandLine (const juce::ArgumentList& arguments)
{
    juce::ConsoleApplication app;

    for (auto& command : allCommands())
        app.addCommand (std::move (command));

    app.addCommand ({ helpOption, "--help", "Prints this help; VERB --help prints one command's help", {},
                      [&app] (const juce::ArgumentList& args) { printHelp (app, args); } });

    return juce::ConsoleApplication::invokeCatchingFailures ([&]
    {
        if (arguments.size() == 0)
            failUsage ("no command given");

        // The true argument makes a verb match only as the first argument.
        const auto* command = app.findCommand (arguments, true);

        if (command == nullptr)
            failUsage ("unknown command \"" + arguments[0].text + "\"");

        // The help command is excluded here so that giving it with -h after it still prints the
        // full help.
        if (command->commandOption != helpOption && asksForHelp (arguments))
        {
            app.printCommandDetails (arguments, *command);
            return 0;
        }

        command->command (arguments);
        return 0;
    });
}
} // namespace sombrel::host
