/*
 * Runs a bank of tuned string resonators, each fed from the stereo input and an optional noise
 * burst, and mixes them one sample at a time to a DC-blocked stereo pair. retune turns a tuning
 * request into per-string frequencies and states (off, sounding, ringing out), and the setters
 * push decay, damping, material and transpose into every live string through configureString.
 * processSample filters the lanes four at a time, ramps pan, input routing and normalised lane
 * gains, and may blend in a modal twin per string. Every 256 samples housekeeping turns quiet
 * ringing-out strings off, tames runaway ones and publishes level, frequency and state through
 * relaxed atomics. Until the first processSample after prepare, rampsArmed is false and every gain
 * change jumps to its target instead of ramping.
 */
#include "engine/strings/StringResonatorBank.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fallbackSampleRate = 48000.0;

    // The Pitch modulation (-2 semitones), detune (-15 cents) and the lowest
    // root (C1, 32.7 Hz) reach about 28.9 Hz; the lines leave room below that.
    constexpr float lowestStringHz = 20.0f;

    constexpr double outputDcHz = 20.0;
    constexpr double normalisationSeconds = 0.015;
    constexpr double gainRampSeconds = 0.01;    // width and material level changes
    constexpr double inputFadeSeconds = 0.005;
    // Sounding energy at or below this counts as none when the power is shared with ringing-out
    // strings.
    constexpr float silentEnergy = 1.0e-20f;
    constexpr double modalBlendSeconds = 0.005;
    constexpr double burstSeconds = 0.03;
    constexpr double fastRiseSeconds = 0.001, fastFallSeconds = 0.03;
    constexpr double slowRiseSeconds = 0.03, slowFallSeconds = 0.2;

    constexpr int housekeepingInterval = 256;   // samples
    constexpr float silentRms = 0.00001f;       // a ringing-out string below this turns off
    constexpr float runawayRms = 3.0f;          // a string above this is halved
    constexpr float burstFloor = 0.000001f;
    constexpr float modalBlendFloor = 0.0001f;
    constexpr float maxBurstAmount = 4.0f;
    // Used in place of a detune seed of 0, so the generator never starts from a zero state.
    constexpr uint32_t zeroSeedReplacement = 0x9E3779B9u;

    // Gives a one-pole smoothing coefficient that covers about 63% of the way to a target in the
    // given time. For example, 0.001 s at 48 kHz gives 1 - exp(-1/48), about 0.0206 per sample.
    float coefficientFor (double seconds, double rate) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
    }

    // Turns NaN or infinite host values into the fallback before any clamp, because std::clamp
    // passes NaN through unchanged.
    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }
}

StringResonatorBank::StringResonatorBank()
{
    // Binds voice i to slot i of the shared lanes, so the vector loops can reach every string's
    // state side by side.
    for (int i = 0; i < maxStrings; ++i)
        voices[(size_t) i].attach (lanes, i);

    // Ready to run at the default rate even before the host prepares it.
    prepare (fallbackSampleRate, maxStrings);
}

