#pragma once

// The five values that configure one string and its modal twin.
struct StringSettings
{
    float frequency  = 220.0f; // Hz
    float decay      = 4.0f;   // seconds to lose 60 dB
    float damping    = 0.35f;  // 0..1, darker as it rises
    float dispersion = 0.0f;   // 0..1, stiffness of the string
    float warmth     = 0.0f;   // 0..1, saturation inside the loop
};
