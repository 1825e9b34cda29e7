/*
 * Implements the screenshot verb of the host tool. It checks the arguments, loads the plug-in
 * bundle and optionally restores a host state built from an installed preset. It then renders a
 * quarter second of silence and opens the editor in a window. After an optional resize and an
 * optional faked click on a tab, the BROWSE button or the decay knob, it writes the editor's
 * pixels to a PNG. The syntax object drives parsing, usage lines and help text alike, and each
 * click is checked by comparing captures taken before and after it.
 */
#include "CommandSupport.h"
#include "Commands.h"
#include "PluginHost.h"
#include "PluginWindow.h"

#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/VoskUserPaths.h"

#include <cstdlib>
#include <iostream>

namespace sombrel::host
{
namespace
{
    // Two positionals, the bundle and the output path, and four options; --edit-mode has an empty
    // value placeholder, so it is a flag tested with has() only.
    const VerbSyntax syntax { "screenshot",
                              { "BUNDLE", "OUT.png" },
                              { { "--size", "WxH", "asks for this window size as a host resize; the plug-in's limits decide" },
                                { "--page", "PAGE", "main (default), texture, mod or browser: clicks that tab (or BROWSE) first, as a user would" },
                                { "--preset", "NAME", "restores a host state made from this installed preset first" },
                                { "--edit-mode", "", "the framework's layout editor over the main page, syfDecay clicked (the plug-in never shows it)" } } };

    // Upper bound for each side given to --size: 10000x10000 passes parseSize and 10001x600 does
    // not.
    constexpr int maxWindowSide = 10000;

    // Where the plug-in's embedded layout puts the tabs, in fractions of the window: the
    // centre of the "TEXTURE" tab and of the "MODULATOR" tab.
    const juce::Point<float> textureTabCentre { 0.5459f + 0.0784f / 2.0f, 0.6757f + 0.0327f / 2.0f };
    const juce::Point<float> modulatorTabCentre { 0.2905f + 0.0784f / 2.0f, 0.6757f + 0.0327f / 2.0f };
    // Same form as the tabs: the box's left and top fractions plus half its width and height, here
    // the syfDecay knob that edit mode clicks.
    const juce::Point<float> decayKnobCentre { 0.8642f + 0.1007f / 2.0f, 0.1194f + 0.0372f / 2.0f };
    // The preset bar's BROWSE button: its place in the bar, within the bar's place in the window.
    const juce::Point<float> browseButtonCentre { 0.309f + 0.463f * (0.946f + 0.054f / 2.0f),
                                                  0.0267f + 0.05f * (0.1f + 0.834f / 2.0f) };

    // Splits at the first x, matched without regard to case, so 1000x600 and 1000X600 both give
    // 1000 and 600; text with no x leaves the height empty and is refused, as is 10x20x30, whose
    // height 20x30 holds a letter.
    juce::Point<int> parseSize (const juce::String& text)
    {
        const auto width = text.upToFirstOccurrenceOf ("x", false, true);
        const auto height = text.fromFirstOccurrenceOf ("x", false, true);

        // Allowing at most five digits a side keeps getIntValue well inside int range before the
        // numeric bounds check below; 99999 passes here and is refused there.
        if (! width.containsOnly ("0123456789") || ! height.containsOnly ("0123456789") || width.isEmpty() || height.isEmpty()
            || width.length() > 5 || height.length() > 5)
            failUsage ("--size takes WIDTHxHEIGHT in pixels, such as 1000x600, not \"" + text + "\"", syntax.usageLine());

        const juce::Point<int> size (width.getIntValue(), height.getIntValue());

        // Zero sides such as 0x600 pass the digit check and are refused here.
        if (size.x < 1 || size.y < 1 || size.x > maxWindowSide || size.y > maxWindowSide)
            failUsage ("--size must lie within 1x1 and " + juce::String (maxWindowSide) + "x" + juce::String (maxWindowSide),
                       syntax.usageLine());

        return size;
    }

    // Compares bounds first, then every pixel's colour, stopping at the first difference;
    // runScreenshot uses it to tell whether a click changed what the editor shows.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // The folder the plug-in installs its presets in, moved or not, as the plug-in finds it.
    juce::File presetsRoot()
    {
        const auto product = vosk::getUserDocumentsFolder()
                                 .getChildFile ("Fennmarrow").getChildFile ("Sombrel");
        const auto location = product.getChildFile ("preset_location.txt");

        // Only an absolute path naming an existing directory is used, so a missing, empty,
        // relative or stale entry falls back to the Presets folder beside the location file.
        const auto path = vosk::readSettingsText (location).trim();

        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);

