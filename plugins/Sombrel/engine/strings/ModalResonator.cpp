/*
 * Models one string as sixteen two-pole resonators. updateModes writes each slot's target
 * coefficients from the settings and the material row. processSample glides the current
 * coefficients toward those targets on every sample, sums the resonators, then applies the body
 * filter, optional saturation, a DC blocker and a soft limit, and tracks the output's energy.
 * After prepare, snap makes the first updateModes jump straight to the targets.
 */
#include "engine/strings/ModalResonator.h"

#include "engine/strings/ModalMaterials.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double minValidSampleRate = 1000.0;
constexpr double pi = 3.14159265358979323846;
constexpr double dcCornerHz = 15.0;
constexpr double energySeconds = 0.05;
constexpr float defaultGlideMs = 120.0f;
constexpr float defaultFrequency = 220.0f;
constexpr float defaultDecay = 4.0f;
constexpr float defaultDamping = 0.35f;
constexpr double ceilingRatio = 0.47;      // modes at or above this fraction of the rate are silenced
constexpr double maxFrequencyRatio = 0.45;
constexpr double ln1000 = 6.90776;         // 60 dB as a natural log of amplitude
constexpr double maxRadius = 0.99995;
constexpr float flushBelow = 1.0e-15f;

// Tiny values become exact zeros so that feedback state decaying toward silence does not go
// denormal.
float flush (float x) noexcept
{
    return (x > -flushBelow && x < flushBelow) ? 0.0f : x;
}
} // namespace

void ModalResonator::prepare (double newSampleRate)
{
    // A non-finite rate, or one at or below 1000 Hz, falls back to 48000.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > minValidSampleRate) ? newSampleRate
                                                                                      : fallbackSampleRate;
    // Pole of the 15 Hz DC blocker: at 48000 Hz, exp(-2π·15/48000) ≈ 0.998.
    dcCoefficient = (float) std::exp (-2.0 * pi * dcCornerHz / sampleRate);
    // Mean-square smoothing with a 50 ms time constant: at 48000 Hz, 1 - exp(-1/2400) ≈ 0.000417.
    energyCoefficient = (float) (1.0 - std::exp (-1.0 / (energySeconds * sampleRate)));
    // The glide coefficient depends on the rate, so it is worked out again here.
    setGlide (glideMs);
    clearState();
    snap = true;
    updateModes();
}

void ModalResonator::clearState() noexcept
{
    for (auto& slot : slots)
        slot.y1 = slot.y2 = 0.0;
    dcLastInput = dcLastOutput = 0.0f;
    energy = 0.0f;
    body.reset();
}

void ModalResonator::setParams (const StringSettings& newSettings) noexcept
{
    settings = newSettings;
    updateModes();
}

void ModalResonator::setGlide (float milliseconds) noexcept
{
    glideMs = std::isfinite (milliseconds) ? std::clamp (milliseconds, 1.0f, 2000.0f) : defaultGlideMs;
    // At the default 120 ms and 48000 Hz this gives 1 - exp(-1/5760) ≈ 0.000174 per sample.
    glideCoefficient = 1.0 - std::exp (-1.0 / (glideMs * 0.001 * sampleRate));
}

void ModalResonator::setMaterial (int newMaterialIndex) noexcept
{
    materialIndex = (newMaterialIndex >= 0 && newMaterialIndex < numModalMaterials) ? newMaterialIndex : 0;
    updateModes();
}

