#include "engine/fx/FdnReverb.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace testsignals;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Runs the reverb over a mono input (copied to both channels), returning the mono sum of
// its output. Blocks of 512 like a host would send.
std::vector<float> run (FdnReverb& reverb, const std::vector<float>& input)
{
    std::vector<float> left = input, right = input, out (input.size());
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        reverb.process (left.data() + start, right.data() + start, n);
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5f * (left[i] + right[i]);
    return out;
}

double windowEnergy (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto from = (size_t) (fromSeconds * rate), to = (size_t) (toSeconds * rate);
    return energy (x.data() + from, (int) (to - from));
}

// T60 from the slope of the energy envelope between -10 and -40 dB below its loudest
// 20 ms window.
double measureT60 (const std::vector<float>& tail)
{
    constexpr int window = 960;
    std::vector<double> db;
    for (size_t start = 0; start + window <= tail.size(); start += window)
        db.push_back (toDb (energy (tail.data() + start, window) + 1.0e-30));

    const double peak = *std::max_element (db.begin(), db.end());
    double first = -1.0, last = -1.0;
    for (size_t w = 0; w < db.size(); ++w)
    {
        if (first < 0.0 && db[w] < peak - 10.0)
            first = (double) w;
        if (first >= 0.0 && db[w] < peak - 40.0)
        {
            last = (double) w;
            break;
        }
    }
    if (first < 0.0 || last < 0.0)
        return std::numeric_limits<double>::infinity();
    return 60.0 / (30.0 / ((last - first) * window / rate));
}
} // namespace

TEST (FdnReverb, SettingsFollowTheParameters)
{
    EXPECT_FLOAT_EQ (FdnReverb::decayGainFor (0.1f), 0.4f);
    EXPECT_FLOAT_EQ (FdnReverb::decayGainFor (60.0f), 0.995f);
    EXPECT_FLOAT_EQ (FdnReverb::decayGainFor (-3.0f), 0.4f);
    EXPECT_FLOAT_EQ (FdnReverb::dampingFor (0.0f), 0.001f);
    EXPECT_FLOAT_EQ (FdnReverb::dampingFor (1.0f), 0.901f);
    EXPECT_FLOAT_EQ (FdnReverb::sizeFor (0.0f), 0.3f);
    EXPECT_FLOAT_EQ (FdnReverb::sizeFor (1.0f), 1.5f);
    EXPECT_FLOAT_EQ (FdnReverb::outputCutoffHz (0.0f), 20000.0f);
    EXPECT_FLOAT_EQ (FdnReverb::outputCutoffHz (1.0f), 800.0f);

    FdnReverb reverb;
    reverb.prepare (96000.0);
    EXPECT_NEAR (reverb.getBaseDelay (0), 8910.0f, 1.0f);  // base delays scale with the rate
    reverb.setParameters (5.0f, 0.5f, 0.5f, true);
    EXPECT_EQ (reverb.decayGain, 1.0f);
    EXPECT_FLOAT_EQ (reverb.modulationIncrement, (float) (6.283185307179586 * 0.3 / 96000.0));
    EXPECT_EQ (reverb.modulationDepth, 9.0f);
}

TEST (FdnReverb, TailT60GrowsWithDecay)
{
    double previous = 0.0;
    for (const float decay : { 0.5f, 4.0f, 15.0f, 60.0f })
    {
        FdnReverb reverb;
        reverb.prepare (rate);
        reverb.setParameters (decay, 0.3f, 0.5f, false);

        auto input = whiteNoise ((int) (0.2 * rate), 0.3f);
        input.resize ((size_t) (15.0 * rate), 0.0f);
        const auto output = run (reverb, input);
        const auto tail = std::vector<float> (output.begin() + (long) (0.2 * rate), output.end());
        const double t60 = measureT60 (tail);

        SCOPED_TRACE (decay);
        EXPECT_GT (t60, previous * 1.3);  // each step clearly longer
        EXPECT_TRUE (std::isfinite (t60));
        previous = t60;
    }
    EXPECT_GT (previous, 5.0);  // the longest setting rings for seconds
}

TEST (FdnReverb, SilenceAfterALoudInputDecaysToExactZero)
{
    FdnReverb reverb;
    reverb.prepare (rate);
    reverb.setParameters (0.5f, 0.5f, 0.5f, false);
    auto input = whiteNoise ((int) rate, 1.0f);
    input.resize ((size_t) (40.0 * rate), 0.0f);
    const auto output = run (reverb, input);
    for (size_t i = output.size() - 4800; i < output.size(); ++i)
        ASSERT_EQ (output[i], 0.0f);  // tiny values are flushed, not left as denormals
}

