/*
 * Plays a loaded sample in response to live input, in one of two modes. Trigger mode starts a
 * pooled voice with its own envelope at each detected onset. Flow mode runs a single looping voice
 * whose level follows the detector's gated level. render runs on the audio thread in scratch-sized
 * chunks: it feeds every input sample to the detector and note follower, mixes the current mode,
 * fades out the previous mode's voices after a switch, then filters and scales the output.
 * loadSample and clearSample run elsewhere under loadMutex; they set suspendRequested, wait
 * briefly for a render to acknowledge it, change the sample, and then clear the request.
 */
#include "engine/texture/TextureEngine.h"

#include "engine/texture/SampleLoopReader.h"
#include "framework/files/VoskRegularFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double kFallbackSampleRate = 48000.0;
constexpr double kOutputLevelSeconds = 0.020;
constexpr double kFlowFadeSeconds = 0.008;
constexpr double kPanGlideSeconds = 0.010;
constexpr double kModeFadeSeconds = 0.005;
constexpr double kShapeGlideSeconds = 0.020;
// About 100 ms in all before a load goes ahead without an acknowledgement.
constexpr int kAcknowledgeWaits = 100;       // of 1 ms each
constexpr float kPitchConfidence = 0.6f;
constexpr float kLowestFollowedNote = 24.0f;
constexpr float kHighestFollowedNote = 96.0f;
constexpr float kVariationPitchSemitones = 3.0f;
constexpr float kVariationPan = 0.6f;
constexpr float kFlowAudibleLevel = 0.02f;
// The gate threshold is capped at 0 dB.
constexpr float kMaxGateDb = 0.0f;

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

float timeCoefficient (double seconds, double rate)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

// Linear pan law: the far side is turned down, the near side stays at 1.
void panGains (float pan, float& left, float& right) noexcept
{
    // Pan 0.5 gives left 0.5 and right 1; pan -0.25 gives left 1 and right 0.75.
    left = pan > 0.0f ? 1.0f - pan : 1.0f;
    right = pan < 0.0f ? 1.0f + pan : 1.0f;
}

// A non-finite host sample would stick in the detector's followers for good.
float monoInput (const float* left, const float* right, int i) noexcept
{
    // No left input is treated as silence; with no right input the left alone is used.
    if (left == nullptr)
        return 0.0f;
    const float x = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];
    return std::isfinite (x) ? x : 0.0f;
}

// Maps the "texLoopMode" choice (0 Forward, 1 Reverse, 2 Ping-Pong) to the voice's loop mode.
int voiceLoopMode (int choice) noexcept
{
    // Any choice other than 1 or 2 plays as Forward.
    return choice == 1 ? 3 : (choice == 2 ? 2 : 1);
}
} // namespace

TextureEngine::TextureEngine()
{
    // Preparing here lets render work before the host calls prepare.
    prepare (kFallbackSampleRate, 512);
}

void TextureEngine::prepare (double sampleRate, int maximumBlockSize)
{
    // A rate of 1000 Hz or below, zero and negative included, falls back to 48 kHz.
    rate = sampleRate > 1000.0 ? sampleRate : kFallbackSampleRate;

    detector.prepare (rate);
    noteFollower.prepare (rate);
    pitchFollowWasOn = false;

    filterLeft.prepare (rate);
    filterRight.prepare (rate);
    outputLevelCoeff = timeCoefficient (kOutputLevelSeconds, rate);
    outputLevelInitialised = false;

    for (int v = 0; v < numTriggerVoices; ++v)
    {
        triggerVoices[(size_t) v].prepare (rate, true);
        envelopes[(size_t) v].prepare (rate);
        panLeft[(size_t) v] = panRight[(size_t) v] = 1.0f;
        startOffsets[(size_t) v] = -1;
    }

    flowVoice.prepare (rate, false);
    flowFade = 0.0f;
    flowFadeCoeff = timeCoefficient (kFlowFadeSeconds, rate);
    flowLevel = 0.0f;
    flowGain = 0.0f;
    flowPanLeft.reset (std::max (1, (int) std::lround (kPanGlideSeconds * rate)));
    flowPanRight.reset (std::max (1, (int) std::lround (kPanGlideSeconds * rate)));
    modeFadeLength = std::max (1, (int) std::lround (kModeFadeSeconds * rate));
    modeFadeRemaining = 0;
    shapeExponent.reset (std::max (1, (int) std::lround (kShapeGlideSeconds * rate)));
    shapeInitialised = false;

    mode = 0;
    roundRobin = 0;
    lastTriggeredVoice = -1;
    // Taking the current generation keeps the first render from stopping voices for a sample that
    // was already installed.
    seenGeneration = sample.getGeneration();

    // Channels 0 and 1 hold one voice's audio at a time, and channel 2 holds the per-sample shape
    // exponents.
    scratch.setSize (3, std::max (kMinScratchSamples, maximumBlockSize));
    scratch.clear();
}

