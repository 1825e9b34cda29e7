#pragma once

#include "engine/modulation/CurveData.h"

#include <array>
#include <atomic>
#include <cstddef>

// The modulation curve, handed from the message thread to the audio thread without a lock.
// Three copies: the audio thread owns the one it reads, the message thread owns the one it
// writes, and the third is swapped between them through one atomic. A curve drawn twice
// within one block never overwrites the copy the audio thread is reading.
class ModulationCurve
{
public:
    static constexpr int kNumPoints = vosk::CurveData::kNumPoints;

    ModulationCurve();

    // Message thread: stores the curve (points clamped to 0..1) and publishes it.
    void set (const vosk::CurveData& curve);

    // Message thread: the curve last set, as the editor and the stored state see it.
    const float* getActiveHalf() const noexcept { return slots[(size_t) lastWritten].data(); }
    vosk::CurveData getActiveCurve() const;

    // Audio thread, once per block: picks up the newest published curve and returns it. The
    // pointer stays valid and unchanged until the next call.
    const float* acquireForAudio() noexcept;

    // The curve value at phase x (any real x; the fractional part is used), interpolating
    // linearly and wrapping from the last point back to the first.
    static float lookup (const float* half, double x) noexcept;

    // 0.5 + 0.5 sin(2 pi j / 256): the curve a new instance starts with.
    static vosk::CurveData makeDefaultCurve();

private:
    static constexpr int kIndexMask = 3;
    static constexpr int kFreshFlag = 4;

    std::array<std::array<float, kNumPoints>, 3> slots {};
    std::atomic<int> shared { 1 };   // the swapped slot's index, with kFreshFlag when unread
    int writing = 2;                 // message thread only
    int lastWritten = 1;             // message thread only
    int reading = 0;                 // audio thread only
};
