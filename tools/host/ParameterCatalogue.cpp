/*
 * Learns each parameter of a hosted plug-in and turns typed text into values its own parser
 * accepts. The constructor moves the parameters to both ends and reads the plug-in's saved XML
 * each time, to learn raw ranges and string IDs. It classifies each parameter as choice, note or
 * number and stores the results in entries, which keep pointers into the plug-in. find picks an
 * entry by key, and interpret checks and clamps the typed text without touching the plug-in. apply
 * then passes the result to the parameter and checks how the plug-in read it.
 */
#include "ParameterCatalogue.h"

#include "PluginHost.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sombrel::host
{
namespace
{
    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // Length of the number at the start of text (sign, digits, point, exponent), 0 when none.
    int numberPrefixLength (const juce::String& text)
    {
        // Each peek stops on the terminating null, which matches no character tested here, so the
        // scan never runs past the text.
        auto p = text.getCharPointer();
        int length = 0;
        auto peek = [&] (int offset) { return p[length + offset]; };

        if (peek (0) == '+' || peek (0) == '-')
            ++length;

        int digits = 0;

        while (isDigit (peek (0)))
            ++length, ++digits;

        if (peek (0) == '.')
        {
            ++length;

            while (isDigit (peek (0)))
                ++length, ++digits;
        }

        // A lone sign or point, as in "-" or ".", has no digits and counts as no number.
        if (digits == 0)
            return 0;

        // The exponent joins only when a digit follows the e and its optional sign. "5e3Hz" gives
        // 3, while in "2eV" the e is left for the unit.
        if (peek (0) == 'e' || peek (0) == 'E')
        {
            auto exponentLength = 1;

            if (peek (exponentLength) == '+' || peek (exponentLength) == '-')
                ++exponentLength;

            if (isDigit (peek (exponentLength)))
            {
                length += exponentLength;

                while (isDigit (peek (0)))
                    ++length;
            }
        }

        return length;
    }

    bool readNumber (const juce::String& text, double& value)
    {
        // strtod reads the leading number and stops at whatever follows. A result that overflows
        // to infinity, as for "1e999", is refused.
        value = std::strtod (text.toRawUTF8(), nullptr);
        return std::isfinite (value);
    }

    bool parsePlainNumber (const juce::String& text, double& value)
    {
        // The number must fill the whole text: "35" passes, while "35 %" and "1.5.2" do not.
        return text.isNotEmpty() && numberPrefixLength (text) == text.length() && readNumber (text, value);
    }

    bool parseWholeNumber (const juce::String& text, juce::int64& value)
    {
        auto digits = text.startsWithChar ('+') || text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
            return false;

        // Anything longer is far outside every range and only needs to clamp the right way.
        if (digits.length() > 15)
            digits = "999999999999999";

        // The sign is read from the original text, so "-1234567890123456789" becomes
        // -999999999999999.
        value = digits.getLargeIntValue() * (text.startsWithChar ('-') ? -1 : 1);
        return true;
    }

    // "35 %" -> 35 and "%"; "+3.0 dB" -> 3 and "dB". False when the text does not start with a number.
    bool splitNumberAndUnit (const juce::String& text, double& number, juce::String& unit)
    {
        const auto length = numberPrefixLength (text);

        if (length == 0 || ! readNumber (text.substring (0, length), number))
            return false;

        unit = text.substring (length).trim();
        return true;
    }

    // "kHz" reads as 1000 "Hz"; other units as they are.
    double unitScale (const juce::String& unit)
    {
        // Any unit of two or more characters starting with k counts: "kHz" scales by 1000, a bare
        // "k" by 1.
        return unit.length() > 1 && unit[0] == 'k' ? 1000.0 : 1.0;
    }

    juce::String formatNumber (double value)
    {
        // Zero, including -0.0, returns "0" directly, which also keeps a minus sign off it.
        if (value == 0.0)
            return "0";

        auto text = juce::String (value, 6);

        // Six decimals, then trailing zeros and a bare point are removed: 2.5 gives "2.5" and 3.0
        // gives "3". The point test keeps a text without one, such as "100", from losing its
        // zeros.
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }

    // The shape of a note name as JUCE writes one: C3, C#3, C-1.
    bool isWrittenNoteName (const juce::String& text)
    {
        // Needs a letter A to G, an optional sharp, an optional minus and at least one digit.
        // "C#3" and "C-1" pass; "C" and "Db3" fail.
        if (text.length() < 2 || text[0] < 'A' || text[0] > 'G')
            return false;

        auto rest = text.substring (text[1] == '#' ? 2 : 1);

        if (rest.startsWithChar ('-'))
            rest = rest.substring (1);

        return rest.isNotEmpty() && rest.containsOnly ("0123456789");
    }

    // What the note parser reads as a name: a letter, an optional sharp or flat (#, S or B) and
    // an optional octave.
    bool isTypedNoteName (const juce::String& text)
    {
        // Upper-casing lets "c#3", "cs3" and "eb3" all pass. An empty rest also passes, so a bare
        // letter like "a" counts as a name.
        const auto upper = text.toUpperCase();

        if (upper.isEmpty() || upper[0] < 'A' || upper[0] > 'G')
            return false;

        auto rest = upper.substring (1);

        if (rest.startsWithChar ('#') || rest.startsWithChar ('S') || rest.startsWithChar ('B'))
            rest = rest.substring (1);

        if (rest.startsWithChar ('-'))
            rest = rest.substring (1);

        return rest.containsOnly ("0123456789");
    }

    juce::String spelledAsShown (const juce::String& typedNote)
    {
        // Turns the S sharp into #, so "cs3" reads "C#3" as the plug-in shows it. A B flat stays
        // as typed.
        auto upper = typedNote.toUpperCase();

        if (upper.length() > 1 && upper[1] == 'S')
            upper = upper.substring (0, 1) + "#" + upper.substring (2);

        return upper;
    }

    std::map<juce::String, double> rawValuesById (const juce::XmlElement* xml)
    {
        // Missing XML gives an empty map. A PARAM lacking either attribute is skipped, and a
        // repeated id keeps its last value.
        std::map<juce::String, double> values;

        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->hasAttribute ("id") && param->hasAttribute ("value"))
                    values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

        return values;
    }

    int stepOf (const juce::AudioProcessorParameter& parameter, float normalised)
    {
        // Scales the normalised value over the step count and rounds: with 3 steps, 0.5 maps to
        // step 1.
        return juce::roundToInt (normalised * (float) (parameter.getNumSteps() - 1));
    }

    juce::String choiceList (const ParameterEntry& entry)
    {
        juce::StringArray items;

        for (int i = 0; i < entry.valueTexts.size(); ++i)
            items.add (juce::String (i) + " " + entry.valueTexts[i]);

        return items.joinIntoString (", ");
    }

    juce::String shownRange (const ParameterEntry& entry)
    {
        // The parameter's own text at both ends, e.g. "0 % .. 100 %".
        return entry.parameter->getText (0.0f, 1024) + " .. " + entry.parameter->getText (1.0f, 1024);
    }

    juce::String acceptedForm (const ParameterEntry& entry)
    {
        // Appended to every refusal, so the message ends with what would have been accepted. Note
        // entries show raw numbers only when the probe found them.
        const auto& name = entry.name;

        switch (entry.kind)
        {
            case ParameterEntry::Kind::choice:
                return name + " takes one of its choices, by name or by index: " + choiceList (entry);

            case ParameterEntry::Kind::note:
                return name + " takes a note name (" + shownRange (entry) + ") or a MIDI note number"
                     + (entry.rangeKnown ? " from " + formatNumber (entry.minimum) + " to " + formatNumber (entry.maximum) : juce::String());

            case ParameterEntry::Kind::number:
                break;
        }

        if (! entry.rangeKnown)
            return name + " takes a plain number (shown as " + shownRange (entry) + ")";

        return name + " takes a plain number in its own units from " + formatNumber (entry.minimum) + " to "
             + formatNumber (entry.maximum)
             + (entry.shownRangeKnown ? ", or a value with its unit as shown (" + shownRange (entry) + ")" : juce::String());
    }

    juce::String clampNotice (const ParameterEntry& entry, const juce::String& typed, bool aboveRange)
    {
        const auto bound = aboveRange ? entry.maximum : entry.minimum;
        // Only number parameters whose shown ends differ from their raw ends mention the shown
        // range, say raw 0 .. 1 shown as 0 % .. 100 %.
        const auto showsOtherwise = entry.kind == ParameterEntry::Kind::number && entry.shownRangeKnown
                                    && (entry.shownMinimum != entry.minimum || entry.shownMaximum != entry.maximum);
        auto notice = entry.getKey() + "=" + typed + " is " + (aboveRange ? "above" : "below") + " the range of " + entry.name
                    + " (" + formatNumber (entry.minimum) + " .. " + formatNumber (entry.maximum)
                    + (showsOtherwise ? ", shown as " + shownRange (entry) : juce::String())
                    + "); clamped to " + formatNumber (bound);

        // "damping=35" most likely means 35 % as shown; say how to write that.
        double number = 0.0;

        // Example: with raw 0 .. 1 shown as 0 % .. 100 %, typed "35" clamps to 1. Since 35 lies
        // within 0 .. 100 and the first unit is "%", the hint to write "35 %" is added.
        if (showsOtherwise && ! entry.units.isEmpty() && parsePlainNumber (typed, number)
            && number >= juce::jmin (entry.shownMinimum, entry.shownMaximum) && number <= juce::jmax (entry.shownMinimum, entry.shownMaximum))
            notice << "; to mean " << typed << " " << entry.units[0] << " as shown, write \"" << typed << " " << entry.units[0] << "\"";

        return notice;
    }
} // namespace