void TextureEngine::stopTriggerVoices() noexcept
{
    for (int v = 0; v < numTriggerVoices; ++v)
    {
        triggerVoices[(size_t) v].stop();
        envelopes[(size_t) v].reset();
    }
    lastTriggeredVoice = -1;
}

void TextureEngine::stopAllVoices() noexcept
{
    stopTriggerVoices();
    flowVoice.stop();
    modeFadeRemaining = 0;
}

float TextureEngine::nextRandom() noexcept
{
    // A 32-bit xorshift step; the state is read as a signed 32-bit integer and scaled to a value
    // in [-1, 1).
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return (float) (juce::int32) randomState * (1.0f / 2147483648.0f);
}

void TextureEngine::acknowledgeSuspend() noexcept
{
    // An acknowledgement is recorded only while a suspension is actually requested.
    if (suspendRequested.load())
        suspendAcknowledged.store (true);
}

float TextureEngine::getPlayPosition() const noexcept
{
    // In flow mode a position is reported only while the voice plays and last block's gain
    // exceeded 0.02; -1 means nothing to show.
    if (mode == 1)
        return (flowVoice.isActive() && flowLevel > kFlowAudibleLevel) ? flowVoice.getPublishedPosition() : -1.0f;

    if (lastTriggeredVoice >= 0 && triggerVoices[(size_t) lastTriggeredVoice].isActive())
        return triggerVoices[(size_t) lastTriggeredVoice].getPublishedPosition();

    return -1.0f;
}