void StringResonatorBank::prepare (double newSampleRate, int maxVoices)
{
    // Any rate of 1 kHz or below, including zero or a negative rate, falls back to 48 kHz.
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : fallbackSampleRate;
    // capacity bounds the strings used by retune, the pan law, normalisation and housekeeping. It
    // is held to the range 1..maxStrings.
    capacity = std::clamp (maxVoices, 1, maxStrings);

    // Resets all maxStrings slots, not just those under capacity, so a smaller capacity leaves no
    // stale state or published value above it.
    for (int i = 0; i < maxStrings; ++i)
    {
        state[(size_t) i] = stringOff;
        burstLevel[(size_t) i] = 0.0f;
        stringGain[(size_t) i] = 1.0f;
        publishedLevel[(size_t) i].store (0.0f, std::memory_order_relaxed);
        publishedFrequency[(size_t) i].store (0.0f, std::memory_order_relaxed);
        publishedState[(size_t) i].store (stringOff, std::memory_order_relaxed);
    }

    // Every lane gets a line, so the side-by-side loops may run past the capacity.
    for (auto& voice : voices)
        voice.prepare (sampleRate, lowestStringHz);

    // Only strings under capacity get a modal twin prepared. configureString, setGlide and
    // blendModalTwins touch only those.
    for (int i = 0; i < capacity; ++i)
        modals[(size_t) i].prepare (sampleRate);

    // Sets the DC blocker's pole. At 48 kHz, exp(-2π·20/48000) is about 0.99738.
    outputDcCoefficient = (float) std::exp (-2.0 * pi * outputDcHz / sampleRate);
    dcLastInLeft = dcLastOutLeft = dcLastInRight = dcLastOutRight = 0.0f;
    suspended = false;
    // Sets the per-sample burst multiplier, which falls by 1/e every 30 ms. At 48 kHz,
    // exp(-1/1440) is about 0.99931.
    burstDecay = (float) std::exp (-1.0 / (burstSeconds * sampleRate));
    transposeSemitones = 0.0f;
    transposeRatio = 1.0f;

    fastFollower = slowFollower = 0.0f;
    fastRise = coefficientFor (fastRiseSeconds, sampleRate);
    fastFall = coefficientFor (fastFallSeconds, sampleRate);
    slowRise = coefficientFor (slowRiseSeconds, sampleRate);
    slowFall = coefficientFor (slowFallSeconds, sampleRate);
    modalBlend = modalBlendTarget;
    modalBlendCoefficient = coefficientFor (modalBlendSeconds, sampleRate);

    // The normalisation starts where the strings of the last retune settled: a bank prepared
    // again brings them back at their level, a new one starts from full and glides down.
    preparedNormGain = 1.0f / std::sqrt ((float) std::max (1, activeCount));
    // Every state was set off above, so nothing sounds until retune runs again.
    activeCount = 0;
    // 10 ms at 48 kHz is 480 samples. The length is at least 1, so the ramp step divisions never
    // divide by zero.
    gainRampLength = std::max (1, (int) std::lround (gainRampSeconds * sampleRate));
    rampsArmed = false;
    // rampsArmed is false here, so pans and input weights land straight on their targets.
    updatePanLaw();
    updateRouting();
    materialGain.reset (gainRampLength);
    materialGain.setCurrentAndTargetValue (getMaterialRow (materialIndex).outputGain);
    inputRampLength = std::max (1, (int) std::lround (inputFadeSeconds * sampleRate));
    inputFade.reset (inputRampLength);
    inputFade.setCurrentAndTargetValue (1.0f);
    laneGain = laneGainTarget;
    normCoefficient = coefficientFor (normalisationSeconds, sampleRate);
    housekeepingCounter = 0;

    voiceCapacity.store (capacity, std::memory_order_relaxed);
    publishVoiceState();
}

// Reads the bank's stored custom offsets, so the custom set follows the last setCustomScale.
int StringResonatorBank::buildTuningNotes (int tuningSet, float spreadOctaves, float* notesOut) const noexcept
{
    return StringTuning::buildTuningNotes (tuningSet, spreadOctaves, customOffsets.data(), customCount, notesOut);
}

