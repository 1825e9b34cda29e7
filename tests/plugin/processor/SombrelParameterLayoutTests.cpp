/*
 * Checks the processor's parameter list against fixed tables: each entry's id, display name,
 * parameter class, range, default value and default text, in the exact order the processor exposes
 * them. The first test walks the list with one running index, first through the 36 rows of
 * leadingParameters, then through 16 pairs of scale-note choice and scale-octave int, then through
 * the 20 rows of trailingParameters, which makes 36 + 32 + 20 = 88. The other two tests look
 * parameters up by id through the parameter state and check choice lists, range skews and steps,
 * the host's display text, and how typed text converts back to values.
 */
#include <gtest/gtest.h>

#include "processor/SombrelProcessor.h"

namespace
{
// One row per parameter. minimum, maximum and defaultValue are in the parameter's own units, not
// normalised 0..1, and defaultText is the exact string shown at the default.
struct Expected
{
    const char* id;
    const char* name;
    // Must match one of the strings kindOf returns; "other" never appears in a row, so an
    // unexpected class always fails.
    const char* kind;      // "float", "int", "choice", "bool"
    float minimum, maximum, defaultValue;
    const char* defaultText;
};

// The first 36 parameters, in order; the custom-scale slots and the texture block follow.
const Expected leadingParameters[] = {
    { "decay", "Decay", "float", 0.2f, 20.0f, 4.0f, "4.00 s" },
    { "damping", "Damping", "float", 0.0f, 1.0f, 0.35f, "35 %" },
    { "dispersion", "Dispersion", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "warmth", "Warmth", "float", 0.0f, 1.0f, 0.15f, "15 %" },
    { "material", "Material", "choice", 0.0f, 6.0f, 0.0f, "Plain" },
    { "density", "Density", "int", 1.0f, 24.0f, 12.0f, "12 strings" },
    { "rootNote", "Root Note", "int", 24.0f, 84.0f, 48.0f, "C2" },
    { "tuningSet", "Tuning Set", "choice", 0.0f, 20.0f, 4.0f, "Pent Minor" },
    { "spreadOct", "Spread", "float", 1.0f, 3.0f, 2.0f, "2.0 oct" },
    { "detuneCents", "Detune", "float", 0.0f, 15.0f, 5.0f, "5.0 c" },
    { "retuneGlide", "Retune Glide", "float", 20.0f, 500.0f, 120.0f, "120 ms" },
    { "driveIn", "Drive In", "float", -24.0f, 24.0f, 0.0f, "0.0 dB" },
    { "exciteTilt", "Excite Tilt", "float", -1.0f, 1.0f, 0.0f, "0 %" },
    { "transientEmph", "Transients", "float", 0.0f, 1.0f, 0.3f, "30 %" },
    { "width", "Width", "float", 0.0f, 1.0f, 0.8f, "80 %" },
    { "dryWet", "Dry/Wet", "float", 0.0f, 100.0f, 35.0f, "35 %" },
    { "morph", "Morph", "float", 0.0f, 100.0f, 50.0f, "50 %" },
    { "outGain", "Out Gain", "float", -24.0f, 6.0f, 0.0f, "0.0 dB" },
    { "delayTime", "Delay Time", "float", 20.0f, 2000.0f, 350.0f, "350 ms" },
    { "delayFeedback", "Delay Feedback", "float", 0.0f, 0.9f, 0.35f, "35 %" },
    { "delayMix", "Delay Mix", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "reverbMix", "Reverb Mix", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "reverbSize", "Reverb Size", "float", 0.0f, 1.0f, 0.65f, "65 %" },
    { "reverbDecay", "Reverb Decay", "float", 0.1f, 60.0f, 8.0f, "8.0 s" },
    { "reverbDamping", "Reverb Damping", "float", 0.0f, 1.0f, 0.15f, "15 %" },
    { "reverbFreeze", "Reverb Freeze", "bool", 0.0f, 1.0f, 0.0f, "Off" },
    { "exciteHP", "Excite HP", "float", 20.0f, 2000.0f, 20.0f, "20 Hz" },
    { "exciteLP", "Excite LP", "float", 500.0f, 20000.0f, 20000.0f, "20.0 kHz" },
    { "bloom", "Bloom", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "stereoInput", "Stereo Input", "bool", 0.0f, 1.0f, 1.0f, "On" },
    { "modAmount", "Mod Amount", "float", -1.0f, 1.0f, 0.0f, "0 %" },
    { "modDest", "Mod Dest", "choice", 0.0f, 16.0f, 0.0f, "Off" },
    { "modSync", "Mod Sync", "choice", 0.0f, 1.0f, 1.0f, "Sync" },
    { "modRateHz", "Mod Rate", "float", 0.01f, 30.0f, 1.0f, "1.00 Hz" },
    { "modDiv", "Mod Div", "choice", 0.0f, 12.0f, 5.0f, "1/4" },
    { "modDir", "Mod Dir", "choice", 0.0f, 2.0f, 0.0f, "Forward" },
};

// The 20 parameters that follow the 32 scale slots, at indices 68 to 87.
const Expected trailingParameters[] = {
    { "stringsOn", "Strings", "bool", 0.0f, 1.0f, 1.0f, "On" },
    { "textureOn", "Texture", "bool", 0.0f, 1.0f, 0.0f, "Off" },
    { "exciteSrc", "Excite Source", "choice", 0.0f, 2.0f, 0.0f, "Input" },
    { "noteFollow", "Note Track", "float", 0.0f, 100.0f, 0.0f, "0 %" },
    { "texDryWet", "Tex Dry/Wet", "float", 0.0f, 100.0f, 50.0f, "50 %" },
    { "texAttack", "Tex Attack", "float", 0.1f, 100.0f, 1.0f, "1.0 ms" },
    { "texHold", "Tex Hold", "float", 0.0f, 500.0f, 40.0f, "40 ms" },
    { "texDecay", "Tex Decay", "float", 5.0f, 2000.0f, 150.0f, "150 ms" },
    { "texGate", "Tex Gate", "float", -80.0f, 0.0f, -40.0f, "-40.0 dB" },
    { "texCutoff", "Tex Cutoff", "float", 20.0f, 20000.0f, 20000.0f, "20.0 kHz" },
    { "texReso", "Tex Reso", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "texTune", "Tex Tune", "float", -24.0f, 24.0f, 0.0f, "0 st" },
    { "texPan", "Tex Pan", "float", -1.0f, 1.0f, 0.0f, "0 %" },
    { "texVariation", "Tex Variation", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "texToneFollow", "Tex Tone Follow", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "texPitchFollow", "Tex Pitch Follow", "float", 0.0f, 1.0f, 0.0f, "0 %" },
    { "texSens", "Tex Sensitivity", "float", 0.0f, 1.0f, 0.5f, "50 %" },
    { "texShape", "Tex Shape", "float", 0.0f, 1.0f, 0.5f, "50 %" },
    { "texMode", "Tex Mode", "choice", 0.0f, 1.0f, 0.0f, "Trigger" },
    { "texLoopMode", "Tex Loop Mode", "choice", 0.0f, 2.0f, 0.0f, "Forward" },
};

// Returns "other" for any parameter that is none of the four JUCE classes, so the comparison in
// expectParameter fails for it.
const char* kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr) return "float";
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr) return "int";
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr) return "choice";
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr) return "bool";
    return "other";
}

