// Generates the plug-in's embedded content (images, layout, samples, presets,
// font) and the C++ sources that embed it.
//
// Usage: sombrel_contentgen <output folder> <TrueType font file>

#include "ImageArt.h"
#include "LayoutJson.h"
#include "PresetContent.h"
#include "ResourceEmitter.h"
#include "SampleSynth.h"

#include <iostream>

namespace
{
    // Returns true without writing when the file already holds exactly these bytes, so an
    // unchanged output keeps its modification time. If the old file is missing or cannot be read,
    // it falls through and is rewritten.
    bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& data)
    {
        juce::MemoryBlock existing;
        if (file.existsAsFile() && file.loadFileAsData (existing) && existing == data)
            return true;
        return file.replaceWithData (data.getData(), data.getSize());
    }

    // The byte count comes from getNumBytesAsUTF8, which excludes the terminating null, so the
    // embedded text carries no trailing zero byte.
    juce::MemoryBlock textBlock (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Reports on stderr with the tool's prefix and returns exit code 1, so each error path in main
    // can simply `return fail (...)`.
    int fail (const juce::String& message)
    {
        std::cerr << "sombrel_contentgen: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char* argv[])
{
    // Both the output folder and the font file are required, and nothing else is accepted.
    if (argc != 3)
        return fail ("usage: sombrel_contentgen <output folder> <font.ttf>");

    // Relative arguments resolve against the working directory, and absolute ones are used as
    // given.
    const juce::File outFolder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));

    juce::MemoryBlock fontData;
    // An empty font file is rejected in the same way as an unreadable one.
    if (! fontFile.loadFileAsData (fontData) || fontData.getSize() == 0)
        return fail ("cannot read font " + fontFile.getFullPathName());

    // The typeface is built from the loaded bytes, so the button lettering uses the given file
    // rather than whatever fonts are installed.
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
        return fail ("not a usable font: " + fontFile.getFullPathName());
    const juce::Font letteringFont (typeface);

    std::vector<ContentFile> assets;
    assets.push_back ({ "PREV.png", ImageArt::encodePng (ImageArt::presetBarButton ("<", letteringFont)) });
    assets.push_back ({ "NEXT.png", ImageArt::encodePng (ImageArt::presetBarButton (">", letteringFont)) });
    assets.push_back ({ "BOTON_SAVE.png", ImageArt::encodePng (ImageArt::presetBarButton ("SAVE", letteringFont)) });
    assets.push_back ({ "BOTON_LOAD.png", ImageArt::encodePng (ImageArt::presetBarButton ("BROWSE", letteringFont)) });
    assets.push_back ({ "background2x.jpg", ImageArt::encodeJpeg (ImageArt::background(), 0.85f) });
    assets.push_back ({ "slider_ribbon_vertical_280x3900_65f.png", ImageArt::encodePng (ImageArt::ribbonStrip (juce::Colour (0xff35e0c0))) });
    assets.push_back ({ "slider_ribbon_vertical_280x3900_65f (2).png", ImageArt::encodePng (ImageArt::ribbonStrip (juce::Colour (0xffffb454))) });
    assets.push_back ({ "slider_ribbon_WHITE_vertical_280x3900_65f.png", ImageArt::encodePng (ImageArt::ribbonStrip (juce::Colour (0xffeef3f7))) });
    assets.push_back ({ "PWR_button_100x100 6f.png", ImageArt::encodePng (ImageArt::powerButtonStrip()) });
    assets.push_back ({ "Sombrel.layout.json", textBlock (LayoutJson::build()) });

    // Every sample must encode to a non-empty block. The first one that does not stops the run
    // before anything is written to disk.
    const auto samples = SampleSynth::renderAll();
    std::vector<PresetContent::SampleInfo> sampleInfo;
    for (const auto& s : samples)
    {
        if (s.encoded.getSize() == 0)
            return fail ("cannot encode " + s.fileName);
        assets.push_back ({ s.fileName, s.encoded });
        // The length and loop points travel to PresetContent so that user-save presets can record
        // loop bounds.
        sampleInfo.push_back ({ s.fileName, s.audio.getNumSamples(), s.loopStart, s.loopEnd });
    }

    // On success, build has appended one .xml file per preset to assets, so the presets are
    // written and embedded together with the images.
    if (const auto presets = PresetContent::build (sampleInfo, assets); presets.failed())
        return fail (presets.getErrorMessage());

    // The content itself, for listening and looking at.
    const auto resourcesFolder = outFolder.getChildFile ("Resources");
    const auto samplesFolder = outFolder.getChildFile ("Samples");
    resourcesFolder.createDirectory();
    samplesFolder.createDirectory();
    for (const auto& a : assets)
    {
        // Files with a .wav or .flac extension, in any case, go to Samples. Everything else,
        // including the presets and the layout, goes to Resources.
        const bool isSample = a.fileName.endsWithIgnoreCase (".wav") || a.fileName.endsWithIgnoreCase (".flac");
        if (! writeIfChanged ((isSample ? samplesFolder : resourcesFolder).getChildFile (a.fileName), a.data))
            return fail ("cannot write " + a.fileName);
    }

    // The browser's font is embedded under the name the plug-in knows it by.
    std::vector<ContentFile> fonts { { "UnicaOne-Regular.ttf", fontData } };
    if (! writeIfChanged (resourcesFolder.getChildFile ("UnicaOne-Regular.ttf"), fontData))
        return fail ("cannot write the font");

    const auto includeFolder = outFolder.getChildFile ("include");
    const auto sourceFolder = outFolder.getChildFile ("src");
    // AssetData and FontData are emitted as separate namespaces. The pairs hold pointers so the
    // vectors are not copied for the loop.
    for (auto [ns, files] : { std::pair<const char*, const std::vector<ContentFile>*> { "AssetData", &assets },
                              std::pair<const char*, const std::vector<ContentFile>*> { "FontData", &fonts } })
    {
        const auto result = ResourceEmitter::write (ns, *files, includeFolder, sourceFolder);
        if (result.failed())
            return fail (result.getErrorMessage());
    }

    // The stamp is written last, so it exists only after every file and source has been written.
    if (! outFolder.getChildFile ("contentgen.stamp").replaceWithText ("done\n"))
        return fail ("cannot write the stamp");

    return 0;
}