void StringResonatorBank::retune (int tuningSet, int rootNote, float spreadOctaves, int density,
                                  float detuneCents, int detuneSeed) noexcept
{
    // The request is stored even while suspended, so resuming and setCustomScale can replay it.
    requestSet = tuningSet;
    requestRoot = rootNote;
    requestSpread = spreadOctaves;
    requestDensity = density;
    requestDetune = detuneCents;
    requestSeed = detuneSeed;
    hasRequest = true;

    if (suspended)
        return;

    float notes[StringTuning::maxNotes];
    std::array<bool, maxStrings> startsSilent {};
    const int noteCount = buildTuningNotes (tuningSet, spreadOctaves, notes);
    // The string count is the smallest of the notes the set gives, the density (at least 1) and
    // capacity. For example, 12 notes, density 8 and capacity 6 give 6.
    const int n = std::min ({ noteCount, std::max (1, density), capacity });

    // Restarted on every retune so each string's detune depends only on the seed.
    Xorshift32 detune (detuneSeed == 0 ? zeroSeedReplacement : (uint32_t) detuneSeed);
    // A negative or non-finite detune counts as none.
    const double detuneAmount = std::isfinite (detuneCents) ? std::max (0.0, (double) detuneCents) : 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double r = detune.nextUnsignedBipolar();
        // Counts semitones from A4. For example, root 48 and note 7 with r = 0.5 and 10 cents give
        // 48 + 7 - 69 + 0.05 = -13.95, which is about 196.6 Hz.
        const double semitones = (double) rootNote + notes[i] - 69.0 + r * detuneAmount / 100.0;
        baseFrequency[(size_t) i] = (float) (440.0 * std::pow (2.0, semitones / 12.0));

        auto& voice = voices[(size_t) i];
        const bool wasOff = state[(size_t) i] == stringOff;
        // Only a string that was off is reset. A sounding or ringing-out string keeps its state
        // and glides to the new pitch.
        if (wasOff)
            voice.reset();
        startsSilent[(size_t) i] = wasOff;

        state[(size_t) i] = stringSounding;
        voice.setInputGain (1.0f);
        configureString (i);

        // A silent string has no pitch to glide from: it starts at its own.
        if (wasOff)
            voice.snapToTargets();
    }

    // Strings above the new count that still sound ring out with their tails rather than stopping.
    // Off strings and strings already ringing out are left alone.
    for (int i = n; i < capacity; ++i)
        if (state[(size_t) i] == stringSounding)
            startRingingOut (i);

    // activeCount must be set before updatePanLaw, whose normalisation shares the power out by it.
    activeCount = n;
    updatePanLaw();
    updateRouting();

    // A string that starts from silence has no level to glide from: it takes its gain and
    // its input at once (the input's edge plucks it). Strings set up before the first sample
    // after prepare start from the prepared level instead and glide to their share.
    for (int i = 0; i < n; ++i)
        if (startsSilent[(size_t) i])
        {
            const auto slot = (size_t) i;
            laneGain[slot] = rampsArmed ? laneGainTarget[slot] : preparedNormGain;
            inputWeightLeft[slot] = inputTargetLeft[slot];
            inputWeightRight[slot] = inputTargetRight[slot];
            inputStepLeft[slot] = inputStepRight[slot] = 0.0f;
        }
}

void StringResonatorBank::configureString (int index) noexcept
{
    const auto& row = getMaterialRow (materialIndex);
    // The gain resets to 1, and updateRouting copies it into liveGain for any string not off.
    stringGain[(size_t) index] = 1.0f;

    const float dampingSum = damping + row.dampingOffset;

    StringSettings s;
    // The pitch is the retuned base times the transpose ratio, so changing transpose never needs a
    // retune.
    s.frequency  = baseFrequency[(size_t) index] * transposeRatio;
    s.decay      = decaySeconds * row.decayFactor;
    s.damping    = std::isfinite (dampingSum) ? std::max (0.05f, dampingSum) : dampingSum;
    s.dispersion = dispersion + row.dispersionOffset;
    s.warmth     = warmth + row.warmthOffset;

    // The voice and its modal twin get the same settings, so blending them keeps the string in
    // tune.
    voices[(size_t) index].configure (s);
    modals[(size_t) index].setParams (s);
}

void StringResonatorBank::configureLiveStrings() noexcept
{
    // Ringing-out strings are reconfigured too, so their tails follow parameter changes.
    for (int i = 0; i < capacity; ++i)
        if (state[(size_t) i] != stringOff)
            configureString (i);
}

void StringResonatorBank::setStringParams (float newDecay, float newDamping, float newDispersion, float newWarmth) noexcept
{
    // These values are combined with the material row in configureString, so strings that retune
    // brings up later use them as well.
    decaySeconds = newDecay;
    damping = newDamping;
    dispersion = newDispersion;
    warmth = newWarmth;
    configureLiveStrings();
}

