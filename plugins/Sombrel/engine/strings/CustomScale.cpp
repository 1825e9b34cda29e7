/*
 * Turns the note and octave slot parameters into semitone offsets from the root's pitch class,
 * kept in slot order. It also folds that list into a 64-bit hash.
 */
#include "engine/strings/CustomScale.h"

namespace
{
constexpr int kLowestRoot = 24;
constexpr std::uint64_t kHashMultiplier = 131;
constexpr int kHashBias = 256;
} // namespace

CustomScale CustomScale::fromSlots (const std::atomic<float>* const* noteValues,
                                    const std::atomic<float>* const* octaveValues,
                                    int rootNote) noexcept
{
    CustomScale scale;
    // Also works for negative roots: -1 gives class 11.
    const int rootClass = ((rootNote % 12) + 12) % 12;

    for (int k = 0; k < kNumSlots; ++k)
    {
        if (noteValues[k] == nullptr)
            continue;

        const float noteValue = noteValues[k]->load (std::memory_order_relaxed);
        // Only note values from 1 up to but not including 13 count; NaN fails this test, so its
        // slot is skipped.
        if (! (noteValue >= 1.0f && noteValue < 13.0f))
            continue;

        const int note = (int) noteValue;
        const float octaveValue = octaveValues[k] != nullptr ? octaveValues[k]->load (std::memory_order_relaxed) : 0.0f;
        const int octave = (octaveValue > -3.0f && octaveValue < 3.0f) ? (int) octaveValue : 0;

        // Example: root 24 (class 0), note 1 and octave -1 give -12; 24 - 12 is below 24, so the
        // offset rises to 0.
        int offset = octave * 12 + note - rootClass - 1;
        while (rootNote + offset < kLowestRoot)
            offset += 12;

        scale.offsets[(size_t) scale.count++] = offset;
    }

    return scale;
}

std::uint64_t CustomScale::hash() const noexcept
{
    // Unsigned so that the wrap past 2^64 is defined; same bits as the signed formula.
    std::uint64_t h = (std::uint64_t) count;
    for (int k = 0; k < count; ++k)
        h = h * kHashMultiplier + (std::uint64_t) (std::int64_t) (offsets[(size_t) k] + kHashBias);
    return h;
}
