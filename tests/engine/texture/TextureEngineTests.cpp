/*
 * Tests TextureEngine by writing synthesized WAV files into a temporary folder, loading them,
 * rendering mono test input block by block through a Rig, and measuring the stereo output. Pitch
 * is measured from zero crossings, level as RMS in dB, and envelope timing from sample indices. A
 * DC sample of 1.0 makes the output equal to the envelope times the gains, so timing, shape and
 * pan can be read straight off the samples. Each case builds a fresh Rig, so voice, detector and
 * filter state never carry from one case to the next. Engine accessors such as getPlayPosition,
 * getFlowLevel and getLastTriggeredVoice are read between blocks through the Rig's afterBlock
 * callback.
 */
#include "engine/texture/TextureEngine.h"
#include "support/AllocationCounter.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace testfiles;

namespace
{
// kBlock is the block size passed to prepare, and later tests divide sample times by it to turn
// them into block indices.
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kPi = juce::MathConstants<double>::pi;

// Converts milliseconds to a rounded sample count at kRate, e.g. 150 ms gives 7200 samples and 500
// ms gives 24000.
int ms (double milliseconds) { return (int) std::lround (milliseconds * 0.001 * kRate); }

// Drives a TextureEngine block by block with a mono input.
struct Rig
{
    // The folder that load writes each sample file into before the engine reads it.
    TempFolder tmp;
    TextureEngine engine;
    std::vector<float> left, right;

    // The engine is prepared once with kBlock, so any run with a larger blockSize exceeds the
    // prepared block length.
    Rig() { engine.prepare (kRate, kBlock); }

    juce::Result load (const Bytes& file, const char* name = "sample.wav")
    {
        // Returns the engine's load result unchanged, so a caller can assert wasOk or read the
        // error message.
        return engine.loadSample (write (tmp.dir, name, file));
    }

    // The outputs are resized to the input length and zeroed. Rendering then walks the input in
    // chunks of blockSize, passing nullptr as the second input, and the last chunk may be shorter.
    void run (const std::vector<float>& input, const TextureParams& p, const std::function<void (int)>& afterBlock = {},
              int blockSize = kBlock)
    {
        left.assign (input.size(), 0.0f);
        right.assign (input.size(), 0.0f);
        for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize)
        {
            // For example, 600 ms (28800 samples) in 256-sample blocks gives 112 full blocks and a
            // final one of 128.
            const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
            engine.render (input.data() + pos, nullptr, left.data() + pos, right.data() + pos, n, p);
            // The callback gets the number of samples rendered so far, the end of this block.
            // Tests use it to record engine state once per block or to change parameters at an
            // exact sample.
            if (afterBlock)
                afterBlock ((int) pos + n);
        }
    }
};

// Builds a mono 16-bit WAV at fileRate, with any extra chunks (such as a smpl loop) placed between
// fmt and data. The frame count is seconds times fileRate, e.g. 2 s at 24 kHz gives 48000 frames.
Bytes sineWav (double hz, double fileRate, double seconds, const std::vector<Chunk>& extra = {})
{
    std::vector<Chunk> chunks { wavFormat (1, (int) fileRate, 16) };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    chunks.push_back (wavData ((int) (seconds * fileRate), 1, 16, sine (hz, fileRate)));
    return riff (chunks);
}

Bytes dcWav (double seconds, const std::vector<Chunk>& extra = {})
{
    // Format code 3 with 32 bits is IEEE float, so every frame holds exactly 1.0 and the sample
    // adds no shape of its own.
    std::vector<Chunk> chunks { wavFormat (1, (int) kRate, 32, 3) };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    chunks.push_back (wavData ((int) (seconds * kRate), 1, 32, [] (int, int) { return 1.0; }, true));
    return riff (chunks);
}