// ASSERT_NE returns only from this helper, so a parameter that is not ranged ends the checks for
// that one entry and the caller's loop goes on. SCOPED_TRACE labels every later failure in this
// call with the id and index. The default is checked twice: as a number, converted back from the
// normalised default with 1e-4 to absorb rounding through 0..1, and as the text shown for it.
void expectParameter (juce::AudioProcessorParameter* p, const Expected& e, int index)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
    ASSERT_NE (ranged, nullptr) << "index " << index;
    SCOPED_TRACE (juce::String (e.id) + " at index " + juce::String (index));

    EXPECT_EQ (ranged->getParameterID(), juce::String (e.id));
    // getName (100) allows up to 100 characters, more than any name in the tables needs.
    EXPECT_EQ (ranged->getName (100), juce::String (e.name));
    EXPECT_STREQ (kindOf (p), e.kind);
    // Every parameter is expected to carry version hint 1.
    EXPECT_EQ (ranged->getVersionHint(), 1);
    EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, e.minimum);
    EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, e.maximum);
    EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue, 1.0e-4f);
    EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 100), juce::String (e.defaultText));
}
} // namespace

// parameters is a reference into the processor's own array. It works only because processor is
// declared first and so is constructed before the reference is bound.
class SombrelParameterLayout : public ::testing::Test
{
protected:
    SombrelProcessor processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters = processor.getParameters();
};

