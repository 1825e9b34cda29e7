#pragma once

// One row of the string material table, indexed by the "material" parameter.
struct MaterialRow
{
    const char* name;
    float dampingOffset;      // added to damping, result at least 0.05
    float dispersionOffset;   // added to dispersion
    float decayFactor;        // multiplies decay
    float warmthOffset;       // added to warmth
    float exciterLowPassHz;   // ceiling for the exciter low-pass
    float outputGain;         // the bank's output gain for this material
};

constexpr int numStringMaterials = 7;

// Row for a material index; an index outside 0..6 reads row 0 (Plain).
const MaterialRow& getMaterialRow (int materialIndex) noexcept;
