#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The custom tuning built from the 16 note-and-octave slots: semitone offsets relative to the
// root's pitch class, each raised until it lies at or above the lowest root note.
struct CustomScale
{
    static constexpr int kNumSlots = 16;

    std::array<int, kNumSlots> offsets {};
    int count = 0;

    // kNumSlots raw values each. noteValues[k] may be null (the slot is skipped);
    // octaveValues[k] may be null (octave 0).
    static CustomScale fromSlots (const std::atomic<float>* const* noteValues,
                                  const std::atomic<float>* const* octaveValues,
                                  int rootNote) noexcept;

    // h = count, then h = 131 h + (offset + 256) for each offset, wrapping in 64 bits.
    std::uint64_t hash() const noexcept;

    // The value the hash holds before any scale was pushed.
    static constexpr std::uint64_t kNoHash = ~std::uint64_t { 0 };
};
