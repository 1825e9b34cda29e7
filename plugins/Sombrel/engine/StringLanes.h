#pragma once

#include "engine/FastMath.h"
#include "engine/LagrangeInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Per-sample state of up to 24 waveguide strings, laid out side by side so one
// sample of every string runs through the same short loops (which the compiler
// turns into vector code). StringVoice owns the configuration of one lane; the
// bank runs processStringLanes over all of them at once.
struct StringLanes
{
    static constexpr int count = 24;          // a multiple of the vector width
    static constexpr int allpassStages = 4;
    static constexpr int guardSamples = 3;    // copies of the line's head kept past its end

    alignas (32) float input[count] {};
    alignas (32) float out[count] {};

    alignas (32) float delay[count] {};
    alignas (32) float targetDelay[count] {};
    alignas (32) float loopGain[count] {};
    alignas (32) float targetLoopGain[count] {};
    alignas (32) float lossCoefficient[count] {};
    alignas (32) float targetLossCoefficient[count] {};
    alignas (32) float lossState[count] {};
    alignas (32) float allpassCoefficient[count] {};
    alignas (32) float targetAllpassCoefficient[count] {};
    alignas (32) float allpassIn[allpassStages][count] {};
    alignas (32) float allpassOut[allpassStages][count] {};
    // DC removal: the mean of the line over exactly one period of the note,
    // whose zeros fall on every harmonic.
    alignas (32) float periodOffset[count] {}; // period minus delay, samples
    alignas (32) float windowSum[count] {};    // sum over the period, fraction included
    alignas (32) float windowLength[count] {};  // the period, samples
    alignas (32) float windowScale[count] {};   // meanWeight / windowLength, kept while the period holds
    alignas (32) float meanWeight[count] {};    // 1 where the window removes DC, else 0
    // Stiff high strings, whose modes lie off the harmonics, keep DC out with a
    // one-pole blocker instead (it never lifts a mode above unity gain).
    alignas (32) float blockerOn[count] {};     // 1 or 0
    alignas (32) float dcCoefficient[count] {};
    alignas (32) float dcLastIn[count] {};
    alignas (32) float dcLastOut[count] {};
    alignas (32) float drive[count] {};
    alignas (32) float targetDrive[count] {};
    alignas (32) float warmthOn[count] {};    // 1 or 0
    alignas (32) float inputGain[count] {};
    alignas (32) float lastOutput[count] {};
    alignas (32) float glideCoefficient[count] {};
    alignas (32) float smoothingCoefficient[count] {};
    alignas (32) float energyCoefficient[count] {};
    alignas (32) float energy[count] {};

    // Interpolation taps gathered from each line, and their weights.
    alignas (32) int tapIndex[count] {};
    alignas (32) float tapWeight[4][count] {};
    alignas (32) float tap[4][count] {};

    float* line[count] {};                    // each holds lineLength + guardSamples floats
    int lineLength[count] {};
    int writeIndex[count] {};
    int resetCount[count] {};

    // Running sum of the newest windowCount samples of the line; in double so
    // adding and removing the same values never drifts.
    double runningSum[count] {};
    int windowCount[count] {};
    float windowTail[count] {};               // windowCount behind: leaves the sum next

    // An empty window refills from the line on the next sample.
    void clearWindow (int i) noexcept
    {
        runningSum[i] = 0.0;
        windowCount[i] = 0;
        windowTail[i] = 0.0f;
        windowSum[i] = 0.0f;
        windowLength[i] = 0.0f;
        windowScale[i] = 0.0f;
    }

    void resetLane (int i) noexcept
    {
        if (line[i] != nullptr)
            std::memset (line[i], 0, sizeof (float) * (size_t) (lineLength[i] + guardSamples));
        writeIndex[i] = 0;
        lossState[i] = 0.0f;
        for (int k = 0; k < allpassStages; ++k)
            allpassIn[k][i] = allpassOut[k][i] = 0.0f;
        clearWindow (i);
        dcLastIn[i] = dcLastOut[i] = 0.0f;
        lastOutput[i] = 0.0f;
        energy[i] = 0.0f;
    }
};

