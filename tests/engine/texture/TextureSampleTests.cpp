/*
 * Tests TextureSample, both through TextureEngine::loadSample and directly through install. The
 * cases cover loop points from WAV smpl and AIFF MARK/INST chunks, clamping, failed loads that
 * leave the current sample untouched, and clearing. A buffer replaced while a render holds it via
 * beginAudioRead stays alive until endAudioRead, and releaseRetired reports how many such buffers
 * remain. Two stress cases follow: an audio thread renders while the main thread loads and clears,
 * and mutated files must either decode within bounds or fail without changing the sample.
 */
#include "engine/texture/TextureEngine.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace testfiles;

namespace
{
// Builds a stereo 16-bit 44.1 kHz sine WAV, with extra chunks placed between fmt and data.
Bytes shortWav (int frames, const std::vector<Chunk>& extra = {})
{
    std::vector<Chunk> chunks { wavFormat (2, 44100, 16) };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    chunks.push_back (wavData (frames, 2, 16, sine (440.0, 44100.0)));
    return riff (chunks);
}

// Builds a silent mono buffer of the given length, skipping file decoding, for use with install.
std::unique_ptr<TextureSample::Data> makeData (int length)
{
    auto d = std::make_unique<TextureSample::Data>();
    d->audio.setSize (1, length);
    d->audio.clear();
    d->length = length;
    return d;
}
} // namespace

TEST (TextureSample, LoadSetsLoopPointsFromTheFileOrTheWholeSample)
{
    TempFolder tmp;
    TextureEngine engine;

    struct Case { const char* name; Bytes file; int start, end, loopMode; };
    // A missing loop covers the whole sample with loop mode 0. A smpl end of 5000 in a 1000-frame
    // file is cut to 1000. The AIFF INST sustain loop points at markers 1 and 2, giving 100 to
    // 999.
    const Case cases[] = {
        { "no loop in the file", shortWav (1000), 0, 1000, 0 },
        { "smpl loop kept to the sample", shortWav (1000, { smpl ({ { 123, 777 } }) }), 123, 777, 1 },
        { "smpl end beyond the sample", shortWav (1000, { smpl ({ { 123, 5000 } }) }), 123, 1000, 1 },
        { "aiff sustain loop", aiff ({ aiffComm (1, 1000, 16, 44100.0), mark ({ { 1, 100, "" }, { 2, 999, "" } }), inst (1, 2),
                                       aiffSound (pcm (1000, 1, 16, true, false, sine (440.0, 44100.0))) }), 100, 999, 1 },
    };

    for (const auto& c : cases)
    {
        // The extension is chosen from the case name, so the AIFF bytes are written as .aif.
        const auto file = write (tmp.dir, juce::String (c.name).contains ("aiff") ? "s.aif" : "s.wav", c.file);
        ASSERT_TRUE (engine.loadSample (file).wasOk()) << c.name;
        const auto& s = engine.getSample();
        EXPECT_TRUE (s.loaded.load()) << c.name;
        EXPECT_EQ (s.getLength(), 1000) << c.name;
        EXPECT_EQ (s.loopStart.load(), c.start) << c.name;
        EXPECT_EQ (s.loopEnd.load(), c.end) << c.name;
        EXPECT_EQ (s.loopMode.load(), c.loopMode) << c.name;
        EXPECT_EQ (s.getFilePath(), file.getFullPathName()) << c.name;
    }
}

