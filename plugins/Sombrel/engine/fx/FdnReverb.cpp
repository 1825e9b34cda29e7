/*
 * Runs the reverb a sample at a time. prepare sizes the allpass diffusers and the four delay lines
 * from the sample rate, clear resets them, and setParameters turns user values into loop gain,
 * damping and size. For each sample, process averages the two inputs, runs them through two
 * allpass chains, and reads every line at its smoothed, modulated delay. It then damps and
 * DC-blocks the reads, mixes them through an orthogonal 4 × 4 matrix, and writes them back through
 * tanh with the diffused input added. Every 16 samples updateModulation sets a new per-sample
 * ramp; a freeze change calls startFreezeTransition once, then freezeAmount glides toward a
 * lossless loop.
 */
#include "engine/fx/FdnReverb.h"

#include "engine/dsp/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 48000.0;  // only for a rate that is not a positive number
constexpr double referenceRate = 44100.0;
// Allpass lengths stay in samples at every rate; prepare allocates them as given, without scaling.
constexpr std::array<int, FdnReverb::numDiffusers> chainALengths { 113, 157, 277, 379 };
constexpr std::array<int, FdnReverb::numDiffusers> chainBLengths { 127, 163, 281, 383 };
constexpr std::array<float, FdnReverb::numLines> baseDelaysAtReference { 4093.0f, 3547.0f, 4909.0f, 4421.0f };
constexpr double lineHeadroom = 2.5;             // the largest size (1.5) plus modulation fits
constexpr int lineExtraSamples = 100;
constexpr double fallbackDelay = 1000.0;
constexpr double minReadDelay = 10.0;
constexpr int readGuardSamples = 4;              // the cubic reads up to two samples newer
// Per-sample one-pole weight that pulls each line's delay toward base delay × size; its time
// constant is 2000 samples.
constexpr double delaySmoothing = 0.0005;
constexpr double pi = 3.14159265358979323846;
// sin (p), sin (2.3 p) and sin (0.5 p) all repeat after 20 pi: wrapping there keeps the
// modulated delay continuous.
constexpr double modulationPeriod = 20.0 * pi;
constexpr int controlInterval = 16;              // samples between modulation updates
constexpr float injectionGain = 0.35f;
constexpr float writeDrive = 0.95f;
constexpr float frozenWriteLimit = 1.5f;
constexpr float writeLimit = 3.0f;
constexpr float dcPole = 0.998f;
constexpr float flushBelow = 1.0e-15f;
constexpr double freezeGlideSeconds = 0.02;
constexpr float freezeSnap = 1.0e-4f;
constexpr double offsetSnap = 1.0e-9;
constexpr float outputGain = 0.6f;

constexpr float modulationRateHz = 0.3f;
constexpr float modulationDepthSamples = 9.0f;

// Zeroes vanishing values, so feedback tails and filter states decay to exact zero instead of
// lingering as tiny numbers.
float flush (float x) noexcept
{
    return std::abs (x) < flushBelow ? 0.0f : x;
}

float finiteOr (float x, float fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}
} // namespace

void FdnReverb::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : fallbackSampleRate;

    for (int i = 0; i < numDiffusers; ++i)
    {
        chainA[(size_t) i].buffer.assign ((size_t) chainALengths[(size_t) i], 0.0f);
        chainB[(size_t) i].buffer.assign ((size_t) chainBLengths[(size_t) i], 0.0f);
    }

    for (int i = 0; i < numLines; ++i)
    {
        baseDelays[(size_t) i] = (float) (sampleRate / referenceRate * baseDelaysAtReference[(size_t) i]);
        const auto length = (size_t) (lineHeadroom * baseDelays[(size_t) i]) + lineExtraSamples;
        lines[(size_t) i].buffer.assign (length, 0.0f);
    }

    // One-pole glide coefficient with a 20 ms time constant, shared by freezeAmount and the freeze
    // offsets; at 48000 Hz it is 1 − e^(−1/960) ≈ 0.00104 per sample.
    freezeCoefficient = (float) (1.0 - std::exp (-1.0 / (freezeGlideSeconds * sampleRate)));
    clear();
}

