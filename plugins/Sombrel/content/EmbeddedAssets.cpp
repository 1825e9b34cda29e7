/*
 * Finds an embedded resource by its source file name with a linear scan, where the first match
 * wins. Images are decoded through JUCE's image cache, so repeated requests for the same data
 * reuse one decoded image.
 */
#include "content/EmbeddedAssets.h"

#include <AssetData.h>

int EmbeddedAssets::indexOfFileName (const juce::String& fileName)
{
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
        if (fileName == juce::String::fromUTF8 (AssetData::originalFilenames[i]))
            return i;

    return -1;
}

juce::Image EmbeddedAssets::imageForFileName (const juce::String& fileName)
{
    const int index = indexOfFileName (fileName);
    if (index < 0)
        return {};

    int size = 0;
    const auto* data = AssetData::getNamedResource (AssetData::namedResourceList[index], size);
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}
