/*
 * Builds the list of semitone offsets from the root for a tuning set, at most maxNotes long. A
 * table indexed by tuningSet gives each set a kind and, for scale and list kinds, its entries.
 * buildTuningNotes turns the spread into a span of 12 to 36 semitones and dispatches on the kind
 * to step, scale, list, harmonic or custom building. An index outside the table falls back to
 * entry 0, which is chromatic.
 */
#include "engine/strings/StringTuningTables.h"

#include <algorithm>
#include <cmath>

namespace StringTuning
{
namespace
{
    // perOctave repeats its entries in each octave, fixedList takes them once as listed, and the
    // other kinds ignore the entries.
    enum class Kind { perOctave, fixedList, chromatic, quarterTones, harmonic, custom };

    struct TuningSet
    {
        Kind kind;
        int count;
        // Only the first count values are read, so rows with fewer than 13 entries leave the rest
        // zero.
        float entries[13]; // semitones
    };

    // Cents rows are stored already divided by 100.
    const TuningSet tuningSets[numTuningSets] = {
        { Kind::chromatic,    0,  {} },                                                          // Chromatic
        { Kind::perOctave,    7,  { 0, 2, 4, 5, 7, 9, 11 } },                                   // Major
        { Kind::perOctave,    7,  { 0, 2, 3, 5, 7, 8, 10 } },                                   // Minor
        { Kind::perOctave,    5,  { 0, 2, 4, 7, 9 } },                                          // Pent Major
        { Kind::perOctave,    5,  { 0, 3, 5, 7, 10 } },                                         // Pent Minor
        { Kind::fixedList,    13, { 0, 0, 7, 2, 4, 5, 7, 9, 11, 12, 12, 19, 24 } },             // Sitar Tarafs
        { Kind::fixedList,    8,  { 0, 7, 12, 19, 24, 31, 36, 43 } },                           // Drone Fifths
        { Kind::chromatic,    0,  {} },                                                          // Piano Pedal
        { Kind::harmonic,     0,  {} },                                                          // Harmonic
        { Kind::custom,       0,  {} },                                                          // Custom
        { Kind::perOctave,    7,  { 0, 2.0391f, 3.8631f, 4.9804f, 7.0196f, 8.8436f, 10.8827f } }, // Just Major
        { Kind::perOctave,    7,  { 0, 2.0391f, 4.0782f, 4.9804f, 7.0196f, 9.0587f, 11.0978f } }, // Pythagorean
        { Kind::perOctave,    5,  { 0, 2.4f, 4.8f, 7.2f, 9.6f } },                              // Slendro
        { Kind::perOctave,    7,  { 0, 1.2f, 2.6f, 5.4f, 6.8f, 7.9f, 9.45f } },                 // Pelog
        { Kind::quarterTones, 0,  {} },                                                          // Quarter Tones
        { Kind::perOctave,    7,  { 0, 2, 4, 6, 7, 9, 11 } },                                   // Lydian
        { Kind::perOctave,    7,  { 0, 2, 3, 5, 7, 9, 10 } },                                   // Dorian
        { Kind::perOctave,    6,  { 0, 2, 4, 6, 8, 10 } },                                      // Whole Tone
        { Kind::perOctave,    5,  { 0, 2, 3, 7, 8 } },                                          // Hirajoshi
        { Kind::perOctave,    5,  { 0, 2, 3, 7, 9 } },                                          // Akebono
        { Kind::perOctave,    7,  { 0, 2, 3, 5, 7, 8, 10 } },                                   // Kurd Handpan
    };

    // Lets an entry that lies on the span edge still count despite float rounding in the stored
    // values.
    constexpr float listTolerance = 0.001f; // semitones

    // Emits 0, step, 2*step and so on up to the span inclusive, stopping at maxNotes; for example
    // quarter tones over a 24-semitone span stop at 11.5 after 24 notes.
    int buildSteps (float step, float span, float* notesOut) noexcept
    {
        int count = 0;
        for (int k = 0; count < maxNotes && (float) k * step <= span; ++k)
            notesOut[count++] = (float) k * step;
        return count;
    }

    // Keeps the first copy of each offset, sorts ascending and caps at maxNotes, so {7, 0, 7, 12}
    // gives {0, 7, 12}; the spread plays no part.
    int buildCustom (const int* offsets, int offsetCount, float* notesOut) noexcept
    {
        int unique[maxCustomOffsets];
        int count = 0;

        for (int i = 0; i < offsetCount; ++i)
            if (std::find (unique, unique + count, offsets[i]) == unique + count)
                unique[count++] = offsets[i];

        // An empty or all-duplicate-free-empty input still yields one string at the root.
        if (count == 0)
            unique[count++] = 0;

        std::sort (unique, unique + count);
        count = std::min (count, maxNotes);

        for (int i = 0; i < count; ++i)
            notesOut[i] = (float) unique[i];

        return count;
    }
}

int buildTuningNotes (int tuningSet, float spreadOctaves,
                      const int* customOffsets, int customCount,
                      float* notesOut) noexcept
{
    // A non-finite spread is treated as one octave.
    if (! std::isfinite (spreadOctaves))
        spreadOctaves = 1.0f;

    // For example, a spread of 2 gives a span of 24 semitones.
    const float span = 12.0f * std::clamp (spreadOctaves, 1.0f, 3.0f);
    const TuningSet& set = tuningSets[tuningSet >= 0 && tuningSet < numTuningSets ? tuningSet : 0];

    switch (set.kind)
    {
        case Kind::perOctave:
        {
            int count = 0;
            // Octaves 0, 12, 24 and 36 are tried while within the span, so the octave's root
            // closes the list: Major over one octave gives 8 notes and over three gives 22.
            for (int octave = 0; octave <= 36 && (float) octave <= span; octave += 12)
                for (int e = 0; e < set.count; ++e)
                {
                    const float note = set.entries[e] + (float) octave;
                    if (note <= span + listTolerance)
                    {
                        notesOut[count++] = note;
                        if (count == maxNotes)
                            return count;
                    }
                }
            return count;
        }

        case Kind::fixedList:
        {
            int count = 0;
            // Entries past the span are skipped and repeated entries are kept, so Sitar Tarafs can
            // tune two strings to the same note.
            for (int e = 0; e < set.count && count < maxNotes; ++e)
                if (set.entries[e] <= span + listTolerance)
                    notesOut[count++] = set.entries[e];
            return count;
        }

        case Kind::quarterTones:
            return buildSteps (0.5f, span, notesOut);

        // The k-th harmonic lies 12*log2(k) semitones up: 0, 12, 19.02, 24, so a span of 24 gives
        // 4 notes and a span of 36 gives 8.
        case Kind::harmonic:
        {
            int count = 0;
            for (int k = 1; count < maxNotes; ++k)
            {
                const float note = (float) (12.0 * std::log2 ((double) k));
                if (note > span + listTolerance)
                    break;
                notesOut[count++] = note;
            }
            return count;
        }

        // Null offsets count as none, giving the single root; the count is clamped to
        // maxCustomOffsets, the size of buildCustom's local buffer.
        case Kind::custom:
            return buildCustom (customOffsets,
                                customOffsets != nullptr ? std::clamp (customCount, 0, maxCustomOffsets) : 0,
                                notesOut);

        // Chromatic and Piano Pedal both take whole-semitone steps, for example 13 notes over one
        // octave.
        case Kind::chromatic:
        default:
            return buildSteps (1.0f, span, notesOut);
    }
}
}
