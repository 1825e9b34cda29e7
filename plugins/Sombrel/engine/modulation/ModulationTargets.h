#pragma once

// Where the modulation goes and how much each destination moves for a modulation value e.
namespace ModDestination
{
enum : int
{
    off = 0, width, damping, dryWet, outGain, pitch, reverbMix, root, drive,
    exciteHighPass, exciteLowPass, tilt, delayTime, textureCutoff, textureTune, texturePan, textureLayer,
    count
};
}

// Offsets read by the later stages of block processing; each is 0 unless its destination is chosen.
struct ModulationOffsets
{
    float reverbMix = 0.0f;
    float delayTimeMs = 0.0f;
    float textureCutoffOctaves = 0.0f;
    float textureTuneSemitones = 0.0f;
    float texturePan = 0.0f;
    float textureLayer = 0.0f;
};

// The parameters a destination can move, as raw parameter values.
struct UnmodulatedValues
{
    float width = 0.8f;
    float damping = 0.35f;
    float dryWetPercent = 35.0f;
    float outGainDb = 0.0f;
    float rootNote = 48.0f;
    float driveDb = 0.0f;
    float exciteHighPassHz = 20.0f;
    float exciteLowPassHz = 20000.0f;
    float exciteTilt = 0.0f;
};

struct ModulatedValues
{
    float width = 0.8f;                  // 0..1
    float damping = 0.35f;               // 0..1
    float dryWet = 0.35f;                // 0..1
    float outGainDb = 0.0f;
    float transposeSemitones = 0.0f;     // -48..48
    int rootNote = 48;                   // 24..84
    float driveDb = 0.0f;                // -24..24
    float exciteHighPassHz = 20.0f;      // clamped later by the exciter filters
    float exciteLowPassHz = 20000.0f;    // before the material's ceiling
    float exciteTilt = 0.0f;             // -1..1
    ModulationOffsets offsets;
};

ModulatedValues applyModulation (const UnmodulatedValues& base, int destination, float e) noexcept;