void TextureEngine::render (const float* inL, const float* inR, float* outL, float* outR,
                            int numSamples, const TextureParams& p) noexcept
{
    // Returning before beginAudioRead keeps every beginAudioRead paired with the endAudioRead at
    // the end.
    if (numSamples <= 0 || outL == nullptr || outR == nullptr)
        return;

    const bool suspended = suspendRequested.load();
    const TextureSample::Data* data = nullptr;

    if (suspended)
    {
        // While suspended the sample is not read at all; all voices stop, and the detector still
        // runs in the chunk loop below.
        stopAllVoices();
    }
    else
    {
        data = sample.beginAudioRead();
        const auto generation = sample.getGeneration();
        // A new generation means the buffer changed under the voices, so they stop instead of
        // reading the new one at old positions.
        if (generation != seenGeneration)
        {
            stopAllVoices();
            seenGeneration = generation;
        }
        // A sample of zero length is treated as no sample.
        if (data != nullptr && data->length <= 0)
            data = nullptr;
    }

    const float gateDb = std::min (finiteOr (p.gateDb, -40.0f), kMaxGateDb);
    detector.setTimes (finiteOr (p.attackMs, 1.0f), finiteOr (p.holdMs, 40.0f), finiteOr (p.decayMs, 150.0f));
    detector.setGate (gateDb, gateDb - 6.0f);

    // Sensitivity 0.5 gives an onset threshold of 0.775, 1 gives 0.05 and 0 gives 1.5; the release
    // threshold is half of it.
    const float onThreshold = 0.05f + 1.45f * std::clamp (1.0f - finiteOr (p.sensitivity, 0.5f), 0.0f, 1.0f);
    detector.setOnsetThresholds (onThreshold, onThreshold * 0.5f);

    // The exponent glides, so a shape turned while a voice sounds bends its envelope smoothly.
    const float exponentTarget = std::pow (3.0f, 2.0f * (std::clamp (finiteOr (p.shape, 0.5f), 0.0f, 1.0f) - 0.5f));
    if (shapeInitialised)
        shapeExponent.setTargetValue (exponentTarget);
    else
        shapeExponent.setCurrentAndTargetValue (exponentTarget);
    shapeInitialised = true;

    // The brightness comes from the previous block's samples, since this block has not been
    // analysed yet.
    const float brightness = detector.getBrightness();
    const float toneFollow = finiteOr (p.toneFollow, 0.0f);
    // With tone follow 1 the cutoff is multiplied by 8 at brightness 1, divided by 8 at brightness
    // 0, and left unchanged at 0.5.
    const float cutoff = std::clamp (finiteOr (p.cutoffHz, 20000.0f) * std::exp2 (3.0f * toneFollow * (2.0f * brightness - 1.0f)),
                                     20.0f, 20000.0f);
    filterLeft.setParameters (cutoff, p.resonance);
    filterRight.setParameters (cutoff, p.resonance);

    float followOffset = 0.0f;
    const float pitchFollow = finiteOr (p.pitchFollow, 0.0f);
    if (pitchFollow > 0.0f)
    {
        // Turning follow on clears the follower, so a note heard before it was turned off is not
        // estimated again.
        if (! pitchFollowWasOn)
            noteFollower.reset();
        pitchFollowWasOn = true;

        const auto [note, confidence] = noteFollower.estimatePitch();
        // A weak or non-finite estimate keeps the last followed note; a confident one is rounded
        // and held between notes 24 and 96.
        if (confidence > kPitchConfidence && std::isfinite (note))
            followedNote = std::clamp (std::round (note), kLowestFollowedNote, kHighestFollowedNote);
        // A followed note 7 semitones above the root at pitch follow 0.5 gives an offset of 3.5
        // semitones.
        followOffset = (followedNote - (float) TextureSample::rootNote) * pitchFollow;
    }
    else
    {
        pitchFollowWasOn = false;
    }

    if (! outputLevelInitialised)
    {
        // The first block starts at the target level instead of gliding up from 0.
        outputLevel = finiteOr (p.level, 1.0f);
        outputLevelInitialised = true;
    }

    sample.loopMode.store (voiceLoopMode (p.loopMode));

    const int newMode = p.mode == 1 ? 1 : 0;
    if (newMode != mode)
    {
        // A switch back before the last fade ended cuts that fade short.
        if (modeFadeRemaining > 0)
        {
            if (fadingMode == 1)
                flowVoice.stop();
            else
                stopTriggerVoices();
        }

        // The old mode's voices play on under a short fade instead of stopping dead.
        fadingMode = mode;
        modeFadeRemaining = modeFadeLength;
        // Leaving trigger mode clears the last triggered voice, so fading voices report no play
        // position.
        if (mode == 0)
            lastTriggeredVoice = -1;
        mode = newMode;
    }

    TextureVoice::SampleView view;
    TextureVoice::Loop loop;
    if (data != nullptr)
    {
        view.left = data->audio.getReadPointer (0);
        // A mono sample uses channel 0 for both sides.
        view.right = data->audio.getReadPointer (std::min (1, data->audio.getNumChannels() - 1));
        view.length = data->length;
        view.fileSampleRate = data->fileSampleRate;

        // The stored loop is clamped so that 0 <= start <= end <= length.
        loop.end = std::clamp (sample.loopEnd.load(), 0, view.length);
        loop.start = std::clamp (sample.loopStart.load(), 0, loop.end);
        loop.mode = voiceLoopMode (p.loopMode);
    }

    // flowLevel becomes the loudest flow gain reached in this block and is read by
    // getPlayPosition.
    flowLevel = 0.0f;
    const int chunkSize = scratch.getNumSamples();

    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - offset);
        const float* chunkInL = inL != nullptr ? inL + offset : nullptr;
        const float* chunkInR = inR != nullptr ? inR + offset : nullptr;

        // Outputs are cleared first because each voice adds into them.
        std::fill (outL + offset, outL + offset + n, 0.0f);
        std::fill (outR + offset, outR + offset + n, 0.0f);
        const auto shape = nextShapeExponents (n);

        if (mode == 1)
            renderFlow (chunkInL, chunkInR, outL + offset, outR + offset, n, p, followOffset, suspended, data, view, loop);
        else
            renderTrigger (chunkInL, chunkInR, outL + offset, outR + offset, n, p, followOffset, shape,
                           suspended, data, view, loop);

        if (modeFadeRemaining > 0)
            renderModeFade (outL + offset, outR + offset, n, shape, view, loop);

        // Gliding the level per sample avoids clicks when it changes.
        const float targetLevel = finiteOr (p.level, 1.0f);
        for (int i = offset; i < offset + n; ++i)
        {
            outputLevel += (targetLevel - outputLevel) * outputLevelCoeff;
            outL[i] = filterLeft.process (outL[i]) * outputLevel;
            outR[i] = filterRight.process (outR[i]) * outputLevel;
        }
    }

    if (suspended)
        suspendAcknowledged.store (true);
    else
        sample.endAudioRead();
}

