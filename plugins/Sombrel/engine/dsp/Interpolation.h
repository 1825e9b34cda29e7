#pragma once

// 4-point Catmull-Rom read between x0 and x1 at fraction t in [0, 1).
// xm1 lies one step before x0 and x2 one step after x1 along the direction of reading;
// the texture voices, the stereo delay and the reverb all read through this one formula.
inline float interpolateCubic (float xm1, float x0, float x1, float x2, float t) noexcept
{
    return x0 + t * (0.5f * (x1 - xm1)
                     + t * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2
                            + t * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1))));
}
