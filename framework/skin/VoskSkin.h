#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Reading the skin properties that layout entries put on components, and resolving the
    skin images they name. Message thread only (painting).
*/
namespace vosk
{
/** Resolves a skin image's file name (no folders) to an image, or a null image. */
using SkinImageResolver = std::function<juce::Image (const juce::String& fileName)>;

/** The process-wide resolver, empty until an editor sets it. It outlives every editor and
    is shared by all plug-in instances in the process, so whatever is stored here must
    capture nothing that an editor owns: a free function over embedded data is the intent.
*/
SkinImageResolver& skinImageProvider();

/** An image file a layout or the user names, through JUCE's image cache: only a regular file
    of at most maxImageFileBytes is opened (a pipe or a device named in a layout would block
    the paint), and only one whose header declares a size within maxImageSide and
    maxImagePixels is decoded, by decodeImageFile; anything else, or a file that holds no
    image or a broken one, gives a null image, and the same file is not read again until its
    size or modification time changes. */
juce::Image loadImageFile (const juce::File& file);
constexpr juce::int64 maxImageFileBytes = 64 * 1024 * 1024;

/** The image a skin name stands for: an absolute path of an existing image file loads
    that file; anything else is looked up by its file name (the part after the last slash
    or backslash) through the provider. Empty name, no match or no provider: null image.
*/
juce::Image loadSkinImage (const juce::String& name);

/** The component's "voskFontScale", or 1 when it has none. */
float getFontScale (const juce::Component& component);

/** The component's "voskTextColour" when it holds non-empty text, else the fallback. */
juce::Colour getTextColour (const juce::Component& component, juce::Colour fallback);

/** The same for "voskTextColour2". */
juce::Colour getTextColour2 (const juce::Component& component, juce::Colour fallback);
} // namespace vosk
