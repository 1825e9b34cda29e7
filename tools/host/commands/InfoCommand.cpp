/*
 * Implements the info verb: loads the bundle at the default 48000 Hz and 512-frame block, then
 * prints its identity followed by one tab-separated row for each parameter from
 * ParameterCatalogue.
 */
#include "CommandSupport.h"
#include "Commands.h"
#include "ParameterCatalogue.h"
#include "PluginHost.h"

#include <iostream>

namespace sombrel::host
{
namespace
{
    // No options, so parse refuses any --option and requires exactly one bundle path.
    const VerbSyntax syntax { "info", { "BUNDLE" }, {} };

    void runInfo (const juce::ArgumentList& arguments)
    {
        const auto parsed = syntax.parse (arguments);
        auto plugin = loadPluginOrFail (parsed.positional[0], defaultSampleRate, defaultBlockSize);
        const ParameterCatalogue catalogue (*plugin);

        std::cout << describePluginIdentity (*plugin)
                  << "parameters: " << catalogue.getEntries().size() << "\n"
                  << "host id\tid\tname\ttakes\tdefault\tnow\n"
                  << catalogue.describeAll();
    }
} // namespace

juce::ConsoleApplication::Command makeInfoCommand()
{
    return { syntax.verb, syntax.usageLine(),
             "Lists identity, buses, tail and every parameter: host ID, string ID, name, range or choices, default",
             {}, runInfo };
}
} // namespace sombrel::host
