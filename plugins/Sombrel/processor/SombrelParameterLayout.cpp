/*
 * Builds the processor's complete parameter layout by turning small spec rows into JUCE float,
 * choice, int and bool parameters, each given the same version hint through idOf. Float parameters
 * are written as FloatSpec rows holding range, step, skew, default and a display formatter, and
 * are added in bulk through addFloats. createParameterLayout runs five group builders in a fixed
 * order: strings, mix and effects, modulation, custom scale slots, then texture. The ID strings
 * registered here are the ones SombrelParameterRefs looks up by name, so renaming an ID here needs
 * the same change there.
 */
#include "processor/SombrelProcessor.h"

#include "framework/VoskParamFormat.h"

namespace
{
namespace pfmt = vosk::pfmt;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Shared by every parameter in the layout, since every add path builds its ID through idOf.
constexpr int parameterVersionHint = 1;

juce::ParameterID idOf (const juce::String& id)
{
    return { id, parameterVersionHint };
}

// Field order matches the brace rows below: id, name, minimum, maximum, step, skew, default,
// formatter. A skew of 1 keeps the control linear, and a skew below 1 gives more of the control's
// travel to the low end of the range, as with reverbDecay over 0.1 to 60 s at skew 0.5.
struct FloatSpec
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew, defaultValue;
    pfmt::FloatToText text;
};

// Only a value-to-text function is installed, so the formatter affects display and the typed-text
// parsing is left to JUCE.
void addFloat (Layout& layout, const FloatSpec& spec)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        idOf (spec.id), spec.name,
        juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew),
        spec.defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (spec.text)));
}

// Rows are added in list order, so rearranging a row also moves that parameter's position in the
// layout.
void addFloats (Layout& layout, std::initializer_list<FloatSpec> specs)
{
    for (const auto& spec : specs)
        addFloat (layout, spec);
}

// defaultIndex is a position in items, for example 4 for "Pent Minor" in tuningSetNames.
void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& items, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, items, defaultIndex));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue));
}

// The chosen index is read with getInt during the block update and clamped to the material table's
// range before the exciter cutoff is looked up.
const juce::StringArray materialNames { "Plain", "Nylon", "Gut", "Steel", "Bronze", "Crystal", "Felt" };

// A choice is stored as an index into this list, so inserting or reordering names changes what
// saved values mean and what index reaches the retune call. Counting from 0, index 4 is "Pent
// Minor", which is the default below.
const juce::StringArray tuningSetNames { "Chromatic", "Major", "Minor", "Pent Major", "Pent Minor",
                                         "Sitar Tarafs", "Drone Fifths", "Piano Pedal", "Harmonic", "Custom",
                                         "Just Major", "Pythagorean", "Slendro", "Pelog", "Quarter Tones",
                                         "Lydian", "Dorian", "Whole Tone", "Hirajoshi", "Akebono", "Kurd Handpan" };

// The selected index is the destination handed to the modulator and to applyModulation in the
// block update.
const juce::StringArray modDestinationNames { "Off", "Width", "Damping", "Dry/Wet", "Out Gain", "Pitch",
                                              "Reverb Mix", "Root", "Drive", "Exc HP", "Exc LP", "Tilt",
                                              "Delay Time", "Tex Cutoff", "Tex Tune", "Tex Pan", "Tex Layer" };

// Index 5 is "1/4", the modDiv default; the dotted and triplet values come after the straight
// divisions.
const juce::StringArray modDivisionNames { "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32",
                                           "1/4.", "1/8.", "1/4T", "1/8T" };