// Silence with short 1 kHz bursts starting at the given times.
std::vector<float> bursts (double totalMs, const std::vector<double>& startsMs, double burstMs = 10.0, float amplitude = 0.5f)
{
    // Each burst restarts its sine at phase 0, and samples that would fall past the end are
    // dropped by the bounds check.
    std::vector<float> x ((size_t) ms (totalMs), 0.0f);
    for (double s : startsMs)
        for (int i = 0; i < ms (burstMs); ++i)
            if ((size_t) (ms (s) + i) < x.size())
                x[(size_t) (ms (s) + i)] = amplitude * (float) std::sin (2.0 * kPi * 1000.0 * i / kRate);
    return x;
}

std::vector<float> tone (double hz, double totalMs, float amplitude)
{
    // The sine starts at sample 0 and runs over the whole length, with no fade in.
    std::vector<float> x ((size_t) ms (totalMs));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * kPi * hz * (double) i / kRate);
    return x;
}

// Frequency from rising zero crossings, interpolated, over [from, to).
double frequency (const std::vector<float>& x, int from, int to)
{
    // The first rising crossing starts the clock and each later one adds a period, so the result
    // is periods divided by the time between the first and last crossing. For a 440 Hz tone over
    // 400 ms that is about 175 periods of 109.09 samples each. The result is 0 when fewer than two
    // crossings are found.
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
        {
            // Linear interpolation places the crossing between samples i-1 and i, e.g. -0.2 then
            // 0.6 gives t = (i-1) + 0.25.
            const double t = (i - 1) + x[(size_t) i - 1] / (x[(size_t) i - 1] - x[(size_t) i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? count * kRate / (last - first) : 0.0;
}

// For example, 880 Hz against 440 Hz gives +1200 cents, and 5 cents is about 0.3 percent.
double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

double rmsDb (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    // This is mean power in dB. The 1e-30 floor turns pure silence into -300 dB instead of minus
    // infinity, which lets the gate test require less than -120.
    return 10.0 * std::log10 (sum / (to - from) + 1.0e-30);
}

// A 500 ms hold and 2 s decay keep a triggered voice alive for the whole of each short test, so
// voice counts can still be checked at the end.
TextureParams triggerParams()
{
    TextureParams p;
    p.holdMs = 500.0f;
    p.decayMs = 2000.0f;
    return p;
}

int activeTriggerVoices (const TextureEngine& e)
{
    int n = 0;
    for (int v = 0; v < TextureEngine::numTriggerVoices; ++v)
        n += e.getTriggerVoice (v).isActive() ? 1 : 0;
    return n;
}
} // namespace

// One burst at 50 ms triggers a voice, and the pitch is measured from 150 to 550 ms, inside the
// 500 ms hold. The 24 kHz case checks that playback compensates for the file's own rate.
TEST (TextureEngine, TuneAndFileRateSetThePitch)
{
    struct Case { double fileRate; float tune; double expectedHz; };
    const Case cases[] = { { 48000.0, 0.0f, 440.0 }, { 48000.0, 12.0f, 880.0 }, { 48000.0, -12.0f, 220.0 }, { 24000.0, 0.0f, 440.0 } }; // a 24 kHz file keeps its pitch

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (sineWav (440.0, c.fileRate, 2.0)).wasOk());
        ASSERT_EQ (rig.engine.getSample().getFileSampleRate(), c.fileRate);
        auto p = triggerParams();
        p.tuneSemitones = c.tune;
        rig.run (bursts (600.0, { 50.0 }), p);

        const double hz = frequency (rig.left, ms (150.0), ms (550.0));
        EXPECT_NEAR (cents (hz, c.expectedHz), 0.0, 5.0) << "tune " << c.tune << " file rate " << c.fileRate; // +-5 cents
    }
}

