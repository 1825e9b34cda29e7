/*
 * Checks that CustomScale::fromSlots turns per-slot note and octave values into offsets from the
 * root's pitch class, drops slots with no note pointer, and that hash() follows those offsets. The
 * Slots fixture owns atomic note and octave arrays plus a pointer array into each, so a test can
 * null a pointer to model an absent slot. build passes both pointer arrays and a root to
 * fromSlots, and offsetsOf keeps only the first count offsets so the tests compare just the filled
 * part.
 */
#include "engine/strings/CustomScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Slots
{
    std::array<std::atomic<float>, CustomScale::kNumSlots> notes {}, octaves {};
    // The constructor points each entry at its matching atomic. A test may overwrite an entry with
    // nullptr to model a slot that is not there.
    std::array<const std::atomic<float>*, CustomScale::kNumSlots> notePointers {}, octavePointers {};

    Slots()
    {
        for (int k = 0; k < CustomScale::kNumSlots; ++k)
        {
            notePointers[(size_t) k] = &notes[(size_t) k];
            octavePointers[(size_t) k] = &octaves[(size_t) k];
        }
    }

    CustomScale build (int root) const { return CustomScale::fromSlots (notePointers.data(), octavePointers.data(), root); }
};

std::vector<int> offsetsOf (const CustomScale& s)
{
    return { s.offsets.begin(), s.offsets.begin() + s.count };
}
} // namespace

TEST (CustomScale, OffsetsAreRelativeToTheRootsPitchClass)
{
    struct Case { int root; std::vector<std::pair<int, int>> slots; std::vector<int> expected; };
    const Case cases[] = {
        { 48, { { 1, 0 }, { 5, 0 }, { 8, 1 } }, { 0, 4, 19 } },    // C, E, G an octave up
        { 50, { { 1, 0 } }, { -2 } },                              // C under a D root
        { 24, { { 1, -2 } }, { 0 } },                              // raised to the lowest root
        { 24, { { 1, -1 } }, { 0 } },
        { 24, { { 12, -2 } }, { 11 } },
        { 48, {}, {} },
    };

    for (const auto& c : cases)
    {
        Slots slots;
        for (size_t k = 0; k < c.slots.size(); ++k)
        {
            slots.notes[k] = (float) c.slots[k].first;
            slots.octaves[k] = (float) c.slots[k].second;
        }
        EXPECT_EQ (offsetsOf (slots.build (c.root)), c.expected) << "root " << c.root;
    }
}

TEST (CustomScale, SkipsEmptyAndMissingSlots)
{
    Slots slots;
    slots.notes[3] = 10.0f;
    slots.octaves[3] = 1.0f;
    slots.notes[7] = 3.0f;
    slots.octavePointers[7] = nullptr;      // octave 0
    slots.notes[9] = 6.0f;
    slots.notePointers[9] = nullptr;        // slot left out

    // Slot 3 gives 10 - 1 + 12 = 21 and slot 7 gives 3 - 1 = 2, since root 48 has pitch class 0.
    // Slot 9 adds nothing.
    EXPECT_EQ (offsetsOf (slots.build (48)), (std::vector<int> { 21, 2 }));
}

TEST (CustomScale, HashSeesEveryChangeAndWrapsWithAllSlots)
{
    Slots slots;
    EXPECT_EQ (slots.build (48).hash(), 0u);       // the empty scale
    EXPECT_NE (slots.build (48).hash(), CustomScale::kNoHash);

    // Octaves that land on the same offset give the same hash; a different offset does not.
    slots.notes[0] = 1.0f;
    slots.octaves[0] = -2.0f;
    // At root 24, octaves -2 and 0 both give offset 0 (see the first test), so the hashes match.
    // Octave 1 gives 12 and a different hash.
    const auto low = slots.build (24).hash();
    slots.octaves[0] = 0.0f;
    EXPECT_EQ (slots.build (24).hash(), low);
    slots.octaves[0] = 1.0f;
    EXPECT_NE (slots.build (24).hash(), low);

    // All 16 slots: far past 2^63, defined and order-sensitive.
    for (int k = 0; k < CustomScale::kNumSlots; ++k)
        slots.notes[(size_t) k] = (float) (1 + k % 12);
    // Notes cycle 1..12 and then 1..4, which fills all 16 slots.
    const auto full = slots.build (48);
    EXPECT_EQ (full.count, 16);
    auto swapped = full;
    std::swap (swapped.offsets[0], swapped.offsets[1]);
    EXPECT_NE (full.hash(), swapped.hash());
    EXPECT_EQ (full.hash(), slots.build (48).hash());
}