TEST (FdnReverb, FreezeHoldsTheTailForAMinuteAtAnyDamping)
{
    for (const float dampingAmount : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (dampingAmount);
        FdnReverb reverb;
        reverb.prepare (rate);
        reverb.setParameters (5.0f, dampingAmount, 0.5f, false);
        run (reverb, whiteNoise ((int) rate, 0.3f, 7u));

        // Frozen, with louder noise still arriving: none of it may enter.
        reverb.setParameters (5.0f, dampingAmount, 0.5f, true);
        const auto held = run (reverb, whiteNoise ((int) (61.0 * rate), 0.6f, 99u));

        const double atFreeze = windowEnergy (held, 0.1, 1.1);
        const double afterAMinute = windowEnergy (held, 60.0, 61.0);
        ASSERT_GT (atFreeze, 0.0);
        EXPECT_NEAR (toDb (afterAMinute / atFreeze), 0.0, 3.0);  // within 3 dB

        float peak = 0.0f;
        for (const auto x : held)
        {
            ASSERT_TRUE (std::isfinite (x));
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_LT (peak, 2.0f);
    }
}

TEST (FdnReverb, FrozenTailResumesAfterSkippedBlocksAndClearStartsFromSilence)
{
    FdnReverb reverb;
    reverb.prepare (rate);
    reverb.setParameters (5.0f, 0.5f, 0.5f, false);
    run (reverb, whiteNoise ((int) rate, 0.3f));
    reverb.setParameters (5.0f, 0.5f, 0.5f, true);
    const auto before = run (reverb, std::vector<float> ((size_t) (2.0 * rate), 0.0f));

    // Mix at 0: block processing skips the reverb for a while; the frozen network waits.
    const auto after = run (reverb, std::vector<float> ((size_t) rate, 0.0f));
    const double lastSecond = windowEnergy (before, 1.0, 2.0);
    const double nextSecond = windowEnergy (after, 0.0, 1.0);
    EXPECT_NEAR (toDb (nextSecond / lastSecond), 0.0, 1.0);  // within 1 dB

    // Not frozen, the mix coming back clears the network: silence in, silence out.
    reverb.setParameters (5.0f, 0.5f, 0.5f, false);
    reverb.clear();
    for (const auto x : run (reverb, std::vector<float> (48000, 0.0f)))
        ASSERT_EQ (x, 0.0f);
}

TEST (FdnReverb, ModulatedDelayNeverJumps)
{
    // A fast modulation (0.001 rad per sample) passes the phase's wrap points many times in
    // 200000 samples. The read may move by at most depth x 1.21 x increment per sample
    // (0.011 here) plus the settled size smoothing; a wrap that broke continuity would jump
    // by samples.
    FdnReverb reverb;
    reverb.prepare (rate);
    reverb.setParameters (5.0f, 0.5f, 0.5f, false);
    reverb.modulationIncrement = 0.001f;
    run (reverb, std::vector<float> (100000, 0.0f));  // let the size smoothing settle

    std::array<double, FdnReverb::numLines> last {};
    for (int j = 0; j < FdnReverb::numLines; ++j)
        last[(size_t) j] = reverb.getLastReadDelay (j);

    double largestStep = 0.0;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        reverb.process (&l, &r, 1);
        for (int j = 0; j < FdnReverb::numLines; ++j)
        {
            largestStep = std::max (largestStep, std::abs (reverb.getLastReadDelay (j) - last[(size_t) j]));
            last[(size_t) j] = reverb.getLastReadDelay (j);
        }
    }
    EXPECT_LT (largestStep, 0.02);
    EXPECT_GT (largestStep, 0.001);  // it does move
}

TEST (FdnReverb, ReadsStayInsideTheLinesForAnySettingAndRate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double rates[] = { 1.0, 100.0, 8000.0, 44100.0, 192000.0, 0.0, -1.0, (double) nan };
    const struct { float size, depth, increment; } settings[] = {
        { 1.0f, 9.0f, 4.0e-5f }, { -10.0f, 9.0f, 4.0e-5f }, { 1.5f, 1.0e9f, 1.0f }, { 1.0e9f, 0.0f, 0.0f },
        { nan, nan, nan }, { 0.3f, -5.0f, 1.0e9f }, { 1.5f, 9.0f, -4.0e-5f },
    };

    for (const auto r : rates)
    {
        FdnReverb reverb;
        reverb.prepare (r);
        for (const auto& s : settings)
            for (const bool frozen : { false, true })
            {
                reverb.setParameters (5.0f, 0.5f, 0.5f, frozen);
                reverb.size = s.size;
                reverb.modulationDepth = s.depth;
                reverb.modulationIncrement = s.increment;
                const auto out = run (reverb, sine (440.0, rate, 4096));

                for (int j = 0; j < FdnReverb::numLines; ++j)
                {
                    ASSERT_GE (reverb.getLastReadDelay (j), 10.0) << r;
                    ASSERT_LE (reverb.getLastReadDelay (j), reverb.getLineLength (j) - 4.0) << r;
                }
                for (const auto x : out)
                    ASSERT_TRUE (std::isfinite (x)) << r;
            }
    }
}
