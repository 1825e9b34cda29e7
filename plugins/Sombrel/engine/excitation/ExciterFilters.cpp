/*
 * Runs an optional high-pass and an optional low-pass on the excitation. Each one is switched in
 * or out by its cutoff and crossfaded over 5 ms through highPassMix and lowPassMix. prepare sets
 * the rate, resets both filters and zeroes both mixes. While started is false, setCutoffs jumps
 * the mixes and cutoffs straight to the new settings; once it is true, setCutoffs only retargets
 * the fades.
 */
#include "engine/excitation/ExciterFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHighPassOnAboveHz = 20.5f;
constexpr float kLowPassOnBelowHz = 19900.0f;
constexpr double kFallbackRateHz = 48000.0;
// The bilinear prewarp folds over at Nyquist; keep the corner safely below it at low rates.
constexpr double kMaxCutoffOverRate = 0.45;
constexpr double kSwitchFadeSeconds = 0.005;

float finiteOr (float v, float fallback)
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

void ExciterFilters::prepare (double newSampleRate, int maxBlockSize)
{
    // A non-positive rate falls back to 48 kHz, so the cutoff cap and the fade length below stay
    // positive.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kFallbackRateHz;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maxBlockSize), 2 };

    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highPass.prepare (spec);
    lowPass.prepare (spec);
    highPass.setCutoffFrequency (kMinHighPassHz);
    // The starting low-pass corner is capped at 0.45 × rate; at 22050 Hz that cap is 9922.5 Hz.
    lowPass.setCutoffFrequency ((float) std::min ((double) kMaxLowPassHz, kMaxCutoffOverRate * sampleRate));
    highPass.reset();
    lowPass.reset();
    highPassOn = lowPassOn = false;

    // At 48 kHz the fade takes lround(0.005 × 48000) = 240 steps, and it never takes fewer than
    // one.
    const int fadeSteps = std::max (1, (int) std::lround (kSwitchFadeSeconds * sampleRate));
    highPassMix.reset (fadeSteps);
    lowPassMix.reset (fadeSteps);
    highPassMix.setCurrentAndTargetValue (0.0f);
    lowPassMix.setCurrentAndTargetValue (0.0f);
    highPassMixNow = lowPassMixNow = 0.0f;
    started = false;
}

void ExciterFilters::setCutoffs (float highPassHz, float lowPassHz, bool stereoInput)
{
    highPassHz = finiteOr (highPassHz, kMinHighPassHz);
    lowPassHz = finiteOr (lowPassHz, kMaxLowPassHz);

    const bool hpOn = highPassHz > kHighPassOnAboveHz;
    const bool lpOn = lowPassHz < kLowPassOnBelowHz;

    // A filter that goes out of circuit fades out on the cutoff it had.
    const auto maxCutoff = (float) (kMaxCutoffOverRate * sampleRate);
    // After start, a filter being switched out keeps its old cutoff while its mix fades to zero.
    // For example, a high-pass moved down to 20 Hz fades out on its previous corner.
    if (hpOn || ! started)
        highPass.setCutoffFrequency (std::min (std::clamp (highPassHz, kMinHighPassHz, kMaxHighPassHz), maxCutoff));
    if (lpOn || ! started)
        lowPass.setCutoffFrequency (std::min (std::clamp (lowPassHz, kMinLowPassHz, kMaxLowPassHz), maxCutoff));
    const bool stereoChanged = stereoInput != stereo;

    // A filter coming into circuit starts from cleared state rather than from whatever it held
    // while out. A change in the stereo flag also clears both filters, because the channels then
    // carry different signals.
    if ((hpOn && ! highPassOn) || stereoChanged)
        highPass.reset();
    if ((lpOn && ! lowPassOn) || stereoChanged)
        lowPass.reset();

    highPassOn = hpOn;
    lowPassOn = lpOn;
    stereo = stereoInput;

    // Once started, the mixes ramp toward 1 or 0. Before that, they and the cached current values
    // jump straight to the new state, so the first block has no fade.
    if (started)
    {
        highPassMix.setTargetValue (hpOn ? 1.0f : 0.0f);
        lowPassMix.setTargetValue (lpOn ? 1.0f : 0.0f);
    }
    else
    {
        highPassMix.setCurrentAndTargetValue (hpOn ? 1.0f : 0.0f);
        lowPassMix.setCurrentAndTargetValue (lpOn ? 1.0f : 0.0f);
        highPassMixNow = highPassMix.getCurrentValue();
        lowPassMixNow = lowPassMix.getCurrentValue();
    }
}
