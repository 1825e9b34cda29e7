#include "processor/SombrelProcessor.h"

#include "content/FactoryContentInstaller.h"

#include <atomic>
#include <iostream>

juce::String SombrelProcessor::writeFactoryContent()
{
    // Runs inside the constructor, so the state copy holds every parameter's default.
    // Samples and the version marker stay in the product folder: a moved tree must not put
    // them into whatever folder the user moved it into.
    FactoryContentInstaller installer (presetManager.getPresetsRoot(), parameters.copyState(), presetManager.getProductFolder());
    installer.run();
    const auto notice = installer.getReport().describe();

    if (notice.isEmpty())
        return {};

    // A host started from a terminal, sombrel-host among them, shows it there. A host makes
    // several instances of a plug-in (one to scan it): said once a process.
    static std::atomic<bool> saidOnConsole { false };

    if (! saidOnConsole.exchange (true))
        std::cerr << notice << std::endl;

    // The preset browser shows it once.
    presetManager.installNotice = notice;
    return notice;
}