TEST_F (SombrelParameterLayout, HoldsTheParametersInOrder)
{
    // 88 = 36 leading + 16 slots × 2 + 20 trailing.
    ASSERT_EQ (parameters.size(), 88);

    // A single index runs across all three sections, so any shift in order shows as a mismatch at
    // the first displaced entry.
    int index = 0;
    for (const auto& e : leadingParameters)
        expectParameter (parameters[index], e, index), ++index;

    // Each slot k takes two consecutive parameters, the note and then the octave. Ids are
    // zero-based ("scaleNote0") and names are one-based ("Scale Note 1").
    for (int k = 0; k < 16; ++k)
    {
        const auto slot = juce::String (k);
        // Each index++ advances the position, two per slot. A cast gives null if the class
        // differs, and ASSERT_NE then ends the whole test.
        auto* note = dynamic_cast<juce::AudioParameterChoice*> (parameters[index++]);
        auto* octave = dynamic_cast<juce::AudioParameterInt*> (parameters[index++]);
        ASSERT_NE (note, nullptr);
        ASSERT_NE (octave, nullptr);
        EXPECT_EQ (note->getParameterID(), "scaleNote" + slot);
        EXPECT_EQ (note->getName (100), "Scale Note " + juce::String (k + 1));
        // Index 0, "Off", is the default, followed by the 12 note names.
        EXPECT_EQ (note->choices.joinIntoString (","), "Off,C,C#,D,D#,E,F,F#,G,G#,A,A#,B");
        EXPECT_EQ (note->getIndex(), 0);
        EXPECT_EQ (octave->getParameterID(), "scaleOct" + slot);
        EXPECT_EQ (octave->getName (100), "Scale Oct " + juce::String (k + 1));
        // Octave offsets run from -2 to 2 and default to 0.
        EXPECT_EQ (octave->getRange(), juce::Range<int> (-2, 2));
        EXPECT_EQ (octave->get(), 0);
    }

    // 36 + 31 = 67 is the octave of the last slot, which confirms that the trailing block starts
    // at 68.
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[67])->getParameterID(), "scaleOct15");

    for (const auto& e : trailingParameters)
        expectParameter (parameters[index], e, index), ++index;
}