TEST (TextureEngine, PitchFollowTransposesToTheInputNote)
{
    // A C4 sample (the root, note 60) against a G4 input plays a G4: +7 semitones.
    struct Case { float pitchFollow; double expectedHz; };
    // C4 is 440 * 2^(-9/12), about 261.63 Hz. The 392 Hz input is G4, so full follow expects about
    // 392 Hz and no follow keeps the root.
    const double c4 = 440.0 * std::pow (2.0, -9.0 / 12.0);
    const Case cases[] = { { 1.0f, c4 * std::pow (2.0, 7.0 / 12.0) }, { 0.0f, c4 } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (sineWav (c4, kRate, 2.0)).wasOk());
        TextureParams p;
        p.mode = 1; // Flow: one voice whose tune follows every block
        p.pitchFollow = c.pitchFollow;
        rig.run (tone (392.0, 700.0, 0.5f), p);

        // The window starts at 300 ms to give the input pitch tracking time to settle on the tone.
        const double hz = frequency (rig.left, ms (300.0), ms (650.0));
        EXPECT_NEAR (cents (hz, c.expectedHz), 0.0, 10.0) << "pitch follow " << c.pitchFollow; // +-10 cents
    }
}

TEST (TextureEngine, OnsetsInsideTheRefractoryTimeTriggerOnce)
{
    struct Case { double gapMs; int expectedVoices; };
    // A weak 0.2 burst at 100 ms is followed by a full-scale burst after the gap. Gaps of 20 and
    // 35 ms must still give one voice, while 300 ms gives two.
    const Case cases[] = { { 20.0, 1 }, { 35.0, 1 }, { 300.0, 2 } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (dcWav (2.0)).wasOk());
        auto input = bursts (100.0 + c.gapMs + 100.0, { 100.0 }, 5.0, 0.2f);
        const auto second = bursts (100.0 + c.gapMs + 100.0, { 100.0 + c.gapMs }, 5.0, 1.0f);
        // Both burst vectors are built with the same total length, so adding them index by index
        // stays in range.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += second[i];

        rig.run (input, triggerParams());
        EXPECT_EQ (activeTriggerVoices (rig.engine), c.expectedVoices) << "gap " << c.gapMs << " ms";
    }
}

TEST (TextureEngine, EnvelopeFollowsAttackHoldAndDecay)
{
    // A DC sample makes the output the envelope itself (times the onset velocity).
    struct Case { float attackMs, holdMs, decayMs; };
    const Case cases[] = { { 10.0f, 50.0f, 100.0f }, { 1.0f, 0.0f, 300.0f }, { 50.0f, 200.0f, 20.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (dcWav (2.0)).wasOk());
        TextureParams p;
        p.attackMs = c.attackMs;
        p.holdMs = c.holdMs;
        p.decayMs = c.decayMs;
        rig.run (bursts (800.0, { 50.0 }), p);

        const auto& y = rig.left;
        // onset is the first non-zero sample, peakStart the first sample at the peak, peakEnd the
        // last sample at the peak, and silent the first zero after peakEnd. Their differences give
        // the attack, hold and decay times.
        int onset = -1, peakStart = -1, peakEnd = -1, silent = -1;
        const float peak = *std::max_element (y.begin(), y.end());
        ASSERT_GT (peak, 0.0f);
        for (int i = 0; i < (int) y.size(); ++i)
        {
            if (onset < 0 && y[(size_t) i] > 0.0f) onset = i;
            if (peakStart < 0 && y[(size_t) i] >= peak * 0.9999f) peakStart = i;
            if (y[(size_t) i] >= peak * 0.9999f) peakEnd = i;
            if (onset >= 0 && silent < 0 && i > peakEnd && y[(size_t) i] <= 0.0f) silent = i;
        }

        // 1 ms is 48 samples at kRate.
        const double tolerance = 1.0; // ms
        EXPECT_NEAR ((peakStart - onset) * 1000.0 / kRate, c.attackMs, tolerance) << "attack";
        EXPECT_NEAR ((peakEnd - peakStart) * 1000.0 / kRate, c.holdMs, tolerance) << "hold";
        EXPECT_NEAR ((silent - peakEnd) * 1000.0 / kRate, c.decayMs, tolerance) << "decay";
        // Linear shape: halfway through the decay the level is half the peak.
        const auto mid = (size_t) (peakEnd + ms (c.decayMs * 0.5));
        EXPECT_NEAR (y[mid] / peak, 0.5, 0.01);
    }
}

