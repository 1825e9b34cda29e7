/*
 * Holds the factory preset table and turns one row into a parameter state. Rows come in three
 * shapes: string rows built by stringRow, gated rows built by heldBackRow, and rows spelled out in
 * full. All three are positional, so each value must sit at its field's place in FactoryPresetDef.
 * applyFactoryPresetDef walks a fixed list of id and value pairs and hands each pair to
 * setStateParam, which edits the PARAM children of the given tree in place.
 */
#include "content/FactoryPresetDefs.h"

namespace
{
    // The first twelve rows share everything but their string and excitation settings.
    constexpr FactoryPresetDef stringRow (const char* name, int tuningSet, int rootNote, float spreadOct, int density,
                                          float detuneCents, float decay, float damping, float dispersion, float warmth,
                                          float driveIn, float exciteTilt, float transientEmph, float width, float retuneGlide)
    {
        // Positional, in FactoryPresetDef order. After transientEmph come the shared values: an
        // excitation band of 20 to 20000, no bloom, material 0, and extraA 0 so the row passes the
        // gate. The row is fully wet with outGain 0, stereo input is on, and reverb mix, delay mix
        // and mod amount are 0. Width and retuneGlide are slotted back in at their own places.
        return { name, tuningSet, rootNote, spreadOct, density, detuneCents, decay, damping, dispersion, warmth,
                 driveIn, exciteTilt, transientEmph, 20.0f, 20000.0f, 0.0f, 0, 0.0f, 0.0f, 0.6f, width, 100.0f, 0.0f, 1,
                 retuneGlide, 0.0f, 0.65f, 8.0f, 0.15f, 0.0f, 350.0f, 0.35f, 0, 0.0f, 1.0f, 1, 5, 0 };
    }

    // Rows held back from installation (extraA at or above the gate).
    constexpr FactoryPresetDef heldBackRow (const char* name, int tuningSet, int rootNote, float decay, float damping,
                                            int material, float extraA)
    {
        // Fixes spreadOct 2, density 14, a 60 to 12000 excitation band, bloom 0.2, dryWet 70,
        // reverb mix 0.4 and delay mix 0.15; only tuning, root, decay, damping, material and
        // extraA vary. Every call in the table passes extraA of 0.28 or more, so under the
        // header's gate none of these rows is installed.
        return { name, tuningSet, rootNote, 2.0f, 14, 5.0f, decay, damping, 0.1f, 0.15f, 0.0f, 0.0f, 0.4f, 60.0f, 12000.0f,
                 0.2f, material, extraA, 0.4f, 0.6f, 0.8f, 70.0f, 0.0f, 1, 150.0f, 0.4f, 0.7f, 6.0f, 0.4f, 0.15f, 400.0f,
                 0.3f, 0, 0.0f, 1.0f, 1, 5, 0 };
    }
}

