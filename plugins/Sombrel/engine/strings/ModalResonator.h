#pragma once

#include "engine/strings/PeakingFilter.h"
#include "engine/strings/StringSettings.h"

#include <array>

// Modal model of one string, the waveguide string's twin: twelve tuned two-pole resonators
// (plus four slightly detuned companions) from the modal material table, a body peaking
// filter, optional saturation and a DC blocker. The string bank keeps one per string,
// configures it with the string's settings and may blend it with the waveguide.
// Audio thread only; nothing here allocates.
class ModalResonator
{
public:
    static constexpr int numModes = 12;
    static constexpr int numShiftedModes = 4;
    static constexpr int numSlots = numModes + numShiftedModes;

    void prepare (double sampleRate);

    // Stores the settings and recomputes the modes.
    void setParams (const StringSettings& newSettings) noexcept;
    // Coefficient glide time in ms (non-finite: 120; clamped 1..2000).
    void setGlide (float milliseconds) noexcept;
    // Row of the modal material table (0..6, anything else reads Plain); recomputes the modes.
    void setMaterial (int materialIndex) noexcept;
    // Recomputes every target coefficient from the settings and the material.
    void updateModes() noexcept;

    float processSample (float x) noexcept;

    // Settings as last set; the bank may write them and then call updateModes.
    StringSettings settings;

    double getSampleRate() const noexcept       { return sampleRate; }
    int getMaterial() const noexcept            { return materialIndex; }
    float getEnergy() const noexcept            { return energy; }
    // Target gain of a slot (0..11 the modes, 12..15 the shifted companions).
    float getSlotGain (int slot) const noexcept { return (float) slots[(std::size_t) slot].target.gain; }

private:
    // Double precision: near 1 a float coefficient cannot take the glide's small steps (a
    // retune of a fifth at 220 Hz would never start), and poles this close to the unit
    // circle need the resolution.
    struct Coefficients
    {
        double a1 = 0.0, a2 = 0.0, b0 = 0.0, gain = 0.0;
    };

    struct Slot
    {
        double y1 = 0.0, y2 = 0.0;
        Coefficients current, target;
    };

    void clearState() noexcept;

    double sampleRate = 48000.0;
    std::array<Slot, numSlots> slots {};
    int materialIndex = 0;
    bool snap = true;
    float inputGain = 1.0f;
    float glideMs = 120.0f;
    double glideCoefficient = 0.01;
    float dcCoefficient = 0.998f, dcLastInput = 0.0f, dcLastOutput = 0.0f;
    float drive = 1.0f;
    float energyCoefficient = 0.001f, energy = 0.0f;
    float outputGain = 1.3f;
    PeakingFilter body;
};