void StringResonatorBank::setMaterial (int newMaterialIndex) noexcept
{
    materialIndex = (newMaterialIndex >= 0 && newMaterialIndex < numStringMaterials) ? newMaterialIndex : 0;
    const float target = getMaterialRow (materialIndex).outputGain;
    // Before the first sample the level jumps. After it, the level glides over the 10 ms gain
    // ramp.
    if (rampsArmed)
        materialGain.setTargetValue (target);
    else
        materialGain.setCurrentAndTargetValue (target);
    configureLiveStrings();
}

void StringResonatorBank::setTranspose (float semitones) noexcept
{
    // For example, 12 semitones give a ratio of 2 and double every live string's frequency. The
    // early return skips reconfiguring when the value is unchanged.
    const float s = std::clamp (finiteOr (semitones, 0.0f), -48.0f, 48.0f);
    if (s == transposeSemitones)
        return;

    transposeSemitones = s;
    transposeRatio = std::pow (2.0f, s / 12.0f);
    configureLiveStrings();
}

void StringResonatorBank::setWidth (float newWidth) noexcept
{
    // A non-finite width falls back to 0.8.
    const float w = std::clamp (finiteOr (newWidth, 0.8f), 0.0f, 1.0f);
    if (w == width)
        return;

    width = w;
    updatePanLaw();
}

void StringResonatorBank::setGlide (float milliseconds) noexcept
{
    // Called every block; the exp per string is only worth paying on a change.
    if (milliseconds == glideInput)
        return;

    glideInput = milliseconds;
    for (int i = 0; i < capacity; ++i)
    {
        voices[(size_t) i].setGlide (milliseconds);
        modals[(size_t) i].setGlide (milliseconds);
    }
}

void StringResonatorBank::setCustomScale (const int* offsets, int count) noexcept
{
    // A null pointer or a negative count clears the scale. Longer scales are cut to
    // maxCustomOffsets.
    customCount = (offsets == nullptr || count < 0) ? 0 : std::min (count, StringTuning::maxCustomOffsets);
    std::copy (offsets, offsets + customCount, customOffsets.begin());

    // Only a stored request for the custom set is replayed, and not while suspended, since
    // resuming replays the request anyway.
    if (hasRequest && ! suspended && requestSet == StringTuning::customSet)
        retune (requestSet, requestRoot, requestSpread, requestDensity, requestDetune, requestSeed);
}

void StringResonatorBank::setSuspended (bool shouldBeSuspended) noexcept
{
    if (shouldBeSuspended == suspended)
        return;

    suspended = shouldBeSuspended;

    if (suspended)
    {
        // Suspending lets sounding strings ring out instead of cutting them off. With activeCount
        // at 0, no string takes input.
        for (int i = 0; i < capacity; ++i)
            if (state[(size_t) i] == stringSounding)
                startRingingOut (i);

        activeCount = 0;
        updatePanLaw();
        updateRouting();
    }
    else if (hasRequest)
    {
        // Resuming replays the last request. Silent strings restart from scratch, and strings
        // still ringing out glide back to sounding.
        retune (requestSet, requestRoot, requestSpread, requestDensity, requestDetune, requestSeed);
    }
}

void StringResonatorBank::setStereoInput (bool isStereo) noexcept
{
    if (isStereo == stereoInput)
        return;

    stereoInput = isStereo;
    updateRouting();
}

void StringResonatorBank::exciteString (int index, float amount) noexcept
{
    // Off strings and indices outside capacity ignore the burst.
    if (index < 0 || index >= capacity || state[(size_t) index] == stringOff)
        return;

    // The level scales one noise value per sample in processSample and decays each sample by
    // burstDecay.
    burstLevel[(size_t) index] = std::clamp (finiteOr (amount, 0.0f), 0.0f, maxBurstAmount);
}

