/*
 * Hands curves from set to acquireForAudio through three slots. set fills the slot it owns, swaps
 * that index, with the fresh flag, into the shared atomic, and keeps the slot it gets back for the
 * next write. acquireForAudio swaps its own slot in only when the flag is set, and storing its
 * flag-free index clears the flag.
 */
#include "engine/modulation/ModulationCurve.h"

#include <algorithm>
#include <cmath>

ModulationCurve::ModulationCurve()
{
    const auto initial = makeDefaultCurve();
    // All three slots start as the default curve, so the audio side reads a valid curve before any
    // set.
    slots.fill (initial.points);
}

void ModulationCurve::set (const vosk::CurveData& curve)
{
    auto& slot = slots[(size_t) writing];
    // Callers pass curves read from presets and host state; keep every point a usable 0..1 value.
    for (size_t j = 0; j < slot.size(); ++j)
        slot[j] = std::isfinite (curve.points[j]) ? std::clamp (curve.points[j], 0.0f, 1.0f) : 0.5f;

    lastWritten = writing;
    // The mask strips the flag from the index received back.
    writing = shared.exchange (writing | kFreshFlag, std::memory_order_acq_rel) & kIndexMask;
}

const float* ModulationCurve::acquireForAudio() noexcept
{
    if ((shared.load (std::memory_order_acquire) & kFreshFlag) != 0)
        reading = shared.exchange (reading, std::memory_order_acq_rel) & kIndexMask;

    return slots[(size_t) reading].data();
}

vosk::CurveData ModulationCurve::getActiveCurve() const
{
    vosk::CurveData curve;
    const float* half = getActiveHalf();
    std::copy (half, half + kNumPoints, curve.points.begin());
    return curve;
}

float ModulationCurve::lookup (const float* half, double x) noexcept
{
    // Example: x = −0.1 uses 0.9, so pos 230.4 blends points 230 and 231; pos 255.5 blends point
    // 255 with point 0.
    const double f = std::isfinite (x) ? x - std::floor (x) : 0.0;
    const double pos = f * kNumPoints;
    const int i = std::clamp ((int) pos, 0, kNumPoints - 1);
    const int j = (i + 1) % kNumPoints;
    return half[i] + (half[j] - half[i]) * (float) (pos - i);
}

vosk::CurveData ModulationCurve::makeDefaultCurve()
{
    constexpr double kTwoPi = 6.283185307179586476925;
    vosk::CurveData curve;
    for (int j = 0; j < kNumPoints; ++j)
        curve.points[(size_t) j] = (float) (0.5 + 0.5 * std::sin (kTwoPi * j / kNumPoints));
    return curve;
}
