/*
 * Turns a fixed table of preset designs into preset XML files. build walks designs() in order and
 * runs check on each design against parameterTable() and the rendered sample list, stopping at the
 * first design that fails. Each design that passes goes through writePreset, which emits a
 * VXPreset element whose attributes depend on the design's Form, then one PARAM per table entry
 * (the table default unless the design overrides it), then a 256-point MODCURVE. The running index
 * that build hands to writePreset counts every design, but only the user-save forms use it.
 */
#include "PresetContent.h"

#include <algorithm>
#include <cmath>

namespace
{
    // minimum and maximum form the inclusive range that check enforces. defaultValue is written by
    // writePreset when a design leaves the parameter unset.
    struct ParamDef
    {
        const char* id;
        double minimum, maximum, defaultValue;
    };

    // The plug-in's parameters in layout order, with plain ranges and defaults.
    // The tests check this against the processor's own layout.
    std::vector<ParamDef> parameterTable()
    {
        // Entries are written as PARAM children in table order: these 36, then 16 note/octave
        // pairs, then the 20-entry tail, making 88 in all.
        std::vector<ParamDef> p = {
            { "decay", 0.2, 20, 4 }, { "damping", 0, 1, 0.35 }, { "dispersion", 0, 1, 0 }, { "warmth", 0, 1, 0.15 },
            { "material", 0, 6, 0 }, { "density", 1, 24, 12 }, { "rootNote", 24, 84, 48 }, { "tuningSet", 0, 20, 4 },
            { "spreadOct", 1, 3, 2 }, { "detuneCents", 0, 15, 5 }, { "retuneGlide", 20, 500, 120 }, { "driveIn", -24, 24, 0 },
            { "exciteTilt", -1, 1, 0 }, { "transientEmph", 0, 1, 0.3 }, { "width", 0, 1, 0.8 }, { "dryWet", 0, 100, 35 },
            { "morph", 0, 100, 50 }, { "outGain", -24, 6, 0 }, { "delayTime", 20, 2000, 350 }, { "delayFeedback", 0, 0.9, 0.35 },
            { "delayMix", 0, 1, 0 }, { "reverbMix", 0, 1, 0 }, { "reverbSize", 0, 1, 0.65 }, { "reverbDecay", 0.1, 60, 8 },
            { "reverbDamping", 0, 1, 0.15 }, { "reverbFreeze", 0, 1, 0 }, { "exciteHP", 20, 2000, 20 }, { "exciteLP", 500, 20000, 20000 },
            { "bloom", 0, 1, 0 }, { "stereoInput", 0, 1, 1 }, { "modAmount", -1, 1, 0 }, { "modDest", 0, 16, 0 },
            { "modSync", 0, 1, 1 }, { "modRateHz", 0.01, 30, 1 }, { "modDiv", 0, 12, 5 }, { "modDir", 0, 2, 0 },
        };

        // The ids are static string literals because ParamDef keeps only a const char*. Pointers
        // into strings built inside this function would dangle once it returned.
        static const char* const noteIds[] = { "scaleNote0", "scaleNote1", "scaleNote2", "scaleNote3", "scaleNote4", "scaleNote5",
                                               "scaleNote6", "scaleNote7", "scaleNote8", "scaleNote9", "scaleNote10", "scaleNote11",
                                               "scaleNote12", "scaleNote13", "scaleNote14", "scaleNote15" };
        static const char* const octIds[] = { "scaleOct0", "scaleOct1", "scaleOct2", "scaleOct3", "scaleOct4", "scaleOct5",
                                              "scaleOct6", "scaleOct7", "scaleOct8", "scaleOct9", "scaleOct10", "scaleOct11",
                                              "scaleOct12", "scaleOct13", "scaleOct14", "scaleOct15" };
        // Note and octave ids interleave: scaleNote0, scaleOct0, scaleNote1, scaleOct1 and so on.
        for (int k = 0; k < 16; ++k)
        {
            p.push_back ({ noteIds[k], 0, 12, 0 });
            p.push_back ({ octIds[k], -2, 2, 0 });
        }

        const std::vector<ParamDef> tail = {
            { "stringsOn", 0, 1, 1 }, { "textureOn", 0, 1, 0 }, { "exciteSrc", 0, 2, 0 }, { "noteFollow", 0, 100, 0 },
            { "texDryWet", 0, 100, 50 }, { "texAttack", 0.1, 100, 1 }, { "texHold", 0, 500, 40 }, { "texDecay", 5, 2000, 150 },
            { "texGate", -80, 0, -40 }, { "texCutoff", 20, 20000, 20000 }, { "texReso", 0, 1, 0 }, { "texTune", -24, 24, 0 },
            { "texPan", -1, 1, 0 }, { "texVariation", 0, 1, 0 }, { "texToneFollow", 0, 1, 0 }, { "texPitchFollow", 0, 1, 0 },
            { "texSens", 0, 1, 0.5 }, { "texShape", 0, 1, 0.5 }, { "texMode", 0, 1, 0 }, { "texLoopMode", 0, 2, 0 },
        };
        p.insert (p.end(), tail.begin(), tail.end());
        return p;
    }