void StringResonatorBank::updatePanLaw() noexcept
{
    bool moved = false;
    for (int i = 0; i < capacity; ++i)
    {
        // Each pair of strings shares a spread step k that cycles 0..5 every 12 strings, so spread
        // runs from 0.4 to 1.0 in steps of 0.12.
        const int k = (i / 2) % 6;
        const float spread = 0.4f + 0.6f * (float) k / 5.0f;
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        // Even strings pan left and odd ones right. With width 0.8 and k = 5, p = 0.5 ± 0.4 gives
        // 0.1 and 0.9.
        const float p = 0.5f + spread * (width / 2.0f) * side;
        const auto slot = (size_t) i;
        // The equal-power law keeps left² + right² = 1, and p = 0.5 gives about 0.707 on each
        // side.
        panTargetLeft[slot] = std::cos (p * (float) pi / 2.0f);
        panTargetRight[slot] = std::sin (p * (float) pi / 2.0f);
        moved = moved || panTargetLeft[slot] != panLeft[slot] || panTargetRight[slot] != panRight[slot];
    }

    // Before the first sample the pans jump. After it they ramp linearly over gainRampLength
    // samples, but only when some target moved.
    if (! rampsArmed)
    {
        panLeft = panTargetLeft;
        panRight = panTargetRight;
        panRampSamples = 0;
    }
    else if (moved)
    {
        const float steps = (float) gainRampLength;
        for (size_t i = 0; i < (size_t) maxStrings; ++i)
        {
            panStepLeft[i] = (panTargetLeft[i] - panLeft[i]) / steps;
            panStepRight[i] = (panTargetRight[i] - panRight[i]) / steps;
        }
        panRampSamples = gainRampLength;
    }

    // Every caller that changes activeCount passes through here, so normalisation is recomputed
    // with the pans.
    updateNormalisation();
}

void StringResonatorBank::startRingingOut (int index) noexcept
{
    const auto slot = (size_t) index;
    state[slot] = stringRingingOut;
    // Freezing the target at the current gain keeps this tail's level fixed, because
    // updateNormalisation retargets only sounding strings.
    laneGainTarget[slot] = laneGain[slot];
}

void StringResonatorBank::updateNormalisation() noexcept
{
    const int sounding = std::max (1, activeCount);
    const float full = 1.0f / (float) sounding;   // the sounding strings' squared gain with none ringing out

    // Ringing-out strings keep their gain; the sounding ones take only the power the settled
    // sound leaves beside them, so fewer strings never swell past where they settle.
    float soundingEnergy = 0.0f, ringingPower = 0.0f;
    int ringing = 0;
    for (int i = 0; i < capacity; ++i)
    {
        const auto slot = (size_t) i;
        const float energy = voices[slot].getEnergy();
        if (state[slot] == stringSounding)
        {
            soundingEnergy += energy;
        }
        else if (state[slot] == stringRingingOut)
        {
            // A ringing-out string's share of the power is its gain squared times its energy.
            ringingPower += laneGain[slot] * laneGain[slot] * energy;
            ++ringing;
        }
    }

    // For example, two sounding strings with total energy 1 and a ringing power of 0.1 give 0.5 -
    // 0.1 = 0.4, which lies inside [1/3, 0.5], so normTarget is about 0.632.
    float squared = full;
    if (ringing > 0)
    {
        const float lowest = 1.0f / (float) (sounding + ringing);
        squared = soundingEnergy > silentEnergy ? std::clamp (full - ringingPower / soundingEnergy, lowest, full)
                                                : lowest;
    }
    normTarget = std::sqrt (squared);

    // Lanes at or above capacity count as off. Off lanes drop to 0 at once with no ramp, and
    // ringing-out lanes keep their frozen targets.
    for (int i = 0; i < maxStrings; ++i)
    {
        const auto slot = (size_t) i;
        const int s = i < capacity ? state[slot] : (int) stringOff;
        if (s == stringSounding)
            laneGainTarget[slot] = normTarget;
        else if (s == stringOff)
            laneGainTarget[slot] = laneGain[slot] = 0.0f;
    }
}

void StringResonatorBank::fadeInInput() noexcept
{
    // Restarts the input scale from 0 and ramps it to 1 over inputFadeSeconds.
    inputFade.setCurrentAndTargetValue (0.0f);
    inputFade.setTargetValue (1.0f);

    // Strings that sat out since prepare start from silence like any others: at their share.
    if (! rampsArmed)
        laneGain = laneGainTarget;
}