void FdnReverb::clear()
{
    for (auto* chain : { &chainA, &chainB })
        for (auto& allpass : *chain)
        {
            std::fill (allpass.buffer.begin(), allpass.buffer.end(), 0.0f);
            allpass.index = 0;
        }

    // The modulation starts from the depth the settings hold, so the first control update ramps
    // from a matching value.
    safeDepth = std::isfinite (modulationDepth) ? std::max (0.0f, modulationDepth) : 0.0f;

    for (int i = 0; i < numLines; ++i)
    {
        auto& line = lines[(size_t) i];
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.writeIndex = 0;
        // baseDelays stays zero until prepare runs, so a clear before prepare falls back to 1000
        // samples.
        line.smoothedDelay = baseDelays[(size_t) i] > 0.0f ? (double) baseDelays[(size_t) i] : fallbackDelay;
        line.dcLastInput = line.dcLastOutput = line.dampingState = 0.0f;
        // Phases start a quarter turn apart (0, π/2, π, 3π/2), so the four lines do not wobble in
        // step.
        line.phase = 0.5 * pi * i;
        // Starting at the shape's value for this phase means the first ramp begins without a jump.
        line.modulation = safeDepth * modulationShape (line.phase);
        line.modulationStep = 0.0;
        line.freezeOffset = line.freezeOffsetTarget = 0.0;
        line.lastReadDelay = line.smoothedDelay;
    }

    // Zero makes the very first processed sample run a control update.
    controlCountdown = 0;
    wasFrozen = false;
    freezeAmount = 0.0f;
}

void FdnReverb::setParameters (float decaySeconds, float dampingAmount, float sizeAmount, bool frozen) noexcept
{
    // While frozen, the loop gain is exactly 1.
    decayGain = frozen ? 1.0f : decayGainFor (decaySeconds);
    damping = dampingFor (dampingAmount);
    size = sizeFor (sizeAmount);
    // This depends on sampleRate, so prepare must run first for the 0.3 Hz rate to come out right;
    // at 48000 Hz it is about 3.93e-5 radians per sample.
    modulationIncrement = (float) (2.0 * pi * modulationRateHz / sampleRate);
    modulationDepth = modulationDepthSamples;
    width = 1.0f;
    freeze = frozen;
}

float FdnReverb::decayGainFor (float decaySeconds) noexcept
{
    const float d = std::max (0.1f, finiteOr (decaySeconds, 0.1f));
    // 0.1 s gives 0.4, and 60 s or more gives 0.995; 15 s gives 0.4 + 0.595 × √(14.9 / 59.9) ≈
    // 0.697. A non-finite time counts as 0.1 s.
    return std::clamp (0.4f + 0.595f * std::sqrt ((d - 0.1f) / 59.9f), 0.4f, 0.995f);
}

float FdnReverb::dampingFor (float dampingAmount) noexcept
{
    const float r = std::max (0.0f, finiteOr (dampingAmount, 0.0f));
    // 0.5 gives 0.9 × 0.5^1.2 + 0.001 ≈ 0.393, and 1 gives 0.901; the 0.998 cap is reached only by
    // inputs above 1.
    return std::clamp (0.9f * std::pow (r, 1.2f) + 0.001f, 0.001f, 0.998f);
}

float FdnReverb::sizeFor (float sizeAmount) noexcept
{
    // Not clamped: 0 gives 0.3, 1 gives 1.5, and a non-finite value gives 0.9.
    return 1.2f * finiteOr (sizeAmount, 0.5f) + 0.3f;
}

float FdnReverb::outputCutoffHz (float dampingAmount) noexcept
{
    // 0 gives 20000 Hz, 0.5 gives 4000 Hz and 1 gives 800 Hz; the clamp holds inputs outside 0..1
    // to that range.
    return std::clamp (20000.0f * std::pow (0.04f, finiteOr (dampingAmount, 0.0f)), 800.0f, 20000.0f);
}

double FdnReverb::modulationShape (double phase) const noexcept
{
    // The weights sum to 1, so the shape stays within ±1 and the modulation within ±safeDepth
    // samples.
    return 0.2 * std::sin (2.3 * phase) + 0.7 * std::sin (phase) + 0.1 * std::sin (0.5 * phase);
}

