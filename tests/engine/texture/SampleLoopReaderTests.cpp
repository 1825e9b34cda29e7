/*
 * Tests reading loop points from WAV "smpl" chunks and AIFF MARK and INST chunks. Files are built
 * from chunk helpers and either written to temporary files and read through readSampleLoopPoints,
 * which also tests the choice of format, or read from memory by readWavLoopPoints and
 * readAiffLoopPoints directly. A start of -1 means no loop was found, and a loop that is found
 * must end within the length passed in. A table of well-formed, malformed and misnamed files comes
 * first, followed by checks on exact large positions, on randomly mutated files finishing quickly,
 * and on a Turkish locale.
 */
#include "engine/texture/SampleLoopReader.h"
#include "engine/texture/TextureEngine.h"
#include "support/TestAudioFiles.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace testfiles;

namespace
{
// A silent data chunk, so that the WAV cases have audio alongside their loop chunks.
Chunk someAudio() { return wavData (16, 1, 16, [] (int, int) { return 0.0; }); }

// Called with odd sizes (5, 3 and 7), so the next chunk starts after a pad byte that the reader
// has to step over.
Chunk odd (const char* id, size_t bytes) { return { id, Bytes (bytes, 'x') }; }

// The extension is part of each case, so the table can show that the format comes from the bytes
// and not from the name. The temporary file is deleted when tmp goes out of scope.
SampleLoopPoints readBytes (const Bytes& bytes, const char* ext, int length)
{
    const juce::TemporaryFile tmp (ext);
    tmp.getFile().replaceWithData (bytes.data(), bytes.size());
    return readSampleLoopPoints (tmp.getFile(), length);
}

// A COMM chunk goes first and a 32-byte sound chunk goes last, so only the marker and instrument
// chunks differ between cases. An AIFC also gets the "NONE" compression type in its COMM.
Bytes aiffWith (std::vector<Chunk> chunks, bool aifc = false)
{
    chunks.insert (chunks.begin(), aiffComm (1, 16, 16, 44100.0, aifc ? "NONE" : nullptr));
    chunks.push_back (aiffSound (Bytes (32, 0)));
    return aiff (chunks, aifc);
}
} // namespace

