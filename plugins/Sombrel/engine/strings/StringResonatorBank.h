#pragma once

#include "engine/strings/StringVoice.h"
#include "engine/strings/ModalResonator.h"
#include "engine/strings/StringSettings.h"
#include "engine/strings/StringMaterials.h"
#include "engine/strings/StringTuningTables.h"
#include "engine/dsp/Xorshift32.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Up to 24 sympathetic strings that ring with whatever excitation is fed in.
// Everything except the published per-string values runs on the audio thread.
class StringResonatorBank
{
public:
    static constexpr int maxStrings = 24;

    enum StringState { stringOff = 0, stringSounding = 1, stringRingingOut = 2 };

    StringResonatorBank();

    // Message thread (prepareToPlay): sizes every string for this rate.
    void prepare (double sampleRate, int maxVoices);

    void retune (int tuningSet, int rootNote, float spreadOctaves, int density,
                 float detuneCents, int detuneSeed) noexcept;

    void setStringParams (float decay, float damping, float dispersion, float warmth) noexcept;
    void setMaterial (int materialIndex) noexcept;
    void setTranspose (float semitones) noexcept;
    void setWidth (float newWidth) noexcept;
    void setGlide (float milliseconds) noexcept;
    void setCustomScale (const int* offsets, int count) noexcept;
    void setSuspended (bool shouldBeSuspended) noexcept;
    void setStereoInput (bool isStereo) noexcept;

    // The input reaches the strings over a few ms from silence, for strings that were not
    // run for a while: what enters their lines then has no edge to circulate.
    void fadeInInput() noexcept;

    // Plucks one sounding or ringing string with a short noise burst.
    void exciteString (int index, float amount) noexcept;

    // One stereo sample in, one out (out[0] left, out[1] right).
    void processSample (float inLeft, float inRight, float* out) noexcept;

    // Semitone offsets from the root for a set and spread (custom set from the
    // stored custom scale); returns the count, at most maxStrings.
    int buildTuningNotes (int tuningSet, float spreadOctaves, float* notesOut) const noexcept;

    //==============================================================================
    // Read by the editor thread (written every 256 samples by the audio thread).
    int getVoiceCapacity() const noexcept                   { return voiceCapacity.load (std::memory_order_relaxed); }
    float getPublishedLevel (int index) const noexcept;
    float getPublishedFrequency (int index) const noexcept;
    int getPublishedState (int index) const noexcept;

    //==============================================================================
    // Audio thread (note tracker, tests).
    int getActiveCount() const noexcept                     { return activeCount; }
    float getVoiceFrequency (int index) const noexcept;     // configured Hz, 0 outside the capacity
    int getStringState (int index) const noexcept;
    const StringVoice& getVoice (int index) const noexcept  { return voices[(size_t) clampIndex (index)]; }
    const ModalResonator& getModalTwin (int index) const noexcept { return modals[(size_t) clampIndex (index)]; }
    float getTranspose() const noexcept                     { return transposeSemitones; }
    float getWidth() const noexcept                         { return width; }
    bool isSuspended() const noexcept                       { return suspended; }

private:
    static int clampIndex (int index) noexcept              { return index < 0 ? 0 : (index >= maxStrings ? maxStrings - 1 : index); }

    void configureString (int index) noexcept;
    void configureLiveStrings() noexcept;
    void updatePanLaw() noexcept;
    void updateNormalisation() noexcept;
    void startRingingOut (int index) noexcept;
    void stepGainRamps() noexcept;
    void updateRouting() noexcept;
    void housekeeping() noexcept;
    void publishVoiceState() noexcept;
    void blendModalTwins (float monoInput) noexcept;

    double sampleRate = 48000.0;
    // Starts at the full bank so an editor reading before prepare sees valid slots.
    std::atomic<int> voiceCapacity { maxStrings };
    int capacity = maxStrings;
    int activeCount = 0;
    float width = 0.8f;

