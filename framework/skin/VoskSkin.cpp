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
    if (! isRegularFile (file) || file.getSize() > maxImageFileBytes)
        return {};

    return juce::ImageCache::getFromFile (file);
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
