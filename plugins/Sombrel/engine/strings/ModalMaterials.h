#pragma once

// One row of the modal model's material table. Only the first modeCount entries of the
// per-mode columns are used.
struct ModalMaterialRow
{
    static constexpr int maxModes = 12;

    const char* name;
    int modeCount;
    float ratios[maxModes];      // mode frequency / string frequency
    float amplitudes[maxModes];
    float decayFactors[maxModes];
    float pluckPosition;         // 0..1 along the string
    float bodyHz;
    float bodyQ;
    float bodyGainDb;
    float shiftCents;            // detune of the four shifted companion modes
};

constexpr int numModalMaterials = 7;

// Row for a material index; an index outside 0..6 reads row 0 (Plain).
const ModalMaterialRow& getModalMaterialRow (int materialIndex) noexcept;
