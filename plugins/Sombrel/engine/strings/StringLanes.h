#pragma once

#include "engine/dsp/FastMath.h"
#include "engine/dsp/LagrangeInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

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
    // whose zeros fall on every harmonic. Every lane keeps its window up to
    // date, so a string that changes between window and blocker finds it ready.
    alignas (32) float periodOffset[count] {};   // period minus delay, samples
    alignas (32) float windowScale[count] {};    // (1 - blockerMix) / period, this sample
    alignas (32) float windowFraction[count] {}; // the period's part past its whole samples
    alignas (32) float windowEdge[count] {};     // whole + 1 behind: weighted by the fraction
    alignas (32) float windowTail[count] {};     // whole behind: leaves the sum at the write,
                                                 // and is the next sample's edge
    alignas (32) float written[count] {};        // the value written into the line this sample
    // Stiff high strings, whose modes lie off the harmonics, keep DC out with a
    // one-pole blocker instead (it never lifts a mode above unity gain). A
    // string that changes over fades from one to the other, so it never clicks.
    alignas (32) float blockerMix[count] {};    // 0 window .. 1 blocker
    alignas (32) float blockerStep[count] {};   // per sample: + toward the blocker, - toward the window
    alignas (32) float dcCoefficient[count] {};
    alignas (32) float dcLastIn[count] {};
    alignas (32) float dcLastOut[count] {};
    alignas (32) float drive[count] {};
    alignas (32) float targetDrive[count] {};
    // Share of the warmth saturation in the loop, 0..1: it fades in over the first step of
    // warmth and glides like the drive, so warmth leaving or reaching 0 never steps.
    alignas (32) float warmthMix[count] {};
    alignas (32) float targetWarmthMix[count] {};
    alignas (32) float inputGain[count] {};
    alignas (32) float lastOutput[count] {};
    alignas (32) float glideCoefficient[count] {};
    alignas (32) float smoothingCoefficient[count] {};
    alignas (32) float energyCoefficient[count] {};
    alignas (32) float energy[count] {};

    // Interpolation taps gathered from each line, and their weights.
    alignas (32) int tapStart[count] {};         // line index of the oldest tap
    alignas (32) float tapWeight[4][count] {};
    alignas (32) float tap[4][count] {};

    float* line[count] {};                    // each holds lineLength + guardSamples floats
    alignas (32) int lineLength[count] {};
    alignas (32) int writeIndex[count] {};      // where the next sample goes
    alignas (32) int writeAt[count] {};         // where this sample went
    int resetCount[count] {};

    alignas (32) int windowIndex[count] {};      // line index of windowEdge
    alignas (32) int windowWhole[count] {};      // whole samples in the period, this sample

    // Sum of the newest windowCount samples of the line, kept by adding the
    // new sample and taking away the one that leaves; summed afresh from the
    // line each time the write wraps, so rounding never builds up.
    alignas (32) float runningSum[count] {};
    alignas (32) int windowCount[count] {};

    // What the tap weights and the window's shape were last worked out for: they follow from
    // these alone, so a string whose delay and blocker mix hold still keeps them. NaN at
    // first, which equals nothing.
    alignas (32) float weightsDelay[count] {};
    alignas (32) float windowPeriod[count] {};
    alignas (32) float windowBlockerMix[count] {};

    // Nonzero where the last step left every smoothed value, the blocker mix, the tap weights
    // and the window's shape exactly where the next step would leave them again: such a lane
    // skips that work until something it depends on is set anew (unsettle).
    alignas (32) int settled[count] {};

    void unsettle (int i) noexcept { settled[i] = 0; }

    StringLanes() noexcept
    {
        std::fill (std::begin (weightsDelay), std::end (weightsDelay), std::numeric_limits<float>::quiet_NaN());
        std::fill (std::begin (windowPeriod), std::end (windowPeriod), std::numeric_limits<float>::quiet_NaN());
        std::fill (std::begin (windowBlockerMix), std::end (windowBlockerMix), std::numeric_limits<float>::quiet_NaN());
    }

    // An empty window refills from the line on the next sample.
    void clearWindow (int i) noexcept
    {
        runningSum[i] = 0.0f;
        windowCount[i] = 0;
        unsettle (i);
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
// `groups` groups of lanes from i on (a group is one lane for float, four for Float4),
// from the gathered taps. Each step is written once for every group side by side:
// the groups' long chains of dependent steps then interleave in one stream of
// instructions instead of each waiting for the one before.
template <typename V, int groups>
inline void stepStringFilters (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    constexpr int width = laneCount<V>;
    auto at = [i] (const float* row, int g) { return loadAs<V> (row + i + g * width); };
    auto put = [i] (float* row, int g, V value) { store (row + i + g * width, value); };

    // Each step is arranged so that only the signal's own path is sequential:
    // the terms from filter states and coefficients are formed beside it.

    // The line's mean over one trip leaves before the filters and the
    // saturation, so no DC ever reaches them.
    V y[(size_t) groups];
    for (int g = 0; g < groups; ++g)
    {
        const V windowMean = at (s.windowScale, g) * (at (s.runningSum, g) + at (s.windowFraction, g) * at (s.windowEdge, g));
        const V read = (at (s.tapWeight[0], g) * at (s.tap[0], g) + at (s.tapWeight[1], g) * at (s.tap[1], g))
                     + (at (s.tapWeight[2], g) * at (s.tap[2], g) + at (s.tapWeight[3], g) * at (s.tap[3], g))
                     - windowMean;
        const V c = at (s.lossCoefficient, g);
        y[g] = (V (1.0f) - c) * read + c * at (s.lossState, g);
        put (s.lossState, g, y[g]);
    }

    for (int k = 0; k < StringLanes::allpassStages; ++k)
        for (int g = 0; g < groups; ++g)
        {
            const V a = at (s.allpassCoefficient, g);
            const V stage = a * y[g] + (at (s.allpassIn[k], g) - a * at (s.allpassOut[k], g));
            put (s.allpassIn[k], g, y[g]);
            put (s.allpassOut[k], g, stage);
            y[g] = stage;
        }

    for (int g = 0; g < groups; ++g)
    {
        const V drive = at (s.drive, g);
        const V warmed = FastMath::tanhOver<V> (drive * y[g], drive);
        y[g] = y[g] + at (s.warmthMix, g) * (warmed - y[g]);
    }

    for (int g = 0; g < groups; ++g)
        y[g] = FastMath::twiceTanhOfHalf (y[g]);

    for (int g = 0; g < groups; ++g)
    {
        // The blocker adds R * last out - last in; the fade takes its share of that.
        const V blockerChange = at (s.dcCoefficient, g) * at (s.dcLastOut, g) - at (s.dcLastIn, g);
        put (s.dcLastIn, g, y[g]);
        put (s.dcLastOut, g, y[g] + blockerChange);
        put (s.out, g, (y[g] + at (s.blockerMix, g) * blockerChange) * at (s.loopGain, g));
    }
}

// Tiny outputs become exact zeros (so a silent string never goes denormal),
// then the output's running mean square, the value for the line and the
// window's sum with it (the tail sample steps out), and the write position
// moves on. Returns whether a line wrapped.
template <typename V>
inline bool stepStringEnergy (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    const V raw = loadAs<V> (s.out + i);
    const V o = whereLess (absOf (raw), V (1.0e-15f), V (0.0f), raw);
    store (s.out + i, o);
    store (s.lastOutput + i, o);
    const V e = loadAs<V> (s.energy + i);
    store (s.energy + i, e + (o * o - e) * loadAs<V> (s.energyCoefficient + i));

    const V written = loadAs<V> (s.input + i) * loadAs<V> (s.inputGain + i) + o;
    store (s.written + i, written);
    const V tail = loadAs<V> (s.windowTail + i);
    store (s.runningSum + i, loadAs<V> (s.runningSum + i) + (written - tail));
    store (s.windowEdge + i, tail);

    const auto writeIndex = loadInts (s.writeIndex + i, V {});
    store (s.writeAt + i, writeIndex);
    const auto next = zeroWhereEqual (writeIndex + 1, loadInts (s.lineLength + i, V {}));
    store (s.writeIndex + i, next);
    return anyDifferent (next, writeIndex + 1);
}

template <typename V>
bool moveStringPositions (StringLanes& s, int i) noexcept;

// Smoothing toward the targets, then where this sample reads: the Lagrange
// taps floor(D) - 1 .. floor(D) + 2 behind and their weights, and the period's
// window, the newest `periodWhole` samples plus the next older one (the edge)
// by the fraction; the window follows the delay's glide. Returns whether any
// lane's window must change its length.
template <typename V>
inline bool stepStringPositions (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    if (! allNonZero (loadInts (s.settled + i, V {})))
        return moveStringPositions<V> (s, i);

    // Nothing moves: only the read positions follow the write.
    const auto length = loadInts (s.lineLength + i, V {});
    const auto writeIndex = loadInts (s.writeIndex + i, V {});
    store (s.tapStart + i, plusWhereNegative (writeIndex - truncated (loadAs<V> (s.delay + i)) - 2, length));
    const auto periodWhole = loadInts (s.windowWhole + i, V {});
    store (s.windowIndex + i, plusWhereNegative (writeIndex - periodWhole - 1, length));
    return anyDifferent (periodWhole, loadInts (s.windowCount + i, V {}));
}

// stepStringPositions for lanes where something still moves, out of the way of the settled path.
template <typename V>
bool moveStringPositions (StringLanes& s, int i) noexcept
{
    using namespace Float4Ops;
    auto at = [i] (const float* row) { return loadAs<V> (row + i); };
    auto ints = [i] (const int* row) { return loadInts (row + i, V {}); };
    const auto length = ints (s.lineLength);
    const auto writeIndex = ints (s.writeIndex);

    auto still = equalMask (V (0.0f), V (0.0f));
    auto smooth = [i, &at, &still] (float* value, const float* target, V coefficient)
    {
        const V current = at (value);
        const V next = current + (at (target) - current) * coefficient;
        store (value + i, next);
        still = bothMask (still, equalMask (next, current));
        return next;
    };

    const V k = at (s.smoothingCoefficient);
    smooth (s.loopGain, s.targetLoopGain, k);
    smooth (s.lossCoefficient, s.targetLossCoefficient, k);
    smooth (s.allpassCoefficient, s.targetAllpassCoefficient, k);
    smooth (s.drive, s.targetDrive, k);
    smooth (s.warmthMix, s.targetWarmthMix, k);
    const V delay = smooth (s.delay, s.targetDelay, at (s.glideCoefficient));

    const auto whole = truncated (delay);
    if (! allEqual (delay, at (s.weightsDelay)))
    {
        const auto weights = lagrange4Weights (delay - toFloat (whole));
        for (int tap = 0; tap < 4; ++tap)
            store (s.tapWeight[tap] + i, weights.w[tap]);
        store (s.weightsDelay + i, delay);
    }
    store (s.tapStart + i, plusWhereNegative (writeIndex - whole - 2, length));

    const V period = minOf (maxOf (delay + at (s.periodOffset), V (1.0f)), toFloat (length - 2));
    const V lastBlockerMix = at (s.blockerMix);
    const V blockerMix = minOf (maxOf (lastBlockerMix + at (s.blockerStep), V (0.0f)), V (1.0f));
    store (s.blockerMix + i, blockerMix);
    // With the delay and the blocker mix holding, the weights and the window just set stay right.
    store (s.settled + i, bothMask (still, equalMask (blockerMix, lastBlockerMix)));
    if (! (allEqual (period, at (s.windowPeriod)) && allEqual (blockerMix, at (s.windowBlockerMix))))
    {
        const auto newWhole = truncated (period);
        store (s.windowFraction + i, period - toFloat (newWhole));
        store (s.windowScale + i, (V (1.0f) - blockerMix) / period);
        store (s.windowWhole + i, newWhole);
        store (s.windowPeriod + i, period);
        store (s.windowBlockerMix + i, blockerMix);
    }
    const auto periodWhole = ints (s.windowWhole);
    store (s.windowIndex + i, plusWhereNegative (writeIndex - periodWhole - 1, length));
    return anyDifferent (periodWhole, ints (s.windowCount));
}

// Brings lane i's running sum to its new length, one sample at a time: the
// window grows or shrinks by a few samples per call while the pitch glides
// (and fills from scratch after a reset). Its edge moves with it.
inline void resizeStringWindow (StringLanes& s, int i) noexcept
{
    const float* line = s.line[i];
    const int w = s.writeIndex[i], length = s.lineLength[i], whole = s.windowWhole[i];
    auto behind = [line, w, length] (int k) { const int j = w - k; return line[j < 0 ? j + length : j]; };

    float sum = s.runningSum[i];
    int count = s.windowCount[i];
    while (count < whole)
        sum += behind (++count);
    while (count > whole)
        sum -= behind (count--);
    s.runningSum[i] = sum;
    s.windowCount[i] = whole;
    s.windowEdge[i] = line[s.windowIndex[i]];
}

// Lane i's window sum taken afresh from the line, just after the write wrapped:
// its windowCount newest samples then end the line, in one run.
inline void resumStringWindow (StringLanes& s, int i) noexcept
{
    const float* newest = s.line[i] + s.lineLength[i];
    const int count = s.windowCount[i];
    double partial[4] {};
    int k = 1;
    for (; k + 3 <= count; k += 4)
        for (int j = 0; j < 4; ++j)
            partial[j] += (double) newest[-k - j];
    for (; k <= count; ++k)
        partial[0] += (double) newest[-k];
    s.runningSum[i] = (float) ((partial[0] + partial[1]) + (partial[2] + partial[3]));
}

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

// Gathers lane i's four taps and its window's tail (one lane for float; four for Float4,
// whose four rows of taps are loaded whole and turned into four columns).
template <typename V>
inline void gatherStringTaps (StringLanes& s, int i) noexcept
{
    const float* line = s.line[i];
    const float* taps = line + s.tapStart[i];
    s.tap[3][i] = taps[0];
    s.tap[2][i] = taps[1];
    s.tap[1][i] = taps[2];
    s.tap[0][i] = taps[3];

    s.windowTail[i] = line[s.windowIndex[i] + 1];
}

#if SOMBREL_HAS_FLOAT4
template <>
inline void gatherStringTaps<Float4> (StringLanes& s, int i) noexcept
{
    __m128 row0 = _mm_loadu_ps (s.line[i] + s.tapStart[i]);
    __m128 row1 = _mm_loadu_ps (s.line[i + 1] + s.tapStart[i + 1]);
    __m128 row2 = _mm_loadu_ps (s.line[i + 2] + s.tapStart[i + 2]);
    __m128 row3 = _mm_loadu_ps (s.line[i + 3] + s.tapStart[i + 3]);
    _MM_TRANSPOSE4_PS (row0, row1, row2, row3);
    _mm_store_ps (s.tap[3] + i, row0);
    _mm_store_ps (s.tap[2] + i, row1);
    _mm_store_ps (s.tap[1] + i, row2);
    _mm_store_ps (s.tap[0] + i, row3);

    for (int lane = i; lane < i + 4; ++lane)
        s.windowTail[lane] = s.line[lane][s.windowIndex[lane] + 1];
}
#endif

// Before the filters: where lane group i reads this sample, and its taps.
template <typename V>
inline void beginStringLanes (StringLanes& s, int i) noexcept
{
    constexpr int width = Float4Ops::laneCount<V>;

    if (stepStringPositions<V> (s, i))
        for (int lane = i; lane < i + width; ++lane)
            if (s.windowCount[lane] != s.windowWhole[lane])
                resizeStringWindow (s, lane);

    // Gather: the oldest tap (floor(D) + 2 behind) and the three after it lie
    // in a row, past the end of the line in the guard copies when they wrap;
    // the window's tail lies just after its edge, which while the window keeps
    // its length is the tail of the sample before.
    gatherStringTaps<V> (s, i);
}

// After the filters: lane group i's non-finite reset, energy and write.
template <typename V>
inline void endStringLanes (StringLanes& s, int i) noexcept
{
    constexpr int width = Float4Ops::laneCount<V>;

    bool blownUp[(size_t) width] {};
    const bool anyBlownUp = Float4Ops::anyNonFinite (Float4Ops::loadAs<V> (s.out + i));
    if (anyBlownUp)
        for (int lane = i; lane < i + width; ++lane)
        {
            blownUp[lane - i] = ! FastMath::isFinite (s.out[lane]);
            if (blownUp[lane - i])
                s.out[lane] = 0.0f;
        }

    const bool wrapped = stepStringEnergy<V> (s, i);

    for (int lane = i; lane < i + width; ++lane)
    {
        float* line = s.line[lane];
        const int w = s.writeAt[lane];
        const float v = s.written[lane];
        line[w] = v;
        if (w < StringLanes::guardSamples)
            line[w + s.lineLength[lane]] = v;
    }

    if (wrapped)
        for (int lane = i; lane < i + width; ++lane)
            if (s.writeIndex[lane] == 0)
                resumStringWindow (s, lane);

    // A blown-up string starts again from silence and gives 0 this sample.
    if (anyBlownUp)
        for (int lane = i; lane < i + width; ++lane)
            if (blownUp[lane - i])
            {
                ++s.resetCount[lane];
                s.resetLane (lane);
            }
}

// The first part of one sample of `groups` lane groups from i on: up to the output.
template <typename V, int groups>
inline void filterStringLanes (StringLanes& s, int i) noexcept
{
    constexpr int width = Float4Ops::laneCount<V>;
    for (int g = 0; g < groups; ++g)
        beginStringLanes<V> (s, i + g * width);
    stepStringFilters<V, groups> (s, i);
}

// One sample of lanes [begin, end), in two parts. The first runs every lane up to its output
// (out[]); the second takes input[] and writes the line. Between the two a caller may do work
// of its own, which then runs beside the filters' long chain instead of before it. Every lane
// in the range must have a line. Follows the waveguide step by step: smoothing, Lagrange read,
// DC removal, loss low-pass, four allpasses, warmth, soft limit, loop gain, then non-finite
// reset, energy, write. No lane depends on another: up to three groups of four lanes run
// together, so their filter chains overlap.
inline void filterStringLanes (StringLanes& s, int begin, int end) noexcept
{
#if SOMBREL_HAS_FLOAT4
    if (begin % 4 == 0 && end % 4 == 0)
    {
        for (int i = begin; i < end;)
        {
            const int remaining = (end - i) / 4;
            const int groups = remaining >= 3 && remaining != 4 ? 3 : std::min (remaining, 2);
            if (groups == 3)
                filterStringLanes<Float4, 3> (s, i);
            else if (groups == 2)
                filterStringLanes<Float4, 2> (s, i);
            else
                filterStringLanes<Float4, 1> (s, i);
            i += 4 * groups;
        }
        return;
    }
#endif
    for (int i = begin; i < end; ++i)
        filterStringLanes<float, 1> (s, i);
}

inline void finishStringLanes (StringLanes& s, int begin, int end) noexcept
{
    forEachLaneStep (begin, end, [&s] (auto lanes, int i) { endStringLanes<decltype (lanes)> (s, i); });
}

inline void processStringLanes (StringLanes& s, int begin, int end) noexcept
{
    filterStringLanes (s, begin, end);
    finishStringLanes (s, begin, end);
}
