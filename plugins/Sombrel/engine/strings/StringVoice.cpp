#include "engine/strings/StringVoice.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fallbackSampleRate = 48000.0;
    constexpr double energySeconds = 0.05;
    constexpr double smoothingSeconds = 0.02;
    constexpr double minimumDelaySamples = 2.5;
    constexpr double maxLoopGain = 0.9999;
    constexpr double maxWindowLagShare = 0.12;  // filters' lag over the loop length
    constexpr double dcBlockerHz = 15.0;
    constexpr double dcFadeSeconds = 0.01;      // between window and blocker
    constexpr float fullWarmthFrom = 0.001f;    // the knob's first step: the saturation is fully in
    constexpr float tinyValue = 1.0e-15f;  // feedback values below this become 0
    constexpr float tinyEnergy = 1.0e-30f; // mean square of a tiny value

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    float flushTiny (float v) noexcept
    {
        return std::abs (v) < tinyValue ? 0.0f : v;
    }
}

StringVoice::StringVoice()
    : ownLanes (std::make_unique<StringLanes>()), lanes (ownLanes.get())
{
    initialiseLane();
}

void StringVoice::attach (StringLanes& sharedLanes, int newLane) noexcept
{
    lanes = &sharedLanes;
    lane = newLane;
    ownLanes.reset();
    line.clear();
    initialiseLane();
}

void StringVoice::initialiseLane() noexcept
{
    auto& s = *lanes;
    s.line[lane] = nullptr;
    s.lineLength[lane] = 0;
    s.writeIndex[lane] = 0;
    s.delay[lane] = s.targetDelay[lane] = 100.0f;
    s.loopGain[lane] = s.targetLoopGain[lane] = 0.99f;
    s.lossCoefficient[lane] = s.targetLossCoefficient[lane] = 0.5f;
    s.allpassCoefficient[lane] = s.targetAllpassCoefficient[lane] = 0.0f;
    s.periodOffset[lane] = 0.0f;
    s.blockerMix[lane] = 0.0f;
    s.blockerStep[lane] = -1.0f;
    s.dcCoefficient[lane] = 0.998f;
    s.drive[lane] = s.targetDrive[lane] = 1.0f;
    s.warmthMix[lane] = s.targetWarmthMix[lane] = 0.0f;
    s.inputGain[lane] = 1.0f;
    s.glideCoefficient[lane] = 0.01f;
    s.smoothingCoefficient[lane] = 0.02f;
    s.energyCoefficient[lane] = 0.001f;
    s.resetCount[lane] = 0;
    s.resetLane (lane);
}

void StringVoice::prepare (double newSampleRate, float newLowestFrequency)
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : fallbackSampleRate;
    lowestFrequency = std::isfinite (newLowestFrequency) && newLowestFrequency > 1.0f ? newLowestFrequency : 50.0f;

    // The window's loop only lags, so its delay stays within a period; the
    // blocker leads, so size the line for its longest delay.
    const double w0 = 2.0 * pi * lowestFrequency / sampleRate;
    const double dc = std::exp (-2.0 * pi * dcBlockerHz / sampleRate);
    const auto z1 = std::polar (1.0, -w0);
    const double dcLead = std::arg (1.0 - z1) - std::arg (1.0 - dc * z1);
    const double longestDelay = (2.0 * pi + dcLead) / w0;

    auto& s = *lanes;
    const int length = 8 + StringLanes::guardSamples + (int) std::ceil (longestDelay);
    line.assign ((size_t) (length + StringLanes::guardSamples), 0.0f);
    s.line[lane] = line.data();
    s.lineLength[lane] = length;
    // The oldest tap, floor(delay) + 2 behind, must stay inside the line.
    maxDelay = (float) (length - StringLanes::guardSamples);

    s.dcCoefficient[lane] = (float) dc;
    s.energyCoefficient[lane] = (float) (1.0 - std::exp (-1.0 / (energySeconds * sampleRate)));
    s.smoothingCoefficient[lane] = (float) (1.0 - std::exp (-1.0 / (smoothingSeconds * sampleRate)));
    s.unsettle (lane);
    setGlide (glideMs);

    reset();
    configure (settings);
    snapToTargets();
}

