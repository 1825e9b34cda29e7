#include "framework/anim/VoskFramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The times of the refreshes that showed a frame, for a display refreshing at a given rate,
// each refresh early or late by up to the given jitter.
std::vector<double> framesShown (double refreshHz, double seconds, double jitter = 0.0)
{
    vosk::FramePacer pacer (60.0);
    std::vector<double> shown;

    for (int i = 0; i / refreshHz < seconds; ++i)
    {
        const double now = i / refreshHz + jitter * std::sin (i * 2.39996);

        if (pacer.isFrameDue (now))
            shown.push_back (now);
    }

    return shown;
}

double longestGap (const std::vector<double>& times)
{
    double gap = 0.0;

    for (size_t i = 1; i < times.size(); ++i)
        gap = std::max (gap, times[i] - times[i - 1]);

    return gap;
}
} // namespace

TEST (VoskFramePacer, SixtyFramesASecondOnAnyDisplayFastEnoughAndEveryRefreshOnASlowerOne)
{
    struct Case { double refreshHz, jitter; int frames; double longestGap; };
    const Case cases[] = {
        { 60.0, 0.0, 600, 1.0 / 60.0 },
        { 60.0, 0.0015, 600, 1.0 / 60.0 + 0.003 },   // a late refresh still shows its frame
        { 59.94, 0.0, 600, 1.0 / 59.94 },
        { 62.5, 0.0, 600, 2.0 / 62.5 },              // JUCE's 60 Hz on Linux is a 16 ms timer
        { 100.0, 0.0, 600, 0.02 },                   // three refreshes in five
        { 120.0, 0.0, 600, 2.0 / 120.0 },
        { 144.0, 0.0, 600, 3.0 / 144.0 },
        { 30.0, 0.0, 300, 1.0 / 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.refreshHz << " Hz, jitter " << c.jitter);
        const auto shown = framesShown (c.refreshHz, 10.0, c.jitter);
        EXPECT_NEAR ((double) shown.size(), c.frames, 1.0);
        EXPECT_LE (longestGap (shown), c.longestGap + 1.0e-9);
    }
}

TEST (VoskFramePacer, AfterAStallItGoesOnAtItsRateWithoutCatchingUp)
{
    vosk::FramePacer pacer (60.0);
    int shown = 0;

    for (int i = 0; i < 10; ++i)
        shown += pacer.isFrameDue (i / 100.0) ? 1 : 0;

    EXPECT_EQ (shown, 6);

    // Half a second with no refresh, then 100 ms of refreshes: the first one shows a frame and
    // the rest keep to the rate.
    shown = 0;

    for (int i = 0; i < 10; ++i)
        shown += pacer.isFrameDue (0.6 + i / 100.0) ? 1 : 0;

    EXPECT_EQ (shown, 6);
    EXPECT_TRUE (pacer.isFrameDue (0.7));

    pacer.restart();
    EXPECT_TRUE (pacer.isFrameDue (0.705));
}
