#include "engine/follower/NoteTracker.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

namespace
{
using namespace testsignals;

constexpr double rate = 48000.0;
constexpr int blockSize = 64;

struct PluckAt
{
    int sample;  // end of the block that asked for the pluck
    float note;
};

// Runs the tracker over a mono signal in blocks and collects the plucks it asks for.
std::vector<PluckAt> track (NoteTracker& tracker, const std::vector<float>& signal, int startSample = 0)
{
    std::vector<PluckAt> plucks;
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        const auto pluck = tracker.process (signal.data() + start, nullptr, n);
        if (pluck.due)
            plucks.push_back ({ startSample + (int) start + n, pluck.note });
    }
    return plucks;
}

std::vector<float> concat (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (NoteTracker, SteadyNotePlucksOnceAfterTheStableTime)
{
    // Sine, rich tone and a sung-like vowel: one pluck each, near the played note.
    const std::vector<float> tones[] = { sine (220.0, rate, 48000), saw (220.0, rate, 48000), vowel (220.0, rate, 48000) };

    for (const auto& tone : tones)
    {
        NoteTracker tracker;
        tracker.prepare (rate);
        ASSERT_EQ (tracker.getMinStableCount(), 1440);

        const auto plucks = track (tracker, tone);
        ASSERT_EQ (plucks.size(), 1u);
        EXPECT_NEAR (plucks[0].note, 57.0f, 0.1f);  // +-10 cents

        // 1440 samples (30 ms) of the same confident note after the first confident answer.
        // Analyses run every 512 samples and answer three blocks later; the first frames are
        // mostly the silence before the tone, so that answer comes at 704 or 1216 samples.
        EXPECT_GE (plucks[0].sample, 704 + 1440 - blockSize);
        EXPECT_LE (plucks[0].sample, 1216 + 1440);
    }
}

TEST (NoteTracker, ChangedNotePlucksAgainButASmallSlideDoesNot)
{
    const struct { double secondHz; bool plucksAgain; } cases[] = {
        { 329.63, true },   // E4: a new note
        { 226.0,  false },  // +0.47 semitones: still rounds to A3
        { 229.0,  false },  // +0.70 semitones, rounds to A#3 but lies within 0.7 of the last pluck
        { 231.0,  true },   // +0.85 semitones: A#3 and far enough
    };

    for (const auto& c : cases)
    {
        NoteTracker tracker;
        tracker.prepare (rate);
        const auto plucks = track (tracker, concat (sine (220.0, rate, 24000), sine (c.secondHz, rate, 24000)));

        SCOPED_TRACE (c.secondHz);
        ASSERT_EQ (plucks.size(), c.plucksAgain ? 2u : 1u);
        if (c.plucksAgain)
        {
            EXPECT_NEAR (plucks[1].note, hzToNote (c.secondHz), 0.1);
            EXPECT_GT (plucks[1].sample, 24000);
        }
    }
}

TEST (NoteTracker, SilenceLetsTheSameNotePluckAgain)
{
    NoteTracker tracker;
    tracker.prepare (rate);
    const auto tone = sine (440.0, rate, 24000);
    const auto signal = concat (concat (tone, std::vector<float> (4800, 0.0f)), tone);

    const auto plucks = track (tracker, signal);
    ASSERT_EQ (plucks.size(), 2u);
    EXPECT_NEAR (plucks[1].note, 69.0f, 0.1f);
    EXPECT_EQ (tracker.getLastTriggered(), 69);
}

TEST (NoteTracker, NoiseQuietInputAndDeactivationNeverPluck)
{
    NoteTracker tracker;
    tracker.prepare (rate);
    EXPECT_TRUE (track (tracker, whiteNoise (96000)).empty());
    EXPECT_EQ (tracker.getCandidate(), -1);

    // A clean tone below the silence threshold (peak 0.002 < 0.0025).
    EXPECT_TRUE (track (tracker, sine (220.0, rate, 48000, 0.002f)).empty());

    // Deactivated half-way to the stable time: the count starts over.
    const auto tone = sine (220.0, rate, 48000);
    track (tracker, std::vector<float> (tone.begin(), tone.begin() + 1600));
    EXPECT_GT (tracker.getStableCount(), 0);
    tracker.deactivate();
    EXPECT_FALSE (tracker.isActive());
    EXPECT_EQ (tracker.getStableCount(), 0);
    EXPECT_EQ (tracker.getCandidate(), -1);
}

TEST (NoteTracker, StableCountSaturatesOnANoteHeldForHours)
{
    NoteTracker tracker;
    tracker.prepare (rate);

    // 2^31 samples (about 12.4 hours at 48 kHz) of one note, fed in huge blocks.
    const int hugeBlock = 1 << 24;
    std::vector<float> block ((size_t) hugeBlock);
    for (int i = 0; i < hugeBlock; ++i)
        block[(size_t) i] = 0.5f * (float) std::sin (twoPi * 220.0 * i / rate);

    int plucks = 0;
    for (int call = 0; call < 130; ++call)
    {
        plucks += tracker.process (block.data(), nullptr, hugeBlock).due ? 1 : 0;
        ASSERT_GT (tracker.getStableCount(), 0) << "after call " << call;
    }
    EXPECT_EQ (tracker.getStableCount(), std::numeric_limits<int>::max());
    EXPECT_EQ (plucks, 1);
}

TEST (NoteTracker, BurstLevelAndNearestString)
{
    EXPECT_FLOAT_EQ (NoteTracker::burstLevel (1.0f), 1.5f);   // "noteFollow" 100 %
    EXPECT_FLOAT_EQ (NoteTracker::burstLevel (0.2f), 0.3f);
    EXPECT_FLOAT_EQ (NoteTracker::burstLevel (10.0f), 4.0f);  // never above 4
    EXPECT_FLOAT_EQ (NoteTracker::burstLevel (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (NoteTracker::burstLevel (std::numeric_limits<float>::quiet_NaN()), 0.0f);

    const float strings[] = { 110.0f, 0.0f, 220.0f, 233.08f, 220.0f };
    const auto frequencyOf = [&] (int i) { return strings[i]; };
    const struct { float note; int count; int expected; } cases[] = {
        { 57.3f, 5, 2 },   // nearest A3, the first of the two on the tie
        { 57.6f, 5, 3 },   // nearer A#3
        { 30.0f, 5, 0 },   // far below: the lowest string
        { 57.0f, 2, 0 },   // only the first two strings are active; the 0 Hz one is skipped
        { 57.0f, 0, -1 },  // no string
    };
    for (const auto& c : cases)
        EXPECT_EQ (NoteTracker::findNearestString (c.note, c.count, frequencyOf), c.expected) << c.note;
}