void TextureEngine::renderFlow (const float* inL, const float* inR, float* outL, float* outR, int n,
                                const TextureParams& p, float followOffset, bool suspended,
                                const TextureSample::Data* data, const TextureVoice::SampleView& view,
                                const TextureVoice::Loop& loop) noexcept
{
    const bool followPitch = pitchFollowWasOn;
    auto mono = [inL, inR] (int i) { return monoInput (inL, inR, i); };

    // With no voice to play, the followers still see every sample, so they stay current for when
    // sound returns.
    if (suspended || data == nullptr)
    {
        flowVoice.stop();
        for (int i = 0; i < n; ++i)
        {
            const float x = mono (i);
            if (followPitch)
                noteFollower.pushSample (x);
            detector.process (x);
        }
        return;
    }

    flowVoice.tuneTarget = finiteOr (p.tuneSemitones, 0.0f) + followOffset;

    float panL, panR;
    panGains (std::clamp (finiteOr (p.pan, 0.0f), -1.0f, 1.0f), panL, panR);

    if (! flowVoice.isActive())
    {
        // The voice starts at sample 0 and plays up to the loop end, with at least one sample;
        // each restart fades in over about 8 ms.
        flowVoice.start (view, 0, std::max (1, loop.end), 1.0f, false, loop.mode);
        flowFade = 0.0f;
        // A voice that fades in from silence needs no pan glide.
        flowPanLeft.setCurrentAndTargetValue (panL);
        flowPanRight.setCurrentAndTargetValue (panR);
    }
    flowPanLeft.setTargetValue (panL);
    flowPanRight.setTargetValue (panR);

    auto* scratchL = scratch.getWritePointer (0);
    auto* scratchR = scratch.getWritePointer (1);
    std::fill (scratchL, scratchL + n, 0.0f);
    std::fill (scratchR, scratchR + n, 0.0f);
    flowVoice.render (view, loop, scratchL, scratchR, n);

    for (int i = 0; i < n; ++i)
    {
        const float x = mono (i);
        if (followPitch)
            noteFollower.pushSample (x);
        const auto r = detector.process (x);

        // flowGain keeps the last gain, from which a later fade out of flow mode starts.
        flowFade += (1.0f - flowFade) * flowFadeCoeff;
        const float v = flowFade * r.gatedLevel;
        outL[i] += v * scratchL[i] * flowPanLeft.getNextValue();
        outR[i] += v * scratchR[i] * flowPanRight.getNextValue();
        flowLevel = std::max (flowLevel, v);
        flowGain = v;
    }
}