TEST (TextureEngine, ShapeBendsTheEnvelope)
{
    struct Case { float shape; double exponent; };
    // Halfway through a 200 ms decay the level is 0.5 raised to the exponent. Shape 0.5 stays
    // linear (0.5), shape 1 gives 0.125, and shape 0 gives about 0.794.
    const Case cases[] = { { 0.5f, 1.0 }, { 1.0f, 3.0 }, { 0.0f, 1.0 / 3.0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (dcWav (2.0)).wasOk());
        TextureParams p;
        p.attackMs = 1.0f;
        p.holdMs = 0.0f;
        p.decayMs = 200.0f;
        p.shape = c.shape;
        rig.run (bursts (500.0, { 50.0 }), p);

        const auto& y = rig.left;
        const auto peakIt = std::max_element (y.begin(), y.end());
        // max_element finds the first peak sample; with no hold that is where the decay begins, so
        // 100 ms later is halfway down.
        const auto mid = (size_t) (peakIt - y.begin()) + (size_t) ms (100.0);
        EXPECT_NEAR (y[mid] / *peakIt, std::pow (0.5, c.exponent), 0.01) << "shape " << c.shape;
    }
}

TEST (TextureEngine, GateLetsTheFlowVoiceThroughOnlyAboveItsThreshold)
{
    struct Case { float inputDb; bool audible; };
    // The threshold is -40 dB, so -20 and -36 dB inputs open the gate and -46 and -70 dB inputs
    // keep it shut.
    const Case cases[] = { { -20.0f, true }, { -36.0f, true }, { -46.0f, false }, { -70.0f, false } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (dcWav (1.0)).wasOk());
        TextureParams p;
        p.mode = 1;
        p.gateDb = -40.0f;
        // Multiplying by sqrt(2) makes the sine's RMS, not its peak, equal to inputDb.
        rig.run (tone (200.0, 600.0, std::pow (10.0f, c.inputDb / 20.0f) * std::sqrt (2.0f)), p);

        const double level = rmsDb (rig.left, ms (300.0), ms (600.0));
        if (c.audible)
        {
            EXPECT_GT (level, -6.0) << c.inputDb; // gated level 0.6..1 of a full-scale sample
        }
        else
        {
            EXPECT_LT (level, -120.0) << c.inputDb;
        }
    }
}

TEST (TextureEngine, FlowModeLoopsOneVoiceWithTheInputLevel)
{
    Rig rig;
    ASSERT_TRUE (rig.load (dcWav (0.1)).wasOk()); // 100 ms sample, looped many times below
    TextureParams p;
    p.mode = 1;

    std::vector<float> input = tone (200.0, 1800.0, 0.5f);
    // The tone stops at 600 ms, and the remaining 1.2 s of silence lets the flow level fall.
    std::fill (input.begin() + ms (600.0), input.end(), 0.0f);

    std::vector<float> levels, positions;
    rig.run (input, p, [&] (int)
    {
        levels.push_back (rig.engine.getFlowLevel());
        positions.push_back (rig.engine.getPlayPosition());
        // In Flow mode no trigger voice may start in any block, even though the tone begins with
        // an onset.
        EXPECT_EQ (activeTriggerVoices (rig.engine), 0);
    });

    // ms(500)/kBlock is 24000/256 = 93 by integer division, so loud is the block ending near 501
    // ms. quiet is the final block.
    const size_t loud = (size_t) ms (500.0) / kBlock, quiet = levels.size() - 1;
    EXPECT_TRUE (rig.engine.getFlowVoice().isActive());
    EXPECT_GT (levels[loud], 0.8f);
    EXPECT_GE (positions[loud], 0.0f);
    EXPECT_LT (levels[quiet], 0.02f); // the gate closes with the 150 ms decay
    EXPECT_EQ (positions[quiet], -1.0f); // inaudible flow publishes no position
    EXPECT_GT (rmsDb (rig.left, ms (300.0), ms (590.0)), -3.0);
}

