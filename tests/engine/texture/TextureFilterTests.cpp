#include "engine/texture/TextureFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kChangeAt = 24000;                     // 0.5 s of steady sound first
constexpr int kLength = 48000;
constexpr int kClickWindow = (int) (0.030 * kRate);

// 220 Hz with a little third harmonic, like a texture sample.
float input (int i)
{
    const double phase = juce::MathConstants<double>::twoPi * 220.0 * i / kRate;
    return (float) (0.5 * std::sin (phase) + 0.1 * std::sin (3.0 * phase));
}

double largestJump (const std::vector<float>& x, int from, int to)
{
    double largest = 0.0;
    for (int i = std::max (1, from); i < to; ++i)
        largest = std::max (largest, (double) std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

// Runs the input through a filter set to (cutoffA, resoA), switched to (cutoffB, resoB) at kChangeAt.
std::vector<float> run (float cutoffA, float resoA, float cutoffB, float resoB)
{
    TextureFilter filter;
    filter.prepare (kRate);
    filter.setParameters (cutoffA, resoA);
    std::vector<float> out ((size_t) kLength);
    for (int i = 0; i < kLength; ++i)
    {
        if (i == kChangeAt)
            filter.setParameters (cutoffB, resoB);
        out[(size_t) i] = filter.process (input (i));
    }
    return out;
}
} // namespace

TEST (TextureFilter, SettingChangesGlideAndSettleWhereTheyWould)
{
    struct Case { const char* name; float cutoffA, resoA, cutoffB, resoB; };
    const Case cases[] = {
        { "into circuit", 20000.0f, 0.0f, 16900.0f, 0.0f },
        { "out of circuit", 16900.0f, 0.0f, 20000.0f, 0.0f },
        { "resonance switches it in", 20000.0f, 0.0f, 20000.0f, 1.0f },
        { "cutoff falls three octaves", 8000.0f, 0.0f, 1000.0f, 0.0f },
        { "cutoff rises onto the resonance", 300.0f, 1.0f, 250.0f, 1.0f },
        { "full resonance", 2000.0f, 0.0f, 2000.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto changed = run (c.cutoffA, c.resoA, c.cutoffB, c.resoB);
        const auto held = run (c.cutoffB, c.resoB, c.cutoffB, c.resoB);

        // No step beyond what the steady sound on either side takes.
        const double steady = std::max (largestJump (changed, kChangeAt - 4800, kChangeAt),
                                        largestJump (held, kLength - 4800, kLength));
        EXPECT_LE (largestJump (changed, kChangeAt, kChangeAt + kClickWindow), 4.0 * steady) << c.name;

        // 0.3 s later it sounds as if it had been set so from the start.
        double difference = 0.0;
        for (int i = kLength - 4800; i < kLength; ++i)
            difference = std::max (difference, (double) std::abs (changed[(size_t) i] - held[(size_t) i]));
        EXPECT_LT (difference, 1.0e-4) << c.name;
    }
}

TEST (TextureFilter, OutOfCircuitPassesTheInputExactlyOnceFaded)
{
    const auto out = run (2000.0f, 0.5f, 20000.0f, 0.0f);
    for (int i = kChangeAt + (int) (0.010 * kRate); i < kLength; ++i)
        ASSERT_EQ (out[(size_t) i], input (i)) << "sample " << i;
}
