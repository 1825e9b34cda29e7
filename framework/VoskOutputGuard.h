#pragma once

#include <cmath>

namespace vosk
{
/** The last stage of every block on one output channel: a soft clipper above the threshold,
    then a DC blocker. A sample that comes out non-finite or absurdly large is written as 0
    and the guard's memory is cleared, so the channel recovers on the next finite sample. */
struct OutputGuard
{
    float threshold = 0.891f;
    float ceiling = 1.0f;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;

    void reset() noexcept { lastInput = lastOutput = 0.0f; }

    float softClip (float x) const noexcept
    {
        const auto a = std::abs (x);

        if (! (a > threshold))
            return x;

        const auto range = ceiling - threshold;
        const auto u = 2.0f * (a - threshold) / range;
        const auto s = u > 4.0f ? 1.0f : u * (27.0f + u * u) / (27.0f + 9.0f * u * u);
        const auto sign = x >= 0.0f ? 1.0f : -1.0f;
        return sign * (threshold + s * range);
    }

    float process (float x) noexcept
    {
        constexpr float dcPole = 0.9995f;
        constexpr float denormalFlush = 1.0e-18f;
        constexpr float absurdLevel = 1.0e15f;

        x = softClip (x);
        auto y = x - lastInput + dcPole * lastOutput;
        y = (y + denormalFlush) - denormalFlush;
        lastInput = x;
        lastOutput = y;

        if (std::isnan (y) || std::abs (y) > absurdLevel)
        {
            reset();
            return 0.0f;
        }

        return y;
    }
};
} // namespace vosk