void ModalResonator::updateModes() noexcept
{
    const auto& row = getModalMaterialRow (materialIndex);

    const float warmth = std::isfinite (settings.warmth) ? std::clamp (settings.warmth, 0.0f, 1.0f) : 0.0f;
    // Drive runs from 1 to 4 as warmth goes from 0 to 1.
    drive = 1.0f + 3.0f * warmth;

    const double f = std::isfinite (settings.frequency)
                         ? std::clamp ((double) settings.frequency, 20.0, maxFrequencyRatio * sampleRate)
                         : std::min (maxFrequencyRatio * sampleRate, (double) defaultFrequency);
    const double decay = std::isfinite (settings.decay) ? std::clamp ((double) settings.decay, 0.05, 60.0) : defaultDecay;
    // Example: decay 4 gives a ring time of 8.8 s.
    const double ringTime = std::clamp (2.2 * decay, 0.8, 60.0);
    const double g = std::isfinite (settings.damping) ? std::clamp ((double) settings.damping, 0.0, 1.0) : defaultDamping;
    const double ceiling = ceilingRatio * sampleRate;

    // Pluck position weighting: modes with a node at the pluck point are weak.
    const double pluck = std::clamp ((double) row.pluckPosition, 0.02, 0.98);
    std::array<double, numModes> pluckWeight {};
    double largestWeight = 0.0;
    for (int k = 1; k <= numModes; ++k)
    {
        // Weight |sin(kπp)|: a pluck at 0.5 zeroes every even mode, and Plain's 0.45 gives about
        // 0.988 for k = 1.
        pluckWeight[(std::size_t) k - 1] = std::abs (std::sin (k * pi * pluck));
        largestWeight = std::max (largestWeight, pluckWeight[(std::size_t) k - 1]);
    }
    // The floor of 0.2 caps the normalising boost at 5×.
    const double norm = 1.0 / std::max (0.2, largestWeight);

    const double shiftRatio = std::pow (2.0, row.shiftCents / 1200.0);
    // Companion level: 12 cents (Steel) gives 0.7 and 3 cents gives 0.175; 0 cents gives 0, which
    // silences the companions.
    const double boost = 0.7 * std::clamp (row.shiftCents / 12.0, 0.0, 1.0);

    for (int j = 0; j < numModes; ++j)
    {
        // Modes past modeCount still get stable coefficients, but their amplitude of 0 gives them
        // zero gain.
        const bool inRow = j < row.modeCount;
        const double ratio = inRow ? row.ratios[j] : 1.0;
        const double amplitude = inRow ? row.amplitudes[j] : 0.0;
        const double decayFactor = inRow ? row.decayFactors[j] : 1.0;

        const double fj = f * ratio;
        const double gain = (fj >= ceiling || amplitude <= 0.00001)
                                ? 0.0
                                : std::pow (1.0 - 0.2 * g, j) * amplitude * norm * pluckWeight[(std::size_t) j];
        const double t60 = std::clamp (std::pow (1.0 - 0.22 * g, j) * ringTime * decayFactor, 0.1, 60.0);
        // The radius makes a mode fall 60 dB in t60. The cap binds for long tails: at 48000 Hz,
        // 0.99995 matches t60 ≈ 2.9 s, so an 8.8 s ring is shortened to that.
        const double r = std::min (std::exp (-ln1000 / (t60 * sampleRate)), maxRadius);

        auto& target = slots[(std::size_t) j].target;
        target.a1 = 2.0 * r * std::cos (2.0 * pi * fj / sampleRate);
        target.a2 = r * r;
        // The filter is y = a1·y1 - a2·y2 + b0·x; b0 = 1 - r scales the input down as the pole
        // nears the unit circle.
        target.b0 = 1.0 - r;
        target.gain = gain;

        if (j < numShiftedModes)
        {
            const double shifted = fj * shiftRatio;
            // Companions sit in slots 12..15 and share mode j's radius, detuned by shiftRatio.
            auto& companion = slots[(std::size_t) (numModes + j)].target;
            companion.a1 = 2.0 * r * std::cos (2.0 * pi * shifted / sampleRate);
            companion.a2 = target.a2;
            companion.b0 = target.b0;
            companion.gain = (shifted >= ceiling || boost <= 0.0001) ? 0.0 : gain * boost;
        }
    }

    body.setPeak (sampleRate, row.bodyHz, row.bodyQ, row.bodyGainDb);

    // After prepare, the coefficients jump to their targets and the state clears, so the first
    // note does not glide in from old values.
    if (snap)
    {
        for (auto& slot : slots)
            slot.current = slot.target;
        clearState();
        snap = false;
    }
}

float ModalResonator::processSample (float x) noexcept
{
    const double input = (double) (x * inputGain);
    const double c = glideCoefficient;
    double sum = 0.0;

    for (auto& slot : slots)
    {
        auto& now = slot.current;
        const auto& target = slot.target;
        // A one-pole glide toward the target on every sample makes a retune sweep rather than
        // jump.
        now.a1 += (target.a1 - now.a1) * c;
        now.a2 += (target.a2 - now.a2) * c;
        now.b0 += (target.b0 - now.b0) * c;
        now.gain += (target.gain - now.gain) * c;

        double y = now.a1 * slot.y1 + now.b0 * input - now.a2 * slot.y2;
        if (std::abs (y) < (double) flushBelow)
            y = 0.0;
        slot.y2 = slot.y1;
        slot.y1 = y;
        sum += y * now.gain;
    }

    float s = body.process ((float) sum * outputGain);

    // tanh(drive·s)/drive keeps small-signal gain at 1 while rounding off peaks.
    if (settings.warmth > 0.0001f)
        s = std::tanh (drive * s) / drive;

    // One-pole DC blocker: out = s - last in + R·last out.
    float out = s - dcLastInput + dcCoefficient * dcLastOutput;

    // A non-finite result clears every filter state and gives silence, so the NaN does not stay in
    // the feedback.
    if (! std::isfinite (out))
    {
        clearState();
        return 0.0f;
    }

    dcLastInput = s;
    dcLastOutput = flush (out);
    // Soft limit with unit gain near 0 and a bound of ±2.5.
    out = 2.5f * std::tanh (0.4f * out);
    energy += (out * out - energy) * energyCoefficient;
    return out;
}
