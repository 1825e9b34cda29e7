#include "engine/fx/StereoDelay.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using namespace testsignals;

// Runs the delay over both channels in blocks of 512 with fixed settings.
void run (StereoDelay& delay, std::vector<float>& left, std::vector<float>& right, float timeMs, float feedback, float mix)
{
    for (size_t start = 0; start < left.size(); start += 512)
    {
        const int n = (int) std::min ((size_t) 512, left.size() - start);
        delay.process (left.data() + start, right.data() + start, n, timeMs, feedback, mix);
    }
}

// Lets the glide and the smoothers settle on the settings with silence going in.
void settle (StereoDelay& delay, float timeMs, float feedback, float mix)
{
    std::vector<float> left (300000, 0.0f), right (300000, 0.0f);
    run (delay, left, right, timeMs, feedback, mix);
}
} // namespace

TEST (StereoDelay, EchoesLandOnTheSampleWithFeedbackGains)
{
    const struct { double rate; float timeMs; float feedback; int delaySamples; } cases[] = {
        { 48000.0, 100.0f, 0.5f, 4800 },
        { 44100.0, 250.0f, 0.9f, 11025 },
        { 96000.0, 20.0f, 0.3f, 1920 },     // shortest time
        { 48000.0, 2000.0f, 0.9f, 96000 },  // longest time
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.timeMs << " ms");
        StereoDelay delay;
        delay.prepare (c.rate);
        settle (delay, c.timeMs, c.feedback, 1.0f);

        const int d = c.delaySamples;
        std::vector<float> left ((size_t) (3 * d + 10), 0.0f), right = left;
        left[0] = 1.0f;
        right[0] = -0.5f;
        run (delay, left, right, c.timeMs, c.feedback, 1.0f);

        const float f = c.feedback;
        const float gains[] = { 1.0f, f, f * f };
        for (int k = 1; k <= 3; ++k)
        {
            const int at = k * d;
            EXPECT_NEAR (left[(size_t) at], gains[k - 1], 1.0e-5f) << "echo " << k;
            EXPECT_NEAR (right[(size_t) at], -0.5f * gains[k - 1], 1.0e-5f) << "echo " << k;
            EXPECT_NEAR (left[(size_t) at - 1], 0.0f, 1.0e-6f);
            EXPECT_NEAR (left[(size_t) at + 1], 0.0f, 1.0e-6f);
        }
        EXPECT_NEAR (left[0], 0.0f, 1.0e-6f);  // mix 1: no dry signal
    }
}