// Nine bursts come 200 ms apart, so the eight earlier voices are all still held when the ninth
// arrives at 1650 ms. That ninth onset must reuse slot 0.
TEST (TextureEngine, NinthOnsetStealsTheFirstVoice)
{
    Rig rig;
    ASSERT_TRUE (rig.load (dcWav (4.0)).wasOk());
    std::vector<double> starts;
    for (int i = 0; i < 9; ++i)
        starts.push_back (50.0 + 200.0 * i);

    std::vector<int> order;
    rig.run (bursts (2000.0, starts), triggerParams(), [&] (int)
    {
        const int last = rig.engine.getLastTriggeredVoice();
        // A voice stays "last triggered" across many blocks, so only changes are recorded.
        if (last >= 0 && (order.empty() || order.back() != last))
            order.push_back (last);
    });

    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 0 }));
    EXPECT_EQ (activeTriggerVoices (rig.engine), 8);
}

TEST (TextureEngine, PublishesThePlayPositionOfTheLastTriggeredVoice)
{
    // "texLoopMode" Reverse plays a triggered voice backward from the loop end.
    struct Case { int loopMode; float direction; };
    // Loop modes 0 and 2 play a triggered voice forward, while mode 1 plays it backward.
    const Case cases[] = { { 0, 1.0f }, { 2, 1.0f }, { 1, -1.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (dcWav (1.0)).wasOk());
        TextureParams p;
        p.attackMs = 1.0f;
        p.holdMs = 100.0f;
        p.decayMs = 100.0f;
        p.loopMode = c.loopMode;

        std::vector<float> positions;
        rig.run (bursts (600.0, { 100.0 }), p, [&] (int) { positions.push_back (rig.engine.getPlayPosition()); });

        // Maps a time in ms to the block recorded around it, e.g. 150 ms is block 28.
        const auto at = [&] (double t) { return positions[(size_t) ms (t) / kBlock]; };
        EXPECT_EQ (at (50.0), -1.0f) << c.loopMode;      // nothing triggered yet
        EXPECT_GT (at (150.0), 0.0f) << c.loopMode;
        // Positions are fractions of the sample length: 100 ms of a 1 s sample moves them by 0.1,
        // and the sign follows the direction.
        EXPECT_NEAR ((at (250.0) - at (150.0)) * c.direction, 0.1f, 0.01f) << c.loopMode; // 100 ms of a 1 s sample
        // Attack, hold and decay end by about 301 ms, so at 550 ms no voice is publishing.
        EXPECT_EQ (at (550.0), -1.0f) << c.loopMode;     // envelope over
    }
}

