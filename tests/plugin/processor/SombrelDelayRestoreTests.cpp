// A preset loaded while audio plays moves the delay straight to its time under a short
// crossfade; the same change made with the knob keeps the delay's slide.
#include "support/ProcessorHarness.h"
#include "support/EngineTestSignals.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using testsupport::ProcessorHarness;

namespace
{
double largestStep (const std::vector<float>& v, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t> (1, from); i < to; ++i)
        largest = std::max (largest, (double) std::abs (v[i] - v[i - 1]));
    return largest;
}

// Plays the echo alone (2000 ms, mix 100 %), makes the change, and gives the largest
// sample-to-sample step within 0.3 s after it over the one in the half second before.
double stepRatioAround (ProcessorHarness& h, const std::function<void()>& change)
{
    constexpr int before = 3 * 48000, after = 48000;
    const auto tone = testsignals::sine (110.0, ProcessorHarness::kRate, before + after, 0.25f);
    const std::vector<float> first (tone.begin(), tone.begin() + before), second (tone.begin() + before, tone.end());

    const auto played = h.process ({ first, first });
    change();
    const auto changed = h.process ({ second, second });

    const double steady = largestStep (played[0], (size_t) before - 24000, (size_t) before);
    return largestStep (changed[0], 0, 14400) / std::max (steady, 1.0e-9);
}
} // namespace

TEST (SombrelDelayRestore, PresetLoadJumpsWhereATurnedKnobSlides)
{
    TemporaryHome home;
    ProcessorHarness h;
    auto& manager = h.processor->getPresetManager();

    h.set ("dryWet", 100.0f);
    h.set ("rootNote", 45.0f);
    h.set ("delayMix", 1.0f);
    h.set ("delayTime", 350.0f);
    ASSERT_TRUE (manager.savePreset ("Near Echo", "User", "User", ""));
    h.set ("delayTime", 2000.0f);

    const double loaded = stepRatioAround (h, [&manager] { ASSERT_TRUE (manager.loadPreset ("Near Echo")); });
    EXPECT_EQ (h.raw ("delayTime"), 350.0f);
    EXPECT_LE (loaded, 4.0);

    // The knob back to 2000 ms and on to 350 ms: the read point sweeps, bending the echo's pitch.
    h.set ("delayTime", 2000.0f);
    h.processSilence (5 * 48000);
    const double turned = stepRatioAround (h, [&h] { h.set ("delayTime", 350.0f); });
    EXPECT_GT (turned, 4.0);
}