TEST (StereoDelay, MixZeroLeavesTheSignalBitIdentical)
{
    auto input = whiteNoise (48000);
    input[100] = -0.0f;
    input[101] = std::numeric_limits<float>::denorm_min();

    // From prepare, the mix has always been 0 (feedback and time moving meanwhile).
    {
        StereoDelay delay;
        delay.prepare (48000.0);
        auto left = input, right = input;
        run (delay, left, right, 300.0f, 0.9f, 0.0f);
        EXPECT_EQ (std::memcmp (left.data(), input.data(), input.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (right.data(), input.data(), input.size() * sizeof (float)), 0);
    }

    // After the mix was up and came back to 0, once the smoother has settled (30000 samples).
    {
        StereoDelay delay;
        delay.prepare (48000.0);
        auto left = input, right = input;
        run (delay, left, right, 300.0f, 0.9f, 0.5f);
        std::vector<float> settleLeft (30000, 0.1f), settleRight = settleLeft;
        run (delay, settleLeft, settleRight, 300.0f, 0.9f, 0.0f);

        left = input;
        right = input;
        run (delay, left, right, 300.0f, 0.9f, 0.0f);
        EXPECT_EQ (std::memcmp (left.data(), input.data(), input.size() * sizeof (float)), 0);
    }
}

TEST (StereoDelay, WhatEntersAtMixZeroIsHeardOnceTheMixRises)
{
    // The lines keep ringing whatever the mix: an impulse that goes in while the mix is 0 comes
    // back at full level once the mix has been raised, and again with the feedback gain.
    const struct { double rate; float timeMs; float feedback; int delaySamples; } cases[] = {
        { 48000.0, 2000.0f, 0.9f, 96000 },
        { 44100.0, 1500.0f, 0.5f, 66150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.timeMs << " ms");
        StereoDelay delay;
        delay.prepare (c.rate);
        settle (delay, c.timeMs, c.feedback, 0.0f);

        std::vector<float> left (1000, 0.0f), right = left;
        left[0] = 1.0f;
        right[0] = -0.5f;
        run (delay, left, right, c.timeMs, c.feedback, 0.0f);

        const int d = c.delaySamples;
        std::vector<float> later ((size_t) (2 * d + 10), 0.0f), laterRight = later;
        run (delay, later, laterRight, c.timeMs, c.feedback, 1.0f);
        for (int k = 1; k <= 2; ++k)
        {
            const auto at = (size_t) (k * d - 1000);
            const float gain = k == 1 ? 1.0f : c.feedback;
            EXPECT_NEAR (later[at], gain, 1.0e-5f) << "echo " << k;
            EXPECT_NEAR (laterRight[at], -0.5f * gain, 1.0e-5f) << "echo " << k;
        }
    }
}

TEST (StereoDelay, OutputAndLinesDoNotDependOnTheBlockSize)
{
    // Hosts split the same audio into blocks of any size; every block size must give the very
    // bits that one sample at a time gives. Each case runs phases of fixed settings while the
    // smoothers settle and the time glides and arrives, with the mix at 0 and then raised, so
    // everything the lines took in is heard. The 40- and 5-sample delays are shorter than most
    // of the blocks.
    struct Phase { int length; float timeMs, feedback, mix; };
    const struct { double rate; Phase phases[3]; } cases[] = {
        { 48000.0, { { 40000, 350.0f, 0.35f, 0.0f }, { 150000, 200.0f, 0.9f, 0.0f }, { 30000, 200.0f, 0.9f, 0.6f } } },
        { 8000.0, { { 130000, 5.0f, 0.9f, 0.0f }, { 20000, 5.0f, 0.98f, 1.0f }, { 8000, 6.0f, 0.5f, 0.3f } } },
        { 250.0, { { 130000, 20.0f, 0.7f, 0.0f }, { 20000, 20.0f, 0.7f, 0.8f }, { 2000, 2000.0f, 0.2f, 0.5f } } },
    };
    const int blockSizes[] = { 1, 64, 100, 512, 3000 };

    for (const auto& c : cases)
    {
        int total = 0;
        for (const auto& phase : c.phases)
            total += phase.length;
        const auto input = whiteNoise (total);

        std::vector<float> reference;
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << blockSize);
            StereoDelay delay;
            delay.prepare (c.rate);
            auto left = input, right = input;
            for (auto& x : right)
                x *= -0.5f;

            int start = 0;
            for (const auto& phase : c.phases)
            {
                for (int offset = 0; offset < phase.length; offset += blockSize)
                {
                    const int n = std::min (blockSize, phase.length - offset);
                    delay.process (left.data() + start + offset, right.data() + start + offset, n,
                                   phase.timeMs, phase.feedback, phase.mix);
                }
                start += phase.length;
            }

            left.insert (left.end(), right.begin(), right.end());
            if (reference.empty())
                reference = left;
            else
                ASSERT_EQ (std::memcmp (left.data(), reference.data(), left.size() * sizeof (float)), 0);
        }
    }
}

TEST (StereoDelay, TimeChangesGlideWithoutClicks)
{
    // The read point glides (time constant 5000 samples), so during a change it moves at up
    // to 0.0002 x the change in samples per sample and the echo's pitch shifts by that factor
    // plus one. Bound per case: 1.1 x the input sine's largest step x (1 + that speed). A jump
    // of the read point, a click, steps far beyond it (up to twice the amplitude, 1.0).
    constexpr double rate = 48000.0;
    constexpr double inputHz = 110.0;
    constexpr float amplitude = 0.5f;
    const double inputStep = amplitude * twoPi * inputHz / rate;

    const struct { float fromMs, toMs; } cases[] = { { 350.0f, 20.0f }, { 500.0f, 510.0f }, { 20.0f, 100.0f }, { 20.0f, 2000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fromMs << " -> " << c.toMs << " ms");
        const double readSpeed = 0.0002 * std::abs (c.toMs - c.fromMs) * 0.001 * rate;
        const auto maxStep = (float) (1.1 * inputStep * (1.0 + readSpeed));

        StereoDelay delay;
        delay.prepare (rate);
        auto left = sine (inputHz, rate, 300000, amplitude), right = left;
        run (delay, left, right, c.fromMs, 0.0f, 1.0f);

        auto glideLeft = sine (inputHz, rate, 96000, amplitude), glideRight = glideLeft;
        run (delay, glideLeft, glideRight, c.toMs, 0.0f, 1.0f);

        float largestStep = std::abs (glideLeft[0] - left.back());
        for (size_t i = 1; i < glideLeft.size(); ++i)
            largestStep = std::max (largestStep, std::abs (glideLeft[i] - glideLeft[i - 1]));
        EXPECT_LT (largestStep, maxStep);

        // The glide really moves: after 96000 samples (about 19 time constants) it has arrived.
        EXPECT_NEAR (delay.getCurrentDelay(), c.toMs * 0.001 * rate, 0.01);
    }
}