    // One override for a design. id must match a ParamDef id exactly, and value is in that
    // parameter's plain units.
    struct Setting
    {
        const char* id;
        double value;
    };

    // Shape of the 256-point modulation curve written into each preset's MODCURVE element.
    enum class Curve { sine, triangle, rampUp, rampDown, pulse, drift };

    enum class Form
    {
        factory,           // version 7.0, author and description of the old factory set
        userSave,          // version 3.0 with date and loop points
        userSaveHostState, // as userSave, with host-state attributes left on PARAMS
    };

    // sample must equal a rendered sample's fileName character for character, or check rejects the
    // design. settings may contain the same id more than once, and the later entry wins.
    struct PresetDesign
    {
        const char* name;
        Form form;
        const char* sample; // empty: no sample path
        Curve curve;
        std::vector<Setting> settings;
    };

    // Paths as the presets were saved on the machine they were made on.
    const juce::String kSourceSampleFolder ("D:\\dev\\fennmarrow\\Sombrel\\plugins\\Sombrel\\Samples\\");

    // Texture settings shared by the sample-driven presets.
    const std::vector<Setting> kFlowTexture = { { "textureOn", 1 }, { "texMode", 1 }, { "exciteSrc", 2 }, { "texAttack", 40 },
                                                { "texDecay", 900 }, { "texHold", 200 }, { "texGate", -55 } };
    // Compared with kFlowTexture, this set uses texMode 0, a much shorter attack, hold and decay,
    // and a higher gate, while keeping textureOn and exciteSrc the same.
    const std::vector<Setting> kTriggerTexture = { { "textureOn", 1 }, { "texMode", 0 }, { "exciteSrc", 2 }, { "texAttack", 1.5 },
                                                   { "texDecay", 400 }, { "texHold", 60 }, { "texGate", -42 } };

    // Places the base settings before the design's own ones. Because writePreset lets the last
    // matching setting win, an own setting overrides the shared one. For example, Driftwood Knock
    // gets exciteSrc 2 from kTriggerTexture and its own exciteSrc 1, and 1 is what gets written.
    std::vector<Setting> with (const std::vector<Setting>& base, std::vector<Setting> own)
    {
        own.insert (own.begin(), base.begin(), base.end());
        return own;
    }

