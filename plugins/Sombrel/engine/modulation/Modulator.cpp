/*
 * Produces one signed modulation value per audio block: advance moves a stored phase freely at
 * rateHz or from the host's tempo and position, reads it through a direction, looks it up in a
 * curve half and scales it by the amount. The phase is the only state kept between blocks, and
 * wrapForward folds it back into 0..1. With the destination off (0), advance returns the idle
 * output and leaves the phase alone.
 */
#include "engine/modulation/Modulator.h"

#include "engine/modulation/ModulationCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDivisionBeats[Modulator::kNumDivisions] = {
    32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 1.5, 0.75, 2.0 / 3.0, 1.0 / 3.0
};
constexpr double kDefaultTempoBpm = 120.0;
constexpr double kFallbackRateHz = 48000.0;
constexpr float kDisplayAmountThreshold = 0.0001f;
} // namespace

double Modulator::getDivisionBeats (int divisionIndex) noexcept
{
    // An index outside the list reads its nearest end; index 5, the default, is one beat.
    return kDivisionBeats[std::clamp (divisionIndex, 0, kNumDivisions - 1)];
}

float Modulator::applyDirection (float p, int direction) noexcept
{
    if (direction == reverse)
        return 1.0f - p;

    if (direction == pingPong)
    {
        // Ping-pong goes up and back within one cycle: p 0.25 gives 0.5, and p 0.75 gives 2 - 1.5
        // = 0.5.
        p *= 2.0f;
        return p > 1.0f ? 2.0f - p : p;
    }

    return p;
}

void Modulator::wrapForward() noexcept
{
    // A NaN or infinite phase restarts at 0; otherwise the whole part is dropped, so 2.3 becomes
    // 0.3.
    if (! std::isfinite (phase))
        phase = 0.0;
    else if (phase >= 1.0)
        phase -= std::floor (phase);
}

void Modulator::advanceFree (float rateHz, int numSamples, double sampleRate) noexcept
{
    // Example: 2 Hz over 24000 samples at 48000 Hz is 0.5 s, a step of 1.0, which wraps back to
    // the same phase.
    const double seconds = (numSamples > 0 && sampleRate > 0.0) ? numSamples / sampleRate : 0.0;
    const double step = rateHz * seconds;
    if (std::isfinite (step))
        phase += step;
    wrapForward();
}

void Modulator::advanceSynced (const Settings& settings,
                               const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               int numSamples, double sampleRate) noexcept
{
    const double beats = getDivisionBeats (settings.division);
    double bpm = kDefaultTempoBpm, ppq = 0.0;
    bool playing = false;

    if (position.hasValue())
    {
        if (auto hostBpm = position->getBpm())
            bpm = *hostBpm;
        if (auto hostPpq = position->getPpqPosition())
            ppq = *hostPpq;
        playing = position->getIsPlaying();
    }

    // A tempo of 0, a negative or non-finite tempo or position cannot place the phase;
    // run free for this block rather than produce a NaN or backwards phase.
    if (! (std::isfinite (bpm) && bpm > 0.0) || ! std::isfinite (ppq))
    {
        advanceFree (settings.rateHz, numSamples, sampleRate);
        return;
    }

    if (playing)
    {
        // While the host plays, the phase is set from its position rather than accumulated: ppq
        // 5.5 with a one-beat division gives 0.5.
        phase = std::fmod (ppq / beats, 1.0);
        return;
    }

    const double rate = sampleRate > 0.0 ? sampleRate : kFallbackRateHz;
    // When stopped, the phase keeps moving at the host tempo: 120 bpm, one beat and 480 samples at
    // 48000 Hz add 2 / 48000 × 480 = 0.02.
    phase += (bpm / 60.0) / (rate * beats) * std::max (numSamples, 0);
    wrapForward();
}

Modulator::Output Modulator::advance (const Settings& settings,
                                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                      int numSamples, double sampleRate, const float* curveHalf) noexcept
{
    Output out;
    if (settings.destination == 0)
        return out;

    if (settings.syncMode == sync)
        advanceSynced (settings, position, numSamples, sampleRate);
    else
        advanceFree (settings.rateHz, numSamples, sampleRate);

    const float p = applyDirection ((float) phase, settings.direction);
    const float c = ModulationCurve::lookup (curveHalf, p);
    const float amount = std::isfinite (settings.amount) ? settings.amount : 0.0f;

    // A curve value of 0.5 gives 0; the curve's distance from 0.5 is doubled and then scaled by
    // the amount.
    out.value = (c - 0.5f) * 2.0f * amount;
    out.displayValue = out.value;
    out.displayPosition = std::abs (amount) > kDisplayAmountThreshold ? p : -1.0f;
    return out;
}