float StringVoice::processSample (float x) noexcept
{
    if (lanes->line[lane] == nullptr) // not prepared yet
        return 0.0f;

    lanes->input[lane] = x;
    processStringLanes (*lanes, lane, lane + 1);
    return lanes->out[lane];
}

StringVoice::LoopTuning StringVoice::computeLoopDelay (double frequency, double rate, double lossCoefficient,
                                                       double allpassCoefficient, double dcCoefficient,
                                                       double perPeriodGain) noexcept
{
    using Complex = std::complex<double>;
    const double w0 = 2.0 * pi * frequency / rate;
    const Complex z1 = std::polar (1.0, -w0); // z^-1

    const Complex loss = (1.0 - lossCoefficient) / (1.0 - lossCoefficient * z1);
    const Complex allpass = (allpassCoefficient + z1) / (1.0 + allpassCoefficient * z1);
    LoopTuning tuning;
    tuning.magnitude = std::abs (loss) * std::pow (std::abs (allpass), StringLanes::allpassStages);

    // Each first-order section's phase stays within (-pi, pi), so their sum is
    // the unwrapped lag; wrapping the total would add a whole period once the
    // lag passes pi and the string would sound far too low.
    const double allpassPhase = std::arg (allpassCoefficient + z1) - std::arg (1.0 + allpassCoefficient * z1);
    double phase = -std::arg (1.0 - lossCoefficient * z1)
                 + StringLanes::allpassStages * allpassPhase;

    // Only when the filters alone lag by more than a period does the loop need
    // more than one turn to stay at or above the shortest delay.
    auto turnsFor = [w0] (double lag)
    {
        double turns = 1.0;
        while ((2.0 * pi * turns + lag) / w0 < minimumDelaySamples)
            turns += 1.0;
        return turns;
    };
    double turns = turnsFor (phase);
    tuning.period = rate / frequency;

    // Where the filters lag a large share of the loop (stiff high strings) its
    // modes fall between the harmonics, where the window's response is large
    // and would lift them above unity gain. There the one-pole blocker keeps
    // DC out; its lead at the fundamental goes into the delay and its loss into
    // the gain, and with the partials already stretched its slight bend is moot.
    if (turns > 1.0 || -phase / (2.0 * pi * turns) > maxWindowLagShare)
    {
        tuning.useWindow = false;
        phase += std::arg (1.0 - z1) - std::arg (1.0 - dcCoefficient * z1);
        tuning.magnitude *= std::abs ((1.0 - z1) / (1.0 - dcCoefficient * z1));
        turns = turnsFor (phase);
        tuning.delay = (2.0 * pi * turns + phase) / w0;
        return tuning;
    }

    // The window spans one period, so its zeros fall on every harmonic. On the
    // unit circle it is zero at the fundamental; a decaying tone sees a small
    // lead from it (a few cents for short low strings), taken here from the
    // window's response at the loop's pole.
    const double gain = std::min (perPeriodGain, maxLoopGain * tuning.magnitude);
    const int whole = (int) tuning.period;
    const double fraction = tuning.period - whole;
    const Complex q = std::polar (std::pow (gain, -1.0 / tuning.period), -w0); // 1 / pole
    const Complex qWhole = std::pow (q, (double) whole);
    const Complex windowMean = (q * (1.0 - qWhole) / (1.0 - q) + fraction * qWhole * q) / tuning.period;
    const double lead = std::arg (1.0 + gain * std::polar (1.0, phase) * windowMean);

    tuning.delay = (2.0 * pi * turns + phase - lead) / w0;
    return tuning;
}

