#include "processor/SombrelProcessor.h"

#include "content/FactoryContentInstaller.h"

bool SombrelProcessor::writeFactoryContent()
{
    // Runs inside the constructor, so the state copy holds every parameter's default.
    // Samples and the version marker stay in the product folder: a moved tree must not put
    // them into whatever folder the user moved it into.
    return FactoryContentInstaller (presetManager.getPresetsRoot(), parameters.copyState(), presetManager.getProductFolder()).run();
}
