// sombrel-host: loads a VST3 bundle through JUCE's own hosting and reports, renders or
// stores what a host would see. The verbs live in commands/.
#include "commands/CommandSupport.h"
#include "commands/Commands.h"

#include <juce_events/juce_events.h>

namespace
{
// The presets verb hands its arguments on untouched, unless help is asked for.
bool isPresetsVerb (int argc, char* argv[])
{
    if (argc < 2 || std::string (argv[1]) != "presets")
        return false;

    for (int i = 2; i < argc; ++i)
        if (std::string (argv[i]) == "--help" || std::string (argv[i]) == "-h")
            return false;

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (isPresetsVerb (argc, argv))
        return sombrel::host::runPresetsTool ({ argv + 2, argv + argc });

    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return sombrel::host::runCommandLine (juce::ArgumentList (argv[0], arguments));
}