// DC removal, loss low-pass, allpasses, warmth, soft limit and loop gain for
// the lanes from i on (one for float, four for Float4), from the gathered taps.
template <typename V>
inline void stepStringFilters (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    auto at = [i] (const float* row) { return loadAs<V> (row + i); };

    // The line's mean over one trip leaves before the filters and the
    // saturation, so no DC ever reaches them.
    const V read = at (s.tapWeight[0]) * at (s.tap[0]) + at (s.tapWeight[1]) * at (s.tap[1])
                 + at (s.tapWeight[2]) * at (s.tap[2]) + at (s.tapWeight[3]) * at (s.tap[3])
                 - at (s.windowScale) * at (s.windowSum);

    const V c = at (s.lossCoefficient);
    V y = (V (1.0f) - c) * read + c * at (s.lossState);
    store (s.lossState + i, y);

    const V a = at (s.allpassCoefficient);
    for (int k = 0; k < StringLanes::allpassStages; ++k)
    {
        const V stage = a * (y - at (s.allpassOut[k])) + at (s.allpassIn[k]);
        store (s.allpassIn[k] + i, y);
        store (s.allpassOut[k] + i, stage);
        y = stage;
    }

    // Both sides are computed so the warmth switch is a select, not a branch.
    const V drive = at (s.drive);
    const V warmed = FastMath::tanhOf<V> (drive * y) / drive;
    y = whereNonZero (at (s.warmthOn), warmed, y);

    y = V (2.0f) * FastMath::tanhOf<V> (V (0.5f) * y);

    const V blocked = y - at (s.dcLastIn) + at (s.dcCoefficient) * at (s.dcLastOut);
    store (s.dcLastIn + i, y);
    store (s.dcLastOut + i, blocked);
    y = whereNonZero (at (s.blockerOn), blocked, y);
    store (s.out + i, y * at (s.loopGain));
}

// Tiny outputs become exact zeros (so a silent string never goes denormal),
// then the output's running mean square.
template <typename V>
inline void stepStringEnergy (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    const V raw = loadAs<V> (s.out + i);
    const V o = whereLess (absOf (raw), V (1.0e-15f), V (0.0f), raw);
    store (s.out + i, o);
    store (s.lastOutput + i, o);
    const V e = loadAs<V> (s.energy + i);
    store (s.energy + i, e + (o * o - e) * loadAs<V> (s.energyCoefficient + i));
}

// One sample of lanes [begin, end): reads input[], writes out[]. Every lane in
// the range must have a line. Follows the waveguide step by step: smoothing,
// Lagrange read, DC removal, loss low-pass, four allpasses, warmth, soft limit,
// loop gain, non-finite reset, energy, write.
// Runs step four strings at a time when the range is aligned to whole vectors, else one at a
// time; step receives a value of the lane type (Float4 or float) to pick its instantiation.
template <typename Step>
inline void forEachLaneStep (int begin, int end, Step&& step) noexcept
{
#if SOMBREL_HAS_FLOAT4
    if (begin % 4 == 0 && end % 4 == 0)
    {
        for (int i = begin; i < end; i += 4)
            step (Float4 {}, i);
        return;
    }
#endif
    for (int i = begin; i < end; ++i)
        step (0.0f, i);
}