    // List order fixes both the order in which files are appended and the index each design
    // receives. Each name also becomes the file name, with .xml added.
    std::vector<PresetDesign> designs()
    {
        return {
            { "Akebono Mist", Form::factory, "SOMBREL EDIT (9).flac", Curve::sine,
              with (kFlowTexture, { { "tuningSet", 19 }, { "rootNote", 50 }, { "decay", 9 }, { "damping", 0.3 }, { "density", 14 },
                                    { "dryWet", 60 }, { "reverbMix", 0.55 }, { "reverbSize", 0.8 }, { "reverbDecay", 9 },
                                    { "texDryWet", 45 }, { "texCutoff", 6000 }, { "modDest", 13 }, { "modAmount", 0.3 },
                                    { "modSync", 0 }, { "modRateHz", 0.07 }, { "material", 5 } }) },
            { "Black Tide", Form::factory, "P19_black_tide_drone_LOOP.wav", Curve::drift,
              with (kFlowTexture, { { "tuningSet", 6 }, { "rootNote", 33 }, { "decay", 14 }, { "damping", 0.55 }, { "warmth", 0.35 },
                                    { "material", 4 }, { "dryWet", 70 }, { "texCutoff", 2500 }, { "reverbMix", 0.6 },
                                    { "reverbDecay", 12 }, { "reverbSize", 0.85 }, { "width", 0.9 }, { "modDest", 2 },
                                    { "modAmount", 0.25 }, { "modSync", 0 }, { "modRateHz", 0.05 }, { "outGain", -3 } }) },
            { "Cathedral of Texture", Form::factory, "P02_cathedral_bowed_fifth_F2_LOOP.wav", Curve::triangle,
              with (kFlowTexture, { { "tuningSet", 6 }, { "rootNote", 41 }, { "decay", 12 }, { "damping", 0.4 }, { "spreadOct", 3 },
                                    { "dryWet", 65 }, { "reverbMix", 0.65 }, { "reverbSize", 0.9 }, { "reverbDecay", 14 },
                                    { "reverbDamping", 0.35 }, { "texDryWet", 55 }, { "modDest", 6 }, { "modAmount", 0.2 },
                                    { "modSync", 1 }, { "modDiv", 2 }, { "outGain", -3 } }) },
            { "Cinder Veil", Form::userSaveHostState, "SOMBREL EDIT (58).flac", Curve::pulse,
              with (kTriggerTexture, { { "tuningSet", 2 }, { "rootNote", 45 }, { "decay", 7 }, { "dispersion", 0.2 },
                                       { "delayMix", 0.2 }, { "delayTime", 480 }, { "delayFeedback", 0.4 }, { "dryWet", 55 },
                                       { "reverbMix", 0.35 }, { "warmth", 0.3 }, { "texCutoff", 5200 }, { "texReso", 0.2 }, { "outGain", 3 } }) },
            { "Driftwood Knock", Form::factory, "P10_driftwood_knock_A2_rr1.wav", Curve::rampDown,
              with (kTriggerTexture, { { "tuningSet", 3 }, { "rootNote", 45 }, { "decay", 3.5 }, { "damping", 0.5 },
                                       { "material", 6 }, { "transientEmph", 0.6 }, { "dryWet", 55 }, { "reverbMix", 0.3 },
                                       { "texVariation", 0.35 }, { "exciteSrc", 1 }, { "outGain", -3 } }) },
            { "Dub Cells", Form::factory, "P06_dub_cells_stab_C4.wav", Curve::pulse,
              with (kTriggerTexture, { { "tuningSet", 2 }, { "rootNote", 48 }, { "decay", 4 }, { "delayMix", 0.35 },
                                       { "delayTime", 375 }, { "delayFeedback", 0.55 }, { "dryWet", 50 }, { "reverbMix", 0.25 },
                                       { "texCutoff", 3500 }, { "texReso", 0.35 }, { "modDest", 13 }, { "modAmount", 0.4 },
                                       { "modSync", 1 }, { "modDiv", 6 }, { "outGain", -3 } }) },
            { "Ember Birds", Form::factory, "P12_ember_spark_rr1.wav", Curve::drift,
              with (kTriggerTexture, { { "tuningSet", 3 }, { "rootNote", 64 }, { "decay", 5 }, { "material", 5 },
                                       { "texVariation", 0.6 }, { "texTune", 12 }, { "dryWet", 50 }, { "reverbMix", 0.45 },
                                       { "delayMix", 0.2 }, { "delayTime", 260 }, { "width", 1 }, { "outGain", 4 } }) },
            { "Glacier Drift II", Form::userSaveHostState, "", Curve::sine,
              { { "tuningSet", 15 }, { "rootNote", 52 }, { "decay", 16 }, { "damping", 0.15 }, { "reverbMix", 0.7 },
                { "reverbSize", 0.95 }, { "reverbDecay", 20 }, { "width", 1 }, { "dryWet", 60 }, { "modDest", 1 },
                { "modAmount", 0.3 }, { "modSync", 0 }, { "modRateHz", 0.1 } } },
            { "Glacier Drift", Form::factory, "", Curve::sine,
              { { "tuningSet", 1 }, { "rootNote", 55 }, { "decay", 14 }, { "damping", 0.2 }, { "reverbMix", 0.6 },
                { "reverbSize", 0.9 }, { "reverbDecay", 16 }, { "width", 0.95 }, { "dryWet", 55 }, { "dispersion", 0.1 } } },
            { "Glass Vermin", Form::factory, "P18_glass_vermin_shard.wav", Curve::rampUp,
              with (kTriggerTexture, { { "tuningSet", 14 }, { "rootNote", 72 }, { "decay", 2.5 }, { "material", 5 },
                                       { "dispersion", 0.5 }, { "texPitchFollow", 0.3 }, { "dryWet", 50 }, { "reverbMix", 0.3 },
                                       { "exciteHP", 300 }, { "outGain", -3 } }) },
            { "Harp of Glass", Form::factory, "P13_harp_of_glass_bell_C5.wav", Curve::triangle,
              with (kTriggerTexture, { { "tuningSet", 1 }, { "rootNote", 60 }, { "decay", 6 }, { "material", 5 },
                                       { "dryWet", 55 }, { "reverbMix", 0.45 }, { "reverbSize", 0.7 }, { "texDryWet", 60 } }) },
            { "Hollow Sun", Form::userSaveHostState, "New Sample 33_2LOOP.wav", Curve::sine,
              with (kFlowTexture, { { "tuningSet", 8 }, { "rootNote", 45 }, { "decay", 10 }, { "dryWet", 60 },
                                    { "reverbMix", 0.5 }, { "reverbSize", 0.75 }, { "warmth", 0.25 }, { "outGain", -3 } }) },
            { "Kurd Handpan Drone", Form::factory, "P16_kurd_handpan_C3.wav", Curve::triangle,
              with (kTriggerTexture, { { "tuningSet", 20 }, { "rootNote", 48 }, { "decay", 7 }, { "material", 3 },
                                       { "dryWet", 55 }, { "reverbMix", 0.4 }, { "texDryWet", 55 } }) },
            { "Lydian Bells", Form::factory, "P15_lydian_steel_bell_C4.wav", Curve::sine,
              with (kTriggerTexture, { { "tuningSet", 15 }, { "rootNote", 60 }, { "decay", 8 }, { "material", 3 },
                                       { "dryWet", 55 }, { "reverbMix", 0.45 }, { "delayMix", 0.15 } }) },
            { "Marble Tide", Form::userSaveHostState, "SOMBREL EDIT (2).flac", Curve::sine,
              with (kFlowTexture, { { "tuningSet", 16 }, { "rootNote", 50 }, { "decay", 9 }, { "dryWet", 60 },
                                    { "reverbMix", 0.5 }, { "material", 1 }, { "modDest", 15 }, { "modAmount", 0.5 },
                                    { "modSync", 0 }, { "modRateHz", 0.12 } }) },
            { "Paper Wind Drone", Form::userSave, "P11_paper_wind_drone_LOOP.wav", Curve::drift,
              with (kFlowTexture, { { "tuningSet", 4 }, { "rootNote", 45 }, { "decay", 11 }, { "dryWet", 60 },
                                    { "texCutoff", 4000 }, { "reverbMix", 0.5 }, { "reverbSize", 0.8 } }) },
            { "Pulse Garden", Form::factory, "P05_pulse_garden_drop_C4.wav", Curve::pulse,
              with (kTriggerTexture, { { "tuningSet", 3 }, { "rootNote", 60 }, { "decay", 5 }, { "dryWet", 50 },
                                       { "modDest", 3 }, { "modAmount", 0.4 }, { "modSync", 1 }, { "modDiv", 6 },
                                       { "delayMix", 0.25 }, { "delayTime", 300 } }) },
            { "Fenn Meridian", Form::userSave, "P13_glass_C5 - Marker #2.wav", Curve::sine,
              with (kTriggerTexture, { { "tuningSet", 1 }, { "rootNote", 60 }, { "decay", 7 }, { "material", 5 },
                                       { "dryWet", 55 }, { "reverbMix", 0.5 } }) },
            { "River Glass", Form::factory, "P09_river_glass_stream_LOOP.wav", Curve::drift,
              with (kFlowTexture, { { "tuningSet", 1 }, { "rootNote", 64 }, { "decay", 6 }, { "material", 5 },
                                    { "dryWet", 55 }, { "reverbMix", 0.4 }, { "texCutoff", 9000 } }) },
            { "Slow Machine", Form::factory, "P08_slow_machine_woodblock.wav", Curve::rampUp,
              with (kTriggerTexture, { { "tuningSet", 18 }, { "rootNote", 45 }, { "decay", 4 }, { "delayMix", 0.3 },
                                       { "delayTime", 500 }, { "delayFeedback", 0.45 }, { "dryWet", 50 }, { "exciteSrc", 1 } }) },
            { "Tarafs Mist", Form::factory, "P03_tarafs_santur_pluck_D3.wav", Curve::sine,
              with (kTriggerTexture, { { "tuningSet", 5 }, { "rootNote", 50 }, { "decay", 6 }, { "dryWet", 55 },
                                       { "reverbMix", 0.4 }, { "material", 3 } }) },
            { "Tectonic Sub", Form::factory, "P04_tectonic_sub_E2_LOOP.wav", Curve::triangle,
              with (kFlowTexture, { { "tuningSet", 6 }, { "rootNote", 40 }, { "decay", 8 }, { "damping", 0.6 },
                                    { "warmth", 0.5 }, { "material", 4 }, { "dryWet", 55 }, { "outGain", -5 } }) },
            { "Tomb Resonance", Form::factory, "", Curve::drift,
              { { "tuningSet", 2 }, { "rootNote", 36 }, { "decay", 18 }, { "damping", 0.7 }, { "material", 4 },
                { "reverbMix", 0.65 }, { "reverbSize", 0.9 }, { "reverbDecay", 18 }, { "dryWet", 60 }, { "warmth", 0.4 } } },
            { "Umber Bells", Form::factory, "P07_umber_bell_pluck_G4.wav", Curve::sine,
              with (kTriggerTexture, { { "tuningSet", 3 }, { "rootNote", 55 }, { "decay", 6 }, { "material", 4 },
                                       { "dryWet", 55 }, { "reverbMix", 0.4 } }) },
            { "Velvet Static", Form::userSaveHostState, "SOMBREL EDIT (7).flac", Curve::drift,
              with (kFlowTexture, { { "tuningSet", 2 }, { "rootNote", 48 }, { "decay", 8 }, { "texReso", 0.3 },
                                    { "texCutoff", 3000 }, { "dryWet", 55 }, { "reverbMix", 0.45 } }) },
            { "Whole Tone Wraith", Form::factory, "P20_whole_tone_wraith_pad_C4.wav", Curve::sine,
              with (kFlowTexture, { { "tuningSet", 17 }, { "rootNote", 60 }, { "decay", 12 }, { "dryWet", 60 },
                                    { "reverbMix", 0.6 }, { "reverbSize", 0.85 }, { "reverbDecay", 12 },
                                    { "outGain", -4 } }) },
        };
    }

