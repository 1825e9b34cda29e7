#include "support/EngineTestSignals.h"
#include "support/ProcessorHarness.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using testsupport::ProcessorHarness;

namespace
{
constexpr double kRate = ProcessorHarness::kRate;

// The input sounds one string's note, the texture sample another's. With morph 0 and dry/wet
// 100 % only the strings reach the output, so the level at each note shows what fed them.
struct SourceLevels
{
    double inputNoteDb = 0.0, textureNoteDb = 0.0;
};

SourceLevels stringLevels (bool textureOn, int exciteSource, bool loadSample)
{
    ProcessorHarness h;
    h.set ("rootNote", 48.0f);
    h.set ("detuneCents", 0.0f);
    h.set ("transientEmph", 0.0f);
    h.set ("dryWet", 100.0f);
    h.set ("morph", 0.0f);        // no texture layer in the output: the strings only
    h.set ("textureOn", textureOn ? 1.0f : 0.0f);
    h.set ("exciteSrc", (float) exciteSource);
    h.set ("texMode", 1.0f);      // Flow: the texture sounds as long as the input does
    h.processSilence (9600);

    auto& bank = h.processor->getStringBank();
    const double inputHz = bank.getPublishedFrequency (2);
    const double textureHz = bank.getPublishedFrequency (5);

    testfiles::TempFolder tmp;
    if (loadSample)
    {
        const auto file = testfiles::write (tmp.dir, "tone.wav",
                                            testfiles::riff ({ testfiles::wavFormat (1, (int) kRate, 16),
                                                               testfiles::wavData ((int) (3 * kRate), 1, 16,
                                                                                   testfiles::sine (textureHz, kRate, 0.05)) }));
        EXPECT_TRUE (h.processor->getTextureEngine().loadSample (file).wasOk());
    }

    const auto input = testsignals::sine (inputHz, kRate, (int) (2 * kRate), 0.05f);
    const auto out = h.process ({ input, input });

    const int from = (int) kRate, length = (int) kRate;
    const auto db = [&] (double hz) { return 20.0 * std::log10 (testsignals::toneLevel (out[0], from, length, hz, kRate) + 1.0e-12); };
    return { db (inputHz), db (textureHz) };
}
} // namespace

TEST (SombrelBlockProcessing, TextureExcitesTheStringsAsTheSourceSays)
{
    // The strings' response is not linear in their excitation, so the test asks which note
    // the strings ring at, not by how much: "fed" is within 12 dB of the note's level when
    // it alone feeds the strings, "not fed" is at least 40 dB below that.
    enum Feed { none, fed, notFed };
    struct Case { const char* name; bool textureOn; int exciteSource; bool sample; Feed inputNote, textureNote; };
    const Case cases[] = {
        { "Input", true, 0, true, fed, notFed },
        { "Texture", true, 1, true, notFed, fed },
        { "Mix", true, 2, true, fed, fed },
        { "Texture while the texture is off takes the input", false, 1, true, fed, notFed },
        { "Texture without a sample feeds nothing", true, 1, false, none, none },
    };

    const auto inputAlone = stringLevels (true, 0, true).inputNoteDb;
    const auto textureAlone = stringLevels (true, 1, true).textureNoteDb;
    ASSERT_GT (inputAlone, 30.0);
    ASSERT_GT (textureAlone, 30.0);

    const auto check = [] (double db, double alone, Feed feed, const std::string& what)
    {
        if (feed == fed)
            EXPECT_NEAR (db, alone, 12.0) << what;
        else if (feed == notFed)
            EXPECT_LT (db, alone - 40.0) << what;
        else
            EXPECT_LT (db, -100.0) << what; // silence: the input does not leak in
    };

    for (const auto& c : cases)
    {
        const auto levels = stringLevels (c.textureOn, c.exciteSource, c.sample);
        check (levels.inputNoteDb, inputAlone, c.inputNote, std::string (c.name) + ": input note");
        check (levels.textureNoteDb, textureAlone, c.textureNote, std::string (c.name) + ": texture note");
    }
}