ParameterCatalogue::ParameterCatalogue (juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    const auto* bypass = plugin.getBypassParameter();

    // The state holds every parameter's raw value by string ID; reading it with all parameters
    // at their lowest and then their highest gives the raw ranges.
    const auto original = saveState (plugin);
    // Parsed from the untouched state. It is used below to map each string ID to its host ID.
    const auto currentXml = readPluginXml (original);

    // Bypass is skipped so the probe never switches it. The other parameters move together,
    // because the state can only be read as a whole.
    for (auto* parameter : parameters)
        if (parameter != bypass)
            parameter->setValueNotifyingHost (0.0f);

    const auto lowest = rawValuesById (readPluginXml (saveState (plugin)).get());

    for (auto* parameter : parameters)
        if (parameter != bypass)
            parameter->setValueNotifyingHost (1.0f);

    const auto highest = rawValuesById (readPluginXml (saveState (plugin)).get());
    // Restores the state saved first, so probing leaves the plug-in's values as they were.
    loadState (plugin, original);

    std::map<juce::String, juce::String> stringIdByHostId;

    // Each string ID found in the state is hashed the way the host numbers it. This lets the loop
    // below find a parameter's string ID from its host ID.
    for (const auto& [id, value] : rawValuesById (currentXml.get()))
        stringIdByHostId[hostParameterId (id)] = id;

    for (auto* parameter : parameters)
    {
        ParameterEntry entry;
        entry.parameter = parameter;
        entry.name = parameter->getName (1024);

        // Only hosted parameters carry a host ID. Without one, the lookup below finds nothing and
        // the entry has no string ID.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry.hostId = hosted->getParameterID();

        if (const auto found = stringIdByHostId.find (entry.hostId); found != stringIdByHostId.end())
            entry.stringId = found->second;

        // The range counts only when both snapshots hold the parameter and its raw value rose from
        // the low end to the high end. A parameter that does not move, or runs downwards, keeps
        // rangeKnown false.
        if (const auto low = lowest.find (entry.stringId), high = highest.find (entry.stringId);
            entry.stringId.isNotEmpty() && low != lowest.end() && high != highest.end() && low->second < high->second)
        {
            entry.rangeKnown = true;
            entry.minimum = low->second;
            entry.maximum = high->second;
        }

        // Discrete with at least two steps means a choice. Steps are sampled at i / (steps - 1),
        // so 3 steps read their texts at 0, 0.5 and 1.
        if (parameter->isDiscrete() && parameter->getNumSteps() >= 2)
        {
            const auto numSteps = parameter->getNumSteps();

            for (int i = 0; i < numSteps; ++i)
                entry.valueTexts.add (parameter->getText ((float) i / (float) (numSteps - 1), 1024));

            entry.kind = ParameterEntry::Kind::choice;
        }
        else if (isWrittenNoteName (parameter->getText (0.0f, 1024)) && isWrittenNoteName (parameter->getText (1.0f, 1024)))
        {
            entry.kind = ParameterEntry::Kind::note;
        }
        else
        {
            entry.kind = ParameterEntry::Kind::number;

            // Units are gathered from the texts at both ends and the middle. A k-prefixed unit
            // also adds its base, so "20 kHz" adds both "kHz" and "Hz".
            for (auto normalised : { 0.0f, 0.5f, 1.0f })
            {
                double number = 0.0;
                juce::String unit;

                if (splitNumberAndUnit (parameter->getText (normalised, 1024), number, unit) && unit.isNotEmpty())
                {
                    entry.units.addIfNotAlreadyThere (unit);

                    if (unitScale (unit) != 1.0)
                        entry.units.addIfNotAlreadyThere (unit.substring (1));
                }
            }

            double low = 0.0, high = 0.0;
            juce::String lowUnit, highUnit;

            // The shown range needs the raw one, since interpret maps between the two. Each end is
            // scaled to the base unit, so "20 Hz" and "20 kHz" give 20 and 20000.
            if (entry.rangeKnown
                && splitNumberAndUnit (parameter->getText (0.0f, 1024), low, lowUnit)
                && splitNumberAndUnit (parameter->getText (1.0f, 1024), high, highUnit))
            {
                entry.shownMinimum = low * unitScale (lowUnit);
                entry.shownMaximum = high * unitScale (highUnit);
                // Equal shown ends would make the shown-to-raw map divide by zero, so they leave
                // the shown range unknown.
                entry.shownRangeKnown = entry.shownMaximum != entry.shownMinimum;
            }
        }

        entries.push_back (std::move (entry));
    }
}