        return product.getChildFile ("Presets");
    }

    // The first preset file of that name, searching the presets root and then its folders.
    juce::File findPreset (const juce::File& folder, const juce::String& name, int depth)
    {
        // Looks in this folder before any subfolder, so a match at a shallower level wins over one
        // deeper down.
        const auto file = folder.getChildFile (name + ".xml");

        if (file.existsAsFile())
            return file;

        // Depth starts at 0 for the root and the search stops going down once it passes 2, so it
        // reaches folders three levels below the root: root, A, A/B, A/B/C.
        if (depth > 2)
            return {};

        auto folders = folder.findChildFiles (juce::File::findDirectories, false);
        // Sorted so that the same name in two sibling folders resolves the same way on every run;
        // the search is depth-first, so the first folder's whole subtree is searched before its
        // next sibling.
        folders.sort();

        for (const auto& child : folders)
            if (auto found = findPreset (child, name, depth + 1); found.existsAsFile())
                return found;

        return {};
    }

    // A host state carrying the preset as a host would restore it: its parameters, its name as
    // the current preset, its curve and its sample; the window size stays as it was.
    juce::MemoryBlock stateFromPreset (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        const auto root = presetsRoot();
        const auto file = findPreset (root, name, 0);

        if (! file.existsAsFile())
            fail ("no installed preset named \"" + name + "\" under " + root.getFullPathName());

        // A file that cannot be parsed gives a null element, which the PARAMS check below catches
        // along with a document lacking that child.
        const auto preset = vosk::readXmlFileSafely (file).element;
        const auto* parameters = preset != nullptr ? preset->getChildByName ("PARAMS") : nullptr;

        if (parameters == nullptr)
            fail (file.getFullPathName() + " is not a preset: it holds no PARAMS");

        // The plug-in's own current state supplies the editor size and the host state that
        // withPluginXml fills in at the end.
        const auto fresh = saveState (plugin);
        const auto current = readPluginXml (fresh);

        if (current == nullptr)
            fail ("the plug-in's host state holds no state of its own to replace");

        // The new plug-in XML starts as a copy of the preset's PARAMS element, so its tag and
        // parameter children come from the preset.
        juce::XmlElement state (*parameters);
        state.setAttribute ("editorWidth", current->getStringAttribute ("editorWidth"));
        state.setAttribute ("editorHeight", current->getStringAttribute ("editorHeight"));
        state.setAttribute ("currentPreset", name);

        // Copied only when the preset has them; an absent attribute is left out rather than
        // written empty.
        for (const auto* attribute : { "texSamplePath", "texLoopStart", "texLoopEnd" })
            if (preset->hasAttribute (attribute))
                state.setAttribute (attribute, preset->getStringAttribute (attribute));

        if (const auto* curve = preset->getChildByName ("MODCURVE"))
            state.addChildElement (new juce::XmlElement (*curve));

        return withPluginXml (fresh, state);
    }