TEST (TextureEngine, LoopModeChoicesDriveTheFlowVoice)
{
    struct Case { int choice; int sampleLoopMode; bool forward, backward; double firstPosition; };
    // Each UI choice maps to a different stored sample loop mode: 0 to 1, 1 to 3, and 2 to 2.
    const Case cases[] = {
        { 0, 1, true, false, 0.0 },   // Forward: from the start, then around the loop
        { 1, 3, false, true, 299.0 }, // Reverse: from the loop end, backward
        { 2, 2, true, true, 0.0 },    // Ping-Pong: bounces between the loop points
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // 0.01 s is 480 frames, with a smpl loop from 200 to 300.
        ASSERT_TRUE (rig.load (dcWav (0.01, { smpl ({ { 200, 300 } }) })).wasOk());
        TextureParams p;
        p.mode = 1;
        p.loopMode = c.choice;

        bool forward = false, backward = false;
        double first = -1.0;
        double lowest = 1.0e9, highest = -1.0;
        int block = 0;
        rig.run (tone (200.0, 200.0, 0.5f), p, [&] (int)
        {
            const auto& v = rig.engine.getFlowVoice();
            if (first < 0.0)
                first = v.getPosition() + (v.isMovingForward() ? -16.0 : 16.0);
            forward = forward || v.isMovingForward();
            backward = backward || ! v.isMovingForward();
            // After 40 blocks (640 samples) the voice must stay between the loop points.
            if (++block > 40)
            {
                lowest = std::min (lowest, v.getPosition());
                highest = std::max (highest, v.getPosition());
            }
        }, 16);

        EXPECT_EQ (rig.engine.getSample().loopMode.load(), c.sampleLoopMode) << c.choice;
        EXPECT_EQ (forward, c.forward) << c.choice;
        EXPECT_EQ (backward, c.backward) << c.choice;
        EXPECT_NEAR (first, c.firstPosition, 1.0e-9) << c.choice;
        EXPECT_GE (lowest, 200.0) << c.choice;
        EXPECT_LE (highest, 300.0) << c.choice;
    }
}

TEST (TextureEngine, OutputsAreWrittenForTheStringsToUse)
{
    // Block processing reads the texture buffer after render() as the strings'
    // excitation; render must overwrite whatever the buffer held, also in silence.
    Rig rig;
    TextureParams p;
    // The output buffers start filled with 9.0 and no sample is loaded, so a zero maximum shows
    // both channels were overwritten.
    std::vector<float> in (kBlock, 0.0f), l (kBlock, 9.0f), r (kBlock, 9.0f);
    rig.engine.render (in.data(), nullptr, l.data(), r.data(), kBlock, p);
    EXPECT_EQ (*std::max_element (l.begin(), l.end()), 0.0f);
    EXPECT_EQ (*std::max_element (r.begin(), r.end()), 0.0f);

    ASSERT_TRUE (rig.load (dcWav (1.0)).wasOk());
    const auto input = bursts (300.0, { 20.0 });
    rig.run (input, triggerParams());
    EXPECT_GT (rmsDb (rig.left, ms (100.0), ms (300.0)), -20.0);
    EXPECT_EQ (rig.left, rig.right); // centre pan, mono sample
}

TEST (TextureEngine, LongHostBlocksRenderLikeShortOnes)
{
    // Blocks longer than the prepared scratch are rendered in pieces, not by allocating.
    const auto input = bursts (500.0, { 20.0 });
    Rig longBlocks, shortBlocks;
    ASSERT_TRUE (longBlocks.load (dcWav (1.0)).wasOk());
    ASSERT_TRUE (shortBlocks.load (dcWav (1.0)).wasOk());
    // At 20000 samples, the 24000-sample input takes two render calls, each beyond the prepared
    // block length.
    longBlocks.run (input, triggerParams(), {}, 20000);
    shortBlocks.run (input, triggerParams(), {}, kBlock);

    ASSERT_EQ (longBlocks.left.size(), shortBlocks.left.size());
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (longBlocks.left[i], shortBlocks.left[i], 1.0e-6f) << i;
    EXPECT_GT (rmsDb (longBlocks.left, ms (100.0), ms (400.0)), -20.0);
}

TEST (TextureEngine, NonFiniteInputDoesNotStickInTheDetector)
{
    Rig rig;
    ASSERT_TRUE (rig.load (dcWav (1.0)).wasOk());
    auto input = bursts (400.0, { 200.0 });
    // Alternating infinity and NaN samples are fed to the detector for 100 samples starting at 50
    // ms.
    for (int i = 0; i < 100; ++i)
        input[(size_t) (ms (50.0) + i)] = (i % 2) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    rig.run (input, triggerParams());
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_TRUE (std::isfinite (rig.left[i]) && std::isfinite (rig.right[i])) << i;
    EXPECT_EQ (activeTriggerVoices (rig.engine), 1); // the burst after the garbage still triggers
}

