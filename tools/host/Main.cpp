// sombrel-host: loads a VST3 bundle through JUCE's own hosting and reports, renders or
// stores what a host would see. The verbs live in commands/.
#include "commands/CommandSupport.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return sombrel::host::runCommandLine (juce::ArgumentList (argv[0], arguments));
}
