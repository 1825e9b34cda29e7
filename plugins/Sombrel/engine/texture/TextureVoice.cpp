/*
 * Plays the sample at a rate of file rate over host rate times 2^(tune/12), reads it with 4-point
 * cubic interpolation and adds the result into the outputs. start() picks the region, direction
 * and position. render() advances the head each sample and then does one of three things at a
 * bound: stops if the voice is one-shot or has no loop, wraps in forward or reverse mode, or folds
 * back in ping-pong mode. Tune glides toward tuneTarget during render but jumps to it on start.
 * The position is published as a 0..1 fraction for the display, or -1 when stopped.
 */
#include "engine/texture/TextureVoice.h"

#include "engine/dsp/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each sample the tune closes 0.5% of the remaining gap and snaps once within 0.0001 semitone.
constexpr float kTuneSmoothingPerSample = 0.005f;
constexpr float kTuneSnapSemitones = 1.0e-4f;
constexpr float kMaxTuneSemitones = 96.0f;

// 4-point cubic read; samples outside the buffer read as 0.
float readCubic (const float* data, int length, double position) noexcept
{
    const double floorPos = std::floor (position);
    const auto i = (long long) floorPos;
    const float f = (float) (position - floorPos);

    auto at = [data, length] (long long k) { return (k >= 0 && k < length) ? data[k] : 0.0f; };
    float b, c, d, e;
    // The fast path applies when all four neighbours lie inside the buffer; otherwise neighbours
    // outside it read as 0.
    if (i >= 1 && i + 2 < length)
    {
        b = data[i - 1]; c = data[i]; d = data[i + 1]; e = data[i + 2];
    }
    else
    {
        b = at (i - 1); c = at (i); d = at (i + 1); e = at (i + 2);
    }

    return interpolateCubic (b, c, d, e, f);
}
} // namespace

void TextureVoice::prepare (double hostSampleRate, bool isOneShot)
{
    hostRate = hostSampleRate;
    oneShot = isOneShot;
    active = false;
    position = 0.0;
    increment = baseIncrement = 1.0;
    gain = 1.0f;
    forward = true;
    tuneTarget = tuneCurrent = 0.0f;
    publishedPosition.store (-1.0f);
}

void TextureVoice::updateIncrement() noexcept
{
    // Example: a 44100 Hz file at 48000 Hz gives a base of 0.91875, and +12 semitones doubles that
    // to 1.8375.
    increment = std::exp2 ((double) tuneCurrent / 12.0) * baseIncrement;
}

void TextureVoice::start (const SampleView& sample, int startSample, int endSample, float voiceGain,
                          bool reverseStart, int loopMode) noexcept
{
    // Without audio there is nothing to play, so the voice stops instead of starting.
    if (sample.left == nullptr || sample.length <= 0)
    {
        stop();
        return;
    }

    if (! std::isfinite (tuneTarget))
        tuneTarget = 0.0f;
    tuneTarget = std::clamp (tuneTarget, -kMaxTuneSemitones, kMaxTuneSemitones);

    baseIncrement = sample.fileSampleRate / hostRate;
    // A new start takes the target tune at once, with no glide from the last note.
    tuneCurrent = tuneTarget;
    updateIncrement();
    gain = voiceGain;

    // The region always keeps at least one sample, even when the given end is not after the start.
    regionStart = std::clamp (startSample, 0, sample.length - 1);
    regionEnd = std::clamp (endSample, regionStart + 1, sample.length);

    // A voice starts backward when asked to, or when it loops in reverse mode (3); a backward
    // start begins on the last sample of the region.
    forward = ! (reverseStart || (! oneShot && loopMode == 3));
    position = forward ? (double) regionStart : (double) (regionEnd - 1);
    active = true;
    publishedPosition.store ((float) (position / sample.length), std::memory_order_relaxed);
}

void TextureVoice::stop() noexcept
{
    active = false;
    publishedPosition.store (-1.0f, std::memory_order_relaxed);
}

// `unfolded` runs over one ping-pong period [0, 2L): the first half forward
// from the loop start, the second half backward from the loop end. Folding it
// keeps the voice inside the loop whatever the step.
void TextureVoice::foldPingPong (double unfolded, double loopStart, double loopLength) noexcept
{
    // Example: with loopStart 100, length 50 and unfolded 60, u is 60, which is at least 50, so
    // the head moves backward at 100 + (100 - 60) = 140.
    const double period = 2.0 * loopLength;
    double u = std::fmod (unfolded, period);
    if (u < 0.0)
        u += period;

    forward = u < loopLength;
    position = forward ? loopStart + u : loopStart + (period - u);
}

void TextureVoice::render (const SampleView& sample, const Loop& loopIn, float* left, float* right, int n) noexcept
{
    if (! active)
        return;

    if (sample.left == nullptr || sample.length <= 0)
    {
        stop();
        return;
    }

    // Loop points may move under us (the waveform view writes them); clamp to this buffer.
    const int loopEnd = std::clamp (loopIn.end, 0, sample.length);
    const int loopStart = std::clamp (loopIn.start, 0, loopEnd);
    // Only a looping voice with a non-empty loop uses the loop bounds; any other voice plays its
    // region once and stops at its edge.
    const bool looping = ! oneShot && loopStart < loopEnd;
    const double s = looping ? loopStart : regionStart;
    const double e = looping ? loopEnd : std::min (regionEnd, sample.length);
    const double length = e - s;

    if (! std::isfinite (tuneTarget))
        tuneTarget = 0.0f;
    tuneTarget = std::clamp (tuneTarget, -kMaxTuneSemitones, kMaxTuneSemitones);

    // Pulls the head back when the loop end has moved below it.
    if (looping && position > e)
        position = e;

    for (int i = 0; i < n; ++i)
    {
        if (tuneCurrent != tuneTarget)
        {
            tuneCurrent += (tuneTarget - tuneCurrent) * kTuneSmoothingPerSample;
            if (std::abs (tuneTarget - tuneCurrent) < kTuneSnapSemitones)
                tuneCurrent = tuneTarget;
            updateIncrement();
        }

        const float l = readCubic (sample.left, sample.length, position);
        left[i] += l * gain;
        // A mono sample reads once and feeds both channels.
        right[i] += (sample.right == sample.left ? l : readCubic (sample.right, sample.length, position)) * gain;

        if (forward)
        {
            position += increment;
            if (position >= e)
            {
                if (! looping)
                {
                    stop();
                    return;
                }
                // In ping-pong or reverse mode, a forward head that passes e turns back by its
                // overshoot. Example: s=100, length 50, position 151.5 folds to 148.5, moving
                // backward. In forward mode it wraps to s plus the overshoot.
                if (loopIn.mode == 2 || loopIn.mode == 3)
                    foldPingPong (length + (position - e), s, length);
                else
                    position = s + std::fmod (position - s, length);
            }
        }
        else
        {
            position -= increment;
            if (position <= s)
            {
                if (! looping)
                {
                    stop();
                    return;
                }
                // In reverse mode, passing s wraps to the end: position 98 becomes 148 for s=100
                // and e=150. In the other modes it folds forward, so 98 becomes 102.
                if (loopIn.mode == 3)
                    position = e - std::fmod (s - position, length);
                else
                    foldPingPong (s - position, s, length);
            }
        }
    }

    // The published fraction is clamped to 0..1.
    publishedPosition.store ((float) std::clamp (position / sample.length, 0.0, 1.0), std::memory_order_relaxed);
}
