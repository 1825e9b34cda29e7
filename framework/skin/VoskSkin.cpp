#include "framework/skin/VoskSkin.h"

#include "framework/files/VoskRegularFile.h"

#include <cmath>

namespace vosk
{
namespace
{
juce::Colour colourProperty (const juce::Component& component, const juce::Identifier& property,
                             juce::Colour fallback)
{
    const auto* value = component.getProperties().getVarPointer (property);

    if (value == nullptr || ! value->isString())
        return fallback;

    const auto text = value->toString();
    return text.isNotEmpty() ? juce::Colour::fromString (text) : fallback;
}
} // namespace

SkinImageResolver& skinImageProvider()
{
    static SkinImageResolver provider;
    return provider;
}

juce::Image loadImageFile (const juce::File& file)
{
    // Cached as JUCE's ImageCache::getFromFile caches, but read through the regular-file
    // reader: the file is checked on the stream that reads it, not looked at first and opened
    // by name after.
    const auto hash = (file.getFullPathName() + "_" + juce::String::toHexString (file.getLastModificationTime().toMilliseconds())).hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hash); cached.isValid())
        return cached;

    juce::MemoryBlock data;

    if (readRegularFile (file, maxImageFileBytes, data).failed())
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}

juce::Image loadSkinImage (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (name))
    {
        if (auto image = loadImageFile (juce::File (name)); image.isValid())
            return image;
    }

    const auto& provider = skinImageProvider();

    if (provider == nullptr)
        return {};

    // Layouts store the absolute paths of the machine that made them; elsewhere the
    // embedded copy is found by its file name.
    const auto fileName = name.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    return fileName.isNotEmpty() ? provider (fileName) : juce::Image();
}

float getFontScale (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer ("voskFontScale");

    if (value == nullptr || value->isVoid())
        return 1.0f;

    // A zero, negative or unreadable scale would hide the text; keep the plain size.
    const auto scale = static_cast<float> (*value);
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

juce::Colour getTextColour (const juce::Component& component, juce::Colour fallback)
{
    return colourProperty (component, "voskTextColour", fallback);
}

juce::Colour getTextColour2 (const juce::Component& component, juce::Colour fallback)
{
    return colourProperty (component, "voskTextColour2", fallback);
}
} // namespace vosk
