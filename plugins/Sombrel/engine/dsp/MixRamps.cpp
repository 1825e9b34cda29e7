/*
 * Turns the mix settings into four gain targets and hands them to the four linear ramps. reset
 * gives each ramp floor(0.03 × rate) steps.
 */
#include "engine/dsp/MixRamps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRampSeconds = 0.03;
constexpr float kSilentBelowDb = -100.0f;
} // namespace

MixRamps::Targets MixRamps::computeTargets (const Settings& s) noexcept
{
    // At morph 50%, w is 1 and both layers are at full weight. The strings fade as w goes from 1
    // to 2, and the texture fades in as w goes from 0 to 1. For example, morph 75% gives w = 1.5:
    // the strings are scaled by 0.5 and the texture by 1.
    const float w = s.morphPercent * 0.01f * 2.0f;
    Targets t;
    t.stringsWet = s.stringsOn ? std::clamp (s.dryWet, 0.0f, 1.0f) * std::clamp (2.0f - w, 0.0f, 1.0f) : 0.0f;
    t.textureWet = s.textureOn ? std::clamp (s.textureDryWetPercent * 0.01f + s.textureLayerOffset, 0.0f, 1.0f)
                                     * std::clamp (w, 0.0f, 1.0f)
                               : 0.0f;
    t.outputGain = s.outGainDb > kSilentBelowDb ? std::pow (10.0f, s.outGainDb * 0.05f) : 0.0f;

    // With the texture off, the excite target stays 0, so render feeds only the host input.
    if (s.textureOn)
        t.exciteSource = s.exciteSource == texture ? 1.0f : (s.exciteSource == mix ? 0.5f : 0.0f);
    return t;
}

void MixRamps::reset (double sampleRate)
{
    const int steps = (int) std::floor (kRampSeconds * sampleRate);
    for (auto* ramp : { &stringsWet, &textureWet, &outputGain, &exciteSource })
        ramp->reset (std::max (0, steps));
}

void MixRamps::setTargets (const Settings& settings) noexcept
{
    const auto t = computeTargets (settings);
    stringsWet.setTargetValue (t.stringsWet);
    textureWet.setTargetValue (t.textureWet);
    outputGain.setTargetValue (t.outputGain);
    exciteSource.setTargetValue (t.exciteSource);
}
