#include "support/EngineTestSignals.h"
#include "support/ProcessorHarness.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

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