TEST (SampleLoopReader, ReadsLoopPointsFromHandMadeFiles)
{
    const Chunk fmt = wavFormat (1, 44100, 16);

    // A "smpl" chunk too short for its first loop record, followed by bytes that
    // would read as a loop 4..1000 if the reader trusted the loop count.
    Chunk shortSmpl = smpl ({}, 1);
    // Six words in the order of a loop record's fields, with start and end in third and fourth
    // place. Placed right after the short smpl, they sit where its missing record would be.
    Writer decoy;
    decoy.u32le (0).u32le (0).u32le (4).u32le (1000).u32le (0).u32le (0);
    const Chunk decoyChunk { "junk", decoy.bytes };

    // The length is passed to the reader as the sample's frame count. The expected start and end
    // are -1 when no loop should be read.
    struct Case
    {
        const char* name;
        const char* ext;
        Bytes file;
        int length;
        int start, end;
    };

    // Clamping shown by example: a loop of 900..5000 with length 1000 becomes 900..1000, and a
    // start of 1500 becomes 999..1000, keeping one frame. A length of 0, equal points, reversed
    // points, a lying chunk size and a truncated smpl all read as no loop.
    const std::vector<Case> cases {
        { "wav without smpl", ".wav", riff ({ fmt, someAudio() }), 1000, -1, -1 },
        { "wav one loop", ".wav", riff ({ fmt, smpl ({ { 100, 200 } }), someAudio() }), 1000, 100, 200 },
        { "wav takes the first of several loops", ".wav", riff ({ fmt, smpl ({ { 10, 20 }, { 30, 40 } }), someAudio() }), 1000, 10, 20 },
        { "wav smpl after the data", ".wav", riff ({ fmt, someAudio(), smpl ({ { 5, 9 } }) }), 1000, 5, 9 },
        { "wav smpl with zero loops", ".wav", riff ({ fmt, smpl ({ { 100, 200 } }, 0u), someAudio() }), 1000, -1, -1 },
        { "wav loop with start == end", ".wav", riff ({ fmt, smpl ({ { 300, 300 } }) }), 1000, -1, -1 },
        { "wav loop start after end", ".wav", riff ({ fmt, smpl ({ { 400, 300 } }) }), 1000, -1, -1 },
        { "wav end cut to the length", ".wav", riff ({ fmt, smpl ({ { 900, 5000 } }) }), 1000, 900, 1000 },
        { "wav start past the cut end", ".wav", riff ({ fmt, smpl ({ { 1500, 5000 } }) }), 1000, 999, 1000 },
        { "wav odd chunk with pad byte first", ".wav", riff ({ fmt, odd ("LIST", 5), smpl ({ { 7, 70 } }) }), 1000, 7, 70 },
        { "wav smpl shorter than header plus one loop", ".wav", riff ({ fmt, shortSmpl, decoyChunk }), 1000, -1, -1 },
        { "wav truncated inside smpl", ".wav", [&] { auto b = riff ({ fmt, smpl ({ { 1, 2 } }) }); b.resize (b.size() - 10); return b; }(), 1000, -1, -1 },
        { "wav lying chunk size before smpl", ".wav", riff ({ fmt, { "junk", Bytes (4, 0), 0xfffffff0u }, smpl ({ { 1, 2 } }) }), 1000, -1, -1 },
        { "wav upper-case extension", ".WAV", riff ({ fmt, smpl ({ { 11, 22 } }) }), 1000, 11, 22 },
        { "not RIFF", ".wav", Bytes (64, 'a'), 1000, -1, -1 },
        { "zero length", ".wav", riff ({ fmt, smpl ({ { 1, 2 } }) }), 0, -1, -1 },
        { "a WAV is read as one whatever its name", ".flac", riff ({ fmt, smpl ({ { 1, 2 } }) }), 1000, 1, 2 },
        { "an AIFF is read as one whatever its name", ".wav", aiffWith ({ mark ({ { 1, 3, "" }, { 2, 6, "" } }), inst (1, 2) }), 1000, 3, 6 },
        { "an AIFF named in capitals", ".AIF", aiffWith ({ mark ({ { 1, 8, "" }, { 2, 16, "" } }), inst (1, 2) }), 1000, 8, 16 },

        { "aiff sustain loop", ".aif", aiffWith ({ mark ({ { 1, 100, "beg" }, { 2, 300, "end" } }), inst (1, 2) }), 1000, 100, 300 },
        { "aiff INST before MARK", ".aiff", aiffWith ({ inst (1, 2), mark ({ { 1, 10, "" }, { 2, 20, "" } }) }), 1000, 10, 20 },
        { "aifc sustain loop", ".aif", aiffWith ({ mark ({ { 1, 100, "a" }, { 2, 300, "b" } }), inst (1, 2) }, true), 1000, 100, 300 },
        { "aiff names of 1, 2 and 0 characters", ".aif",
          aiffWith ({ mark ({ { 1, 10, "a" }, { 2, 20, "bc" }, { 3, 30, "" } }), inst (2, 3) }), 1000, 20, 30 },
        { "aiff name lengths resolve the first marker too", ".aif",
          aiffWith ({ mark ({ { 1, 10, "a" }, { 2, 20, "bc" }, { 3, 30, "" } }), inst (1, 3) }), 1000, 10, 30 },
        { "aiff INST names unknown markers", ".aif", aiffWith ({ mark ({ { 1, 10, "" }, { 2, 20, "" } }), inst (5, 6) }), 1000, -1, -1 },
        { "aiff without INST", ".aif", aiffWith ({ mark ({ { 1, 10, "" }, { 2, 20, "" } }) }), 1000, -1, -1 },
        { "aiff begin == end marker", ".aif", aiffWith ({ mark ({ { 1, 10, "" } }), inst (1, 1) }), 1000, -1, -1 },
        { "aiff end marker before begin", ".aif", aiffWith ({ mark ({ { 1, 50, "" }, { 2, 20, "" } }), inst (1, 2) }), 1000, -1, -1 },
        { "aiff end cut to the length", ".aif", aiffWith ({ mark ({ { 1, 50, "" }, { 2, 9000, "" } }), inst (1, 2) }), 1000, 50, 1000 },
        { "aiff odd chunk with pad byte first", ".aif",
          aiffWith ({ odd ("NAME", 3), mark ({ { 1, 4, "" }, { 2, 8, "" } }), inst (1, 2) }), 1000, 4, 8 },
        { "aiff marker count beyond the chunk", ".aif",
          aiffWith ({ mark ({ { 1, 4, "" }, { 2, 8, "" } }, 65535), inst (1, 2) }), 1000, 4, 8 },
        { "aiff markers in two chunks, the last of an identifier wins", ".aif",
          aiffWith ({ mark ({ { 1, 10, "" }, { 2, 20, "" } }), mark ({ { 2, 30, "x" } }), inst (1, 2) }), 1000, 10, 30 },
        { "aiff lying chunk size", ".aif",
          aiffWith ({ mark ({ { 1, 4, "" }, { 2, 8, "" } }), { "junk", Bytes (2, 0), 0x7ffffff0u }, inst (1, 2) }), 1000, -1, -1 },
    };

    for (const auto& c : cases)
    {
        const auto loop = readBytes (c.file, c.ext, c.length);
        EXPECT_EQ (loop.start, c.start) << c.name;
        EXPECT_EQ (loop.end, c.end) << c.name;
    }
}