    // Normalisation: the sounding strings share normTarget; a string that starts ringing out
    // keeps the gain it had. Each slot's gain glides to its target with normCoefficient.
    float normTarget = 1.0f, normCoefficient = 0.001f;
    // The normalisation as prepare leaves it: where the strings of the first retune after
    // prepare start their glide to their share.
    float preparedNormGain = 1.0f;
    alignas (32) std::array<float, maxStrings> laneGain {}, laneGainTarget {};

    float decaySeconds = 4.0f, damping = 0.35f, dispersion = 0.0f, warmth = 0.15f;

    StringLanes lanes;
    std::array<StringVoice, maxStrings> voices;
    // The modal twin of each string: kept configured, heard only through the blend.
    std::array<ModalResonator, maxStrings> modals;
    int laneEnd = 0; // lanes run per sample: the live slots, rounded up to the vector width

    std::array<int, maxStrings> state {};
    std::array<float, maxStrings> baseFrequency {};
    alignas (16) std::array<float, maxStrings> panLeft {}, panRight {};
    // Width changes glide the pans to their new law instead of jumping: per-sample steps
    // for panRampSamples more samples, then the targets exactly.
    std::array<float, maxStrings> panTargetLeft {}, panTargetRight {}, panStepLeft {}, panStepRight {};
    int panRampSamples = 0;
    std::array<float, maxStrings> stringGain {};
    alignas (16) std::array<float, maxStrings> outputGain {};  // this sample: routing gain x normalisation gain

    // Per-slot input weights for (left, right), kept in step with the states and
    // the stereo flag so the per-sample loop needs no routing branch.
    alignas (16) std::array<float, maxStrings> inputWeightLeft {}, inputWeightRight {};

    int requestSet = 0, requestRoot = 57;
    float requestSpread = 2.0f;
    int requestDensity = 12;
    float requestDetune = 5.0f;
    int requestSeed = 1;
    bool hasRequest = false;
    bool suspended = false;

    std::array<int, StringTuning::maxCustomOffsets> customOffsets {};
    int customCount = 0;

    juce::SmoothedValue<float> inputFade { 1.0f };
    // The input weights ramp to a new routing over inputRampSamples (a string ringing out
    // loses its input without an edge); a string that starts from silence takes it at once.
    std::array<float, maxStrings> inputTargetLeft {}, inputTargetRight {}, inputStepLeft {}, inputStepRight {};
    int inputRampSamples = 0, inputRampLength = 240;
    // Each slot's routing gain (its string gain, 0 when off); outputGain is that times the
    // slot's normalisation gain, this sample.
    alignas (16) std::array<float, maxStrings> liveGain {};

    int materialIndex = 0;
    // The material's output gain ramps to a new material's level, like the pans.
    juce::SmoothedValue<float> materialGain { 1.0f };
    int gainRampLength = 480;   // samples, set by prepare
    // Until the first sample after prepare nothing is heard, so settings apply at once.
    bool rampsArmed = false;

    // Blend toward the modal twin; nothing raises it in this plug-in.
    float modalBlendTarget = 0.0f, modalBlend = 0.0f, modalBlendCoefficient = 0.0f;
    float transientBoost = 0.6f;
    float fastFollower = 0.0f, slowFollower = 0.0f;
    float fastRise = 0.0f, fastFall = 0.0f, slowRise = 0.0f, slowFall = 0.0f;

    bool stereoInput = true;

    float transposeSemitones = 0.0f, transposeRatio = 1.0f;
    float glideInput = 120.0f; // last glide time asked for, ms

    alignas (32) std::array<float, maxStrings> burstLevel {};
    float burstDecay = 0.0f;
    Xorshift32 noise { 0x2545F491u };

    float outputDcCoefficient = 0.997f;
    float dcLastInLeft = 0.0f, dcLastOutLeft = 0.0f, dcLastInRight = 0.0f, dcLastOutRight = 0.0f;

    std::array<std::atomic<float>, maxStrings> publishedLevel;
    std::array<std::atomic<float>, maxStrings> publishedFrequency;
    std::array<std::atomic<int>, maxStrings> publishedState;

    int housekeepingCounter = 0;
};