    void runScreenshot (const juce::ArgumentList& arguments)
    {
        // Every argument is checked before the plug-in is loaded or a display is prepared, so
        // usage errors come without that cost.
        const auto parsed = syntax.parse (arguments);
        const auto outFile = resolvePath (parsed.positional[1]);
        const auto page = parsed.has ("--page") ? parsed.valueOf ("--page") : juce::String ("main");

        if (page != "main" && page != "texture" && page != "mod" && page != "browser")
            failUsage ("--page takes main, texture, mod or browser, not \"" + page + "\"", syntax.usageLine());

        const auto size = parsed.has ("--size") ? parseSize (parsed.valueOf ("--size")) : juce::Point<int>();
        const bool editMode = parsed.has ("--edit-mode");

        if (editMode && page != "main")
            failUsage ("--edit-mode shows the main page only", syntax.usageLine());

        // The plug-in's editor reads this when it opens; it lives in this process only.
        if (editMode)
            setenv ("SOMBREL_LAYOUT_EDIT", "1", 1);

        // The output path is checked before the display and the plug-in are set up, so an unusable
        // target fails early.
        checkOutputOrFail (outFile);

        if (! prepareDisplay())
            fail ("no X display to open the editor on: run it under xvfb-run -a -s \"-screen 0 2560x1600x24\"");

        // Loaded before the preset is applied, since stateFromPreset reads the fresh instance's
        // own state.
        auto plugin = loadPluginOrFail (parsed.positional[0], defaultSampleRate, defaultBlockSize);
        const auto presetName = parsed.valueOf ("--preset");

        if (parsed.has ("--preset"))
            loadState (*plugin, stateFromPreset (*plugin, presetName));

        // By the time a host shows the editor it has run blocks, and the strings are tuned
        // in the first one: without that the strings page would show every string at rest.
        juce::AudioBuffer<float> silence (2, juce::roundToInt (0.25 * defaultSampleRate));
        // Two channels of a quarter second each: at 48000 Hz that would be 12000 samples, handed
        // to renderThrough with the default block size.
        silence.clear();
        renderThrough (*plugin, silence, defaultSampleRate, defaultBlockSize, 0);

        // The editor opens here, after the edit-mode variable is set and the silent render has
        // run; both must stay before this line to reach the editor.
        PluginWindow window (*plugin);

        if (! window.isOpen())
            fail ("the plug-in opened no editor");

        // Waits for a first paint before any resize or click, so later captures compare against a
        // drawn editor.
        if (! window.waitUntilPainted())
            fail ("the editor never drew anything");

        // A zero point means --size was not given; any accepted size is at least 1x1, so the two
        // cannot be confused.
        if (size != juce::Point<int>())
        {
            window.requestSize (size.x, size.y);

            if (! window.waitUntilPainted())
                fail ("the editor never drew anything after the resize");
        }

        if (page != "main")
        {
            const auto bounds = window.getEditorBounds();
            // Fractions are scaled by the editor's size after any resize: with a 1000x600 editor
            // the texture tab centre, at 0.5851 by 0.69205, becomes the point 585, 415.
            const auto fraction = page == "texture" ? textureTabCentre
                                  : page == "browser" ? browseButtonCentre
                                                      : modulatorTabCentre;
            // Captured before the click so the comparison below can tell a click that changed the
            // editor from one that did nothing.
            const auto before = window.capture();

            if (! window.clickAt ({ juce::roundToInt (fraction.x * (float) bounds.getWidth()),
                                    juce::roundToInt (fraction.y * (float) bounds.getHeight()) }))
                fail ("the X server cannot fake a click (no XTEST extension)");

            // The result is not checked here; the image comparison that follows decides whether
            // the click took.
            window.waitUntilPainted();

            if (sameImage (before, window.capture()))
                fail ("clicking the " + juce::String (page == "browser" ? "BROWSE button" : page + " tab") + " changed nothing in the editor");
        }

        // The decay knob is clicked so that the layout editor shows a selection; the same
        // before-and-after check applies.
        if (editMode)
        {
            const auto area = window.getEditorBounds();
            const auto before = window.capture();

            if (! window.clickAt ({ juce::roundToInt (decayKnobCentre.x * (float) area.getWidth()),
                                    juce::roundToInt (decayKnobCentre.y * (float) area.getHeight()) }))
                fail ("the X server cannot fake a click (no XTEST extension)");

            window.waitUntilPainted();

            if (sameImage (before, window.capture()))
                fail ("clicking syfDecay in edit mode changed nothing in the editor");
        }

        // Final capture after all clicks; it must be exactly the editor's size, as the command's
        // description promises.
        const auto image = window.capture();
        const auto bounds = window.getEditorBounds();

        if (! image.isValid() || image.getWidth() != bounds.getWidth() || image.getHeight() != bounds.getHeight())
            fail ("cannot read the editor's pixels from the X server");

        // The parent folder is made first and the PNG is built in memory, so the output is written
        // only after encoding succeeded.
        outFile.getParentDirectory().createDirectory();
        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (image, png))
            fail ("cannot make a PNG of the editor's pixels");

        writeOutputOrFail (outFile, png.getData(), png.getDataSize());

        // The preset line shows (none) when the preset name is empty.
        std::cout << outFile.getFullPathName() << "\n"
                  << "size: " << image.getWidth() << "x" << image.getHeight() << "\n"
                  << "page: " << page << "\n"
                  << "edit mode: " << (editMode ? "on, syfDecay selected" : "off") << "\n"
                  << "preset: " << (presetName.isNotEmpty() ? presetName : juce::String ("(none)")) << "\n";
    }
} // namespace

juce::ConsoleApplication::Command makeScreenshotCommand()
{
    // Ties the verb, usage line, description and option help from syntax to runScreenshot.
    return { syntax.verb, syntax.usageLine(),
             "Opens the plug-in's editor in a host window and writes it to a PNG of the editor's size",
             syntax.optionHelp(), runScreenshot };
}
} // namespace sombrel::host