    // t = j / 256 steps through one period for j in 0..255 without repeating the end point. For
    // example, sine at j = 64 gives t = 0.25 and a value of 1.0, and triangle at j = 128 gives t =
    // 0.5 and a value of 1.0. pulse runs two periods and uses tanh(8·sin) to push them toward a
    // square wave. drift stays within 0.5 ± (0.3 + 0.15), that is 0.05 to 0.95.
    float curvePoint (Curve shape, int j)
    {
        const double t = j / 256.0;
        switch (shape)
        {
            case Curve::sine:     return (float) (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * t));
            case Curve::triangle: return (float) (t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t);
            case Curve::rampUp:   return (float) t;
            case Curve::rampDown: return (float) (1.0 - t);
            case Curve::pulse:    return (float) (0.5 + 0.5 * std::tanh (8.0 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * t)));
            case Curve::drift:
            default:
                return (float) (0.5 + 0.3 * std::sin (juce::MathConstants<double>::twoPi * t)
                                + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * t + 1.3));
        }
    }

    // Produces 256 comma-separated values, each clamped to 0..1 and formatted to three decimal
    // places.
    juce::String curveText (Curve shape)
    {
        juce::StringArray points;
        for (int j = 0; j < 256; ++j)
            points.add (juce::String (juce::jlimit (0.0f, 1.0f, curvePoint (shape, j)), 3));
        return points.joinIntoString (",");
    }

    // Linear, case-sensitive search. The returned pointer points into samples and stays valid only
    // while that vector does.
    const PresetContent::SampleInfo* findSample (const std::vector<PresetContent::SampleInfo>& samples, const juce::String& name)
    {
        for (const auto& s : samples)
            if (s.fileName == name)
                return &s;
        return nullptr;
    }

    // A design that names an unknown parameter or sample, or a value outside its range,
    // would reach users as a preset that quietly sounds other than designed.
    juce::Result check (const PresetDesign& design, const std::vector<PresetContent::SampleInfo>& samples)
    {
        const juce::String name (design.name);
        if (juce::String (design.sample).isNotEmpty() && findSample (samples, design.sample) == nullptr)
            return juce::Result::fail (name + ": no sample named " + design.sample);

        const auto table = parameterTable();
        for (const auto& setting : design.settings)
        {
            // The ids are compared as juce::String because comparing two const char* values would
            // compare addresses rather than text.
            const auto def = std::find_if (table.begin(), table.end(), [&] (const ParamDef& d) { return juce::String (d.id) == setting.id; });
            if (def == table.end())
                return juce::Result::fail (name + ": no parameter " + setting.id);
            if (! (setting.value >= def->minimum && setting.value <= def->maximum))
                return juce::Result::fail (name + ": " + setting.id + " = " + juce::String (setting.value) + " is out of range");
        }
        return juce::Result::ok();
    }

    juce::MemoryBlock writePreset (const PresetDesign& design, const std::vector<PresetContent::SampleInfo>& samples, int index)
    {
        // Both user-save forms share the user-save header. Only userSaveHostState adds the extra
        // PARAMS attributes below.
        const bool userSave = design.form != Form::factory;
        const juce::String sampleName (design.sample);
        const auto* sample = findSample (samples, sampleName);

        // The stored path joins the fixed source folder with the sample's file name. Designs
        // without a sample get an empty path.
        const juce::String samplePath = sampleName.isEmpty() ? juce::String() : kSourceSampleFolder + sampleName;
        // A negative loopStart is clamped to 0, and a loopEnd of 0 or less means the sample's full
        // length. For example, a 96000-sample file with loopEnd 0 writes 0 and 96000. With no
        // sample, both values are 0.
        const int loopStart = sample == nullptr ? 0 : juce::jmax (0, sample->loopStart);
        const int loopEnd = sample == nullptr ? 0 : (sample->loopEnd > 0 ? sample->loopEnd : sample->length);

        juce::XmlElement root ("VXPreset");
        root.setAttribute ("presetName", design.name);
        // Among the user saves, only this design keeps the factory author and description. The
        // other user saves write both attributes as empty strings.
        const bool keepsFactoryAuthor = juce::String (design.name) == "Paper Wind Drone";
        root.setAttribute ("author", userSave && ! keepsFactoryAuthor ? "" : "Fenn Marrow");
        root.setAttribute ("description", userSave && ! keepsFactoryAuthor ? "" : "Ambient");
        root.setAttribute ("version", userSave ? "3.0" : "7.0");

        if (userSave)
        {
            // Saves made on evenings in spring 2026, one a few days after the other.
            root.setAttribute ("date", juce::String (3 + 2 * index % 26) + " Apr 2026 " + juce::String (18 + index % 5) + ":"
                                           + juce::String (7 * index % 60).paddedLeft ('0', 2));
            root.setAttribute ("texSamplePath", samplePath);
            root.setAttribute ("texLoopStart", loopStart);
            root.setAttribute ("texLoopEnd", loopEnd);
        }
        else if (samplePath.isNotEmpty())
        {
            root.setAttribute ("texSamplePath", samplePath);
        }

        // Every preset gets PARAMS. Only userSaveHostState adds editor size, current preset and
        // loop attributes to it.
        auto* params = root.createNewChildElement ("PARAMS");
        if (design.form == Form::userSaveHostState)
        {
            params->setAttribute ("editorWidth", 1000);
            params->setAttribute ("editorHeight", 600);
            params->setAttribute ("currentPreset", design.name);
            // Three of these sessions still had a sample path in their restored state.
            const juce::String name (design.name);
            // These three also carry a texSamplePath on PARAMS. Glacier Drift II has no sample of
            // its own, so it falls back to the paper wind drone file name.
            if (name == "Cinder Veil" || name == "Marble Tide" || name == "Glacier Drift II")
                params->setAttribute ("texSamplePath", kSourceSampleFolder + (samplePath.isEmpty() ? "P11_paper_wind_drone_LOOP.wav" : sampleName));
            params->setAttribute ("texLoopStart", loopStart);
            params->setAttribute ("texLoopEnd", loopEnd);
        }

        // For each parameter, the last setting with a matching id is the one that counts, so every
        // file holds all table entries in table order with defaults filled in.
        for (const auto& def : parameterTable())
        {
            double value = def.defaultValue;
            for (const auto& s : design.settings)
                if (juce::String (s.id) == def.id)
                    value = s.value;
            auto* param = params->createNewChildElement ("PARAM");
            param->setAttribute ("id", def.id);
            param->setAttribute ("value", juce::String (value));
        }

        // MODCURVE is added after PARAMS, so it comes last among the root's children.
        root.createNewChildElement ("MODCURVE")->setAttribute ("v", curveText (design.curve));

        juce::MemoryOutputStream out;
        root.writeTo (out);
        return out.getMemoryBlock();
    }
}

namespace PresetContent
{
// Appends one file per design to files. If a design fails its check, that failure is returned, and
// the files appended before it stay in the vector.
juce::Result build (const std::vector<SampleInfo>& samples, std::vector<ContentFile>& files)
{
    int index = 0;
    for (const auto& design : designs())
    {
        if (const auto checked = check (design, samples); checked.failed())
            return checked;
        // index++ is post-increment, so the first design gets 0. It advances for factory designs
        // too, which means a user save's date fields depend on its position in the whole list.
        files.push_back ({ juce::String (design.name) + ".xml", writePreset (design, samples, index++) });
    }
    return juce::Result::ok();
}
}
