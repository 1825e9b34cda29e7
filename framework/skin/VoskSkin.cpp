#include "framework/skin/VoskSkin.h"

#include "framework/graphics/VoskImageDecoder.h"
#include "framework/files/VoskRegularFile.h"

#include <cmath>
#include <filesystem>
#include <mutex>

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

// The image files that gave no image, each as it was then (path, size and modification time),
// most recent last; a few dozen, so that a layout that names many cannot grow it for good.
class FailedImageFiles
{
public:
    static juce::String keyOf (const juce::File& file)
    {
        // To the nanosecond where the disk keeps it: juce::File's time has whole seconds here.
        std::error_code error;
        const std::filesystem::path path (file.getFullPathName().toStdString());
        const auto size = std::filesystem::file_size (path, error);
        const auto sizeText = error ? juce::String ("-") : juce::String ((juce::int64) size);
        const auto modified = std::filesystem::last_write_time (path, error);
        const auto modifiedText = error ? juce::String ("-") : juce::String ((juce::int64) modified.time_since_epoch().count());
        return file.getFullPathName() + "\n" + sizeText + "\n" + modifiedText;
    }

    bool contains (const juce::String& key)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return keys.contains (key);
    }

    void add (const juce::String& key)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (keys.size() >= maxKeys)
            keys.remove (0);

        keys.add (key);
    }

private:
    static constexpr int maxKeys = 64;
    std::mutex mutex;
    juce::StringArray keys;
};

FailedImageFiles& failedImageFiles()
{
    static FailedImageFiles failed;
    return failed;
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

    // A layout's background is loaded on every paint: a file that gave no image is not read
    // again until it changes.
    const auto failureKey = FailedImageFiles::keyOf (file);

    if (failedImageFiles().contains (failureKey))
        return {};

    juce::MemoryBlock data;
    juce::Image image;

    if (readRegularFile (file, maxImageFileBytes, data).wasOk())
        image = decodeImageFile (data.getData(), data.getSize());

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);
    else
        failedImageFiles().add (failureKey);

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
