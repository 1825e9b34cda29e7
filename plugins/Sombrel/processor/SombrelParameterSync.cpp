// The per-block parameter update: advances the modulator and hands every parameter to the
// engine blocks, pushing costly string changes only when their inputs changed.
#include "processor/SombrelProcessor.h"

#include <algorithm>

namespace
{
// The same fixed seed is passed to every retune call.
constexpr int kDetuneSeed = 334423;
} // namespace

// The modulator is advanced first because applyModulation needs its value, and the modulated
// results in m then feed the string bank, exciter and mix settings below.
void SombrelProcessor::updateParameters (int numSamples) noexcept
{
    using P = SombrelParameterRefs;

    Modulator::Settings mod;
    mod.destination = P::getInt (params.modDest);
    mod.amount = P::get (params.modAmount);
    mod.syncMode = P::getInt (params.modSync);
    mod.rateHz = P::get (params.modRateHz);
    mod.division = P::getInt (params.modDiv);
    mod.direction = P::getInt (params.modDir);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    // The host play head is queried only when a destination is selected and sync mode is chosen;
    // in every other case position stays empty.
    if (mod.destination != ModDestination::off && mod.syncMode == Modulator::sync)
        if (auto* hostPlayHead = getPlayHead())
            position = hostPlayHead->getPosition();

    const auto modulation = modulator.advance (mod, position, numSamples, hostSampleRate, modCurve.acquireForAudio());
    modDisplayPosition.store (modulation.displayPosition);
    modDisplayValue.store (modulation.displayValue);

    // Only these nine values go through applyModulation; the rest are read straight from the
    // parameters.
    UnmodulatedValues base;
    base.width = P::get (params.width);
    base.damping = P::get (params.damping);
    base.dryWetPercent = P::get (params.dryWet);
    base.outGainDb = P::get (params.outGain);
    base.rootNote = P::get (params.rootNote);
    base.driveDb = P::get (params.driveIn);
    base.exciteHighPassHz = P::get (params.exciteHP);
    base.exciteLowPassHz = P::get (params.exciteLP);
    base.exciteTilt = P::get (params.exciteTilt);
    const auto m = applyModulation (base, mod.destination, modulation.value);

    modOffsets = m.offsets;
    // The possibly modulated root is used for both the custom scale and the tuning check, so
    // modulating Root can trigger a retune.
    const int root = m.rootNote;

    // The cache reports whether any input changed, and only then is the costly string update
    // pushed. Damping is passed in its modulated form.
    if (syncCache.updateStringParams (P::get (params.decay), m.damping, P::get (params.dispersion), P::get (params.warmth)))
        stringBank.setStringParams (syncCache.decay, syncCache.damping, syncCache.dispersion, syncCache.warmth);

    const int material = P::getInt (params.material);
    if (syncCache.updateMaterial (material))
        stringBank.setMaterial (material);

    stringBank.setWidth (m.width);
    stringBank.setGlide (P::get (params.retuneGlide));

    const bool stereoInput = P::getInt (params.stereoInput) != 0;
    stringBank.setStereoInput (stereoInput);

    // The scale is rebuilt every block, but setCustomScale is called only when its hash differs
    // from the previous one.
    const auto scale = CustomScale::fromSlots (scaleNoteValues.data(), scaleOctValues.data(), root);
    const auto scaleHash = scale.hash();
    if (scaleHash != customScaleHash)
    {
        customScaleHash = scaleHash;
        stringBank.setCustomScale (scale.offsets.data(), scale.count);
    }

    // Retuning happens only when the tuning set, root, density, spread or detune differ from the
    // cached values.
    if (syncCache.updateTuning (P::getInt (params.tuningSet), root, P::getInt (params.density),
                                P::get (params.spreadOct), P::get (params.detuneCents)))
        stringBank.retune (syncCache.tuningSet, root, syncCache.spread, syncCache.density, syncCache.detune, kDetuneSeed);

    stringBank.setTranspose (m.transposeSemitones);

    excitation.setShaping (m.driveDb, m.exciteTilt, P::get (params.transientEmph));
    // The clamp keeps the table lookup in range even if the material value is out of range. The
    // effective low-pass is the lower of the material ceiling and the modulated exciteLP, so at
    // the default 20000 Hz the material ceiling decides.
    const float lowPassCeiling = getMaterialRow (std::clamp (material, 0, numStringMaterials - 1)).exciterLowPassHz;
    excitation.setFilterCutoffs (m.exciteHighPassHz, std::min (lowPassCeiling, m.exciteLowPassHz), stereoInput);
    excitation.setBloomTarget (P::get (params.bloom));
    reverbFrozen = P::getInt (params.reverbFreeze) != 0;

    MixRamps::Settings mix;
    mix.stringsOn = P::isOn (params.stringsOn);
    mix.textureOn = P::isOn (params.textureOn);
    mix.dryWet = m.dryWet;
    mix.textureDryWetPercent = P::get (params.texDryWet);
    // The texture layer offset comes from the stored modulation offsets rather than from a
    // parameter.
    mix.textureLayerOffset = modOffsets.textureLayer;
    mix.morphPercent = P::get (params.morph);
    mix.outGainDb = m.outGainDb;
    mix.exciteSource = P::getInt (params.exciteSrc);
    ramps.setTargets (mix);
}
