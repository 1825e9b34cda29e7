/*
 * Holds the fixed table of string materials and returns one row by index. Any out-of-range index
 * folds to the first row, so callers always get a valid reference into static storage.
 */
#include "engine/strings/StringMaterials.h"

namespace
{
    // Row order is the material index order. The array size is tied to numStringMaterials, so
    // adding a row means raising that count too.
    constexpr MaterialRow materialRows[numStringMaterials] = {
        //  name       damping+  dispersion+  decay x  warmth+  exciter LP Hz  gain
        { "Plain",     0.0f,     0.0f,        1.0f,    0.0f,    20000.0f,      1.0f  },
        { "Nylon",     0.3f,     0.0f,        0.55f,   0.22f,   3500.0f,       1.85f },
        { "Gut",       0.15f,    0.05f,       0.85f,   0.38f,   6000.0f,       1.7f  },
        { "Steel",    -0.3f,     0.32f,       1.45f,   0.0f,    16000.0f,      0.62f },
        { "Bronze",   -0.12f,    0.18f,       1.22f,   0.22f,   11000.0f,      1.25f },
        { "Crystal",  -0.38f,    0.55f,       1.6f,   -0.05f,   18000.0f,      0.64f },
        { "Felt",      0.5f,     0.0f,        0.4f,    0.12f,   1800.0f,       2.1f  },
    };
}

const MaterialRow& getMaterialRow (int materialIndex) noexcept
{
    if (materialIndex < 0 || materialIndex >= numStringMaterials)
        materialIndex = 0;

    return materialRows[materialIndex];
}
