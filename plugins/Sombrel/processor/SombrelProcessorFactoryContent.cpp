#include "processor/SombrelProcessor.h"

#include "content/FactoryContentInstaller.h"

bool SombrelProcessor::writeFactoryContent()
{
    // Runs inside the constructor, so the state copy holds every parameter's default.
    return FactoryContentInstaller (presetManager.getPresetsRoot(), parameters.copyState()).run();
}