// Forty-two rows: twelve string rows, eight spelled out in full and twenty-two held back. The full
// rows carry extraA between 0.05 and 0.22, under the 0.25 gate, so together with the string rows'
// 0, twenty rows qualify. A row added by hand must list all 38 fields in header order, since a
// shorter list still compiles and zero-fills the rest.
const std::array<FactoryPresetDef, 42> kFactoryPresetDefs { {
    stringRow ("Sitar Tarafs", 5, 50, 2.0f, 13, 6.0f, 5.0f, 0.3f, 0.1f, 0.15f, 0.0f, 0.2f, 0.4f, 0.7f, 120.0f),
    stringRow ("Piano Pedal", 7, 48, 2.5f, 24, 3.0f, 6.0f, 0.4f, 0.55f, 0.1f, 0.0f, 0.0f, 0.2f, 0.85f, 120.0f),
    stringRow ("Crystal Drone", 6, 60, 3.0f, 6, 2.0f, 12.0f, 0.15f, 0.05f, 0.05f, 3.0f, 0.4f, 0.0f, 0.6f, 200.0f),
    stringRow ("Fifth Halo", 6, 48, 3.0f, 8, 5.0f, 8.0f, 0.35f, 0.0f, 0.15f, 0.0f, 0.0f, 0.1f, 0.8f, 150.0f),
    stringRow ("Vocal Shimmer", 1, 60, 1.5f, 10, 4.0f, 4.0f, 0.25f, 0.0f, 0.1f, 2.0f, 0.5f, 0.1f, 0.75f, 100.0f),
    stringRow ("Drum Tuner", 4, 45, 2.0f, 8, 3.0f, 2.5f, 0.4f, 0.0f, 0.2f, 4.0f, 0.0f, 0.9f, 0.65f, 60.0f),
    stringRow ("Dark Strings", 2, 45, 2.0f, 14, 6.0f, 7.0f, 0.7f, 0.1f, 0.3f, 0.0f, -0.5f, 0.2f, 0.8f, 150.0f),
    stringRow ("Glass Sympathies", 3, 64, 2.0f, 8, 2.0f, 9.0f, 0.1f, 0.2f, 0.05f, 0.0f, 0.6f, 0.1f, 0.7f, 120.0f),
    stringRow ("Deep Cathedral", 6, 36, 3.0f, 8, 4.0f, 15.0f, 0.5f, 0.0f, 0.25f, 2.0f, -0.3f, 0.0f, 0.9f, 300.0f),
    stringRow ("Koto Garden", 3, 50, 2.0f, 10, 5.0f, 3.0f, 0.45f, 0.05f, 0.2f, 0.0f, 0.1f, 0.5f, 0.7f, 80.0f),
    stringRow ("Tape Choir", 0, 48, 1.0f, 12, 8.0f, 5.0f, 0.55f, 0.0f, 0.4f, 0.0f, -0.2f, 0.1f, 0.85f, 250.0f),
    stringRow ("Aurora Veil", 1, 53, 2.0f, 16, 7.0f, 10.0f, 0.2f, 0.35f, 0.1f, 0.0f, 0.3f, 0.0f, 0.95f, 200.0f),
    { "Glowing Void", 2, 48, 2.0f, 18, 8.0f, 12.0f, 0.35f, 0.15f, 0.1f, 2.0f, 0.1f, 0.3f, 80.0f, 8000.0f, 0.25f, 0, 0.05f, 0.4f, 0.6f, 0.65f, 65.0f, -3.0f, 0, 400.0f, 0.8f, 0.85f, 8.0f, 0.5f, 0.35f, 1200.0f, 0.4f, 13, 0.3f, 0.08f, 0, 3, 0 },
    heldBackRow ("Bell Meditation", 1, 60, 9.0f, 0.2f, 4, 0.62f),
    heldBackRow ("Breathing Steel", 3, 52, 7.0f, 0.3f, 3, 0.55f),
    { "Nylon Drift", 4, 50, 3.0f, 20, 10.0f, 11.0f, 0.65f, 0.2f, 0.2f, 0.0f, -0.3f, 0.15f, 40.0f, 6000.0f, 0.35f, 1, 0.12f, 0.4f, 0.6f, 0.8f, 75.0f, -1.0f, 1, 500.0f, 0.85f, 0.9f, 10.0f, 0.55f, 0.5f, 1600.0f, 0.5f, 12, 0.4f, 0.05f, 0, 3, 2 },
    heldBackRow ("Felt Vibraphone", 1, 60, 3.5f, 0.5f, 6, 0.71f),
    heldBackRow ("Vibraphone Glow", 1, 60, 5.0f, 0.35f, 3, 0.66f),
    heldBackRow ("Crystal Bell Pad", 15, 64, 11.0f, 0.15f, 5, 0.48f),
    heldBackRow ("Bronze Strike", 2, 43, 6.0f, 0.4f, 4, 0.83f),
    heldBackRow ("Shimmering Plate", 8, 55, 8.0f, 0.2f, 3, 0.59f),
    heldBackRow ("Deep Gong", 6, 31, 16.0f, 0.45f, 4, 0.77f),
    { "Koto Bloom", 3, 60, 2.5f, 18, 8.0f, 6.5f, 0.35f, 0.12f, 0.18f, -3.0f, -0.15f, 0.55f, 140.0f, 8400.0f, 0.42f, 6, 0.08f, 0.4f, 0.6f, 0.72f, 68.0f, 2.0f, 0, 320.0f, 0.48f, 0.56f, 4.2f, 0.58f, 0.18f, 580.0f, 0.32f, 13, 0.35f, 0.31f, 0, 3, 0 },
    { "Sitar Breath", 5, 55, 2.2f, 20, 12.0f, 5.8f, 0.42f, 0.28f, 0.14f, 2.0f, 0.08f, 0.72f, 110.0f, 9200.0f, 0.38f, 3, 0.1f, 0.4f, 0.6f, 0.64f, 55.0f, 0.0f, 1, 280.0f, 0.52f, 0.62f, 5.1f, 0.45f, 0.22f, 420.0f, 0.28f, 5, 0.52f, 0.58f, 0, 3, 0 },
    { "Harp Ascent", 1, 64, 2.8f, 16, 5.0f, 4.2f, 0.28f, 0.08f, 0.06f, 1.0f, 0.42f, 0.68f, 200.0f, 11000.0f, 0.25f, 1, 0.15f, 0.4f, 0.6f, 0.85f, 62.0f, 3.0f, 1, 200.0f, 0.38f, 0.48f, 3.1f, 0.68f, 0.14f, 340.0f, 0.22f, 2, 0.48f, 0.22f, 0, 3, 2 },
    { "Gut Meditation", 10, 48, 1.8f, 14, 6.0f, 8.2f, 0.65f, 0.06f, 0.22f, -6.0f, -0.32f, 0.28f, 80.0f, 7200.0f, 0.58f, 2, 0.2f, 0.4f, 0.6f, 0.58f, 72.0f, 1.0f, 0, 480.0f, 0.68f, 0.72f, 6.8f, 0.52f, 0.26f, 620.0f, 0.42f, 13, 0.28f, 0.14f, 0, 3, 0 },
    heldBackRow ("Bronze Shimmer", 3, 48, 7.0f, 0.3f, 4, 0.28f),
    heldBackRow ("Kick Halo", 6, 36, 2.0f, 0.6f, 2, 0.9f),
    heldBackRow ("Snare Veil", 0, 50, 1.5f, 0.5f, 0, 0.88f),
    heldBackRow ("Tom Bell Ring", 4, 45, 3.0f, 0.4f, 4, 0.81f),
    heldBackRow ("Cymbal Echo Veil", 14, 72, 4.0f, 0.25f, 5, 0.95f),
    heldBackRow ("Woodblock Bloom", 3, 57, 1.8f, 0.55f, 6, 0.69f),
    heldBackRow ("Pythagorean Bells", 11, 60, 8.0f, 0.2f, 3, 0.44f),
    { "Slendro Field", 12, 52, 2.5f, 22, 8.0f, 4.2f, 0.2f, 0.15f, 0.12f, 0.0f, 0.2f, 0.08f, 150.0f, 8000.0f, 0.1f, 3, 0.18f, 0.4f, 0.6f, 0.85f, 72.0f, -1.0f, 1, 200.0f, 0.35f, 0.65f, 4.8f, 0.4f, 0.22f, 620.0f, 0.42f, 2, 0.45f, 0.12f, 0, 3, 2 },
    heldBackRow ("Quarter-Tone Glass", 14, 64, 6.0f, 0.15f, 5, 0.52f),
    { "Pelog Shadows", 13, 45, 2.0f, 14, 5.0f, 3.8f, 0.55f, 0.1f, 0.18f, -2.0f, -0.6f, 0.05f, 60.0f, 5500.0f, 0.2f, 2, 0.22f, 0.4f, 0.6f, 0.5f, 58.0f, 0.0f, 0, 280.0f, 0.3f, 0.55f, 3.5f, 0.65f, 0.1f, 450.0f, 0.2f, 12, 0.35f, 0.06f, 0, 3, 0 },
    heldBackRow ("Just Plate Bloom", 10, 53, 9.0f, 0.25f, 3, 0.47f),
    heldBackRow ("Void Breath", 4, 38, 14.0f, 0.5f, 0, 0.73f),
    heldBackRow ("Pulsing Lattice", 8, 48, 5.0f, 0.3f, 1, 0.86f),
    heldBackRow ("Submerged Membrane", 2, 40, 10.0f, 0.65f, 6, 0.64f),
    heldBackRow ("Shattered Glass", 14, 76, 3.0f, 0.1f, 5, 0.92f),
    heldBackRow ("Haunted Bronze", 2, 41, 12.0f, 0.45f, 4, 0.79f),
} };

