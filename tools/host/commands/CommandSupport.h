#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace sombrel::host
{
// Limits that keep a mistyped option from asking for absurd amounts of memory.
constexpr double defaultSampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 384000;
constexpr int minBlockSize = 1;
constexpr int maxBlockSize = 65536;
constexpr juce::int64 maxAudioFrames = 48000LL * 60 * 30;

/** Ends the command with a message and exit code 1: the command line was fine, the work failed. */
[[noreturn]] void fail (const juce::String& message);

/** Ends the command with a message, the verb's usage line and exit code 2. */
[[noreturn]] void failUsage (const juce::String& message, const juce::String& usageLine = {});

/** An option a verb takes: "--name VALUE" or "--name=VALUE"; without a value name, a plain
    switch "--name". */
struct OptionSpec
{
    juce::String name;
    juce::String valueName;
    juce::String description;
    bool repeatable = false;
};

/** The arguments after the verb, split into positional ones and options, in the order given. */
struct VerbArguments
{
    juce::StringArray positional;
    std::vector<std::pair<juce::String, juce::String>> options;

    bool has (const juce::String& option) const;
    juce::String valueOf (const juce::String& option) const;
    juce::StringArray valuesOf (const juce::String& option) const;
};

/** A verb's grammar: what follows the verb on the command line. */
struct VerbSyntax
{
    juce::String verb;
    juce::StringArray positionalNames;
    std::vector<OptionSpec> options;

    /** "render BUNDLE IN.wav OUT.wav [--set ID=VALUE]... [--rate HZ]" */
    juce::String usageLine() const;

    /** The options, one a line, for the long help. */
    juce::String optionHelp() const;

    /** Splits the arguments after the verb; fails with a usage error on an unknown option, an
        option without its value, a repeated single option or a wrong number of arguments. */
    VerbArguments parse (const juce::ArgumentList& arguments, int firstArgument = 1) const;
};

/** An integer option within [minimum, maximum], or fallback when the option is absent. */
int boundedIntOption (const VerbArguments& arguments, const juce::String& option, int fallback,
                      int minimum, int maximum, const juce::String& unit, const juce::String& usageLine);

/** A number option within [minimum, maximum], or fallback when the option is absent. */
double boundedNumberOption (const VerbArguments& arguments, const juce::String& option, double fallback,
                            double minimum, double maximum, const juce::String& unit, const juce::String& usageLine);

/** A path as typed, relative to the current directory; ends the command when it is relative
    and that directory is gone. */
juce::File resolvePath (const juce::String& path);

/** Ends the command with exit code 1 when the output path cannot take a file: a folder, a socket
    or a link to nothing. Called before any work, so that nothing is done in vain. */
void checkOutputOrFail (const juce::File& file);

/** Writes the bytes to the output path (a device or a pipe as a stream, a file only replaced
    once every byte is on disk), or ends the command with the reason. */
void writeOutputOrFail (const juce::File& file, const void* data, size_t numBytes);

/** Loads the bundle or fails with the reason. */
std::unique_ptr<juce::AudioPluginInstance> loadPluginOrFail (const juce::String& bundlePath, double sampleRate, int blockSize);

/** The verbs of sombrel-host. Each lives in its own file as a function that returns its
    ConsoleApplication command; a new verb is one such file and one line in this table. */
std::vector<juce::ConsoleApplication::Command> allCommands();

/** Runs the command line (arguments after the program name): finds the verb, prints help, turns
    failures into messages and exit codes. */
int runCommandLine (const juce::ArgumentList& arguments);
} // namespace sombrel::host
