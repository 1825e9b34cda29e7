#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace sombrel::host
{
/** One parameter as the tool presents it: what a host sees (host ID, name, texts) plus the
    plug-in's string ID and raw range, which only its stored state reveals, since VST3 hands
    hosts normalised values alone. */
struct ParameterEntry
{
    enum class Kind
    {
        number, // typed as a plain number in the parameter's own units, or as shown with its unit
        note,   // a MIDI note number or a note name
        choice  // one of its value texts (switches too), by name or by index
    };

    juce::AudioProcessorParameter* parameter = nullptr;
    juce::String hostId;
    juce::String stringId; // empty when the state does not name the parameter
    juce::String name;
    Kind kind = Kind::number;

    bool rangeKnown = false;
    double minimum = 0.0; // raw, in the parameter's own units
    double maximum = 1.0;

    juce::StringArray valueTexts; // the text of every step, for choices

    // How a number shows: its text at either end, read in the base unit ("kHz" counts as
    // 1000 "Hz"), and the units its texts carry.
    bool shownRangeKnown = false;
    double shownMinimum = 0.0;
    double shownMaximum = 1.0;
    juce::StringArray units;

    /** The ID to type: the string ID, else the host's numeric ID. */
    juce::String getKey() const { return stringId.isNotEmpty() ? stringId : hostId; }
};

/** What a typed value means for a parameter, before the plug-in's own parser reads it. */
struct ParameterSetting
{
    bool accepted = false;
    juce::String error;        // why the text was refused
    juce::String textToParse;  // what goes to the plug-in's parser
    int expectedStep = -1;     // for stepped parameters, the step the text names
    juce::String clampNotice;  // set when a number lay outside the range
};

class ParameterCatalogue
{
public:
    /** Probes every parameter of the plug-in. Runs on the message thread while the plug-in is
        not processing; it moves the parameters to both ends of their ranges to read them from
        the state, then restores the state it found. */
    explicit ParameterCatalogue (juce::AudioPluginInstance& plugin);

    const std::vector<ParameterEntry>& getEntries() const { return entries; }

    /** Finds a parameter by its string ID, the host's numeric ID or its name (ignoring case). */
    const ParameterEntry* find (const juce::String& key) const;

    /** Reads a typed value: refuses what the parameter cannot take, clamps out-of-range numbers
        with a notice, and says what text the plug-in's parser should get. */
    ParameterSetting interpret (const ParameterEntry& entry, const juce::String& text) const;

    /** Interprets the text and applies it through the plug-in's parser. Returns false with a
        message when the text is refused or the plug-in read it otherwise than expected. */
    bool apply (const ParameterEntry& entry, const juce::String& text, juce::String& notice, juce::String& error) const;

    /** What the parameter accepts: "0 .. 100 (0 % .. 100 %)" or "0 Plain, 1 Nylon, ...". */
    static juce::String describeAccepted (const ParameterEntry& entry);

    /** One tab-separated line a parameter: host ID, string ID, name, accepted values, default, now. */
    juce::String describeAll() const;

private:
    std::vector<ParameterEntry> entries;
};
} // namespace sombrel::host