TEST (StereoDelay, AJumpTakesTheNewTimeAtOnceUnderACrossfadeAndOnlyOnce)
{
    // A restored state: the read point moves straight to the new time while the old echo fades
    // out over 20 ms; the next change glides again.
    constexpr double rate = 48000.0;
    constexpr double inputHz = 110.0;
    constexpr float amplitude = 0.5f;
    const double inputStep = amplitude * twoPi * inputHz / rate;
    const int fadeLength = (int) (0.02 * rate);

    StereoDelay delay;
    delay.prepare (rate);
    const auto input = sine (inputHz, rate, 400000, amplitude);
    auto left = std::vector<float> (input.begin(), input.begin() + 300000), right = left;
    run (delay, left, right, 2000.0f, 0.0f, 1.0f);

    delay.jumpToNextTime();
    auto jumped = std::vector<float> (input.begin() + 300000, input.end()), jumpedRight = jumped;
    run (delay, jumped, jumpedRight, 350.0f, 0.0f, 1.0f);
    EXPECT_EQ (delay.getCurrentDelay(), 350.0 * 0.001 * rate);

    // The fade from one echo to the other adds at most its own slope to the sine's.
    float largestStep = std::abs (jumped[0] - left.back());
    for (size_t i = 1; i < jumped.size(); ++i)
        largestStep = std::max (largestStep, std::abs (jumped[i] - jumped[i - 1]));
    EXPECT_LT (largestStep, (float) (1.05 * inputStep + 2.0 * amplitude / fadeLength));

    // After the fade the echo is the input 350 ms late.
    for (int i = fadeLength + 1; i < 2000; ++i)
        ASSERT_NEAR (jumped[(size_t) i], input[(size_t) (300000 + i - 16800)], 1.0e-4f) << i;

    // The next change glides from where the jump landed.
    std::vector<float> silence (512, 0.0f), silenceRight = silence;
    run (delay, silence, silenceRight, 1000.0f, 0.0f, 1.0f);
    EXPECT_NEAR (delay.getCurrentDelay(), 16800.0 + (48000.0 - 16800.0) * (1.0 - std::pow (1.0 - 0.0002, 512)), 0.5);
}

TEST (StereoDelay, ReadsStayInsideTheLineForAnySettingAndRate)
{
    const double rates[] = { 1.0, 100.0, 8000.0, 44100.0, 192000.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() };
    const float times[] = { -1.0e9f, 0.0f, 20.0f, 2000.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    const float others[] = { 0.5f, 5.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() };

    for (const auto rate : rates)
    {
        StereoDelay delay;
        delay.prepare (rate);
        ASSERT_GT (delay.getLineLength(), 4) << rate;

        for (const auto time : times)
            for (const auto other : others)
            {
                auto left = sine (440.0, 48000.0, 2048), right = left;
                run (delay, left, right, time, other, other);

                ASSERT_GE (delay.getCurrentDelay(), 1.0);
                ASSERT_LE (delay.getCurrentDelay(), delay.getLineLength() - 3.0);
                for (size_t i = 0; i < left.size(); ++i)
                    ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " " << time << " " << other;
            }
    }
}

TEST (StereoDelay, LineHoldsTwoSecondsAtThePreparedRate)
{
    const struct { double rate; int length; } cases[] = { { 44100.0, 88204 }, { 48000.0, 96004 }, { 96000.0, 192004 }, { 0.0, 96004 } };
    for (const auto& c : cases)
    {
        StereoDelay delay;
        delay.prepare (c.rate);
        EXPECT_EQ (delay.getLineLength(), c.length);
    }
}
