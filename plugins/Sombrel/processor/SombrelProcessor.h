#pragma once

#include "framework/VoskPluginBase.h"
#include "framework/presets/VoskPresetManager.h"

#include "processor/SombrelParameterRefs.h"
#include "engine/strings/CustomScale.h"
#include "engine/excitation/ExcitationStage.h"
#include "engine/fx/FdnReverb.h"
#include "engine/dsp/MixRamps.h"
#include "engine/modulation/ModulationCurve.h"
#include "engine/modulation/ModulationTargets.h"
#include "engine/modulation/Modulator.h"
#include "engine/follower/NoteTracker.h"
#include "processor/ParameterSyncCache.h"
#include "engine/fx/StereoDelay.h"
#include "engine/strings/StringResonatorBank.h"
#include "engine/texture/TextureEngine.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

/** Sombrel's processor: owns the parameter state and the sound engine. */
class SombrelProcessor : public VoskPluginBase
{
public:
    SombrelProcessor();
    ~SombrelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Sombrel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using VoskPluginBase::processBlock;
    // The host's bypass: fades to the untouched input, which then passes exactly.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using VoskPluginBase::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    VoskPresetManager& getPresetManager() noexcept { return presetManager; }
    /** The names the preset tree is found by, under the user's Documents folder. */
    static constexpr const char* presetProductName = "Sombrel";
    static constexpr const char* presetCompanyName = "Fennmarrow";
    StringResonatorBank& getStringBank() noexcept { return stringBank; }
    TextureEngine& getTextureEngine() noexcept { return textureEngine; }

    // Message thread: hands a new curve to the audio thread without a lock.
    void setModCurve (const vosk::CurveData& curve) { modCurve.set (curve); }
    // Message thread: the curve as last set (getActiveHalf), for the editor and the stored state.
    const ModulationCurve& getModCurve() const noexcept { return modCurve; }
    static float lookupModCurve (const float* half, double phase) noexcept { return ModulationCurve::lookup (half, phase); }

    // Written by the audio thread once per block, read by the editor.
    std::atomic<float> modDisplayPosition { 0.0f }, modDisplayValue { 0.0f }, texturePlayPosition { -1.0f };

    // Preset hooks: the extras a preset file carries besides the parameters.
    void writePresetExtras (juce::XmlElement& root);
    void readPresetExtras (const juce::XmlElement& root);
    void writeModCurveXml (juce::XmlElement& parent) const;
    void readModCurveXml (const juce::XmlElement& parent);

    // Installs the factory presets and samples when the installed version differs,
    // otherwise tops up the samples. Says what it could not write, for the user; empty when
    // every write worked.
    juce::String writeFactoryContent();

    // A sample that the last host state or preset named but that could not be loaded then (its
    // file missing, unreadable or refused): its path, as stored, and why it did not load. Until
    // another sample is loaded or the sample is cleared, every save writes it back with its
    // stored loop points, so a project saved while a drive is away keeps its sample.
    struct MissingSample
    {
        juce::String path; // empty when the stored text was too long to keep
        juce::String whyNot;
    };
    // Message thread. Nothing while a sample is loaded or none was named.
    std::optional<MissingSample> getMissingSample() const;
    // No system names a file with a longer path (Windows' longest is 32,767 UTF-16 units); a
    // longer text is no path, and keeping it would only bloat every saved state.
    static constexpr int maxKeptSamplePathLength = 32767;

    // Raised while a host state or a preset's extras are being restored; cleared by a posted call.
    std::atomic<bool> isLoadingState { false };

    // Counts host state restores and preset loads, each raised just before the parameters are
    // replaced: the audio thread lets the delay take a restored time at once instead of sweeping.
    std::atomic<std::uint32_t> stateRestores { 0 };

private:
    void writeSampleAttributes (juce::XmlElement& xml) const;
    // Loads the sample the element names with its stored loop points; one that cannot be
    // loaded is cleared and kept as missing.
    void restoreSample (const juce::XmlElement& xml);
    // Why the stored path cannot be loaded now, or an empty string once it is.
    juce::String loadStoredSample (const juce::String& path);

    struct KeptSample
    {
        MissingSample missing;
        bool hasLoop = false;
        int loopStart = 0, loopEnd = 0;
        // The sample's generation once cleared: any later load or clear makes it stale.
        juce::uint32 sampleGeneration = 0;
    };
    std::optional<KeptSample> currentKeptSample() const;

    // Message thread (and a host saving from another thread): never the audio thread.
    mutable std::mutex keptSampleMutex;
    std::optional<KeptSample> keptSample;
    void postLoadingStateClear();

    void updateParameters (int numSamples) noexcept;
    void renderStrings (const float* inputLeft, const float* inputRight,
                        const float* textureLeft, const float* textureRight,
                        float* wetLeft, float* wetRight, int start, int end) noexcept;
    void ensureBlockBuffers (int numSamples);
    void processWithBypassFade (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processUnbypassed (juce::AudioBuffer<float>& buffer) noexcept;
    // The meters while the bypass or its fade decides what leaves the plug-in.
    void publishPeaks (const juce::AudioBuffer<float>& buffer) noexcept;
    // The signal path for a stretch that fits the block buffers; reports its output peaks.
    void processSection (juce::AudioBuffer<float>& section, float& peakLeft, float& peakRight) noexcept;
    void runNoteTracker (const float* left, const float* right, int numSamples) noexcept;
    void renderTexture (const float* left, const float* right, int numSamples) noexcept;
    void mixWet (int numSamples) noexcept;
    void runDelay (float* left, float* right, int numSamples) noexcept;
    void applyReverb (int numSamples) noexcept;
    void mixOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    VoskPresetManager presetManager;
    SombrelParameterRefs params { parameters };

    // Sound engine and block state; audio thread only after prepareToPlay.
    StringResonatorBank stringBank;
    ExcitationStage excitation;
    NoteTracker noteTracker;
    ModulationCurve modCurve;
    Modulator modulator;
    ModulationOffsets modOffsets;
    StereoDelay delay;
    FdnReverb reverb;
    MixRamps ramps;
    juce::AudioBuffer<float> stringsWetBuffer, textureBuffer, reverbBuffer, dryGainBuffer;
    juce::AudioBuffer<float> bypassDryBuffer;       // the input and the fade curve while the bypass fade runs
    juce::SmoothedValue<float> bypassFade { 0.0f }; // 0 processed .. 1 bypassed
    TextureEngine textureEngine;
    std::array<juce::dsp::FirstOrderTPTFilter<float>, 2> reverbOutputFilters;
    bool reverbActive = false, reverbFrozen = false;
    juce::SmoothedValue<float> reverbMixRamp { 0.0f };
    bool reverbMixPrimed = false;   // the first block after prepare takes the mix at once
    // The strings were switched off for the last block: their input fades back in. A prepared
    // bank starts silent and takes its input at once.
    bool stringsSatOut = false;
    // After a restore, the first new delay time seen within this many samples is jumped to.
    std::uint32_t seenStateRestores = 0;
    int restoredDelayWindow = 0;
    float lastDelayTimeMs = 0.0f;
    ParameterSyncCache syncCache;
    std::uint64_t customScaleHash = CustomScale::kNoHash;

    double hostSampleRate = 48000.0;

    // Read by the per-block update to build the custom scale.
    std::array<std::atomic<float>*, 16> scaleNoteValues {}, scaleOctValues {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SombrelProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelProcessor)
};