// Kept out of the table and written with its own noteFollow of 70. Its extras are all 0, it is
// fully wet with reverb mix 0.4, and its excitation band runs from 120 to 11000.
const FactoryPresetDef kHarpTrackerDef { "Harp Tracker", 3, 48, 2.5f, 14, 4.0f, 3.5f, 0.28f, 0.05f, 0.08f, 1.0f, 0.3f, 0.6f,
                                         120.0f, 11000.0f, 0.2f, 1, 0.0f, 0.0f, 0.0f, 0.8f, 100.0f, 0.0f, 1, 100.0f,
                                         0.4f, 0.6f, 4.0f, 0.5f, 0.15f, 400.0f, 0.25f, 0, 0.0f, 1.0f, 1, 5, 0 };

// Same layout as the harp definition but pitched lower: root 36, material 2, a 40 to 7000 band,
// and noteFollow 80 when written.
const FactoryPresetDef kBassTrackerDef { "Bass Tracker", 4, 36, 2.5f, 12, 6.0f, 6.0f, 0.4f, 0.1f, 0.2f, 2.0f, -0.2f, 0.4f,
                                         40.0f, 7000.0f, 0.3f, 2, 0.0f, 0.0f, 0.0f, 0.75f, 100.0f, 0.0f, 1, 150.0f,
                                         0.6f, 0.75f, 7.0f, 0.5f, 0.25f, 600.0f, 0.35f, 0, 0.0f, 1.0f, 1, 5, 0 };

