#pragma once

#include <cmath>

// Linear up to the knee k, then a tanh shoulder that approaches 1. tanh is evaluated only
// above the knee.
inline float softClip (float x, float knee) noexcept
{
    const float a = std::abs (x);
    if (a <= knee)
        return x;

    const float range = 1.0f - knee;
    const float shaped = knee + range * std::tanh ((a - knee) / range);
    return x < 0.0f ? -shaped : shaped;
}