void TextureEngine::renderTrigger (const float* inL, const float* inR, float* outL, float* outR, int n,
                                   const TextureParams& p, float followOffset, ShapeExponents shape, bool suspended,
                                   const TextureSample::Data* data, const TextureVoice::SampleView& view,
                                   const TextureVoice::Loop& loop) noexcept
{
    const bool followPitch = pitchFollowWasOn;
    auto mono = [inL, inR] (int i) { return monoInput (inL, inR, i); };

    const float gateDb = std::min (finiteOr (p.gateDb, -40.0f), kMaxGateDb);
    const float variation = std::clamp (finiteOr (p.variation, 0.0f), 0.0f, 1.0f);
    const float pan = std::clamp (finiteOr (p.pan, 0.0f), -1.0f, 1.0f);
    const float tune = finiteOr (p.tuneSemitones, 0.0f);
    const bool reverse = p.loopMode == 1;

    // -1 marks a voice not started in this chunk.
    startOffsets.fill (-1);

    for (int k = 0; k < n; ++k)
    {
        const float x = mono (k);
        if (followPitch)
            noteFollower.pushSample (x);
        const auto r = detector.process (x);

        // The level test is written negated so a NaN level counts as below the gate.
        if (suspended || ! r.onset || ! (r.db > gateDb) || data == nullptr)
            continue;

        // The chosen voice is the first idle one, else the first not already started in this
        // chunk, else the next in round-robin order.
        int voice = -1;
        for (int v = 0; v < numTriggerVoices && voice < 0; ++v)
            if (! triggerVoices[(size_t) v].isActive())
                voice = v;
        for (int v = 0; v < numTriggerVoices && voice < 0; ++v)
            if (startOffsets[(size_t) v] < 0)
                voice = v;
        if (voice < 0)
        {
            voice = roundRobin;
            roundRobin = (roundRobin + 1) % numTriggerVoices;
        }

        float pitchOffset = 0.0f, panOffset = 0.0f;
        if (variation > 0.0f)
        {
            // Both values lie in [-1, 1), so full variation spreads pitch by up to ±3 semitones
            // and pan by up to ±0.6.
            const float a = nextRandom();
            const float b = nextRandom();
            pitchOffset = a * kVariationPitchSemitones * variation;
            panOffset = b * kVariationPan * variation;
        }

        const auto vi = (size_t) voice;
        panGains (std::clamp (pan + panOffset, -1.0f, 1.0f), panLeft[vi], panRight[vi]);

        auto& tv = triggerVoices[vi];
        tv.tuneTarget = pitchOffset + tune + followOffset;
        envelopes[vi].setTimes (finiteOr (p.attackMs, 1.0f), finiteOr (p.holdMs, 40.0f), finiteOr (p.decayMs, 150.0f));
        envelopes[vi].trigger();

        // A trigger plays the loop region once; the voice keeps it at least one sample long.
        tv.start (view, loop.start, loop.end, r.velocity, reverse, loop.mode);
        startOffsets[vi] = k;
        lastTriggeredVoice = voice;
    }

    if (suspended)
        return;

    for (size_t v = 0; v < (size_t) numTriggerVoices; ++v)
        addTriggerVoice (v, std::max (0, startOffsets[v]), n, outL, outR, shape, view, loop, 1.0f, 0.0f);
}

void TextureEngine::addTriggerVoice (size_t vi, int from, int n, float* outL, float* outR, ShapeExponents shape,
                                     const TextureVoice::SampleView& view, const TextureVoice::Loop& loop,
                                     float fadeStart, float fadeStep) noexcept
{
    auto& tv = triggerVoices[vi];
    auto& env = envelopes[vi];

    // An inactive voice and an idle envelope never disagree past this point: whichever ended first
    // ends the other.
    if (! tv.isActive())
    {
        env.reset();
        return;
    }
    if (env.isIdle())
    {
        tv.stop();
        return;
    }

    auto* scratchL = scratch.getWritePointer (0);
    auto* scratchR = scratch.getWritePointer (1);
    std::fill (scratchL + from, scratchL + n, 0.0f);
    std::fill (scratchR + from, scratchR + n, 0.0f);
    tv.render (view, loop, scratchL + from, scratchR + from, n - from);

    const float gl = panLeft[vi], gr = panRight[vi];
    for (int i = from; i < n; ++i)
    {
        float w = env.step();
        if (shape.values != nullptr)
            w = w > 0.0f ? std::pow (w, shape.values[i]) : 0.0f;
        // A linear fade from fadeStart that drops by fadeStep each sample; trigger rendering
        // passes 1 and 0.
        w *= fadeStart - fadeStep * (float) (i - from);
        outL[i] += w * scratchL[i] * gl;
        outR[i] += w * scratchR[i] * gr;
    }

    if (env.isIdle())
        tv.stop();
}

void TextureEngine::renderModeFade (float* outL, float* outR, int n, ShapeExponents shape,
                                    const TextureVoice::SampleView& view, const TextureVoice::Loop& loop) noexcept
{
    // With a fade length of 240 and 240 remaining, gains run from 1 down by 1/240 per sample, and
    // the next chunk continues where this one stopped.
    const int count = std::min (n, modeFadeRemaining);
    const float step = 1.0f / (float) modeFadeLength;
    const float start = (float) modeFadeRemaining * step;

    if (fadingMode == 1)
    {
        if (flowVoice.isActive())
        {
            auto* scratchL = scratch.getWritePointer (0);
            auto* scratchR = scratch.getWritePointer (1);
            std::fill (scratchL, scratchL + count, 0.0f);
            std::fill (scratchR, scratchR + count, 0.0f);
            flowVoice.render (view, loop, scratchL, scratchR, count);

            for (int i = 0; i < count; ++i)
            {
                // The flow fade starts from the last gain flow mode used, not from the detector's
                // current level.
                const float v = flowGain * (start - step * (float) i);
                outL[i] += v * scratchL[i] * flowPanLeft.getNextValue();
                outR[i] += v * scratchR[i] * flowPanRight.getNextValue();
            }
        }
    }
    else
    {
        for (size_t v = 0; v < (size_t) numTriggerVoices; ++v)
            addTriggerVoice (v, 0, count, outL, outR, shape, view, loop, start, step);
    }

    modeFadeRemaining -= count;
    // Once the fade ends, the old mode's voices stop for good.
    if (modeFadeRemaining == 0)
    {
        if (fadingMode == 1)
            flowVoice.stop();
        else
            stopTriggerVoices();
    }
}

