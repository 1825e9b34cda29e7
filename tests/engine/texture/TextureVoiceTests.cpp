/*
 * Checks how TextureVoice moves its play position: looping must stay inside the loop over a range
 * of steps and loop lengths, loop modes 1, 2 and 3 must move forward, back and forth, and
 * backward, and a region played once must stop at its end. Each test calls prepare, then start,
 * then render one or more times, and reads the position, direction or activity after each render.
 */
#include "engine/texture/TextureVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (TextureVoice, StaysInsideItsLoopWhateverTheStep)
{
    // Steps from a fraction of a sample up to 256 samples against loops of 1 to 100 samples.
    std::vector<float> data (1000, 0.5f);
    std::vector<float> scratchL (64), scratchR (64);

    struct Case { double fileRate; float tune; };
    // Each pair sets the step through the ratio of the file rate to the 48000 output rate together
    // with the tuning.
    const Case steps[] = { { 48000.0, -24.0f }, { 48000.0, 0.0f }, { 48000.0, 7.0f }, { 96000.0, 24.0f }, { 384000.0, 48.0f } };
    const int loopLengths[] = { 1, 2, 3, 100 };
    const int modes[] = { 1, 2, 3 };

    for (const auto& step : steps)
        for (int loopLength : loopLengths)
            for (int mode : modes)
            {
                TextureVoice::SampleView view { data.data(), data.data(), (int) data.size(), step.fileRate };
                // The loop spans loopLength samples from 500, so a length of 1 leaves start and
                // end adjacent.
                const TextureVoice::Loop loop { 500, 500 + loopLength, mode };

                TextureVoice voice;
                voice.prepare (48000.0, false);
                voice.tuneTarget = step.tune;
                voice.start (view, 0, loop.end, 1.0f, false, mode);

                // Bounds are only checked once the position has first reached the loop start,
                // since before that the voice is still approaching it from 0.
                bool entered = false;
                // 400 blocks of 64 frames give 25600 output frames for each combination.
                for (int block = 0; block < 400; ++block)
                {
                    voice.render (view, loop, scratchL.data(), scratchR.data(), (int) scratchL.size());
                    ASSERT_TRUE (voice.isActive());
                    const double pos = voice.getPosition();
                    ASSERT_TRUE (std::isfinite (pos));
                    entered = entered || pos >= loop.start;
                    if (entered)
                    {
                        ASSERT_GE (pos, loop.start) << "mode " << mode << " loop " << loopLength << " tune " << step.tune;
                        ASSERT_LE (pos, loop.end) << "mode " << mode << " loop " << loopLength << " tune " << step.tune;
                    }
                }
                // Every combination, even the slowest step, must reach the loop.
                EXPECT_TRUE (entered);
            }
}

TEST (TextureVoice, LoopModesMoveAsNamed)
{
    std::vector<float> data (1000, 0.5f);
    TextureVoice::SampleView view { data.data(), data.data(), (int) data.size(), 48000.0 };
    float l = 0, r = 0;

    struct Case
    {
        int mode;
        bool expectForward, expectBackward;
        double startPosition;
    };
    // Reverse begins at 299, one below the loop end of 300, rather than at the region start.
    const Case cases[] = {
        { 1, true, false, 0.0 },   // forward: from the start, then wraps at the loop end
        { 2, true, true, 0.0 },    // ping-pong: bounces between the loop points
        { 3, false, true, 299.0 }, // reverse: from the loop end, backward, wrapping
    };

    for (const auto& c : cases)
    {
        const TextureVoice::Loop loop { 200, 300, c.mode };
        TextureVoice voice;
        voice.prepare (48000.0, false);
        voice.start (view, 0, loop.end, 1.0f, false, c.mode);
        EXPECT_EQ (voice.getPosition(), c.startPosition) << c.mode;

        bool sawForward = false, sawBackward = false, wrapped = false;
        double last = voice.getPosition();
        for (int i = 0; i < 1000; ++i)
        {
            voice.render (view, loop, &l, &r, 1);
            const double pos = voice.getPosition();
            sawForward = sawForward || voice.isMovingForward();
            sawBackward = sawBackward || ! voice.isMovingForward();
            // At a step of one sample per frame, a jump of more than 50 between frames can only be
            // a wrap across the 100-sample loop.
            wrapped = wrapped || std::abs (pos - last) > 50.0;
            last = pos;
            // After 300 frames at step 1, a voice starting at 0 has passed 200, so from then on it
            // must be inside the loop.
            if (i > 300)
            {
                ASSERT_TRUE (pos >= 200.0 && pos <= 300.0) << c.mode;
            }
        }
        EXPECT_EQ (sawForward, c.expectForward) << c.mode;
        EXPECT_EQ (sawBackward, c.expectBackward) << c.mode;
        EXPECT_EQ (wrapped, c.mode != 2) << c.mode; // forward and reverse jump back by the loop length
    }
}

TEST (TextureVoice, OneShotPlaysItsRegionOnceAndStops)
{
    std::vector<float> data (100, 0.5f);
    TextureVoice::SampleView view { data.data(), data.data(), (int) data.size(), 48000.0 };
    std::vector<float> l (200), r (200);

    for (bool reverse : { false, true })
    {
        TextureVoice voice;
        voice.prepare (48000.0, true);
        voice.start (view, 20, 60, 1.0f, reverse, 1);
        // 38 frames into the 40-sample region from 20 to 60: forward reaches 20 + 38 = 58, and
        // reverse reaches 21. The published value is the position as a fraction of the 100
        // samples.
        voice.render (view, { 20, 60, 1 }, l.data(), r.data(), 38);
        EXPECT_TRUE (voice.isActive());
        EXPECT_NEAR (voice.getPublishedPosition(), reverse ? 21.0 / 100 : 58.0 / 100, 1.0e-6);
        // Two more frames reach the end of the region, so the voice stops and publishes -1.
        voice.render (view, { 20, 60, 1 }, l.data(), r.data(), 2);
        EXPECT_FALSE (voice.isActive());
        EXPECT_EQ (voice.getPublishedPosition(), -1.0f);
    }
}