TEST (TextureSample, FailedLoadKeepsTheCurrentSampleAndSaysWhy)
{
    TempFolder tmp;
    TextureEngine engine;
    const auto good = write (tmp.dir, "good.wav", shortWav (500, { smpl ({ { 10, 400 } }) }));
    ASSERT_TRUE (engine.loadSample (good).wasOk());

    Chunk hugeChannels = wavFormat (1, 44100, 16);
    // Bytes 2 and 3 of the fmt chunk hold the WAV channel count, and this overwrites them.
    hugeChannels.data[2] = 0x02; hugeChannels.data[3] = 0x50;
    const juce::File bad[] = {
        tmp.dir.getChildFile ("missing.wav"),
        write (tmp.dir, "text.wav", Bytes (300, 'z')),
        write (tmp.dir, "channels.wav", riff ({ hugeChannels, { "data", Bytes (100, 0) } })),
    };

    for (const auto& f : bad)
    {
        const auto result = engine.loadSample (f);
        EXPECT_TRUE (result.failed()) << f.getFileName();
        // Every failure message must include the full path of the file that failed.
        EXPECT_TRUE (result.getErrorMessage().contains (f.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ (engine.getSample().getFilePath(), good.getFullPathName());
        EXPECT_EQ (engine.getSample().getLength(), 500);
        EXPECT_EQ (engine.getSample().loopStart.load(), 10);
        EXPECT_EQ (engine.getSample().loopEnd.load(), 400);
        EXPECT_TRUE (engine.getSample().loaded.load());
    }
}

TEST (TextureSample, ClearEmptiesTheSampleButKeepsTheLoopPoints)
{
    TempFolder tmp;
    TextureEngine engine;
    ASSERT_TRUE (engine.loadSample (write (tmp.dir, "a.wav", shortWav (500, { smpl ({ { 10, 400 } }) }))).wasOk());
    engine.clearSample();

    const auto& s = engine.getSample();
    EXPECT_FALSE (s.loaded.load());
    EXPECT_EQ (s.getLength(), 0);
    EXPECT_TRUE (s.getFilePath().isEmpty());
    EXPECT_EQ (s.loopStart.load(), 10);
    EXPECT_EQ (s.loopEnd.load(), 400);
}

TEST (TextureSample, SetLoopPointsClampsIntoTheSample)
{
    TextureSample s;
    s.install (makeData (100), "x", {});

    struct Case { int start, end, expectedStart, expectedEnd; };
    // The cases run in order on one 100-frame sample. A negative start becomes 0, an end past the
    // length becomes 100, an end before the start is raised to the start, and points entirely past
    // the end both become 100.
    const Case cases[] = { { 10, 20, 10, 20 }, { -5, 50, 0, 50 }, { 90, 500, 90, 100 }, { 60, 40, 60, 60 }, { 200, 300, 100, 100 } };
    for (const auto& c : cases)
    {
        s.setLoopPoints (c.start, c.end);
        EXPECT_EQ (s.loopStart.load(), c.expectedStart);
        EXPECT_EQ (s.loopEnd.load(), c.expectedEnd);
    }
}

TEST (TextureSample, ReplacedBufferLivesUntilTheRenderHoldingItEnds)
{
    TextureSample s;
    s.install (makeData (100), "first", {});

    // Holding the read pins the current buffer, as a render would.
    const auto* held = s.beginAudioRead(); // a render that never acknowledged
    ASSERT_NE (held, nullptr);
    s.install (makeData (200), "second", {});
    // The count is the number of replaced buffers still kept because a read is in flight.
    EXPECT_EQ (s.releaseRetired(), 1);   // still reachable from that render
    EXPECT_EQ (held->length, 100);       // and still readable
    s.endAudioRead();
    EXPECT_EQ (s.releaseRetired(), 0);

    // With no read in flight, install frees the replaced buffer straight away, so nothing is left
    // to release.
    s.install (makeData (300), "third", {}); // nothing in flight: freed at once
    EXPECT_EQ (s.releaseRetired(), 0);
}

TEST (TextureSample, LoadDuringAStuckRenderGivesUpWaitingButKeepsTheOldBuffer)
{
    TempFolder tmp;
    TextureEngine engine;
    ASSERT_TRUE (engine.loadSample (write (tmp.dir, "a.wav", shortWav (500))).wasOk());

    auto& sample = engine.getSample();
    const auto* held = sample.beginAudioRead();
    const auto started = std::chrono::steady_clock::now();
    // loadSample waits for the held read to be acknowledged. It gives up after roughly 0.09 to 1 s
    // and still installs the new buffer.
    ASSERT_TRUE (engine.loadSample (write (tmp.dir, "b.wav", shortWav (700))).wasOk());
    const auto waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    EXPECT_GE (waited, 0.09);  // it waited for the acknowledgement ...
    EXPECT_LT (waited, 1.0);   // ... but not forever
    EXPECT_EQ (held->length, 500);
    EXPECT_EQ (sample.getLength(), 700);
    EXPECT_EQ (sample.releaseRetired(), 1);
    sample.endAudioRead();
    // After endAudioRead, the engine-level release frees the retired 500-frame buffer.
    engine.releaseRetiredSamples();
    EXPECT_EQ (sample.releaseRetired(), 0);
}

TEST (TextureSample, LoadsAndClearsWhileAudioRuns)
{
    TempFolder tmp;
    TextureEngine engine;
    engine.prepare (48000.0, 128);
    const juce::File files[] = {
        write (tmp.dir, "a.wav", shortWav (4000, { smpl ({ { 100, 3000 } }) })),
        write (tmp.dir, "b.aif", aiff ({ aiffComm (1, 3000, 16, 48000.0), mark ({ { 1, 5, "" }, { 2, 50, "" } }), inst (1, 2),
                                         aiffSound (pcm (3000, 1, 16, true, false, sine (300.0, 48000.0))) })),
        write (tmp.dir, "c.wav", shortWav (1)),
    };

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        std::vector<float> in (128), l (128), r (128);
        TextureParams p;
        p.variation = 0.5f;
        p.pitchFollow = 0.5f;
        p.toneFollow = 0.5f;
        p.sensitivity = 1.0f;
        int n = 0;
        while (running.load())
        {
            for (int i = 0; i < 128; ++i, ++n)
                in[(size_t) i] = (n % 4800 < 200) ? 0.8f * (float) std::sin (n * 0.2) : 0.0f; // bursts every 100 ms
            // The mode flips every 48000 samples, and the loop mode steps through 0, 1, 2 every
            // 24000.
            p.mode = (n / 48000) % 2;
            p.loopMode = (n / 24000) % 3;
            engine.render (in.data(), in.data(), l.data(), r.data(), 128, p);
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]));
            engine.getPlayPosition();
            blocks.fetch_add (1);
        }
    });

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    int operations = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        // The main thread cycles through loading a.wav, b.aif and the one-frame c.wav, then
        // clearing.
        const int k = operations++ % 4;
        if (k == 3)
        {
            engine.clearSample();
        }
        else
        {
            EXPECT_TRUE (engine.loadSample (files[k]).wasOk());
        }
        // Loop points are moved after each operation while renders keep running.
        engine.getSample().setLoopPoints (operations % 50, 40 + operations % 70); // the waveform view drags too
    }

    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (operations, 20);
    // Once the audio thread has joined, no read is in flight, so nothing may remain retired.
    EXPECT_EQ (engine.getSample().releaseRetired(), 0);
}