// Index 0 is "Off", so the pitch classes run from 1 for C to 12 for B.
const juce::StringArray scaleNoteNames { "Off", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Used by both modDir and texLoopMode.
const juce::StringArray loopDirectionNames { "Forward", "Reverse", "Ping-Pong" };

void addStringParameters (Layout& layout)
{
    // One formatter shared by every 0 to 1 row in this group.
    const auto percent = pfmt::pct (100.0f, false);

    addFloats (layout, { { "decay", "Decay", 0.2f, 20.0f, 0.01f, 1.0f, 4.0f, pfmt::unit (" s", 2) },
                         { "damping", "Damping", 0.0f, 1.0f, 0.001f, 1.0f, 0.35f, percent },
                         { "dispersion", "Dispersion", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "warmth", "Warmth", 0.0f, 1.0f, 0.001f, 1.0f, 0.15f, percent } });

    addChoice (layout, "material", "Material", materialNames, 0);

    layout.add (std::make_unique<juce::AudioParameterInt> (
        idOf ("density"), "Density", 1, 24, 12,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (pfmt::count (" strings"))));

    // Both text directions are installed here, so a typed note name can set the value as well as
    // display it. The range is 24 to 84 with a default of 48.
    layout.add (std::make_unique<juce::AudioParameterInt> (
        idOf ("rootNote"), "Root Note", 24, 84, 48,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (pfmt::noteName (3))
                                           .withValueFromStringFunction (pfmt::noteFromName (3))));

    // Default 4 selects "Pent Minor".
    addChoice (layout, "tuningSet", "Tuning Set", tuningSetNames, 4);
}

void addMixAndEffectParameters (Layout& layout)
{
    const auto percent = pfmt::pct (100.0f, false);

    // dryWet and morph run from 0 to 100 rather than 0 to 1, which matches the percent fields they
    // fill in the mix settings. delayFeedback stops at 0.9.
    addFloats (layout, { { "spreadOct", "Spread", 1.0f, 3.0f, 0.1f, 1.0f, 2.0f, pfmt::unit (" oct", 1) },
                         { "detuneCents", "Detune", 0.0f, 15.0f, 0.1f, 1.0f, 5.0f, pfmt::unit (" c", 1) },
                         { "retuneGlide", "Retune Glide", 20.0f, 500.0f, 1.0f, 1.0f, 120.0f, pfmt::unit (" ms", 0) },
                         { "driveIn", "Drive In", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, pfmt::dB (true) },
                         { "exciteTilt", "Excite Tilt", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f, pfmt::pct (100.0f, true) },
                         { "transientEmph", "Transients", 0.0f, 1.0f, 0.001f, 1.0f, 0.3f, percent },
                         { "width", "Width", 0.0f, 1.0f, 0.001f, 1.0f, 0.8f, percent },
                         { "dryWet", "Dry/Wet", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, pfmt::unit (" %", 0) },
                         { "morph", "Morph", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, pfmt::unit (" %", 0) },
                         { "outGain", "Out Gain", -24.0f, 6.0f, 0.1f, 1.0f, 0.0f, pfmt::dB (true) },
                         { "delayTime", "Delay Time", 20.0f, 2000.0f, 1.0f, 1.0f, 350.0f, pfmt::unit (" ms", 0) },
                         { "delayFeedback", "Delay Feedback", 0.0f, 0.9f, 0.001f, 1.0f, 0.35f, percent },
                         { "delayMix", "Delay Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "reverbMix", "Reverb Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "reverbSize", "Reverb Size", 0.0f, 1.0f, 0.001f, 1.0f, 0.65f, percent },
                         { "reverbDecay", "Reverb Decay", 0.1f, 60.0f, 0.1f, 0.5f, 8.0f, pfmt::unit (" s", 1) },
                         { "reverbDamping", "Reverb Damping", 0.0f, 1.0f, 0.001f, 1.0f, 0.15f, percent } });

    addBool (layout, "reverbFreeze", "Reverb Freeze", false);

    // exciteLP defaults to its 20000 Hz maximum, and the block update also caps it at the current
    // material's exciter low-pass ceiling.
    addFloats (layout, { { "exciteHP", "Excite HP", 20.0f, 2000.0f, 1.0f, 1.0f, 20.0f, pfmt::unit (" Hz", 0) },
                         { "exciteLP", "Excite LP", 500.0f, 20000.0f, 1.0f, 1.0f, 20000.0f, pfmt::hzKhz() },
                         { "bloom", "Bloom", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent } });

    addBool (layout, "stereoInput", "Stereo Input", true);
}

void addModulationParameters (Layout& layout)
{
    // Bipolar from -1 to 1, so the modulation can push its destination in either direction.
    addFloat (layout, { "modAmount", "Mod Amount", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f, pfmt::pct (100.0f, true) });
    addChoice (layout, "modDest", "Mod Dest", modDestinationNames, 0);
    // The default of 1 selects "Sync", which makes the block update ask the host play head for a
    // position.
    addChoice (layout, "modSync", "Mod Sync", { "Free", "Sync" }, 1);
    // A skew of 0.25 gives most of the control's travel to slow rates in the 0.01 to 30 Hz range.
    addFloat (layout, { "modRateHz", "Mod Rate", 0.01f, 30.0f, 0.001f, 0.25f, 1.0f, pfmt::unit (" Hz", 2) });
    // Default 5 is "1/4".
    addChoice (layout, "modDiv", "Mod Div", modDivisionNames, 5);
    addChoice (layout, "modDir", "Mod Dir", loopDirectionNames, 0);
}

void addCustomScaleParameters (Layout& layout)
{
    // Sixteen slots, each with a note choice and an octave int from -2 to 2. The IDs count from 0
    // (scaleNote0 to scaleNote15), while the display names count from 1 ("Scale Note 1" to "Scale
    // Note 16").
    for (int k = 0; k < 16; ++k)
    {
        const auto slot = juce::String (k);
        const auto number = juce::String (k + 1);
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf ("scaleNote" + slot), "Scale Note " + number,
                                                                  scaleNoteNames, 0));
        layout.add (std::make_unique<juce::AudioParameterInt> (idOf ("scaleOct" + slot), "Scale Oct " + number,
                                                               -2, 2, 0));
    }
}

