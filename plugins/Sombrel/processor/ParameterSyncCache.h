#pragma once

// The last values pushed to the strings bank, so that retuning and reconfiguring happen only
// when their inputs change. invalidate() stores values no parameter can take, so the next
// update pushes everything. Audio thread only.
struct ParameterSyncCache
{
    int tuningSet = -1, rootNote = -1, density = -1;
    float spread = -1.0f, detune = -1.0f;
    float decay = -1.0f, damping = -1.0f, dispersion = -1.0f, warmth = -1.0f;
    int material = -1;

    void invalidate() noexcept { *this = ParameterSyncCache(); }

    // Each returns true, after storing the new values, when any differs (a NaN always differs).
    bool updateStringParams (float newDecay, float newDamping, float newDispersion, float newWarmth) noexcept
    {
        if (same (decay, newDecay) && same (damping, newDamping) && same (dispersion, newDispersion) && same (warmth, newWarmth))
            return false;
        decay = newDecay;
        damping = newDamping;
        dispersion = newDispersion;
        warmth = newWarmth;
        return true;
    }

    bool updateMaterial (int newMaterial) noexcept
    {
        if (material == newMaterial)
            return false;
        material = newMaterial;
        return true;
    }

    bool updateTuning (int newSet, int newRoot, int newDensity, float newSpread, float newDetune) noexcept
    {
        if (tuningSet == newSet && rootNote == newRoot && density == newDensity && same (spread, newSpread) && same (detune, newDetune))
            return false;
        tuningSet = newSet;
        rootNote = newRoot;
        density = newDensity;
        spread = newSpread;
        detune = newDetune;
        return true;
    }

private:
    static bool same (float a, float b) noexcept { return a == b; }
};
