#pragma once

#include "engine/follower/NoteFollower.h"
#include "engine/texture/SampleFileDecoder.h"
#include "engine/texture/TextureDetector.h"
#include "engine/texture/TextureEnvelope.h"
#include "engine/texture/TextureFilter.h"
#include "engine/texture/TextureParams.h"
#include "engine/texture/TextureSample.h"
#include "engine/texture/TextureVoice.h"

#include <array>
#include <atomic>
#include <mutex>

// The texture layer: plays the loaded sample, either one voice per onset of the
// input (Trigger) or one looping voice whose level follows the input (Flow).
// render() runs on the audio thread; loadSample()/clearSample() on the message
// thread, through a suspend request that the audio thread acknowledges.
class TextureEngine
{
public:
    static constexpr int numTriggerVoices = 8;

    TextureEngine();

    void prepare (double sampleRate, int maximumBlockSize);

    // Audio thread. inputRight and the block may be null/absent; outputs are overwritten.
    void render (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                 int numSamples, const TextureParams& params) noexcept;

    // Audio thread, while the texture is off and render() is not called.
    void acknowledgeSuspend() noexcept;

    // The play position the editor shows, 0..1, or -1 when nothing audible plays.
    float getPlayPosition() const noexcept;

    // Message thread. A failed load leaves the current sample playing and says why.
    juce::Result loadSample (const juce::File& file);
    void clearSample();
    // Why a load of this file failed, without the path its message starts with.
    static juce::String reasonOnly (const juce::Result& failedLoad, const juce::File& file);
    // Message thread, e.g. from a timer: frees replaced buffers once no render can hold them.
    void releaseRetiredSamples() { sample.releaseRetired(); }

    TextureSample& getSample() noexcept { return sample; }
    const TextureSample& getSample() const noexcept { return sample; }

    int getMode() const noexcept { return mode; }
    float getFlowLevel() const noexcept { return flowLevel; }
    int getLastTriggeredVoice() const noexcept { return lastTriggeredVoice; }
    const TextureVoice& getTriggerVoice (int index) const noexcept { return triggerVoices[(size_t) index]; }
    const TextureVoice& getFlowVoice() const noexcept { return flowVoice; }

    std::atomic<bool> suspendRequested { false }, suspendAcknowledged { false };

private:
    // Longer host blocks are rendered in pieces of this many samples, so the
    // audio thread never allocates.
    static constexpr int kMinScratchSamples = 8192;

    // The envelope exponent of every sample of a chunk; null while the envelope is linear.
    struct ShapeExponents
    {
        const float* values = nullptr;
    };
    ShapeExponents nextShapeExponents (int n) noexcept;

    void renderChunk (const float* inL, const float* inR, float* outL, float* outR, int n,
                      const TextureParams& params, bool suspended, const TextureSample::Data* data) noexcept;
    void renderFlow (const float* inL, const float* inR, float* outL, float* outR, int n,
                     const TextureParams& params, float followOffset, bool suspended,
                     const TextureSample::Data* data, const TextureVoice::SampleView& view,
                     const TextureVoice::Loop& loop) noexcept;
    void renderTrigger (const float* inL, const float* inR, float* outL, float* outR, int n,
                        const TextureParams& params, float followOffset, ShapeExponents shape, bool suspended,
                        const TextureSample::Data* data, const TextureVoice::SampleView& view,
                        const TextureVoice::Loop& loop) noexcept;
    // Adds one trigger voice from sample `from` to n, its envelope times a linear fade
    // that starts at fadeStart and falls by fadeStep per sample (1 and 0 when not fading).
    void addTriggerVoice (size_t voice, int from, int n, float* outL, float* outR, ShapeExponents shape,
                          const TextureVoice::SampleView& view, const TextureVoice::Loop& loop,
                          float fadeStart, float fadeStep) noexcept;
    // Fades out what the mode before the last switch left playing.
    void renderModeFade (float* outL, float* outR, int n, ShapeExponents shape,
                         const TextureVoice::SampleView& view, const TextureVoice::Loop& loop) noexcept;
    void stopTriggerVoices() noexcept;
    void stopAllVoices() noexcept;
    float nextRandom() noexcept;
    bool waitForAcknowledge();

    double rate = 48000.0;
    TextureSample sample;
    SampleFileDecoder decoder;
    std::mutex loadMutex; // serialises message-thread loads and clears

    TextureDetector detector;
    NoteFollower noteFollower;
    float followedNote = 60.0f;
    bool pitchFollowWasOn = false;

    std::array<TextureVoice, numTriggerVoices> triggerVoices;
    std::array<TextureEnvelope, numTriggerVoices> envelopes;
    std::array<float, numTriggerVoices> panLeft {}, panRight {};
    std::array<int, numTriggerVoices> startOffsets {};

    TextureVoice flowVoice;
    float flowFade = 0.0f, flowFadeCoeff = 0.0f;
    float flowLevel = 0.0f;
    float flowGain = 0.0f;  // the flow voice's last level, held while it fades out after a switch
    // The flow voice's pan glides to a new setting.
    juce::SmoothedValue<float> flowPanLeft { 1.0f }, flowPanRight { 1.0f };

    // After a mode switch the old mode's voices fade out over modeFadeLength samples.
    int fadingMode = 0, modeFadeRemaining = 0, modeFadeLength = 1;

    // Envelope exponent, 1/3 .. 3: glides by equal ratios, as the shape knob moves it.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> shapeExponent { 1.0f };
    bool shapeInitialised = false;

    int mode = 0;
    int lastTriggeredVoice = -1;
    int roundRobin = 0;
    juce::uint32 randomState = 0x2545F491u;
    juce::uint32 seenGeneration = 0;

    juce::AudioBuffer<float> scratch;
    TextureFilter filterLeft, filterRight;
    float outputLevel = 1.0f, outputLevelCoeff = 0.0f;
    bool outputLevelInitialised = false;
};