const ParameterEntry* ParameterCatalogue::find (const juce::String& key) const
{
    // Bypass has no string ID: an empty key would name it.
    if (key.isEmpty())
        return nullptr;

    // Exact string or host ID matches win over the loose pass below. In each pass, the first entry
    // in parameter order is returned.
    for (const auto& entry : entries)
        if (entry.stringId == key || entry.hostId == key)
            return &entry;

    for (const auto& entry : entries)
        if (entry.name.equalsIgnoreCase (key) || entry.stringId.equalsIgnoreCase (key))
            return &entry;

    return nullptr;
}

ParameterSetting ParameterCatalogue::interpret (const ParameterEntry& entry, const juce::String& text) const
{
    ParameterSetting setting;
    const auto typed = text.trim();
    // Puts the untrimmed text and the accepted forms into the error, and returns the setting so
    // each refusal is a single return.
    const auto refuse = [&] (const juce::String& why)
    {
        setting.error = entry.getKey() + "=" + text + ": " + why + acceptedForm (entry);
        return setting;
    };

    if (typed.isEmpty())
        return refuse ("no value given; ");

    if (entry.kind == ParameterEntry::Kind::number)
    {
        double value = 0.0, number = 0.0;
        juce::String unit;

        if (! parsePlainNumber (typed, value))
        {
            // A value as shown: its displayed number is an affine map of the raw one.
            if (! (splitNumberAndUnit (typed, number, unit) && entry.shownRangeKnown && entry.units.contains (unit, true)))
                return refuse ("not a number it takes; ");

            const auto shown = number * unitScale (unit);
            // The map is linear between the ends. With raw 0 .. 1 shown as 0 % .. 100 %, "35 %"
            // gives 0 + 35 / 100 * 1 = 0.35, and "2 kHz" is scaled to 2000 first.
            value = entry.minimum + (shown - entry.shownMinimum) / (entry.shownMaximum - entry.shownMinimum)
                                        * (entry.maximum - entry.minimum);
        }

        // Without a known range no clamp happens, and the value passes on as it is.
        if (entry.rangeKnown && (value < entry.minimum || value > entry.maximum))
        {
            const auto above = value > entry.maximum;
            // Rounding in the shown-to-raw conversion can land a hair outside; that is no clamp.
            const auto tolerance = 1e-9 * (entry.maximum - entry.minimum);

            if (std::abs (value - (above ? entry.maximum : entry.minimum)) > tolerance)
                setting.clampNotice = clampNotice (entry, typed, above);

            // The value is clamped even within the tolerance, so the parser always gets a number
            // inside the range.
            value = above ? entry.maximum : entry.minimum;
        }

        // Whole-number parameters read "1e1" as 1, so the parser gets the number in plain digits.
        setting.accepted = true;
        setting.textToParse = formatNumber (value);
        return setting;
    }

    // Only choices fill valueTexts, so this case-insensitive match applies to them alone. The
    // stored spelling is what the parser receives.
    for (int i = 0; i < entry.valueTexts.size(); ++i)
    {
        if (entry.valueTexts[i].equalsIgnoreCase (typed))
        {
            setting.accepted = true;
            setting.textToParse = entry.valueTexts[i];
            setting.expectedStep = i;
            return setting;
        }
    }

    // Number entries returned above, so a whole number here is a choice index or a MIDI note.
    juce::int64 whole = 0;

    if (parseWholeNumber (typed, whole))
    {
        if (entry.kind == ParameterEntry::Kind::choice)
        {
            // Indices count from 0, so with three choices 3 is refused.
            if (whole < 0 || whole >= entry.valueTexts.size())
                return refuse ("no choice has that index; ");

            setting.accepted = true;
            setting.textToParse = entry.valueTexts[(int) whole];
            setting.expectedStep = (int) whole;
            return setting;
        }

        // Note numbers clamp to the raw range, compared after truncating its bounds to whole
        // numbers.
        if (entry.rangeKnown && (whole < (juce::int64) entry.minimum || whole > (juce::int64) entry.maximum))
        {
            const auto above = whole > (juce::int64) entry.maximum;
            setting.clampNotice = clampNotice (entry, typed, above);
            whole = (juce::int64) (above ? entry.maximum : entry.minimum);
        }

        setting.accepted = true;
        setting.textToParse = juce::String (whole);
        return setting;
    }

    // A note name goes to the plug-in's parser as typed, once trimmed; apply checks afterwards
    // whether it clamped.
    if (entry.kind == ParameterEntry::Kind::note && isTypedNoteName (typed))
    {
        setting.accepted = true;
        setting.textToParse = typed;
        return setting;
    }

    return refuse (entry.kind == ParameterEntry::Kind::choice ? "no such choice; " : "not a value it takes; ");
}