void FdnReverb::updateModulation (bool holding) noexcept
{
    for (auto& line : lines)
    {
        if (holding)
        {
            // Held lines keep their current modulation and phase; only the ramp stops.
            line.modulationStep = 0.0;
            continue;
        }

        // Aims at the shape one control interval ahead; the step spreads the distance evenly, so
        // modulation arrives there after 16 per-sample additions.
        double next = line.phase + controlInterval * safeIncrement;
        if (next >= modulationPeriod || next < 0.0)
            next = std::fmod (next, modulationPeriod) + (next < 0.0 ? modulationPeriod : 0.0);

        line.modulationStep = (safeDepth * modulationShape (next) - line.modulation) / controlInterval;
        line.phase = next;
    }
}

void FdnReverb::startFreezeTransition (bool frozen) noexcept
{
    // Frozen, each read glides onto the nearest whole sample: a fractional cubic read is a
    // gentle low-pass that would drain the held tail pass after pass.
    for (auto& line : lines)
    {
        line.modulationStep = 0.0;
        const double delay = line.smoothedDelay + line.modulation;
        // Example: a total delay of 4455.3 gives a target of −0.3, so the read settles on 4455;
        // unfreezing targets 0 and glides back. The total stays fixed while frozen because process
        // stops smoothing the delay and modulationStep stays zero.
        line.freezeOffsetTarget = frozen ? std::round (delay) - delay : 0.0;
    }
}

float FdnReverb::readLine (Line& line, double delay) noexcept
{
    const int length = (int) line.buffer.size();
    const double maxDelay = (double) (length - readGuardSamples);

    // NaN-safe clamp: every read, neighbours included, stays inside the line and behind the
    // write position.
    if (! (delay >= minReadDelay))
        delay = minReadDelay;
    if (delay > maxDelay)
        delay = maxDelay;
    line.lastReadDelay = delay;

    // writeIndex is the next slot to be written, so position counts back from the newest sample;
    // fraction moves from k toward k + 1, the newer neighbour.
    double position = (double) line.writeIndex - delay;
    if (position < 0.0)
        position += length;

    int k = (int) position;
    const auto fraction = (float) (position - k);
    // When position was a tiny negative, adding length can round it up to exactly length, so k
    // wraps.
    if (k >= length)
        k -= length;

    const int before = k > 0 ? k - 1 : length - 1;
    const int next = k + 1 < length ? k + 1 : k + 1 - length;
    const int afterNext = k + 2 < length ? k + 2 : k + 2 - length;
    const auto& b = line.buffer;

    return interpolateCubic (b[(size_t) before], b[(size_t) k], b[(size_t) next], b[(size_t) afterNext], fraction);
}