void StringVoice::configure (const StringSettings& asked) noexcept
{
    float frequency = finiteOr (asked.frequency, 220.0f);
    frequency = lowestFrequency > frequency ? lowestFrequency
                                            : std::min ((float) (0.4 * sampleRate), frequency);

    settings.frequency  = frequency;
    settings.decay      = std::clamp (finiteOr (asked.decay, 4.0f), 0.05f, 60.0f);
    settings.damping    = std::clamp (finiteOr (asked.damping, 0.35f), 0.0f, 1.0f);
    settings.dispersion = std::clamp (finiteOr (asked.dispersion, 0.0f), 0.0f, 1.0f);
    settings.warmth     = std::clamp (finiteOr (asked.warmth, 0.0f), 0.0f, 1.0f);

    const double cutoff = std::min (0.45 * sampleRate, 18000.0 * std::pow (0.05, (double) settings.damping));
    const double c = std::exp (-2.0 * pi * cutoff / sampleRate);
    const double a = -0.5 * settings.dispersion;

    auto& s = *lanes;
    const double perPeriodGain = std::pow (10.0, -3.0 / ((double) settings.frequency * settings.decay));
    const auto tuning = computeLoopDelay (settings.frequency, sampleRate, c, a, s.dcCoefficient[lane], perPeriodGain);
    const double loopDelay = tuning.delay, magnitude = tuning.magnitude;

    s.targetLossCoefficient[lane] = (float) c;
    s.targetAllpassCoefficient[lane] = (float) a;
    s.targetDelay[lane] = (float) std::clamp (loopDelay, minimumDelaySamples, (double) maxDelay);
    s.periodOffset[lane] = (float) tuning.period - s.targetDelay[lane];
    const float fadeStep = (float) (1.0 / (dcFadeSeconds * sampleRate));
    s.blockerStep[lane] = tuning.useWindow ? -fadeStep : fadeStep;

    filterMagnitude = (float) magnitude;
    s.targetLoopGain[lane] = (float) std::min (maxLoopGain, perPeriodGain / std::max (1.0e-6, magnitude));

    s.targetDrive[lane] = 1.0f + 3.0f * settings.warmth;
    s.targetWarmthMix[lane] = std::min (1.0f, settings.warmth / fullWarmthFrom);
    s.unsettle (lane);
}

void StringVoice::snapToTargets() noexcept
{
    auto& s = *lanes;
    s.delay[lane] = s.targetDelay[lane];
    s.loopGain[lane] = s.targetLoopGain[lane];
    s.lossCoefficient[lane] = s.targetLossCoefficient[lane];
    s.allpassCoefficient[lane] = s.targetAllpassCoefficient[lane];
    s.drive[lane] = s.targetDrive[lane];
    s.warmthMix[lane] = s.targetWarmthMix[lane];
    s.blockerMix[lane] = s.blockerStep[lane] > 0.0f ? 1.0f : 0.0f;
    s.unsettle (lane);
}

void StringVoice::setGlide (float milliseconds) noexcept
{
    glideMs = std::isfinite (milliseconds) ? std::clamp (milliseconds, 1.0f, 2000.0f) : 120.0f;
    lanes->glideCoefficient[lane] = (float) (1.0 - std::exp (-1.0 / ((double) glideMs * 0.001 * sampleRate)));
    lanes->unsettle (lane);
}

void StringVoice::reset() noexcept
{
    lanes->resetLane (lane);
}

void StringVoice::scaleState (float factor) noexcept
{
    auto& s = *lanes;
    for (auto& v : line)
        v *= factor;

    s.lossState[lane] *= factor;
    for (int k = 0; k < StringLanes::allpassStages; ++k)
    {
        s.allpassIn[k][lane] *= factor;
        s.allpassOut[k][lane] *= factor;
    }
    s.runningSum[lane] *= factor;
    s.windowEdge[lane] *= factor;
    s.dcLastIn[lane] *= factor;
    s.dcLastOut[lane] *= factor;
    s.lastOutput[lane] *= factor;
    s.energy[lane] *= factor * factor;
}

void StringVoice::flushTinyStates() noexcept
{
    auto& s = *lanes;
    s.lossState[lane] = flushTiny (s.lossState[lane]);
    for (int k = 0; k < StringLanes::allpassStages; ++k)
    {
        s.allpassIn[k][lane] = flushTiny (s.allpassIn[k][lane]);
        s.allpassOut[k][lane] = flushTiny (s.allpassOut[k][lane]);
    }
    s.runningSum[lane] = flushTiny (s.runningSum[lane]);
    s.dcLastIn[lane] = flushTiny (s.dcLastIn[lane]);
    s.dcLastOut[lane] = flushTiny (s.dcLastOut[lane]);
    s.lastOutput[lane] = flushTiny (s.lastOutput[lane]);
    if (s.energy[lane] < tinyEnergy)
        s.energy[lane] = 0.0f;
}
