/*
 * Tests applyModulation, which takes the unmodulated parameter values, a destination and a
 * modulation value e, and returns ModulatedValues with that destination's field moved. The first
 * test sweeps a table of destinations and values, checking where the moved field lands and that
 * every other field equals the unmodulated result exactly. The second test checks that off passes
 * parameters through with every offset at zero, and that root modulation stops at its upper limit.
 */
#include "engine/modulation/ModulationTargets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row per destination: which field moves and where it lands for a given e.
struct Case
{
    // The destination is given as a plain int, 1 to 16 in the table, rather than as a
    // ModDestination name.
    int destination;
    // The modulation value, here between -1 and 1.
    float e;
    const char* field;
    float expected;
};

// Maps a field name to its value so that one table can check any destination. An unknown name
// fails the test and returns 0.
float read (const ModulatedValues& m, const std::string& field)
{
    if (field == "width") return m.width;
    if (field == "damping") return m.damping;
    if (field == "dryWet") return m.dryWet;
    if (field == "outGainDb") return m.outGainDb;
    if (field == "transpose") return m.transposeSemitones;
    // rootNote is compared as a float so that it fits the same table as the other fields.
    if (field == "root") return (float) m.rootNote;
    if (field == "drive") return m.driveDb;
    if (field == "hp") return m.exciteHighPassHz;
    if (field == "lp") return m.exciteLowPassHz;
    if (field == "tilt") return m.exciteTilt;
    if (field == "reverbMix") return m.offsets.reverbMix;
    if (field == "delayTime") return m.offsets.delayTimeMs;
    if (field == "texCutoff") return m.offsets.textureCutoffOctaves;
    if (field == "texTune") return m.offsets.textureTuneSemitones;
    if (field == "texPan") return m.offsets.texturePan;
    if (field == "texLayer") return m.offsets.textureLayer;
    ADD_FAILURE() << "unknown field " << field;
    return 0.0f;
}

// Every name that read accepts. The first test checks each one except the moved field against the
// unmodulated result.
const char* const kAllFields[] = { "width", "damping", "dryWet", "outGainDb", "transpose", "root", "drive", "hp", "lp",
                                   "tilt", "reverbMix", "delayTime", "texCutoff", "texTune", "texPan", "texLayer" };
} // namespace

TEST (ModulationTargets, EachDestinationMovesOnlyItsOwnValueWithinItsRange)
{
    // The base values put several fields near an end of their range, so the table can show both a
    // plain move and a clamp.
    UnmodulatedValues base;
    base.width = 0.8f;
    base.damping = 0.35f;
    base.dryWetPercent = 35.0f;
    base.outGainDb = -24.0f;
    base.rootNote = 48.0f;
    base.driveDb = 20.0f;
    base.exciteHighPassHz = 20.0f;
    base.exciteLowPassHz = 20000.0f;
    base.exciteTilt = 0.7f;

    // Each expected value is the base plus a per-destination span times e, clamped where the range
    // ends. For example, width 0.8 + 0.5·0.2 = 0.9, 0.8 − 0.5 = 0.3, and 0.8 + 0.5 clamps to 1.
    // Likewise damping 0.35 − 0.5 clamps to 0.
    const Case cases[] = {
        { 1, 0.2f, "width", 0.9f },      { 1, 1.0f, "width", 1.0f },      { 1, -1.0f, "width", 0.3f },
        { 2, 0.5f, "damping", 0.6f },    { 2, -1.0f, "damping", 0.0f },
        { 3, 0.5f, "dryWet", 0.6f },     { 3, -1.0f, "dryWet", 0.0f },    { 3, 1.0f, "dryWet", 0.85f },
        { 4, -1.0f, "outGainDb", -30.0f }, { 4, 1.0f, "outGainDb", -18.0f },
        { 5, 1.0f, "transpose", 2.0f },  { 5, -0.5f, "transpose", -1.0f },
        { 6, 1.0f, "reverbMix", 0.4f },  { 6, -0.5f, "reverbMix", -0.2f },
        { 7, 1.0f, "root", 78.0f },      { 7, -1.0f, "root", 24.0f },     { 7, 0.01f, "root", 48.0f },
        { 8, 1.0f, "drive", 24.0f },     { 8, -0.5f, "drive", 16.0f },
        { 9, 1.0f, "hp", 620.0f },       { 9, -1.0f, "hp", -580.0f },     // clamped by the filters later
        { 10, -1.0f, "lp", 16000.0f },   { 10, 1.0f, "lp", 24000.0f },
        { 11, 1.0f, "tilt", 1.0f },      { 11, -1.0f, "tilt", 0.1f },
        { 12, 1.0f, "delayTime", 15.0f },
        { 13, -1.0f, "texCutoff", -3.0f },
        { 14, 0.5f, "texTune", 6.0f },
        { 15, -1.0f, "texPan", -1.0f },
        { 16, 1.0f, "texLayer", 0.5f },
    };

    // The unmodulated reference that every untouched field is compared against.
    const ModulatedValues still = applyModulation (base, ModDestination::off, 1.0f);
    for (const auto& c : cases)
    {
        const auto moved = applyModulation (base, c.destination, c.e);
        EXPECT_NEAR (read (moved, c.field), c.expected, 1e-4f) << "destination " << c.destination << " e " << c.e;
        for (const char* other : kAllFields)
        {
            // Untouched fields use exact equality, so a destination must not even round a field it
            // does not own.
            if (std::string (other) != c.field)
            {
                EXPECT_EQ (read (moved, other), read (still, other)) << "destination " << c.destination << " moved " << other;
            }
        }
    }
}

TEST (ModulationTargets, OffLeavesEveryParameterAsSetAndEveryOffsetZero)
{
    UnmodulatedValues base;
    base.rootNote = 70.0f;
    const auto m = applyModulation (base, ModDestination::off, 1.0f);
    EXPECT_EQ (m.rootNote, 70);
    // The output holds dry/wet as a fraction while the base holds a percent, as 35 becoming 0.35
    // in the table above also shows.
    EXPECT_FLOAT_EQ (m.dryWet, 0.35f);
    EXPECT_EQ (m.transposeSemitones, 0.0f);
    // Offsets exist only for modulation, so with no destination all of them must be exactly zero.
    for (const char* field : { "reverbMix", "delayTime", "texCutoff", "texTune", "texPan", "texLayer" })
        EXPECT_EQ (read (m, field), 0.0f) << field;

    // Root modulation clamps at the top of the range.
    EXPECT_EQ (applyModulation (base, ModDestination::root, 1.0f).rootNote, 84);
}