bool ParameterCatalogue::apply (const ParameterEntry& entry, const juce::String& text,
                                juce::String& notice, juce::String& error) const
{
    const auto setting = interpret (entry, text);

    if (! setting.accepted)
    {
        error = setting.error;
        return false;
    }

    auto& parameter = *entry.parameter;
    // The plug-in's own parser turns the text into a normalised value, which is set and reported
    // to the host.
    parameter.setValueNotifyingHost (parameter.getValueForText (setting.textToParse));
    notice = setting.clampNotice;

    // For stepped entries, the step the plug-in landed on is compared with the intended one. On a
    // mismatch, the parameter keeps what the plug-in read and false is returned.
    if (setting.expectedStep >= 0 && entry.valueTexts.size() > setting.expectedStep
        && stepOf (parameter, parameter.getValue()) != setting.expectedStep)
    {
        error = entry.getKey() + "=" + text + ": the plug-in read \"" + setting.textToParse + "\" as "
              + parameter.getCurrentValueAsText() + ", not " + entry.valueTexts[setting.expectedStep];
        return false;
    }

    // The note parser leaves names outside the range to the host's clamping; say so.
    const auto typed = text.trim();
    const auto result = parameter.getValue();

    // A result at either end whose shown text differs from the typed name, with S written as #,
    // means the name lay outside the range, e.g. "C9" for a range ending at G8. This notice
    // replaces the clamp notice.
    if (entry.kind == ParameterEntry::Kind::note && isTypedNoteName (typed) && (result <= 0.0f || result >= 1.0f)
        && spelledAsShown (typed) != parameter.getCurrentValueAsText())
    {
        notice = entry.getKey() + "=" + typed + " is outside the range of " + entry.name + " (" + shownRange (entry)
               + "); clamped to " + parameter.getCurrentValueAsText();
    }

    return true;
}

