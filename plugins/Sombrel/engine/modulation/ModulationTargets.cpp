/*
 * Turns base settings into modulated ones. The swing lambda returns amount × e for the destination
 * equal to d and 0 for every other, so only fields matching d move. Most results are absolute
 * values clamped to their ranges. outGainDb and the excite filter frequencies are left unclamped.
 * The reverb mix, delay time and texture fields come back as bare offsets with no base value, for
 * the caller to add.
 */
#include "engine/modulation/ModulationTargets.h"

#include <algorithm>
#include <cmath>

namespace
{
// Swing of each destination for e = 1.
constexpr float kWidthSwing = 0.5f;
constexpr float kDampingSwing = 0.5f;
constexpr float kDryWetSwing = 0.5f;
constexpr float kOutGainSwingDb = 6.0f;
constexpr float kPitchSwingSemitones = 2.0f;
constexpr float kReverbMixSwing = 0.4f;
constexpr float kRootSwingSemitones = 30.0f;
constexpr float kDriveSwingDb = 8.0f;
constexpr float kHighPassSwingHz = 600.0f;
constexpr float kLowPassSwingHz = 4000.0f;
constexpr float kTiltSwing = 0.6f;
constexpr float kDelayTimeSwingMs = 15.0f;
constexpr float kTextureCutoffSwingOctaves = 3.0f;
constexpr float kTextureTuneSwingSemitones = 12.0f;
constexpr float kTexturePanSwing = 1.0f;
constexpr float kTextureLayerSwing = 0.5f;

constexpr int kMinRoot = 24, kMaxRoot = 84;
constexpr float kMaxTransposeSemitones = 48.0f;
constexpr float kMaxDriveDb = 24.0f;

// A non-finite value gives 24; the ±1e6 pre-clamp keeps lroundf in range before the result is held
// to 24..84.
int roundedRoot (float value)
{
    if (! std::isfinite (value))
        return kMinRoot;
    return (int) std::clamp (std::lroundf (std::clamp (value, -1.0e6f, 1.0e6f)), (long) kMinRoot, (long) kMaxRoot);
}
} // namespace

ModulatedValues applyModulation (const UnmodulatedValues& base, int d, float e) noexcept
{
    using namespace ModDestination;
    const auto swing = [d, e] (int destination, float amount) { return d == destination ? amount * e : 0.0f; };

    ModulatedValues m;
    m.width = std::clamp (base.width + swing (width, kWidthSwing), 0.0f, 1.0f);
    m.damping = std::clamp (base.damping + swing (damping, kDampingSwing), 0.0f, 1.0f);
    // The percentage becomes a fraction: 50 % with e = 0.5 gives 0.5 + 0.25 = 0.75.
    m.dryWet = std::clamp (base.dryWetPercent * 0.01f + swing (dryWet, kDryWetSwing), 0.0f, 1.0f);
    m.outGainDb = base.outGainDb + swing (outGain, kOutGainSwingDb);
    // No base term: transpose comes only from pitch modulation, and e = 1 gives +2 semitones.
    m.transposeSemitones = std::clamp (swing (pitch, kPitchSwingSemitones), -kMaxTransposeSemitones, kMaxTransposeSemitones);
    // Example: root 60 with e = 0.5 gives 75; with e = 1 it gives 90, which clamps to 84.
    m.rootNote = roundedRoot (base.rootNote + swing (root, kRootSwingSemitones));
    m.driveDb = std::clamp (base.driveDb + swing (drive, kDriveSwingDb), -kMaxDriveDb, kMaxDriveDb);
    m.exciteHighPassHz = base.exciteHighPassHz + swing (exciteHighPass, kHighPassSwingHz);
    m.exciteLowPassHz = base.exciteLowPassHz + swing (exciteLowPass, kLowPassSwingHz);
    m.exciteTilt = std::clamp (base.exciteTilt + swing (tilt, kTiltSwing), -1.0f, 1.0f);

    m.offsets.reverbMix = swing (reverbMix, kReverbMixSwing);
    m.offsets.delayTimeMs = swing (delayTime, kDelayTimeSwingMs);
    m.offsets.textureCutoffOctaves = swing (textureCutoff, kTextureCutoffSwingOctaves);
    m.offsets.textureTuneSemitones = swing (textureTune, kTextureTuneSwingSemitones);
    m.offsets.texturePan = swing (texturePan, kTexturePanSwing);
    m.offsets.textureLayer = swing (textureLayer, kTextureLayerSwing);
    return m;
}