void StringResonatorBank::stepGainRamps() noexcept
{
    if (panRampSamples > 0)
    {
        // On the last step the targets are copied exactly, so rounding in the summed steps leaves
        // no residue.
        if (--panRampSamples == 0)
        {
            panLeft = panTargetLeft;
            panRight = panTargetRight;
        }
        else
        {
            for (size_t i = 0; i < (size_t) maxStrings; ++i)
            {
                panLeft[i] += panStepLeft[i];
                panRight[i] += panStepRight[i];
            }
        }
    }

    if (inputRampSamples > 0)
    {
        if (--inputRampSamples == 0)
        {
            inputWeightLeft = inputTargetLeft;
            inputWeightRight = inputTargetRight;
        }
        else
        {
            for (size_t i = 0; i < (size_t) maxStrings; ++i)
            {
                inputWeightLeft[i] += inputStepLeft[i];
                inputWeightRight[i] += inputStepRight[i];
            }
        }
    }

    // Advances once per sample, and processSample reads the current value afterwards.
    materialGain.getNextValue();

    forEachLaneStep (0, laneEnd, [this] (auto lanesOfType, int i)
    {
        using V = decltype (lanesOfType);
        using namespace Float4Ops;
        const V gain = loadAs<V> (laneGain.data() + i);
        // Each lane gain takes a one-pole step toward its target with the 15 ms coefficient.
        // Multiplying by liveGain holds off lanes at 0.
        const V next = gain + (loadAs<V> (laneGainTarget.data() + i) - gain) * V (normCoefficient);
        store (laneGain.data() + i, next);
        store (outputGain.data() + i, loadAs<V> (liveGain.data() + i) * next);
    });
}

void StringResonatorBank::updateRouting() noexcept
{
    // The lanes run four at a time; an off lane is reset before it sounds again, so lanes
    // past the last live one need not run.
    constexpr int vectorWidth = 4;
    int highestLive = -1;

    for (int i = 0; i < maxStrings; ++i)
    {
        const int s = i < capacity ? state[(size_t) i] : (int) stringOff;
        float left = 0.0f, right = 0.0f;

        if (s == stringSounding)
        {
            // Mono input feeds every sounding string half of each side. Stereo input sends the
            // left side to even strings and the right side to odd ones.
            if (! stereoInput)
                left = right = 0.5f;
            else if (i % 2 == 0)
                left = 1.0f;
            else
                right = 1.0f;
        }

        inputTargetLeft[(size_t) i] = left;
        inputTargetRight[(size_t) i] = right;
        // Ringing-out strings keep their output but get no input, since their input targets stay
        // 0.
        liveGain[(size_t) i] = s != stringOff ? stringGain[(size_t) i] : 0.0f;

        if (s != stringOff)
            highestLive = i;
    }

    // laneEnd rounds the highest live lane up to a multiple of four. A highest lane of 5 gives (5
    // + 4)/4·4 = 8, and no live lane (-1) gives 0.
    laneEnd = std::min (maxStrings, (highestLive + vectorWidth) / vectorWidth * vectorWidth);

    // Before the first sample the weights jump. After it, every lane ramps together over
    // inputFadeSeconds.
    if (! rampsArmed)
    {
        inputWeightLeft = inputTargetLeft;
        inputWeightRight = inputTargetRight;
        inputRampSamples = 0;
        return;
    }

    const float steps = (float) inputRampLength;
    for (size_t i = 0; i < (size_t) maxStrings; ++i)
    {
        inputStepLeft[i] = (inputTargetLeft[i] - inputWeightLeft[i]) / steps;
        inputStepRight[i] = (inputTargetRight[i] - inputWeightRight[i]) / steps;
    }
    inputRampSamples = inputRampLength;
}