TEST (TextureSample, FuzzedFilesLoadWithinBoundsOrKeepTheCurrentSample)
{
    TempFolder tmp;
    TextureEngine engine;
    const auto tone = sine (440.0, 44100.0);

    const std::vector<Bytes> seeds {
        riff ({ wavFormat (2, 44100, 16), Chunk { "LIST", Bytes (5, (std::uint8_t) 0x41) }, smpl ({ { 10, 200 } }), wavData (400, 2, 16, tone) }),
        riff ({ wavFormat (1, 48000, 32, 3), wavData (400, 1, 32, tone, true) }),
        aiff ({ aiffComm (2, 400, 24, 44100.0), mark ({ { 1, 4, "x" }, { 2, 300, "yz" } }), inst (1, 2), aiffSound (pcm (400, 2, 24, true, false, tone)) }),
        aiff ({ aiffComm (1, 400, 16, 44100.0, "sowt"), aiffSound (pcm (400, 1, 16, false, false, tone)) }, true),
    };

    // A fixed seed gives the same sequence of mutated files on every run.
    std::mt19937 rng (5150);
    const auto started = std::chrono::steady_clock::now();
    int decodedCount = 0;

    for (int i = 0; i < 3000; ++i)
    {
        // Each seed is copied, so the mutations never build up across iterations.
        auto bytes = seeds[(size_t) i % seeds.size()];
        const int mutations = 1 + (int) (rng() % 4);
        for (int m = 0; m < mutations; ++m)
        {
            // Headers are where lies hurt: aim most mutations at the first 120 bytes.
            const auto at = (rng() % 4 == 0) ? rng() % bytes.size() : rng() % std::min<size_t> (120, bytes.size());
            switch (rng() % 4)
            {
                case 0: bytes[at] = (std::uint8_t) rng(); break;
                case 1:
                    for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
                        bytes[at + k] = (rng() % 2) ? 0xff : (std::uint8_t) rng();
                    break;
                // Truncation keeps at least one byte, so later modulo by bytes.size() never
                // divides by zero.
                case 2: bytes.resize (std::max<size_t> (at, 1)); break;
                default: bytes.insert (bytes.begin() + (long) at, (std::uint8_t) rng()); break;
            }
        }

        // The extension alternates with i while the seed cycles through four, so seeds 0 and 3 are
        // written under the other format's extension.
        const auto file = write (tmp.dir, (i % 2) ? "fuzz.wav" : "fuzz.aif", bytes);
        const auto before = engine.getSample().getLength();
        const auto beforeStart = engine.getSample().loopStart.load();

        // Asks for loop points with a random length from 1 to 1000 frames; a start of -1 means
        // none were found.
        const auto loop = readSampleLoopPoints (file, 1 + (int) (rng() % 1000));
        if (loop.start != -1)
        {
            ASSERT_TRUE (loop.isValid());
        }

        auto& sample = engine.getSample();
        if (engine.loadSample (file).wasOk())
        {
            ++decodedCount;
            // Memory stays bounded by the file: never more frames than bytes.
            ASSERT_LE ((size_t) sample.getLength(), bytes.size());
            ASSERT_GE (sample.loopStart.load(), 0);
            ASSERT_LE (sample.loopStart.load(), sample.loopEnd.load());
            ASSERT_LE (sample.loopEnd.load(), sample.getLength());

            const auto* data = sample.beginAudioRead();
            ASSERT_LE (data->audio.getNumChannels(), 2);
            for (int ch = 0; ch < data->audio.getNumChannels(); ++ch)
                for (int s = 0; s < data->length; ++s)
                    ASSERT_TRUE (std::isfinite (data->audio.getSample (ch, s)));
            sample.endAudioRead();
        }
        else
        {
            // A failed load must leave the length and loop start from before the attempt.
            ASSERT_EQ (sample.getLength(), before);
            ASSERT_EQ (sample.loopStart.load(), beforeStart);
        }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    EXPECT_LT (seconds, 20.0); // about 1 s here; a hang would never end
    EXPECT_GT (decodedCount, 100); // the mutations leave many files playable
}
