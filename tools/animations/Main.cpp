// sombrel-animations: renders every animated background type into one captioned PNG.
#include "AnimationSheet.h"

#include "framework/files/VoskOutputFile.h"
#include "framework/files/VoskUserPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Bad usage exits with 2, while fail exits with 1, so a script can tell a malformed command from a
// failed run.
int usage()
{
    std::cerr << "usage: sombrel-animations OUT.png [--cell WxH] [--frames N]\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "sombrel-animations: " << message << "\n";
    return 1;
}

// Only unsigned digit strings of up to six characters pass, so getIntValue stays at or below
// 999999 and cannot overflow, and a sign is refused. "0" is accepted and yields 0, leaving range
// decisions to the caller.
bool parsePositiveInt (const juce::String& text, int& value)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
        return false;
    value = text.getIntValue();
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The output path must come first. An argument starting with a dash in that place is taken as
    // an option given in its stead.
    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        std::cerr << "sombrel-animations: the first argument is the PNG to write\n";
        return usage();
    }

    sombrel::animations::SheetOptions options;
    juce::File target;

    // Resolves the first argument into target; the error message comes from the resolver.
    if (const auto resolved = vosk::fileFromCommandLine (args[0], target); resolved.failed())
        return fail ("cannot use " + args[0] + ": " + resolved.getErrorMessage());

    for (int i = 1; i < args.size(); ++i)
    {
        // The i + 1 < size test means an option in last place has no value and falls through to
        // the error branch below.
        if (args[i] == "--cell" && i + 1 < args.size())
        {
            const auto value = args[++i];
            // "120x72" splits into "120" and "72". Without an "x", the part after it is empty and
            // fails to parse. These checks repeat the renderer's limits so the user gets a
            // specific message before any rendering starts.
            if (! parsePositiveInt (value.upToFirstOccurrenceOf ("x", false, false), options.cellWidth)
                || ! parsePositiveInt (value.fromFirstOccurrenceOf ("x", false, false), options.cellHeight)
                || options.cellWidth < 1 || options.cellHeight < 1 || options.cellWidth > 2000 || options.cellHeight > 2000)
                return fail ("--cell wants WxH with sides from 1 to 2000, got \"" + value + "\"");
        }
        else if (args[i] == "--frames" && i + 1 < args.size())
        {
            const auto value = args[++i];
            // A frame count of 0 is allowed and makes each cell show the animation's first paint.
            if (! parsePositiveInt (value, options.frames) || options.frames > 100000)
                return fail ("--frames wants a whole number from 0 to 100000, got \"" + value + "\"");
        }
        else
        {
            std::cerr << "sombrel-animations: \"" << args[i] << "\" is no option here, or lacks its value\n";
            return usage();
        }
    }

    // Seconds of rendering are not spent on a sheet that has nowhere to go.
    if (const auto writable = vosk::checkOutputFile (target); writable.failed())
        return fail ("cannot write " + target.getFullPathName() + ": " + writable.getErrorMessage());

    // JUCE's GUI state is set up only after every argument and the target have been checked, and
    // it lasts until main returns, covering rendering and encoding.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto sheet = sombrel::animations::renderAnimationSheet (options);
    if (! sheet.isValid())
        return fail ("could not render the sheet");

    // The PNG is encoded into memory first, so a failed encode returns before anything is written
    // to the target.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (sheet, png))
        return fail ("could not encode the PNG");

    if (const auto written = vosk::writeOutputFile (target, png.getData(), png.getDataSize()); written.failed())
        return fail ("could not write " + target.getFullPathName() + ": " + written.getErrorMessage());

    std::cout << "wrote " << target.getFullPathName() << " (" << sheet.getWidth() << "x" << sheet.getHeight() << ")\n";
    return 0;
}
