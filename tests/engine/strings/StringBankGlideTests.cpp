// Width and material changes on a sounding bank glide instead of stepping.
#include "engine/strings/StringResonatorBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kChangeAt = 48000;
constexpr int kLength = 96000;
// 30 ms is 1440 samples at 48 kHz. This is the stretch after the change that is searched for a
// click.
constexpr int kClickWindow = (int) (0.030 * kRate);

double largestJump (const std::vector<float>& x, int from, int to)
{
    double largest = 0.0;
    // Buffers are interleaved, so x[i - 2] and x[i - 1] are the previous frame's left and right
    // samples. Starting at 2 keeps i - 2 valid, and an even `to` keeps i + 1 inside the frame.
    for (int i = std::max (2, from); i < to; i += 2)   // interleaved left, right
        largest = std::max ({ largest, (double) std::abs (x[(size_t) i] - x[(size_t) i - 2]),
                              (double) std::abs (x[(size_t) i + 1] - x[(size_t) i - 1]) });
    return largest;
}

// Twelve strings on a steady 110 Hz input; `change` is applied at kChangeAt.
std::vector<float> run (const std::function<void (StringResonatorBank&)>& setup,
                        const std::function<void (StringResonatorBank&)>& change)
{
    StringResonatorBank bank;
    bank.prepare (kRate, StringResonatorBank::maxStrings);
    setup (bank);
    bank.retune (0, 45, 2.0f, 12, 0.0f, 334423);

    // Two floats per frame, left then right. processSample writes both through the pointer at
    // offset 2 * i.
    std::vector<float> out (2 * (size_t) kLength);
    for (int i = 0; i < kLength; ++i)
    {
        // The change lands before sample kChangeAt is processed, so that sample is the first one
        // rendered with the new setting.
        if (i == kChangeAt)
            change (bank);
        const float x = 0.25f * (float) std::sin (kTwoPi * 110.0 * i / kRate);
        bank.processSample (x, x, out.data() + 2 * i);
    }
    return out;
}
} // namespace

TEST (StringBankGlide, WidthAndMaterialChangesDoNotStep)
{
    using Setting = std::function<void (StringResonatorBank&)>;
    struct Case { const char* name; Setting before, after; };
    const Case cases[] = {
        { "width 0 to 1", [] (auto& b) { b.setWidth (0.0f); }, [] (auto& b) { b.setWidth (1.0f); } },
        { "width 1 to 0", [] (auto& b) { b.setWidth (1.0f); }, [] (auto& b) { b.setWidth (0.0f); } },
        { "Plain to Felt", [] (auto& b) { b.setMaterial (0); }, [] (auto& b) { b.setMaterial (6); } },
        { "Felt to Steel", [] (auto& b) { b.setMaterial (6); }, [] (auto& b) { b.setMaterial (3); } },
    };

    for (const auto& c : cases)
    {
        const auto changed = run (c.before, c.after);
        // The held run starts on the new setting and never changes. It is the reference for both
        // the steady jump size and the final level.
        const auto held = run (c.after, [] (auto&) {});

        // 24000 frames is 0.5 s. The steady jump is the larger of the changed run's last half
        // second before the change and the held run's last half second.
        const double steady = std::max (largestJump (changed, 2 * (kChangeAt - 24000), 2 * kChangeAt),
                                        largestJump (held, 2 * (kLength - 24000), 2 * kLength - 2));
        // The 4x margin lets the glide itself move the waveform a little while still catching a
        // step.
        EXPECT_LE (largestJump (changed, 2 * kChangeAt, 2 * (kChangeAt + kClickWindow)), 4.0 * steady) << c.name;

        // The level it glides to is the new setting's.
        double changedSum = 0.0, heldSum = 0.0;
        // This sums the energy over the last 0.5 s (48000 interleaved values) of both runs.
        // Agreement within 0.1 dB means the glide has reached the new setting's level.
        for (size_t i = 2 * (size_t) (kLength - 24000); i < changed.size(); ++i)
        {
            changedSum += (double) changed[i] * changed[i];
            heldSum += (double) held[i] * held[i];
        }
        EXPECT_NEAR (10.0 * std::log10 (changedSum / heldSum), 0.0, 0.1) << c.name;   // dB
    }
}