TextureEngine::ShapeExponents TextureEngine::nextShapeExponents (int n) noexcept
{
    // A linear envelope (exponent 1) needs no power at all.
    if (! shapeExponent.isSmoothing() && shapeExponent.getTargetValue() == 1.0f)
        return {};

    // The exponents go in scratch channel 2, so voice audio in channels 0 and 1 does not overwrite
    // them.
    float* values = scratch.getWritePointer (2);
    for (int i = 0; i < n; ++i)
        values[i] = shapeExponent.getNextValue();
    return { values };
}

bool TextureEngine::waitForAcknowledge()
{
    // The acknowledgement is cleared before the request is raised, so an acknowledgement left over
    // from an earlier suspension is not taken for a new one.
    suspendAcknowledged.store (false);
    suspendRequested.store (true);

    // A render that began before the request never acknowledges it, but once
    // none is in flight every later one sees the request; no need to wait then.
    for (int i = 0; i < kAcknowledgeWaits && ! suspendAcknowledged.load() && sample.isAudioReadInFlight(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return suspendAcknowledged.load();
}

juce::Result TextureEngine::loadSample (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (loadMutex);

    // Every sample load passes here: the file is opened once, and only when it is a regular
    // file, so a pipe, a device or a folder is refused before anything could wait on it.
    const auto opened = vosk::openRegularFile (file);
    if (opened.stream == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": " + opened.whyNot);

    auto& contents = *opened.stream;

    // Decoding happens before the suspension, so a slow or failed decode
    // neither silences nor disturbs what is playing.
    SampleFileDecoder::Decoded decoded;
    const auto result = decoder.decode (contents, decoded);
    if (result.failed())
        return juce::Result::fail (file.getFullPathName() + ": " + result.getErrorMessage());

    // Allocation failure becomes a failed result instead of an exception.
    std::unique_ptr<TextureSample::Data> data;
    try
    {
        data = std::make_unique<TextureSample::Data>();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail (file.getFullPathName() + ": not enough memory for the sample");
    }

    data->audio = std::move (decoded.audio);
    data->fileSampleRate = decoded.sampleRate;
    data->length = data->audio.getNumSamples();

    // The loop is read from the same opened stream, using the format the decoder recognised, and
    // fitted to the decoded length.
    const auto loop = readSampleLoopPoints (decoded.format, contents, data->length);

    // Without an acknowledgement a render may still hold the old buffer;
    // the sample then keeps it retired until that render has ended.
    waitForAcknowledge();
    sample.install (std::move (data), file.getFullPathName(), loop);
    // Clearing the request lets the next render read the new sample; its new generation stops the
    // old voices.
    suspendRequested.store (false);
    return juce::Result::ok();
}

juce::String TextureEngine::reasonOnly (const juce::Result& failedLoad, const juce::File& file)
{
    const auto pathPrefix = file.getFullPathName() + ": ";
    const auto message = failedLoad.getErrorMessage();
    // Strips the prefix that loadSample adds, so "<path>: not enough memory for the sample"
    // becomes "not enough memory for the sample"; any other message is returned unchanged.
    return message.startsWith (pathPrefix) ? message.substring (pathPrefix.length()) : message;
}

void TextureEngine::clearSample()
{
    const std::lock_guard<std::mutex> lock (loadMutex);
    // The same suspend, change and release order as loadSample, so the sample is cleared while no
    // render is likely to be reading it.
    waitForAcknowledge();
    sample.clear();
    suspendRequested.store (false);
}