TEST (SombrelBlockProcessing, PublishesTheTexturePlayPosition)
{
    // A one-second sample triggered by a burst: the position moves through the sample while
    // the voice plays and is -1 before, after, with no sample and with the texture off.
    testfiles::TempFolder tmp;
    const auto file = testfiles::write (tmp.dir, "tone.wav",
                                        testfiles::riff ({ testfiles::wavFormat (1, (int) kRate, 16),
                                                           testfiles::wavData ((int) kRate, 1, 16, testfiles::sine (440.0, kRate)) }));
    const int block = ProcessorHarness::kBlock;
    const auto burst = testsupport::noiseBurst (block, block, 0.5f);
    const std::vector<float> silence ((size_t) block, 0.0f);

    struct Case { const char* name; bool textureOn, sample; bool playing; };
    const Case cases[] = {
        { "texture on with a sample", true, true, true },
        { "texture on without a sample", true, false, false },
        { "texture off", false, true, false },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("textureOn", c.textureOn ? 1.0f : 0.0f);
        h.set ("texHold", 100.0f);
        h.set ("texDecay", 100.0f);
        if (c.sample)
        {
            ASSERT_TRUE (h.processor->getTextureEngine().loadSample (file).wasOk()) << c.name;
        }

        h.processSilence (block * 4);
        EXPECT_EQ (h.processor->texturePlayPosition.load(), -1.0f) << c.name << ": before the onset";

        std::vector<float> positions;
        h.process ({ burst, burst });
        for (int i = 0; i < 30; ++i) // 160 ms
        {
            h.process ({ silence, silence });
            positions.push_back (h.processor->texturePlayPosition.load());
        }

        if (c.playing)
        {
            EXPECT_GT (positions.front(), 0.0f) << c.name;
            EXPECT_NEAR (positions.back() - positions.front(), 29.0 * block / kRate, 0.002) << c.name; // of a 1 s sample

            // Switched off while the voice still plays: no position from the next block on.
            h.set ("textureOn", 0.0f);
            h.process ({ silence, silence });
            EXPECT_EQ (h.processor->texturePlayPosition.load(), -1.0f) << c.name << ": switched off";
        }
        else
        {
            EXPECT_EQ (*std::max_element (positions.begin(), positions.end()), -1.0f) << c.name;
        }

        h.processSilence ((int) (0.3 * kRate));
        EXPECT_EQ (h.processor->texturePlayPosition.load(), -1.0f) << c.name << ": after the envelope";
    }
}

TEST (SombrelBlockProcessing, AcknowledgesASampleSwapWhileTheTextureIsOff)
{
    // With the texture off the engine does not render, so block processing answers a pending
    // suspend request itself; nothing else would.
    ProcessorHarness h;
    auto& engine = h.processor->getTextureEngine();
    engine.suspendAcknowledged = false;
    engine.suspendRequested = true;
    h.processSilence (ProcessorHarness::kBlock);
    EXPECT_TRUE (engine.suspendAcknowledged.load());
    engine.suspendRequested = false;
}

TEST (SombrelBlockProcessing, SamplesLoadAndClearWhileBlocksRun)
{
    // An audio thread runs blocks, the texture switching on and off and between its modes,
    // while this (message) thread loads, clears and drags loop points. Nothing may crash or
    // turn non-finite, every load must succeed, and no replaced buffer may stay behind.
    testfiles::TempFolder tmp;
    const juce::File files[] = {
        testfiles::write (tmp.dir, "a.wav", testfiles::riff ({ testfiles::wavFormat (2, 44100, 16),
                                                               testfiles::smpl ({ { 100, 3000 } }),
                                                               testfiles::wavData (4000, 2, 16, testfiles::sine (300.0, 44100.0)) })),
        testfiles::write (tmp.dir, "b.aif", testfiles::aiff ({ testfiles::aiffComm (1, 3000, 24, 48000.0),
                                                               testfiles::aiffSound (testfiles::pcm (3000, 1, 24, true, false,
                                                                                                     testfiles::sine (500.0, 48000.0))) })),
    };

    ProcessorHarness h;
    h.set ("textureOn", 1.0f);
    h.set ("exciteSrc", 2.0f);
    h.set ("texSens", 1.0f);
    auto& engine = h.processor->getTextureEngine();
    auto* textureOn = h.processor->getParameterState().getRawParameterValue ("textureOn");
    auto* texMode = h.processor->getParameterState().getRawParameterValue ("texMode");

    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        const int n = ProcessorHarness::kBlock;
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (int b = 0; running.load(); ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = (b % 20 < 2) ? 0.5f * std::sin (0.3f * (float) i) : 0.0f; // a burst every 20 blocks
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            // Written here as a host's automation would, from the audio thread.
            textureOn->store ((b / 50) % 3 == 2 ? 0.0f : 1.0f);
            texMode->store ((float) ((b / 75) % 2));
            h.processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            blocks.fetch_add (1);
        }
    });

    int operations = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    while (std::chrono::steady_clock::now() < until)
    {
        const int k = operations++ % 3;
        if (k == 2)
        {
            engine.clearSample();
        }
        else
        {
            EXPECT_TRUE (engine.loadSample (files[k]).wasOk());
        }
        engine.getSample().setLoopPoints (operations % 40, 30 + operations % 90);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    running = false;
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (operations, 20);
    EXPECT_EQ (engine.getSample().releaseRetired(), 0);
}