void addTextureParameters (Layout& layout)
{
    const auto percent = pfmt::pct (100.0f, false);

    addBool (layout, "stringsOn", "Strings", true);
    addBool (layout, "textureOn", "Texture", false);
    addChoice (layout, "exciteSrc", "Excite Source", { "Input", "Texture", "Mix" }, 0);

    // texDecay (skew 0.4) and texCutoff (skew 0.25) weight their low ends. texCutoff defaults to
    // its 20000 Hz maximum, and texGate runs from -80 to 0 dB with a default of -40.
    addFloats (layout, { { "noteFollow", "Note Track", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, pfmt::unit (" %", 0) },
                         { "texDryWet", "Tex Dry/Wet", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, pfmt::unit (" %", 0) },
                         { "texAttack", "Tex Attack", 0.1f, 100.0f, 0.1f, 0.5f, 1.0f, pfmt::unit (" ms", 1) },
                         { "texHold", "Tex Hold", 0.0f, 500.0f, 1.0f, 1.0f, 40.0f, pfmt::unit (" ms", 0) },
                         { "texDecay", "Tex Decay", 5.0f, 2000.0f, 1.0f, 0.4f, 150.0f, pfmt::unit (" ms", 0) },
                         { "texGate", "Tex Gate", -80.0f, 0.0f, 0.1f, 1.0f, -40.0f, pfmt::dB (false) },
                         { "texCutoff", "Tex Cutoff", 20.0f, 20000.0f, 1.0f, 0.25f, 20000.0f, pfmt::hzKhz() },
                         { "texReso", "Tex Reso", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "texTune", "Tex Tune", -24.0f, 24.0f, 1.0f, 1.0f, 0.0f, pfmt::unit (" st", 0) },
                         { "texPan", "Tex Pan", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f, pfmt::pct (100.0f, true) },
                         { "texVariation", "Tex Variation", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "texToneFollow", "Tex Tone Follow", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "texPitchFollow", "Tex Pitch Follow", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, percent },
                         { "texSens", "Tex Sensitivity", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, percent },
                         { "texShape", "Tex Shape", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, percent } });

    addChoice (layout, "texMode", "Tex Mode", { "Trigger", "Flow" }, 0);
    addChoice (layout, "texLoopMode", "Tex Loop Mode", loopDirectionNames, 0);
}
} // namespace

// Appends the five groups in a fixed order, which sets the order of parameters in the layout.
juce::AudioProcessorValueTreeState::ParameterLayout SombrelProcessor::createParameterLayout()
{
    Layout layout;
    addStringParameters (layout);
    addMixAndEffectParameters (layout);
    addModulationParameters (layout);
    addCustomScaleParameters (layout);
    addTextureParameters (layout);
    return layout;
}