juce::String ParameterCatalogue::describeAccepted (const ParameterEntry& entry)
{
    // "?" marks a parameter whose raw range the probe could not read.
    const auto range = entry.rangeKnown ? formatNumber (entry.minimum) + " .. " + formatNumber (entry.maximum) : juce::String ("?");

    switch (entry.kind)
    {
        case ParameterEntry::Kind::choice:  return "choice " + choiceList (entry);
        case ParameterEntry::Kind::note:    return "note " + range + " (" + shownRange (entry) + ")";
        case ParameterEntry::Kind::number:  break;
    }

    return "number " + range + " (" + shownRange (entry) + ")";
}

juce::String ParameterCatalogue::describeAll() const
{
    juce::String text;

    for (const auto& entry : entries)
    {
        const auto& parameter = *entry.parameter;
        // A dash fills the string ID column when the state does not name the parameter, so every
        // line keeps six tab-separated fields.
        text << entry.hostId << "\t" << (entry.stringId.isNotEmpty() ? entry.stringId : juce::String ("-")) << "\t"
             << entry.name << "\t" << describeAccepted (entry)
             << "\tdefault " << parameter.getText (parameter.getDefaultValue(), 1024)
             << "\tnow " << parameter.getCurrentValueAsText() << "\n";
    }

    return text;
}
} // namespace sombrel::host
