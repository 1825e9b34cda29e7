#pragma once

#include "engine/CurveData.h"

#include <array>
#include <atomic>
#include <cstddef>

// Double-buffered modulation curve. The message thread writes the half the audio thread is not
// reading and then publishes it by storing its index; the audio thread loads the index once
// per block.
class ModulationCurve
{
public:
    static constexpr int kNumPoints = vosk::CurveData::kNumPoints;

    ModulationCurve();

    // Message thread.
    void set (const vosk::CurveData& curve);

    // Either thread: the half currently published.
    const float* getActiveHalf() const noexcept { return halves[(size_t) activeIndex.load (std::memory_order_acquire)].data(); }
    int getActiveIndex() const noexcept         { return activeIndex.load (std::memory_order_acquire); }
    vosk::CurveData getActiveCurve() const;

    // The curve value at phase x (any real x; the fractional part is used), interpolating
    // linearly and wrapping from the last point back to the first.
    static float lookup (const float* half, double x) noexcept;

    // 0.5 + 0.5 sin(2 pi j / 256): the curve a new instance starts with.
    static vosk::CurveData makeDefaultCurve();

private:
    std::array<std::array<float, kNumPoints>, 2> halves {};
    std::atomic<int> activeIndex { 0 };
};