TEST (TextureEngine, RenderAllocatesNothingWithEveryFeatureOn)
{
    // Pitch and tone follow, variation, a shaped envelope, a resonant filter, both modes and
    // every loop mode, and a host block longer than the prepared scratch buffer.
    Rig rig;
    ASSERT_TRUE (rig.load (sineWav (330.0, 44100.0, 1.0, { smpl ({ { 1000, 1003 } }) })).wasOk());
    TextureParams p = triggerParams();
    p.pitchFollow = 1.0f;
    p.toneFollow = 1.0f;
    p.variation = 1.0f;
    p.shape = 0.9f;
    p.cutoffHz = 800.0f;
    p.resonance = 0.9f;
    p.sensitivity = 1.0f;
    p.tuneSemitones = 24.0f;

    const auto input = bursts (3000.0, { 10.0, 60.0, 110.0, 160.0, 210.0, 260.0, 310.0, 360.0, 410.0, 460.0 });
    std::vector<float> l (input.size()), r (input.size());
    long allocations = 0;

    for (int pass = 0; pass < 6; ++pass)
    {
        // The six passes cover both modes under all three loop modes, and pass 5 uses 20000-sample
        // blocks. One engine runs all passes, so each pass also starts with a mode change.
        p.mode = pass % 2;
        p.loopMode = pass / 2;
        const int blockSize = pass == 5 ? 20000 : kBlock;
        for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
            // The count covers render and getPlayPosition for each block separately.
            testsupport::ScopedAllocationCount count;
            rig.engine.render (input.data() + pos, input.data() + pos, l.data() + pos, r.data() + pos, n, p);
            rig.engine.getPlayPosition();
            allocations += count.count();
        }
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (rmsDb (l, 0, (int) l.size()), -60.0); // it did play
}

TEST (TextureEngine, PanAndStereoChannelsFollowTheLinearLaw)
{
    // A stereo sample whose right channel is half its left: the output's right/left ratio is
    // 0.5 times the pan gains' ratio (the far side turned down, the near side kept at 1).
    struct Case { float pan; double rightOverLeft; };
    // Worked through: pan 0 gives 0.5 * 1/1 = 0.5, pan 0.5 gives 0.5 * 1/0.5 = 1, pan -0.5 gives
    // 0.5 * 0.5 = 0.25, and pan -1 mutes the right channel.
    const Case cases[] = { { 0.0f, 0.5 }, { 0.5f, 1.0 }, { -0.5f, 0.25 }, { -1.0f, 0.0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (riff ({ wavFormat (2, (int) kRate, 32, 3),
                                       wavData ((int) kRate, 2, 32, [] (int, int ch) { return ch == 0 ? 1.0 : 0.5; }, true) })).wasOk());
        auto p = triggerParams();
        p.pan = c.pan;
        rig.run (bursts (400.0, { 50.0 }), p);

        const auto at = (size_t) ms (200.0); // inside the hold
        ASSERT_GT (std::max (rig.left[at], rig.right[at]), 0.01f) << c.pan;
        // If the left channel is silent, 1e9 makes the case fail visibly instead of dividing by
        // zero.
        const double ratio = rig.left[at] > 0.0f ? rig.right[at] / rig.left[at] : 1.0e9;
        EXPECT_NEAR (ratio, c.rightOverLeft, 1.0e-4) << "pan " << c.pan;
    }
}

