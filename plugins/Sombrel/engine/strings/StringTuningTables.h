#pragma once

// Tuning sets of the string bank, by the value of "tuningSet".
namespace StringTuning
{
    constexpr int numTuningSets = 21;
    constexpr int customSet = 9;
    constexpr int maxNotes = 24;
    constexpr int maxCustomOffsets = 32;

    // Fills notesOut (room for maxNotes) with the semitone offsets from the
    // root, in list order, and returns how many. The spread (octaves, clamped
    // 1..3) limits every set except Custom, which takes customOffsets instead.
    int buildTuningNotes (int tuningSet, float spreadOctaves,
                          const int* customOffsets, int customCount,
                          float* notesOut) noexcept;
}
