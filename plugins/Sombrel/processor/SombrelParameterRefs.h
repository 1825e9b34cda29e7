/*
 * Keeps one const pointer per parameter, plus static readers that turn the stored atomic float
 * into a float, an int or a bool. The pointers are const, so code holding this struct can only
 * read values and cannot write them back into the parameter state.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The raw values of the parameters that the audio thread reads every block, looked up by ID
// once at construction. Each pointer stays valid for the parameter state's lifetime.
struct SombrelParameterRefs
{
    explicit SombrelParameterRefs (juce::AudioProcessorValueTreeState& state);

    // Each member name matches its layout ID exactly, which lets a reader map a member to its
    // range and default in createParameterLayout.
    const std::atomic<float>* decay; const std::atomic<float>* damping; const std::atomic<float>* dispersion;
    const std::atomic<float>* warmth; const std::atomic<float>* material; const std::atomic<float>* density;
    const std::atomic<float>* rootNote; const std::atomic<float>* tuningSet; const std::atomic<float>* spreadOct;
    const std::atomic<float>* detuneCents; const std::atomic<float>* retuneGlide;
    const std::atomic<float>* driveIn; const std::atomic<float>* exciteTilt; const std::atomic<float>* transientEmph;
    const std::atomic<float>* width; const std::atomic<float>* dryWet; const std::atomic<float>* morph;
    const std::atomic<float>* outGain;
    const std::atomic<float>* delayTime; const std::atomic<float>* delayFeedback; const std::atomic<float>* delayMix;
    const std::atomic<float>* reverbMix; const std::atomic<float>* reverbSize; const std::atomic<float>* reverbDecay;
    const std::atomic<float>* reverbDamping; const std::atomic<float>* reverbFreeze;
    const std::atomic<float>* exciteHP; const std::atomic<float>* exciteLP; const std::atomic<float>* bloom;
    const std::atomic<float>* stereoInput;
    const std::atomic<float>* modAmount; const std::atomic<float>* modDest; const std::atomic<float>* modSync;
    const std::atomic<float>* modRateHz; const std::atomic<float>* modDiv; const std::atomic<float>* modDir;
    const std::atomic<float>* stringsOn; const std::atomic<float>* textureOn; const std::atomic<float>* exciteSrc;
    const std::atomic<float>* noteFollow;
    const std::atomic<float>* texDryWet; const std::atomic<float>* texAttack; const std::atomic<float>* texHold;
    const std::atomic<float>* texDecay; const std::atomic<float>* texGate; const std::atomic<float>* texCutoff;
    const std::atomic<float>* texReso; const std::atomic<float>* texTune; const std::atomic<float>* texPan;
    const std::atomic<float>* texVariation; const std::atomic<float>* texToneFollow;
    const std::atomic<float>* texPitchFollow; const std::atomic<float>* texSens; const std::atomic<float>* texShape;
    const std::atomic<float>* texMode; const std::atomic<float>* texLoopMode;

    // A relaxed load makes each read atomic but imposes no ordering between parameters, so one
    // block can see a new value for one parameter and an older value for another. The pointer is
    // not null-checked because find never returns null.
    static float get (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
    // Choices and ints are held as floats and truncated.
    static int getInt (const std::atomic<float>* value) noexcept { return (int) get (value); }
    // Bool parameters hold 0 or 1, so the 0.5 threshold gives the same answer as the getInt-based
    // != 0 tests used for stereoInput and reverbFreeze.
    static bool isOn (const std::atomic<float>* value) noexcept { return get (value) > 0.5f; }
};