void FdnReverb::process (float* left, float* right, int numSamples) noexcept
{
    // Before prepare the lines are empty, and the buffers pass through unchanged.
    if (lines[0].buffer.empty() || left == nullptr || right == nullptr)
        return;

    const float gain = std::clamp (finiteOr (decayGain, 0.5f), 0.0f, 1.0f);
    const float dampingCoefficient = std::clamp (finiteOr (damping, 0.1f), 0.0f, 0.999f);
    const double sizeFactor = finiteOr (size, 1.0f);
    const float stereoWidth = finiteOr (width, 1.0f);
    // Settings are sanitised once per block; updateModulation reads safeDepth and safeIncrement
    // from here.
    safeDepth = std::isfinite (modulationDepth) ? std::max (0.0f, modulationDepth) : 0.0f;
    safeIncrement = std::isfinite (modulationIncrement) ? (double) modulationIncrement : 0.0;

    if (freeze != wasFrozen)
    {
        // Runs once per freeze change, before the block's first sample, so the offsets aim at the
        // delays as they stand.
        startFreezeTransition (freeze);
        wasFrozen = freeze;
    }

    const float freezeTarget = freeze ? 1.0f : 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        if (freezeAmount != freezeTarget)
        {
            freezeAmount += (freezeTarget - freezeAmount) * freezeCoefficient;
            // Snapping lets freezeAmount reach exactly 1, which held requires.
            if (std::abs (freezeTarget - freezeAmount) < freezeSnap)
                freezeAmount = freezeTarget;
        }
        const float h = freezeAmount;
        const bool held = h >= 1.0f;

        if (--controlCountdown < 0)
        {
            // Passing freeze rather than held stops the modulation as soon as freeze is asked for,
            // before the glide ends.
            updateModulation (freeze);
            controlCountdown = controlInterval - 1;
        }

        float x = 0.5f * (left[i] + right[i]);
        // Non-finite input becomes silence before it can reach the diffusers.
        if (! std::isfinite (x))
            x = 0.0f;

        float diffusedA = x, diffusedB = x;
        for (int s = 0; s < numDiffusers; ++s)
        {
            diffusedA = chainA[(size_t) s].process (diffusedA);
            diffusedB = chainB[(size_t) s].process (diffusedB);
        }
        // The input fades out as freeze glides in and is zero once fully held.
        const float injection = injectionGain * (1.0f - h);
        const float a = injection * diffusedA;
        const float b = injection * diffusedB;

        std::array<float, numLines> o {};
        // Damping fades with h, so a held tail is no longer low-passed.
        const float dampingNow = dampingCoefficient * (1.0f - h);

        for (int j = 0; j < numLines; ++j)
        {
            auto& line = lines[(size_t) j];

            if (! freeze)
                line.smoothedDelay = delaySmoothing * baseDelays[(size_t) j] * sizeFactor + (1.0 - delaySmoothing) * line.smoothedDelay;
            line.modulation += line.modulationStep;

            if (line.freezeOffset != line.freezeOffsetTarget)
            {
                line.freezeOffset += (line.freezeOffsetTarget - line.freezeOffset) * (double) freezeCoefficient;
                if (std::abs (line.freezeOffsetTarget - line.freezeOffset) < offsetSnap)
                    line.freezeOffset = line.freezeOffsetTarget;
            }

            float y = readLine (line, line.smoothedDelay + line.modulation + line.freezeOffset);

            y = flush ((1.0f - dampingNow) * y + dampingNow * line.dampingState);
            line.dampingState = y;

            // DC blocker: input minus previous input plus 0.998 × previous output.
            const float blocked = flush (y - line.dcLastInput + dcPole * line.dcLastOutput);
            line.dcLastInput = y;
            line.dcLastOutput = blocked;

            // Held lines skip the DC blocker; between running and held, the two signals are
            // crossfaded by h.
            o[(size_t) j] = held ? y : blocked + h * (y - blocked);
        }

        // The loop gain glides from the decay gain up to 1 with h.
        const float g = held ? 1.0f : gain + h * (1.0f - gain);
        // Each ±1 row has norm 2, so the 0.5 makes the mix orthogonal: it moves energy between
        // lines without changing the total, and g alone sets the decay.
        const float mixed[numLines] = {
            0.5f * g * (o[0] + o[1] + o[2] + o[3]),
            0.5f * g * (o[0] - o[1] + o[2] - o[3]),
            0.5f * g * (o[0] + o[1] - o[2] - o[3]),
            0.5f * g * (o[0] - o[1] - o[2] + o[3]),
        };

        for (int j = 0; j < numLines; ++j)
        {
            auto& line = lines[(size_t) j];
            const float heldValue = std::clamp (mixed[j], -frozenWriteLimit, frozenWriteLimit);
            float value = heldValue;

            if (! held)
            {
                const float running = std::tanh (writeDrive * (mixed[j] + (j < 2 ? a : b)));
                value = h > 0.0f ? running + h * (heldValue - running) : running;
            }

            // Last guard before storing: a non-finite write becomes 0, so a NaN can never
            // circulate.
            value = std::isfinite (value) ? std::clamp (flush (value), -writeLimit, writeLimit) : 0.0f;
            line.buffer[(size_t) line.writeIndex] = value;
            if (++line.writeIndex >= (int) line.buffer.size())
                line.writeIndex = 0;
        }

        const float sideA = 0.5f * (o[0] + o[1]);
        const float sideB = 0.5f * (o[2] + o[3]);
        const float side = stereoWidth * (sideA - sideB) * 0.5f;
        const float mid = (sideA + sideB) * 0.5f;
        // At width 1 this gives left = 0.3 (o0 + o1) and right = 0.3 (o2 + o3); width 0 gives both
        // channels 0.15 × the sum of all four. The input is overwritten, so the output is wet
        // only.
        left[i] = outputGain * (mid + side);
        right[i] = outputGain * (mid - side);
    }
}
