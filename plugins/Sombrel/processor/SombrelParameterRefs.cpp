/*
 * Resolves each parameter ID to JUCE's raw atomic value once, in the constructor, so that
 * per-block reads need no string lookup. Lookups that fail assert in debug builds and otherwise
 * fall back to a shared zero.
 */
#include "processor/SombrelParameterRefs.h"

namespace
{
// The fallback is a single function-local static shared by every missing ID and never written, so
// the returned pointer is never null and the read helpers can dereference it without checking.
const std::atomic<float>* find (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // Every ID below is in the layout; a missing one is a programming error, read as 0.
    static const std::atomic<float> missing { 0.0f };
    const auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value != nullptr ? value : &missing;
}
} // namespace

// Each member is initialised from the ID with the same spelling. The sixteen scaleNote and sixteen
// scaleOct parameters are not looked up here.
SombrelParameterRefs::SombrelParameterRefs (juce::AudioProcessorValueTreeState& s)
    : decay (find (s, "decay")), damping (find (s, "damping")), dispersion (find (s, "dispersion")),
      warmth (find (s, "warmth")), material (find (s, "material")), density (find (s, "density")),
      rootNote (find (s, "rootNote")), tuningSet (find (s, "tuningSet")), spreadOct (find (s, "spreadOct")),
      detuneCents (find (s, "detuneCents")), retuneGlide (find (s, "retuneGlide")),
      driveIn (find (s, "driveIn")), exciteTilt (find (s, "exciteTilt")), transientEmph (find (s, "transientEmph")),
      width (find (s, "width")), dryWet (find (s, "dryWet")), morph (find (s, "morph")), outGain (find (s, "outGain")),
      delayTime (find (s, "delayTime")), delayFeedback (find (s, "delayFeedback")), delayMix (find (s, "delayMix")),
      reverbMix (find (s, "reverbMix")), reverbSize (find (s, "reverbSize")), reverbDecay (find (s, "reverbDecay")),
      reverbDamping (find (s, "reverbDamping")), reverbFreeze (find (s, "reverbFreeze")),
      exciteHP (find (s, "exciteHP")), exciteLP (find (s, "exciteLP")), bloom (find (s, "bloom")),
      stereoInput (find (s, "stereoInput")),
      modAmount (find (s, "modAmount")), modDest (find (s, "modDest")), modSync (find (s, "modSync")),
      modRateHz (find (s, "modRateHz")), modDiv (find (s, "modDiv")), modDir (find (s, "modDir")),
      stringsOn (find (s, "stringsOn")), textureOn (find (s, "textureOn")), exciteSrc (find (s, "exciteSrc")),
      noteFollow (find (s, "noteFollow")),
      texDryWet (find (s, "texDryWet")), texAttack (find (s, "texAttack")), texHold (find (s, "texHold")),
      texDecay (find (s, "texDecay")), texGate (find (s, "texGate")), texCutoff (find (s, "texCutoff")),
      texReso (find (s, "texReso")), texTune (find (s, "texTune")), texPan (find (s, "texPan")),
      texVariation (find (s, "texVariation")), texToneFollow (find (s, "texToneFollow")),
      texPitchFollow (find (s, "texPitchFollow")), texSens (find (s, "texSens")), texShape (find (s, "texShape")),
      texMode (find (s, "texMode")), texLoopMode (find (s, "texLoopMode"))
{
}