inline void processStringLanes (StringLanes& s, int begin, int end) noexcept
{
    for (int i = begin; i < end; ++i)
    {
        s.loopGain[i] += (s.targetLoopGain[i] - s.loopGain[i]) * s.smoothingCoefficient[i];
        s.lossCoefficient[i] += (s.targetLossCoefficient[i] - s.lossCoefficient[i]) * s.smoothingCoefficient[i];
        s.allpassCoefficient[i] += (s.targetAllpassCoefficient[i] - s.allpassCoefficient[i]) * s.smoothingCoefficient[i];
        s.drive[i] += (s.targetDrive[i] - s.drive[i]) * s.smoothingCoefficient[i];
        s.delay[i] += (s.targetDelay[i] - s.delay[i]) * s.glideCoefficient[i];

        // 4-point Lagrange weights for the taps floor(D) - 1 .. floor(D) + 2 behind.
        const int whole = (int) s.delay[i];
        const float f = s.delay[i] - (float) whole;
        const auto weights = lagrange4Weights (f);
        s.tapIndex[i] = whole;
        s.tapWeight[0][i] = weights.w[0];
        s.tapWeight[1][i] = weights.w[1];
        s.tapWeight[2][i] = weights.w[2];
        s.tapWeight[3][i] = weights.w[3];
    }

    // Gather: the oldest tap (floor(D) + 2 behind) and the three after it lie
    // in a row, past the end into the guard copies when they wrap.
    // With them, the period's window for the lanes that use it: the newest
    // `whole` samples and the next older one by the fraction. The sum follows
    // the window when its length changes.
    for (int i = begin; i < end; ++i)
    {
        const float* line = s.line[i];
        const int w = s.writeIndex[i];
        const int length = s.lineLength[i];

        int oldest = w - s.tapIndex[i] - 2;
        if (oldest < 0)
            oldest += length;
        const float* taps = line + oldest;
        s.tap[3][i] = taps[0];
        s.tap[2][i] = taps[1];
        s.tap[1][i] = taps[2];
        s.tap[0][i] = taps[3];

        if (s.meanWeight[i] == 0.0f)
            continue;

        const float period = std::clamp (s.delay[i] + s.periodOffset[i], 1.0f, (float) (length - 2));
        const int whole = (int) period;
        const float fraction = period - (float) whole;
        auto behind = [line, w, length] (int k) { const int j = w - k; return line[j < 0 ? j + length : j]; };

        double sum = s.runningSum[i];
        int count = s.windowCount[i];
        while (count < whole)
            sum += (double) behind (++count);
        while (count > whole)
            sum -= (double) behind (count--);

        const float tail = behind (whole);
        s.runningSum[i] = sum;
        s.windowCount[i] = whole;
        s.windowTail[i] = tail;
        s.windowSum[i] = (float) (sum + (double) (fraction * behind (whole + 1)));
        if (period != s.windowLength[i])
        {
            s.windowLength[i] = period;
            s.windowScale[i] = s.meanWeight[i] / period;
        }
    }

    forEachLaneStep (begin, end, [&s] (auto lanes, int i) { stepStringFilters<decltype (lanes)> (s, i); });

    uint32_t nonFinite = 0;
    for (int i = begin; i < end; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, &s.out[i], sizeof bits);
        nonFinite |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }

    bool blownUp[StringLanes::count];
    if (nonFinite != 0)
        for (int i = begin; i < end; ++i)
        {
            blownUp[i] = ! FastMath::isFinite (s.out[i]);
            if (blownUp[i])
                s.out[i] = 0.0f;
        }

    forEachLaneStep (begin, end, [&s] (auto lanes, int i) { stepStringEnergy<decltype (lanes)> (s, i); });

    for (int i = begin; i < end; ++i)
    {
        float* line = s.line[i];
        const int w = s.writeIndex[i];
        const float v = s.input[i] * s.inputGain[i] + s.out[i];
        line[w] = v;
        if (w < StringLanes::guardSamples)
            line[w + s.lineLength[i]] = v;
        s.writeIndex[i] = w + 1 < s.lineLength[i] ? w + 1 : 0;
        // The new sample joins the window; the oldest steps out of it.
        s.runningSum[i] += (double) v - (double) s.windowTail[i];
    }

    // A blown-up string starts again from silence and gives 0 this sample.
    if (nonFinite != 0)
        for (int i = begin; i < end; ++i)
            if (blownUp[i])
            {
                ++s.resetCount[i];
                s.resetLane (i);
            }
}