// Compares positions to the frame, with a length above ten million, reading the bytes from memory.
TEST (SampleLoopReader, KeepsExactSamplePositions)
{
    // A float fraction of the length loses positions in long samples; the reader must not.
    std::mt19937 rng (7);
    const int length = 10'000'019;
    // Start is at most length - 2, so start + 1 is still a frame of the sample.
    std::uniform_int_distribution<int> pick (0, length - 2);

    for (int i = 0; i < 200; ++i)
    {
        const int start = pick (rng);
        // End lies 1 to 1000 frames after start, so near the end of the sample it passes the
        // length and must come back clamped to it.
        const int end = start + 1 + (int) (rng() % 1000);
        const auto bytes = riff ({ wavFormat (1, 44100, 16), smpl ({ { (std::uint32_t) start, (std::uint32_t) end } }) });
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        const auto loop = readWavLoopPoints (in, length);
        ASSERT_EQ (loop.start, start);
        ASSERT_EQ (loop.end, std::min (end, length));
    }
}

TEST (SampleLoopReader, FuzzedFilesEndQuickly)
{
    // Mutated chunk sizes, counts and truncations: every walk must end, quickly.
    const std::vector<Bytes> seeds {
        riff ({ wavFormat (2, 48000, 24), odd ("LIST", 7), smpl ({ { 10, 20 }, { 3, 4 } }), someAudio() }),
        aiffWith ({ odd ("NAME", 3), mark ({ { 1, 4, "x" }, { 2, 8, "yz" }, { 3, 9, "" } }), inst (1, 3) }),
        aiffWith ({ mark ({ { 1, 4, "x" }, { 2, 8, "yz" } }), inst (1, 2) }, true),
    };

    // A fixed seed, so a failing mutant can be replayed.
    std::mt19937 rng (20261212);
    int loopsFound = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int i = 0; i < 3000; ++i)
    {
        // Seeds are cycled by index. Index 0 is the WAV, and the reader chosen further down
        // depends on that order.
        auto bytes = seeds[(size_t) i % seeds.size()];
        const int mutations = 1 + (int) (rng() % 4);
        for (int m = 0; m < mutations; ++m)
        {
            // The bytes are never empty here, because a truncation keeps at + 1 bytes, so the
            // modulo always has a nonzero divisor.
            const auto at = rng() % bytes.size();
            switch (rng() % 4)
            {
                // Four kinds of change: a random byte; up to four bytes all 0xff or all 0x00,
                // which turn sizes and counts into extremes; a truncation; or an inserted byte
                // that shifts every later field.
                case 0: bytes[at] = (std::uint8_t) rng(); break;
                case 1:
                    for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
                        bytes[at + k] = (rng() % 2) ? 0xff : 0x00;
                    break;
                case 2: bytes.resize (at + 1); break;
                default: bytes.insert (bytes.begin() + (long) at, (std::uint8_t) rng()); break;
            }
        }

        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        // A length from 1 to 100000, so some loops fit and others must be clamped.
        const int length = 1 + (int) (rng() % 100000);
        // The reader is chosen by the seed's format; the AIFF reader gets both the AIFF and AIFC
        // seeds.
        const auto loop = ((size_t) i % seeds.size() == 0) ? readWavLoopPoints (in, length) : readAiffLoopPoints (in, length);
        if (loop.start != -1)
        {
            ++loopsFound;
            // Every loop that is found after mutation must still satisfy isValid and end within
            // the length.
            ASSERT_TRUE (loop.isValid());
            ASSERT_LE (loop.end, length);
        }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    // A floor on found loops keeps the test from passing only because every mutant is refused.
    EXPECT_GT (loopsFound, 300); // most mutations still leave a readable loop
    EXPECT_LT (seconds, 5.0); // generous for a slow CI machine; a walk that loops never ends
}

TEST (SampleLoopReader, AnAiffNamedInCapitalsKeepsItsLoopInATurkishLocale)
{
    // There ".AIF" lower-cases to ".aıf": a choice by the name would read no loop.
    const testsupport::ScopedTurkishLocale turkish;
    // The test is skipped, not failed, when the system cannot switch to a Turkish locale.
    if (! turkish.isSet())
        GTEST_SKIP() << turkish.whyNot;

    const juce::TemporaryFile tmp (".AIF");
    const auto bytes = aiffWith ({ mark ({ { 1, 4, "" }, { 2, 12, "" } }), inst (1, 2) });
    ASSERT_TRUE (tmp.getFile().replaceWithData (bytes.data(), bytes.size()));

    // 16 is the number of frames in the file's COMM, and the loop of 4..12 lies inside it, so no
    // clamping applies.
    const auto loop = readSampleLoopPoints (tmp.getFile(), 16);
    EXPECT_EQ (loop.start, 4);
    EXPECT_EQ (loop.end, 12);

    // As a texture sample loads it.
    TextureEngine engine;
    ASSERT_TRUE (engine.loadSample (tmp.getFile()).wasOk());
    EXPECT_EQ (engine.getSample().getLength(), 16);
    EXPECT_EQ (engine.getSample().loopStart.load(), 4);
    EXPECT_EQ (engine.getSample().loopEnd.load(), 12);
}
