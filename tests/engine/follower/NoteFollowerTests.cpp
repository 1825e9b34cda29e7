#include "engine/follower/NoteFollower.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace testsignals;

// Feeds the signal in blocks, asking for an estimate after each one; returns the last answer.
std::pair<float, float> follow (NoteFollower& follower, const std::vector<float>& signal, int blockSize)
{
    std::pair<float, float> result { 0.0f, 0.0f };
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        follower.pushSamples (signal.data() + start, n);
        result = follower.estimatePitch();
    }
    return result;
}
} // namespace

TEST (NoteFollower, FindsPitchOfSinesAndRichTonesWithinTenCents)
{
    using Generator = std::function<std::vector<float> (double, double, int)>;
    const struct { const char* name; Generator make; } tones[] = {
        { "sine",  [] (double hz, double rate, int n) { return sine (hz, rate, n); } },
        { "saw",   [] (double hz, double rate, int n) { return saw (hz, rate, n); } },
        { "pluck", [] (double hz, double rate, int n) { return pluck (hz, rate, n); } },
    };
    const double frequencies[] = { 55.0, 61.74, 98.0, 146.83, 220.0, 311.13, 440.0, 659.26, 830.61, 987.77, 1000.0 };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (const auto rate : rates)
        for (const auto& tone : tones)
            for (const auto hz : frequencies)
            {
                // At 96 kHz the 2048-sample frame holds little more than one 55 Hz period, too
                // short for a tone whose shape changes as fast as the synthetic pluck's.
                if (rate > 48000.0 && hz < 60.0 && std::string (tone.name) == "pluck")
                    continue;

                NoteFollower follower;
                follower.prepare (rate);
                const auto [note, confidence] = follow (follower, tone.make (hz, rate, 6000), 64);

                SCOPED_TRACE (testing::Message() << tone.name << " " << hz << " Hz at " << rate);
                EXPECT_NEAR (centsBetween (note, hzToNote (hz)), 0.0, 10.0);  // +-10 cents
                EXPECT_GE (confidence, 0.9f);
            }
}

TEST (NoteFollower, NoiseAndSilenceGiveNoConfidence)
{
    const std::vector<float> inputs[] = { whiteNoise (48000), std::vector<float> (48000, 0.0f) };

    for (const auto& input : inputs)
    {
        NoteFollower follower;
        follower.prepare (48000.0);
        for (size_t start = 0; start < input.size(); start += 64)
        {
            follower.pushSamples (input.data() + start, 64);
            const auto [note, confidence] = follower.estimatePitch();
            ASSERT_EQ (confidence, 0.0f);
            ASSERT_EQ (note, 60.0f);  // the previous (initial) note is kept
        }
    }
}

TEST (NoteFollower, AnswersOnlyAfterAHopAndSpreadsTheWork)
{
    const auto tone = sine (220.0, 48000.0, 4096);

    // Short blocks: the first analysis starts at 512 samples and its four stages run one a
    // block, so the answer comes three blocks later; at twice the block size it takes no
    // more time, and at three times it still lands within the hop.
    struct Case { int blockSize, expectedAnswerAt; };
    for (const auto [blockSize, expectedAnswerAt] : { Case { 64, 512 + 3 * 64 }, Case { 128, 512 + 3 * 128 },
                                                      Case { 192, 576 + 192 } })
    {
        NoteFollower shortBlocks;
        shortBlocks.prepare (48000.0);
        int firstAnswerAt = -1;
        for (int start = 0; start + blockSize <= 4096 && firstAnswerAt < 0; start += blockSize)
        {
            shortBlocks.pushSamples (tone.data() + start, blockSize);
            if (shortBlocks.estimatePitch().second > 0.0f)
                firstAnswerAt = start + blockSize;
        }
        EXPECT_EQ (firstAnswerAt, expectedAnswerAt) << blockSize << "-sample blocks";
    }

    // One long block gets its answer in the same call.
    NoteFollower longBlocks;
    longBlocks.prepare (48000.0);
    longBlocks.pushSamples (tone.data(), 512);
    const auto [note, confidence] = longBlocks.estimatePitch();
    EXPECT_GT (confidence, 0.5f);
    EXPECT_NEAR (note, 57.0f, 0.1f);
}

TEST (NoteFollower, LagRangeFollowsTheSampleRate)
{
    const struct { double rate; int shortest, longest; } cases[] = {
        { 44100.0, 44, 801 },
        { 48000.0, 48, 872 },
        { 96000.0, 96, 1745 },
        { 192000.0, 192, 2046 },  // capped by the frame
        { 500.0, 48, 872 },       // unusable rate: 48 kHz
        { 0.0, 48, 872 },
    };
    for (const auto& c : cases)
    {
        NoteFollower follower;
        follower.prepare (c.rate);
        EXPECT_EQ (follower.getShortestLag(), c.shortest) << c.rate;
        EXPECT_EQ (follower.getLongestLag(), c.longest) << c.rate;
    }

    NoteFollower follower;
    follower.prepare (48000.0);
    follower.setRange (100.0f, 2000.0f);
    EXPECT_EQ (follower.getShortestLag(), 24);
    EXPECT_EQ (follower.getLongestLag(), 480);
}

TEST (NoteFollower, NonFiniteInputDoesNotPoisonLaterAnswers)
{
    NoteFollower follower;
    follower.prepare (48000.0);
    std::vector<float> bad (2048, std::numeric_limits<float>::quiet_NaN());
    follow (follower, bad, 64);
    const auto [note, confidence] = follow (follower, sine (440.0, 48000.0, 4096), 64);
    EXPECT_NEAR (note, 69.0f, 0.1f);
    EXPECT_GT (confidence, 0.9f);
}
