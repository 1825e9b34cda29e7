/*
 * Shared plumbing for the sombrel-host verbs: ending a command with a message and exit code,
 * splitting a verb's arguments by its VerbSyntax, reading bounded numeric options, and resolving,
 * checking and writing paths. Every failure goes through fail or failUsage. Both throw through
 * juce::ConsoleApplication::fail, so runCommandLine's invokeCatchingFailures turns them into the
 * printed message and exit code 1 or 2. A verb calls VerbSyntax::parse first, then the bounded
 * option readers on the result. It then calls resolvePath and checkOutputOrFail before any real
 * work.
 */
#include "CommandSupport.h"

#include "PluginHost.h"

#include "framework/files/VoskOutputFile.h"
#include "framework/files/VoskUserPaths.h"

#include <cmath>

namespace sombrel::host
{
void fail (const juce::String& message)
{
    juce::ConsoleApplication::fail ("sombrel-host: " + message, 1);
    // ConsoleApplication::fail throws, so neither this assertion nor abort runs in practice; abort
    // keeps the [[noreturn]] promise should control ever come back.
    jassertfalse; // fail() throws
    std::abort();
}

void failUsage (const juce::String& message, const juce::String& usageLine)
{
    auto text = "sombrel-host: " + message + "\n";

    // An empty usage line, as for a missing or unknown verb, leaves out the usage line but keeps
    // the pointer to --help.
    if (usageLine.isNotEmpty())
        text << "usage: sombrel-host " << usageLine << "\n";

    text << "Run sombrel-host --help for every command and option.";
    juce::ConsoleApplication::fail (text, 2);
    jassertfalse;
    std::abort();
}

bool VerbArguments::has (const juce::String& option) const
{
    // True when the option was given at least once, switches included, since a switch is stored
    // with an empty value.
    return ! valuesOf (option).isEmpty();
}

juce::String VerbArguments::valueOf (const juce::String& option) const
{
    // StringArray's operator[] yields an empty string for an absent option instead of throwing;
    // for a repeatable option this is the first value given.
    return valuesOf (option)[0];
}

juce::StringArray VerbArguments::valuesOf (const juce::String& option) const
{
    juce::StringArray values;

    // Collects every value in the order typed, which is how repeatable options such as --set keep
    // their order.
    for (const auto& [name, value] : options)
        if (name == option)
            values.add (value);

    return values;
}

juce::String VerbSyntax::usageLine() const
{
    auto line = verb;

    for (const auto& name : positionalNames)
        line << " " << name;

    // An option without a value name trims to just its name, giving "[--name]"; a repeatable one
    // gets "..." after the brackets.
    for (const auto& option : options)
        line << " [" << (option.name + " " + option.valueName).trimEnd() << "]" << (option.repeatable ? "..." : "");

    return line;
}

juce::String VerbSyntax::optionHelp() const
{
    if (options.empty())
        return {};

    juce::String text = verb + " options:\n";

    // The name column is padded to 20 characters after a two-space indent, so descriptions start
    // in column 23; a longer name pushes its description right instead of being cut.
    for (const auto& option : options)
        text << "  " << (option.name + " " + option.valueName).trimEnd().paddedRight (' ', 20) << " " << option.description << "\n";

    return text;
}

VerbArguments VerbSyntax::parse (const juce::ArgumentList& arguments, int firstArgument) const
{
    VerbArguments result;

    // Options may sit anywhere among the positional arguments; anything that is not a long option,
    // short ones such as -x included, counts as positional.
    for (int i = firstArgument; i < arguments.size(); ++i)
    {
        const auto& argument = arguments.arguments.getReference (i);

        if (! argument.isLongOption())
        {
            result.positional.add (argument.text);
            continue;
        }

        // For "--rate=44100" the name is "--rate"; without '=' it is the whole argument.
        const auto name = argument.text.upToFirstOccurrenceOf ("=", false, false);
        const auto* spec = [&]() -> const OptionSpec*
        {
            for (const auto& option : options)
                if (option.name == name)
                    return &option;

            return nullptr;
        }();

        if (spec == nullptr)
            failUsage (verb + " has no option " + name, usageLine());

        juce::String value;

        // A switch rejects "--name=..."; a valued option takes the text after the first '=', or
        // else the next argument whatever it looks like, so "--tail --rate" gives --tail the value
        // "--rate".
        if (spec->valueName.isEmpty())
        {
            if (argument.text.containsChar ('='))
                failUsage (name + " takes no value", usageLine());
        }
        else if (argument.text.containsChar ('='))
            value = argument.text.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i].text;
        else
            failUsage (name + " needs a value (" + spec->valueName + ")", usageLine());

        // Checked before adding, so the second occurrence of a single option fails while
        // repeatable ones accumulate.
        if (! spec->repeatable && result.has (name))
            failUsage (name + " is given twice", usageLine());

        result.options.emplace_back (name, value);
    }