void setStateParam (juce::ValueTree& state, const juce::String& paramId, float value)
{
    // Searches only the direct children for the first one whose "id" equals paramId; nested trees
    // are not looked into.
    auto param = state.getChildWithProperty ("id", paramId);
    // An id the state lacks yields an invalid tree, so the value is dropped without error. The
    // change passes no undo manager and so cannot be undone.
    if (param.isValid())
        param.setProperty ("value", value, nullptr);
}

void applyFactoryPresetDef (juce::ValueTree& state, const FactoryPresetDef& def, float noteFollow)
{
    // Int fields are cast to float because every value goes through the same float setter. The
    // name and the three extra fields are left out. The last five pairs are fixed for every row;
    // for example, morph is 50 whatever the row says.
    const std::pair<const char*, float> values[] = {
        { "decay", def.decay },
        { "damping", def.damping },
        { "dispersion", def.dispersion },
        { "warmth", def.warmth },
        { "density", (float) def.density },
        { "rootNote", (float) def.rootNote },
        { "tuningSet", (float) def.tuningSet },
        { "spreadOct", def.spreadOct },
        { "detuneCents", def.detuneCents },
        { "retuneGlide", def.retuneGlide },
        { "driveIn", def.driveIn },
        { "exciteTilt", def.exciteTilt },
        { "transientEmph", def.transientEmph },
        { "width", def.width },
        { "exciteHP", def.exciteHP },
        { "exciteLP", def.exciteLP },
        { "bloom", def.bloom },
        { "material", (float) def.material },
        { "dryWet", def.dryWet },
        { "outGain", def.outGain },
        { "stereoInput", (float) def.stereoInput },
        { "reverbMix", def.reverbMix },
        { "reverbSize", def.reverbSize },
        { "reverbDecay", def.reverbDecay },
        { "reverbDamping", def.reverbDamping },
        { "delayMix", def.delayMix },
        { "delayTime", def.delayTime },
        { "delayFeedback", def.delayFeedback },
        { "modDest", (float) def.modDest },
        { "modAmount", def.modAmount },
        { "modRateHz", def.modRateHz },
        { "modSync", (float) def.modSync },
        { "modDiv", (float) def.modDiv },
        { "modDir", (float) def.modDir },
        { "stringsOn", 1.0f },
        { "textureOn", 0.0f },
        { "exciteSrc", 0.0f },
        { "morph", 50.0f },
        { "noteFollow", noteFollow },
    };

    // Each pair is looked up on its own, so a state lacking some ids keeps its prior values for
    // those while the rest are still written.
    for (const auto& [paramId, value] : values)
        setStateParam (state, paramId, value);
}