TEST_F (SombrelParameterLayout, ChoiceListsAndSkews)
{
    auto& state = processor.getParameterState();
    // Joins a choice parameter's names with commas so the whole list compares as one string.
    auto choices = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id))->choices.joinIntoString (","); };

    EXPECT_EQ (choices ("material"), "Plain,Nylon,Gut,Steel,Bronze,Crystal,Felt");
    EXPECT_EQ (choices ("tuningSet"), "Chromatic,Major,Minor,Pent Major,Pent Minor,Sitar Tarafs,Drone Fifths,"
                                      "Piano Pedal,Harmonic,Custom,Just Major,Pythagorean,Slendro,Pelog,"
                                      "Quarter Tones,Lydian,Dorian,Whole Tone,Hirajoshi,Akebono,Kurd Handpan");
    EXPECT_EQ (choices ("modDest"), "Off,Width,Damping,Dry/Wet,Out Gain,Pitch,Reverb Mix,Root,Drive,Exc HP,"
                                    "Exc LP,Tilt,Delay Time,Tex Cutoff,Tex Tune,Tex Pan,Tex Layer");
    EXPECT_EQ (choices ("modDiv"), "8/1,4/1,2/1,1/1,1/2,1/4,1/8,1/16,1/32,1/4.,1/8.,1/4T,1/8T");

    // The expected skew and step per id. A skew of 1 maps the knob linearly, and a skew below 1
    // gives more of the knob's travel to the low end of the range.
    const struct
    {
        const char* id;
        float skew, step;
    } ranges[] = {
        { "reverbDecay", 0.5f, 0.1f }, { "modRateHz", 0.25f, 0.001f }, { "texAttack", 0.5f, 0.1f },
        { "texDecay", 0.4f, 1.0f },    { "texCutoff", 0.25f, 1.0f },   { "decay", 1.0f, 0.01f },
        { "damping", 1.0f, 0.001f },   { "texPan", 1.0f, 0.01f },
    };

    for (const auto& r : ranges)
    {
        const auto& range = state.getParameter (r.id)->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.skew, r.skew) << r.id;
        EXPECT_FLOAT_EQ (range.interval, r.step) << r.id;
        // With symmetricSkew false, the skew is applied from the start of the range rather than
        // around its centre.
        EXPECT_FALSE (range.symmetricSkew) << r.id;
    }
}

TEST_F (SombrelParameterLayout, HostTextsAndTypedValues)
{
    auto& state = processor.getParameterState();
    // Converts a plain value to 0..1 and asks for the text, the same path a host takes to show a
    // value.
    auto textAt = [&] (const char* id, float value)
    {
        auto* p = state.getParameter (id);
        return p->getText (p->convertTo0to1 (value), 100);
    };
    // Parses text to a normalised value and converts it back to plain units.
    auto typed = [&] (const char* id, const char* text)
    {
        auto* p = state.getParameter (id);
        return p->convertFrom0to1 (p->getValueForText (text));
    };

    EXPECT_EQ (textAt ("damping", 0.35f), "35 %");
    // Positive decibel values carry a plus sign.
    EXPECT_EQ (textAt ("driveIn", 3.0f), "+3.0 dB");
    // 20000 Hz is shown in kHz with one decimal, while 999 stays in whole Hz.
    EXPECT_EQ (textAt ("exciteLP", 20000.0f), "20.0 kHz");
    EXPECT_EQ (textAt ("exciteLP", 999.0f), "999 Hz");
    // Note names put 48 at C2 and 61 at C#3, so 60 reads as C3.
    EXPECT_EQ (textAt ("rootNote", 48.0f), "C2");
    EXPECT_EQ (textAt ("rootNote", 61.0f), "C#3");
    EXPECT_EQ (textAt ("density", 12.0f), "12 strings");
    EXPECT_EQ (textAt ("modAmount", -0.25f), "-25 %");
    EXPECT_EQ (textAt ("texGate", -40.0f), "-40.0 dB");

    // Typed values are plain numbers in the parameter's own units.
    EXPECT_NEAR (typed ("damping", "0.35"), 0.35f, 1.0e-6f);
    // "35" is read as 35 in damping's 0..1 units and clamped to its maximum of 1, not taken as a
    // percentage.
    EXPECT_NEAR (typed ("damping", "35"), 1.0f, 1.0e-6f);
    // Note names are accepted as input: A3 gives 69 on the same scale on which 48 is C2.
    EXPECT_NEAR (typed ("rootNote", "A3"), 69.0f, 1.0e-4f);
    // A bare number is taken as the note number itself.
    EXPECT_NEAR (typed ("rootNote", "60"), 60.0f, 1.0e-4f);
    EXPECT_NEAR (typed ("rootNote", "C9"), 84.0f, 1.0e-4f);   // clamped to the range by JUCE
}