TEST (TextureEngine, ToneFollowMovesTheFilterWithTheInputsBrightness)
{
    // A 2 kHz sample through the low-pass at 1 kHz. Tone follow opens it for a bright input
    // (up to 8 times the cutoff) and closes it for a dark one (down to an eighth).
    const auto levelDb = [] (double inputHz, float cutoff, float toneFollow)
    {
        Rig rig;
        EXPECT_TRUE (rig.load (sineWav (2000.0, kRate, 1.0)).wasOk());
        TextureParams p;
        p.mode = 1;
        p.cutoffHz = cutoff;
        p.toneFollow = toneFollow;
        rig.run (tone (inputHz, 800.0, 0.3f), p);
        // The output is measured from 400 to 800 ms, after the filter and follower have settled.
        return rmsDb (rig.left, ms (400.0), ms (800.0));
    };

    struct Case { const char* name; double inputHz; float toneFollow; double minDb, maxDb; };
    const Case cases[] = {
        { "no tone follow", 8000.0, 0.0f, -18.0, -10.0 },      // an octave above the corner: -14 dB here
        { "bright input opens it", 8000.0, 1.0f, -6.0, 1.0 },  // corner near 3.5 kHz: -3 dB here
        { "dark input closes it", 100.0, 1.0f, -200.0, -30.0 }, // corner near 200 Hz: -42 dB here
    };

    for (const auto& c : cases)
    {
        const double open = levelDb (c.inputHz, 20000.0f, 0.0f); // bypassed filter
        // The difference from the 20 kHz run with the same input isolates what the 1 kHz filter
        // removes from the 2 kHz sample.
        const double filtered = levelDb (c.inputHz, 1000.0f, c.toneFollow) - open;
        EXPECT_GT (filtered, c.minDb) << c.name;
        EXPECT_LT (filtered, c.maxDb) << c.name;
    }
}

TEST (TextureEngine, ModeSwitchFadesTheOldVoicesOutInsteadOfCuttingThem)
{
    // Trigger to Flow while a triggered voice holds, with no input left for the flow voice;
    // Flow to Trigger while the flow voice follows a steady tone that triggers nothing new.
    struct Case { const char* name; int from, to; std::vector<float> input; };
    auto held = bursts (600.0, { 50.0 });
    const Case cases[] = {
        { "Trigger to Flow", 0, 1, held },
        { "Flow to Trigger", 1, 0, tone (200.0, 600.0, 0.5f) },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (rig.load (sineWav (220.0, kRate, 2.0)).wasOk());
        auto p = triggerParams();
        p.mode = c.from;
        // 10240 samples is exactly 40 blocks of 256, so the callback's done value hits it.
        const int switchAt = 80 * kBlock / 2;   // 213 ms: inside the trigger voice's hold

        // run holds p by reference, so changing p.mode in the callback takes effect from the very
        // next block.
        rig.run (c.input, p, [&] (int done) { if (done == switchAt) p.mode = c.to; });

        const auto jump = [&] (int from, int to)
        {
            double largest = 0.0;
            for (int i = from; i < to; ++i)
                largest = std::max (largest, (double) std::abs (rig.left[(size_t) i] - rig.left[(size_t) i - 1]));
            return largest;
        };
        const double steady = jump (switchAt - ms (50.0), switchAt);
        ASSERT_GT (steady, 0.001) << c.name << ": something plays before the switch";
        EXPECT_LE (jump (switchAt, switchAt + ms (30.0)), 4.0 * steady) << c.name;

        // Faded out within a few milliseconds, then gone (a flow voice may take over: the gate
        // is still open from the burst).
        if (c.to == 0)
        {
            // After a switch into Trigger, the steady tone triggers nothing, so the old flow voice
            // must be gone within 10 ms.
            EXPECT_LT (rmsDb (rig.left, switchAt + ms (10.0), switchAt + ms (60.0)), -100.0) << c.name;
        }
        EXPECT_EQ (activeTriggerVoices (rig.engine), 0) << c.name;
        EXPECT_EQ (rig.engine.getFlowVoice().isActive(), c.to == 1) << c.name;
    }
}