    // Counted only after all options are consumed, so "render a b" fails with "render takes 3
    // arguments (BUNDLE IN.wav OUT.wav), not 2".
    if (result.positional.size() != positionalNames.size())
        failUsage (verb + " takes " + juce::String (positionalNames.size()) + " argument"
                       + (positionalNames.size() == 1 ? "" : "s") + " (" + positionalNames.joinIntoString (" ")
                       + "), not " + juce::String (result.positional.size()),
                   usageLine());

    return result;
}

int boundedIntOption (const VerbArguments& arguments, const juce::String& option, int fallback,
                      int minimum, int maximum, const juce::String& unit, const juce::String& usageLine)
{
    if (! arguments.has (option))
        return fallback;

    const auto text = arguments.valueOf (option).trim();
    // One leading sign is allowed; what follows must be digits only, so "1.5", "1e3" and an empty
    // value all fail.
    auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    const auto isWhole = digits.isNotEmpty() && digits.containsOnly ("0123456789");
    // Up to 12 digits fit an int64 without overflow; longer digit strings are given maximum + 1 so
    // they fail the range check below instead of wrapping. For example --block 70000 parses as
    // 70000, exceeds 65536 and fails.
    const auto value = isWhole && digits.length() <= 12 ? text.getLargeIntValue() : (juce::int64) maximum + 1;

    if (! isWhole || value < minimum || value > maximum)
        failUsage (option + " " + text + ": give a whole number of " + unit + " from " + juce::String (minimum)
                       + " to " + juce::String (maximum),
                   usageLine);

    return (int) value;
}

double boundedNumberOption (const VerbArguments& arguments, const juce::String& option, double fallback,
                            double minimum, double maximum, const juce::String& unit, const juce::String& usageLine)
{
    if (! arguments.has (option))
        return fallback;

    const auto text = arguments.valueOf (option).trim();
    // The character filter rejects words such as inf or nan, and the last-digit rule rejects
    // endings like "1." or "2e"; strtod must then consume every character, so "1-2" fails as well.
    const auto isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.+-eE")
                          && juce::CharacterFunctions::isDigit (text.getLastCharacter());
    char* end = nullptr;
    const auto value = std::strtod (text.toRawUTF8(), &end);
    const auto parsedAll = isNumber && end != nullptr && *end == 0;

    // isfinite catches values like "1e999" that strtod turns into infinity.
    if (! parsedAll || ! std::isfinite (value) || value < minimum || value > maximum)
        failUsage (option + " " + text + ": give a number of " + unit + " from " + juce::String (minimum)
                       + " to " + juce::String (maximum),
                   usageLine);

    return value;
}

juce::File resolvePath (const juce::String& path)
{
    juce::File file;

    // The resolved file comes back through the out parameter; a failed Result carries its reason
    // into the message.
    if (const auto resolved = vosk::fileFromCommandLine (path, file); resolved.failed())
        fail ("cannot use " + path + ": " + resolved.getErrorMessage());

    return file;
}

void checkOutputOrFail (const juce::File& file)
{
    const auto check = vosk::checkOutputFile (file);

    if (check.failed())
        fail ("cannot write " + file.getFullPathName() + ": " + check.getErrorMessage());
}

void writeOutputOrFail (const juce::File& file, const void* data, size_t numBytes)
{
    const auto written = vosk::writeOutputFile (file, data, numBytes);

    if (written.failed())
        fail ("cannot write " + file.getFullPathName() + ": " + written.getErrorMessage());
}

std::unique_ptr<juce::AudioPluginInstance> loadPluginOrFail (const juce::String& bundlePath, double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = loadPlugin (resolvePath (bundlePath), sampleRate, blockSize, error);

    // loadPlugin's own error is preferred; the generic message covers a null plug-in that came
    // back with no reason.
    if (plugin == nullptr)
        fail (error.isNotEmpty() ? error : "cannot load " + bundlePath);

    return plugin;
}
} // namespace sombrel::host