void StringResonatorBank::processSample (float inLeft, float inRight, float* out) noexcept
{
    // From here on every gain change ramps instead of jumping.
    rampsArmed = true;

    // The strings' filters first: what follows up to their finish needs none of their output
    // and runs beside their long chain of dependent steps.
    filterStringLanes (lanes, 0, laneEnd);

    stepGainRamps();
    if (inputFade.isSmoothing())
    {
        const float fade = inputFade.getNextValue();
        inLeft *= fade;
        inRight *= fade;
    }
    // modalBlend slides toward its target with a 5 ms one-pole.
    modalBlend += (modalBlendTarget - modalBlend) * modalBlendCoefficient;
    // One noise value per sample is shared by every bursting string, each scaled by its own level.
    const float noiseValue = noise.nextBipolar();

    // Four lanes at a time where they can, without a branch on the bursts.
    forEachLaneStep (0, laneEnd, [this, inLeft, inRight, noiseValue] (auto lanesOfType, int i)
    {
        using V = decltype (lanesOfType);
        using namespace Float4Ops;
        const V input = loadAs<V> (inputWeightLeft.data() + i) * V (inLeft)
                      + loadAs<V> (inputWeightRight.data() + i) * V (inRight);

        const V level = loadAs<V> (burstLevel.data() + i);
        const V floor (burstFloor);
        // whereLess compares each lane's level with the floor, so quiet bursts are chosen away
        // without a branch.
        store (lanes.input + i, input + whereLess (floor, level, level * V (noiseValue), V (0.0f)));
        store (burstLevel.data() + i, whereLess (floor, level, level * V (burstDecay), level));
    });

    finishStringLanes (lanes, 0, laneEnd);

    // The modal twins run only while the blend is above 0.0001, and they are driven by the mono
    // mix of the faded input.
    if (modalBlend > modalBlendFloor)
        blendModalTwins (0.5f * (inLeft + inRight));

    // Four running sums a side (laneEnd is a multiple of four): four short chains of adds
    // instead of one long one, which every sample would wait on.
    alignas (16) float partialLeft[4] {}, partialRight[4] {};
#if SOMBREL_HAS_FLOAT4
    {
        using namespace Float4Ops;
        Float4 left (0.0f), right (0.0f);
        for (int i = 0; i < laneEnd; i += 4)
        {
            const Float4 y = loadAs<Float4> (lanes.out + i) * loadAs<Float4> (outputGain.data() + i);
            left = left + y * loadAs<Float4> (panLeft.data() + i);
            right = right + y * loadAs<Float4> (panRight.data() + i);
        }
        store (partialLeft, left);
        store (partialRight, right);
    }
#else
    for (int i = 0; i < laneEnd; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const auto lane = (size_t) (i + k);
            const float y = lanes.out[lane] * outputGain[lane];
            partialLeft[k] += y * panLeft[lane];
            partialRight[k] += y * panRight[lane];
        }
#endif
    const float sumLeft = (partialLeft[0] + partialLeft[1]) + (partialLeft[2] + partialLeft[3]);
    const float sumRight = (partialRight[0] + partialRight[1]) + (partialRight[2] + partialRight[3]);

    // At 48 kHz, housekeeping runs about every 5.3 ms.
    if (++housekeepingCounter >= housekeepingInterval)
    {
        housekeepingCounter = 0;
        housekeeping();
    }

    // This is the value already stepped in stepGainRamps for this sample.
    const float gain = materialGain.getCurrentValue();

    const float xl = gain * sumLeft;
    // A one-pole DC blocker computes y = x - x1 + R·y1 for each side.
    const float yl = xl - dcLastInLeft + outputDcCoefficient * dcLastOutLeft;
    dcLastInLeft = xl;
    // Outputs below 1e-15 are flushed to zero, so the feedback never decays into denormals.
    dcLastOutLeft = std::abs (yl) < 1.0e-15f ? 0.0f : yl;

    const float xr = gain * sumRight;
    const float yr = xr - dcLastInRight + outputDcCoefficient * dcLastOutRight;
    dcLastInRight = xr;
    dcLastOutRight = std::abs (yr) < 1.0e-15f ? 0.0f : yr;

    out[0] = dcLastOutLeft;
    out[1] = dcLastOutRight;
}

void StringResonatorBank::blendModalTwins (float mono) noexcept
{
    // Transient boost: lifts the modal input on onsets.
    const float level = std::abs (mono);
    fastFollower += (level - fastFollower) * (level > fastFollower ? fastRise : fastFall);
    slowFollower += (level - slowFollower) * (level > slowFollower ? slowRise : slowFall);
    // For example, a fast envelope of 0.2 over a slow one of 0.1 gives 3·0.1/0.1001, about 3.0,
    // which clamps to 1.
    const float onset = std::clamp (3.0f * (fastFollower - slowFollower) / (slowFollower + 0.0001f), 0.0f, 1.0f);
    // At full onset the boost is 1 + 2.2·transientBoost. For example, transientBoost 0.5 gives
    // 2.1.
    const float boost = 1.0f + transientBoost * 2.2f * onset;

    for (int i = 0; i < capacity; ++i)
    {
        if (state[(size_t) i] == stringOff)
            continue;

        // Feeds the twin from the lane's input (the routed input plus the burst), and its output
        // replaces a modalBlend share of the string's output.
        const float modal = modals[(size_t) i].processSample (lanes.input[i] * boost);
        lanes.out[i] = (1.0f - modalBlend) * lanes.out[i] + modalBlend * modal;
    }
}

void StringResonatorBank::housekeeping() noexcept
{
    bool statesChanged = false, ringingOut = false;

    // Off lanes inside the run range still turn over (their output is muted).
    for (int i = 0; i < laneEnd; ++i)
        voices[(size_t) i].flushTinyStates();

    for (int i = 0; i < capacity; ++i)
    {
        const auto slot = (size_t) i;
        if (state[slot] == stringOff)
            continue;

        auto& voice = voices[slot];
        const float rms = std::sqrt (voice.getEnergy());

        ringingOut = ringingOut || state[slot] == stringRingingOut;
        // A ringing-out string below 1e-5 RMS turns off. Any live string above 3 RMS has its state
        // halved and stays live.
        if (state[slot] == stringRingingOut && rms < silentRms)
        {
            state[slot] = stringOff;
            statesChanged = true;
        }
        else if (rms > runawayRms)
        {
            voice.scaleState (0.5f);
        }
    }

    // Routing is redone only when a string turned off, which may also shrink laneEnd.
    if (statesChanged)
        updateRouting();
    // Normalisation is redone while anything rings out, because the fading energy changes the
    // sounding strings' share.
    if (ringingOut || statesChanged)
        updateNormalisation();

    publishVoiceState();
}

void StringResonatorBank::publishVoiceState() noexcept
{
    for (int i = 0; i < capacity; ++i)
    {
        const auto slot = (size_t) i;
        // The stores are relaxed, so a reader may see level, frequency and state from different
        // housekeeping passes.
        publishedLevel[slot].store (std::sqrt (voices[slot].getEnergy()), std::memory_order_relaxed);
        publishedFrequency[slot].store (voices[slot].getSettings().frequency, std::memory_order_relaxed);
        publishedState[slot].store (state[slot], std::memory_order_relaxed);
    }
}

float StringResonatorBank::getPublishedLevel (int index) const noexcept
{
    // Indices from capacity up to maxStrings read the zeros that prepare stored.
    return index >= 0 && index < maxStrings ? publishedLevel[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

float StringResonatorBank::getPublishedFrequency (int index) const noexcept
{
    return index >= 0 && index < maxStrings ? publishedFrequency[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

int StringResonatorBank::getPublishedState (int index) const noexcept
{
    return index >= 0 && index < maxStrings ? publishedState[(size_t) index].load (std::memory_order_relaxed) : stringOff;
}

float StringResonatorBank::getVoiceFrequency (int index) const noexcept
{
    // Unlike the published getters, this one and getStringState read live state and are bounded by
    // capacity.
    return index >= 0 && index < capacity ? voices[(size_t) index].getSettings().frequency : 0.0f;
}

int StringResonatorBank::getStringState (int index) const noexcept
{
    return index >= 0 && index < capacity ? state[(size_t) index] : stringOff;
}
