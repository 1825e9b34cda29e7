#include "engine/strings/StringResonatorBank.h"
#include "engine/strings/StringMaterials.h"
#include "engine/strings/StringTuningTables.h"
#include "StringMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace StringMeasurement;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int fixedSeed = 334423;

    // A prepared bank fed in mono, with a 1 ms glide so retunes settle at once.
    struct BankRig
    {
        StringResonatorBank bank;

        explicit BankRig (double sampleRate = rate)
        {
            bank.prepare (sampleRate, StringResonatorBank::maxStrings);
            bank.setGlide (1.0f);
            bank.setStereoInput (false);
        }

        void run (int samples, float input = 0.0f)
        {
            float out[2];
            for (int i = 0; i < samples; ++i)
                bank.processSample (input, input, out);
        }

        // Lets the loop values settle (20 ms smoothing), strikes an impulse,
        // skips the attack and records the mono sum.
        std::vector<float> pluck (int samples, int skip = 2400, float impulse = 0.2f)
        {
            run ((int) (0.3 * rate));
            float out[2];
            bank.processSample (impulse, impulse, out);
            run (skip);

            std::vector<float> result ((size_t) samples);
            for (auto& v : result)
            {
                bank.processSample (0.0f, 0.0f, out);
                v = out[0] + out[1];
            }
            return result;
        }
    };

    // Seconds the loop really takes to lose 60 dB at its tuned frequency.
    double ringTime (const StringVoice& voice)
    {
        const double perCycle = (double) voice.getTargetLoopGain() * voice.getFilterMagnitude();
        return -3.0 / (voice.getSettings().frequency * std::log10 (perCycle));
    }

    std::vector<float> notesOf (int set, float spread, const int* custom = nullptr, int customCount = 0)
    {
        float notes[StringTuning::maxNotes];
        const int n = StringTuning::buildTuningNotes (set, spread, custom, customCount, notes);
        return { notes, notes + n };
    }
}

//==============================================================================
TEST (StringResonatorBank, TuningListsFollowEachSetAndTheSpread)
{
    struct Case { int set; float spread; std::vector<float> expected; };
    const std::vector<float> chromaticOctave { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    std::vector<float> quarterTones, chromaticThree;
    for (int i = 0; i < 24; ++i) { quarterTones.push_back (0.5f * (float) i); chromaticThree.push_back ((float) i); }

    const Case cases[] = {
        { 0,  1.0f, chromaticOctave },
        { 0,  3.0f, chromaticThree },                        // 24 notes, never 37
        { 1,  1.0f, { 0, 2, 4, 5, 7, 9, 11, 12 } },
        { 1,  3.0f, { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 29, 31, 33, 35, 36 } },
        { 2,  1.0f, { 0, 2, 3, 5, 7, 8, 10, 12 } },
        { 3,  1.0f, { 0, 2, 4, 7, 9, 12 } },
        { 4,  1.0f, { 0, 3, 5, 7, 10, 12 } },
        { 5,  1.0f, { 0, 0, 7, 2, 4, 5, 7, 9, 11, 12, 12 } },  // list order, unison pairs kept
        { 5,  3.0f, { 0, 0, 7, 2, 4, 5, 7, 9, 11, 12, 12, 19, 24 } },
        { 6,  2.0f, { 0, 7, 12, 19, 24 } },
        { 6,  3.0f, { 0, 7, 12, 19, 24, 31, 36 } },
        { 7,  1.0f, chromaticOctave },
        { 8,  1.0f, { 0, 12 } },
        { 8,  3.0f, { 0, 12, 19.0196f, 24, 27.8631f, 31.0196f, 33.6883f, 36 } },
        { 10, 1.0f, { 0, 2.0391f, 3.8631f, 4.9804f, 7.0196f, 8.8436f, 10.8827f, 12 } },
        { 11, 1.0f, { 0, 2.0391f, 4.0782f, 4.9804f, 7.0196f, 9.0587f, 11.0978f, 12 } },
        { 12, 1.0f, { 0, 2.4f, 4.8f, 7.2f, 9.6f, 12 } },
        { 13, 1.0f, { 0, 1.2f, 2.6f, 5.4f, 6.8f, 7.9f, 9.45f, 12 } },
        { 14, 1.0f, quarterTones },                          // 25 steps fit, 24 kept
        { 15, 1.0f, { 0, 2, 4, 6, 7, 9, 11, 12 } },
        { 16, 1.0f, { 0, 2, 3, 5, 7, 9, 10, 12 } },
        { 17, 1.0f, { 0, 2, 4, 6, 8, 10, 12 } },
        { 18, 1.0f, { 0, 2, 3, 7, 8, 12 } },
        { 19, 1.0f, { 0, 2, 3, 7, 9, 12 } },
        { 20, 1.0f, { 0, 2, 3, 5, 7, 8, 10, 12 } },
        { 21, 1.0f, chromaticOctave },                       // unknown sets fall back to Chromatic
        { -3, 1.0f, chromaticOctave },
        { 0,  0.2f, chromaticOctave },                       // spread clamps to 1..3
        { 0,  7.0f, chromaticThree },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("set " + std::to_string (c.set) + " spread " + std::to_string (c.spread));
        const auto notes = notesOf (c.set, c.spread);
        ASSERT_EQ (notes.size(), c.expected.size());
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_NEAR (notes[i], c.expected[i], 0.0005f) << "entry " << i;
    }
}

TEST (StringResonatorBank, CustomScaleKeepsFirstAppearancesSortedAndIgnoresSpread)
{
    struct Case { std::vector<int> offsets; std::vector<float> expected; };
    const Case cases[] = {
        { {}, { 0 } },                                       // nothing set: one string at the root
        { { 7, 0, 7, -5, 0 }, { -5, 0, 7 } },
        { { 40, 3 }, { 3, 40 } },                            // beyond any spread
    };

    for (const auto& c : cases)
    {
        const auto notes = notesOf (StringTuning::customSet, 1.0f, c.offsets.data(), (int) c.offsets.size());
        EXPECT_EQ (notes, c.expected);
    }

    // More than 24 distinct offsets keep the 24 lowest.
    std::vector<int> many;
    for (int i = 31; i >= 0; --i)
        many.push_back (i);
    const auto notes = notesOf (StringTuning::customSet, 2.0f, many.data(), (int) many.size());
    ASSERT_EQ (notes.size(), 24u);
    EXPECT_EQ (notes.front(), 0.0f);
    EXPECT_EQ (notes.back(), 23.0f);
}

TEST (StringResonatorBank, MaterialTableReadsRowZeroOutsideItsRange)
{
    EXPECT_STREQ (getMaterialRow (5).name, "Crystal");
    EXPECT_FLOAT_EQ (getMaterialRow (6).exciterLowPassHz, 1800.0f);
    EXPECT_STREQ (getMaterialRow (7).name, "Plain");
    EXPECT_STREQ (getMaterialRow (-1).name, "Plain");
}

//==============================================================================
TEST (StringResonatorBank, FundamentalWithinTwoCentsOfEveryRoot)
{
    // Density 1, detune 0, damping at or below 0.35: within +-2 cents.
    for (float damping : { 0.0f, 0.35f })
        for (int root = 24; root <= 84; ++root)
        {
            BankRig rig;
            rig.bank.setStringParams (4.0f, damping, 0.0f, 0.15f);
            rig.bank.retune (0, root, 2.0f, 1, 0.0f, fixedSeed);

            const double expected = midiToHz (root);
            const auto signal = rig.pluck (1 << 16);
            const double cents = centsBetween (peakFrequency (signal, rate, expected), expected);
            EXPECT_NEAR (cents, 0.0, 2.0) << "root " << root << " damping " << damping;
        }
}

TEST (StringResonatorBank, DispersionAndEveryMaterialStayWithinFiveCents)
{
    // Roots and transpositions up to C7 (2093 Hz) and, for the stiff
    // materials, well above 3 kHz, where the filters lag more than half a cycle.
    struct Note { int root; float transpose; };
    const Note notes[] = { { 24, 0 }, { 40, 0 }, { 57, 0 }, { 72, 0 }, { 84, 0 }, { 84, 12 }, { 84, 19 }, { 84, 24 } };

    for (float dispersion : { 0.5f, 1.0f })
        for (int material = 0; material < numStringMaterials; ++material)
            for (const auto& note : notes)
            {
                BankRig rig;
                rig.bank.setMaterial (material);
                rig.bank.setStringParams (4.0f, 0.35f, dispersion, 0.15f);
                rig.bank.setTranspose (note.transpose);
                rig.bank.retune (0, note.root, 2.0f, 1, 0.0f, fixedSeed);

                // Dark materials high up lose most of their level every cycle:
                // no ring (under 50 ms), so no pitch to measure.
                if (ringTime (rig.bank.getVoice (0)) < 0.05)
                {
                    EXPECT_TRUE (material != 3 && material != 5) << "Steel and Crystal ring up to C8";
                    continue;
                }

                const double expected = midiToHz (note.root + note.transpose);
                const auto signal = rig.pluck (1 << 15, 240);
                const double cents = centsBetween (peakFrequency (signal, rate, expected, 60.0), expected);
                EXPECT_NEAR (cents, 0.0, 5.0) << "material " << material << " dispersion " << dispersion
                                              << " note " << note.root + note.transpose;
            }
}

TEST (StringResonatorBank, HighStringsDoNotDropAnOctave)
{
    // The strongest partial of a plucked high string must be its tuned pitch,
    // not a loop turn lower.
    struct Case { int material; float dispersion; float note; };
    // C7 with full dispersion, and Crystal alone above 3.4 kHz, where the loop
    // filters lag by more than half a cycle.
    const Case cases[] = { { 0, 1.0f, 96 }, { 5, 0.0f, 105 }, { 5, 0.0f, 108 }, { 5, 1.0f, 96 }, { 3, 1.0f, 98 } };

    for (const auto& c : cases)
    {
        BankRig rig;
        rig.bank.setMaterial (c.material);
        rig.bank.setStringParams (4.0f, 0.35f, c.dispersion, 0.0f);
        rig.bank.setTranspose (c.note - 84.0f);
        rig.bank.retune (0, 84, 1.0f, 1, 0.0f, fixedSeed);

        const double expected = midiToHz (c.note);
        const auto signal = rig.pluck (1 << 15, 240);
        const double atPitch = windowedMagnitude (signal.data(), (int) signal.size(),
                                                  peakFrequency (signal, rate, expected), rate);
        const double octaveDown = windowedMagnitude (signal.data(), (int) signal.size(),
                                                     peakFrequency (signal, rate, expected / 2.0, 600.0), rate);
        EXPECT_GT (atPitch, 10.0 * octaveDown) << "note " << c.note << " material " << c.material;
        EXPECT_NEAR (centsBetween (peakFrequency (signal, rate, expected), expected), 0.0, 5.0);
    }
}

TEST (StringResonatorBank, LowStringsBelowThirtyHertzRingAtPitchInsideTheirLines)
{
    // Root C1 with the Pitch modulation and detune pulling down reaches below 30 Hz.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (float dispersion : { 0.0f, 1.0f })
            for (float transpose : { -2.15f, -4.0f, -7.0f })
            {
                BankRig rig (sampleRate);
                rig.bank.setStringParams (8.0f, 0.35f, dispersion, 0.15f);
                rig.bank.setTranspose (transpose);
                rig.bank.retune (0, 24, 2.0f, 1, 0.0f, fixedSeed);

                const auto& voice = rig.bank.getVoice (0);
                const double expected = midiToHz (24.0 + transpose);
                ASSERT_LT (expected, 30.0);
                EXPECT_NEAR (rig.bank.getVoiceFrequency (0), expected, 1.0e-3);
                EXPECT_LE (voice.getTargetDelay() + 2.0f, (float) voice.getLineLength() - 1.0f);

                const auto signal = rig.pluck (1 << 17);
                const double cents = centsBetween (peakFrequency (signal, sampleRate, expected), expected);
                EXPECT_NEAR (cents, 0.0, 2.0) << "at " << expected << " Hz, rate " << sampleRate;
            }
}

TEST (StringResonatorBank, DelayStaysInsideTheLineAtTheExtremes)
{
    // Transpositions far past what the parameters reach clamp at the line's
    // ends rather than read outside it.
    for (double sampleRate : { 22050.0, 48000.0, 192000.0 })
        for (float transpose : { -48.0f, 48.0f })
        {
            BankRig rig (sampleRate);
            rig.bank.setStringParams (60.0f, 0.0f, 1.0f, 1.0f);
            rig.bank.setTranspose (transpose);
            rig.bank.retune (0, transpose < 0 ? 24 : 84, 3.0f, 24, 15.0f, fixedSeed);
            rig.run (4800, 0.3f);

            for (int i = 0; i < rig.bank.getVoiceCapacity(); ++i)
            {
                const auto& voice = rig.bank.getVoice (i);
                EXPECT_GE (voice.getDelay(), 2.0f);
                EXPECT_LE (voice.getDelay() + 2.0f, (float) voice.getLineLength() - 1.0f);
                EXPECT_EQ (voice.getResetCount(), 0);
            }
        }
}

//==============================================================================
TEST (StringResonatorBank, DecayMatchesTheSettingTimesTheMaterialFactor)
{
    // Notes at or below A4, default damping: T60 of the fundamental within +-15 %.
    // Where the loss low-pass alone loses more per cycle than the decay allows
    // (a dark material near A4), the loop gain stops at 0.9999 and the string
    // may only ring shorter, never longer.
    int capped = 0;
    for (int material = 0; material < numStringMaterials; ++material)
        for (float decay : { 1.0f, 4.0f })
            for (int root : { 24, 36, 48, 60, 69 })
            {
                BankRig rig;
                rig.bank.setMaterial (material);
                rig.bank.setStringParams (decay, 0.35f, 0.0f, 0.15f);
                rig.bank.retune (0, root, 2.0f, 1, 0.0f, fixedSeed);

                const double expectedT60 = decay * getMaterialRow (material).decayFactor;
                const double span = std::clamp (0.5 * expectedT60, 0.6, 3.0);
                const auto signal = rig.pluck ((int) (span * rate), 4800);
                const double t60 = measureT60 (signal, rate, midiToHz (root));
                SCOPED_TRACE ("material " + std::to_string (material) + " decay " + std::to_string (decay)
                              + " root " + std::to_string (root));

                if (rig.bank.getVoice (0).getTargetLoopGain() >= 0.9999f)
                {
                    ++capped;
                    EXPECT_LT (t60, 1.15 * expectedT60);
                    EXPECT_NEAR (t60 / ringTime (rig.bank.getVoice (0)), 1.0, 0.15);
                }
                else
                {
                    EXPECT_NEAR (t60 / expectedT60, 1.0, 0.15);
                }
            }

    EXPECT_LE (capped, 15); // of 70
}

TEST (StringResonatorBank, EachTuningSetRingsAtItsNotes)
{
    const int customOffsets[] = { 0, 4, 9, 14, 19 };

    for (int set = 0; set < StringTuning::numTuningSets; ++set)
    {
        BankRig rig;
        rig.bank.setStringParams (4.0f, 0.35f, 0.0f, 0.0f);
        rig.bank.setCustomScale (customOffsets, 5);
        constexpr int root = 50;
        rig.bank.retune (set, root, 2.0f, 24, 0.0f, fixedSeed);

        float notes[StringTuning::maxNotes];
        const int count = rig.bank.buildTuningNotes (set, 2.0f, notes);
        ASSERT_EQ (rig.bank.getActiveCount(), count);
        if (set == StringTuning::customSet)
        {
            ASSERT_EQ (count, 5);
        }

        const auto signal = rig.pluck (1 << 17);
        for (int i = 0; i < count; ++i)
        {
            const double expected = midiToHz (root + notes[i]);
            EXPECT_NEAR (rig.bank.getPublishedFrequency (i), expected, expected * 1.0e-5);
            // Narrow search: other strings' partials lie close to some notes.
            const double cents = centsBetween (peakFrequency (signal, rate, expected, 8.0), expected);
            EXPECT_NEAR (cents, 0.0, 3.0) << "set " << set << " note " << notes[i];
        }
    }
}

TEST (StringResonatorBank, DensityAndDetuneChooseTheStrings)
{
    BankRig rig;
    rig.bank.retune (5, 48, 1.0f, 3, 0.0f, fixedSeed);          // Sitar Tarafs, density 3
    ASSERT_EQ (rig.bank.getActiveCount(), 3);
    EXPECT_NEAR (rig.bank.getVoiceFrequency (0), midiToHz (48), 1.0e-3);
    EXPECT_NEAR (rig.bank.getVoiceFrequency (1), midiToHz (48), 1.0e-3);
    EXPECT_NEAR (rig.bank.getVoiceFrequency (2), midiToHz (55), 1.0e-3);

    // Detune depends only on the seed and the string index, never on history.
    rig.bank.retune (0, 48, 2.0f, 12, 15.0f, fixedSeed);
    std::vector<float> first;
    for (int i = 0; i < 12; ++i)
    {
        const double cents = centsBetween (rig.bank.getVoiceFrequency (i), midiToHz (48 + i));
        EXPECT_LE (std::abs (cents), 15.0 + 1.0e-3);
        first.push_back (rig.bank.getVoiceFrequency (i));
    }
    rig.bank.retune (0, 48, 2.0f, 12, 15.0f, 99);
    rig.bank.retune (0, 48, 2.0f, 12, 15.0f, fixedSeed);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (rig.bank.getVoiceFrequency (i), first[(size_t) i]);

    // A zero seed is replaced, so it still detunes.
    rig.bank.retune (0, 48, 2.0f, 2, 15.0f, 0);
    EXPECT_GT (std::abs (centsBetween (rig.bank.getVoiceFrequency (0), midiToHz (48))), 0.01);
}

TEST (StringResonatorBank, LoweredDensityRingsOutAndFallsSilent)
{
    BankRig rig;
    rig.bank.retune (0, 48, 2.0f, 12, 0.0f, fixedSeed);
    rig.bank.setStringParams (0.5f, 0.35f, 0.0f, 0.0f);
    rig.run (4800, 0.2f);

    rig.bank.retune (0, 48, 2.0f, 4, 0.0f, fixedSeed);
    EXPECT_EQ (rig.bank.getStringState (3), StringResonatorBank::stringSounding);
    EXPECT_EQ (rig.bank.getStringState (4), StringResonatorBank::stringRingingOut);
    EXPECT_EQ (rig.bank.getStringState (12), StringResonatorBank::stringOff);

    rig.run ((int) (3.0 * rate));
    EXPECT_EQ (rig.bank.getStringState (4), StringResonatorBank::stringOff);
    EXPECT_EQ (rig.bank.getPublishedState (11), StringResonatorBank::stringOff);
    EXPECT_EQ (rig.bank.getPublishedState (3), StringResonatorBank::stringSounding);
}

TEST (StringResonatorBank, FewerStringsNeverSwellPastWhereTheySettle)
{
    // Noise excites every string alike. From 24 strings to 1 the 23 left out ring on at the
    // gain they had; the one left takes only what its settled level leaves beside them, so no
    // 50 ms window is louder than both the last one before the change and the same window
    // with one string from the start.
    constexpr int window = (int) (0.05 * rate);
    const auto render = [] (bool change)
    {
        BankRig rig;
        rig.bank.setStringParams (4.0f, 0.35f, 0.0f, 0.15f);
        rig.bank.retune (0, 45, 2.0f, change ? 24 : 1, 5.0f, fixedSeed);
        juce::uint32 seed = 12345u;
        std::vector<double> levels;
        double sum = 0.0;
        float out[2];
        for (int i = 0; i < (int) (6.0 * rate); ++i)
        {
            if (change && i == (int) (2.0 * rate))
                rig.bank.retune (0, 45, 2.0f, 1, 5.0f, fixedSeed);
            seed = seed * 1664525u + 1013904223u;
            const float x = 0.05f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
            rig.bank.processSample (x, x, out);
            sum += (double) out[0] * out[0] + (double) out[1] * out[1];
            if ((i + 1) % window == 0)
            {
                levels.push_back (10.0 * std::log10 (sum / (2 * window) + 1.0e-20));
                sum = 0.0;
            }
        }
        return levels;
    };

    const auto changed = render (true), held = render (false);
    const size_t changeWindow = (size_t) (2.0 * rate) / window;
    const double before = changed[changeWindow - 1];
    double highestRise = -100.0;
    for (size_t w = changeWindow; w < changed.size(); ++w)
        highestRise = std::max (highestRise, changed[w] - std::max (held[w], before));
    EXPECT_LE (highestRise, 0.5);
    EXPECT_NEAR (changed.back(), held.back(), 0.1);   // and it gets there
}

TEST (StringResonatorBank, RetuneGlidesSoundingStringsToTheNewPitch)
{
    BankRig rig;
    rig.bank.setStringParams (8.0f, 0.35f, 0.0f, 0.0f);
    rig.bank.retune (0, 48, 2.0f, 1, 0.0f, fixedSeed);
    rig.run (4800, 0.0f);
    float out[2];
    rig.bank.processSample (0.3f, 0.3f, out);
    rig.run (4800);

    rig.bank.setGlide (120.0f);
    rig.bank.retune (0, 55, 2.0f, 1, 0.0f, fixedSeed);
    EXPECT_EQ (rig.bank.getStringState (0), StringResonatorBank::stringSounding);

    // After about five glide times the same ringing string sits at the new pitch.
    rig.run ((int) (0.6 * rate));
    std::vector<float> signal (1 << 16);
    for (auto& v : signal)
    {
        rig.bank.processSample (0.0f, 0.0f, out);
        v = out[0] + out[1];
    }
    EXPECT_NEAR (centsBetween (peakFrequency (signal, rate, midiToHz (55)), midiToHz (55)), 0.0, 2.0);
}

TEST (StringResonatorBank, StringsSwitchedOnStartAtTheirPitch)
{
    // A string that was off has nothing to glide from: it starts at its pitch,
    // whatever the glide time. Only strings that keep sounding glide.
    struct Case { const char* what; int root; int firstDensity; int string; };
    const Case cases[] = {
        { "first retune after prepare", 45, 1, 0 },        // 110 Hz, an octave below the prepared 220 Hz
        { "first retune after prepare, high", 81, 1, 0 },  // 880 Hz
        { "added by a higher density", 45, 1, 1 },          // the fifth above, beside a sounding string
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StringResonatorBank bank;
        bank.prepare (rate, StringResonatorBank::maxStrings);
        bank.setGlide (2000.0f);
        bank.setStereoInput (false);
        bank.setStringParams (8.0f, 0.35f, 0.0f, 0.0f);
        // Drone Fifths keeps the strings far enough apart to tell them apart in 0.1 s.
        bank.retune (6, c.root, 2.0f, c.firstDensity, 0.0f, fixedSeed);
        if (c.string >= c.firstDensity)
            bank.retune (6, c.root, 2.0f, c.string + 1, 0.0f, fixedSeed);

        const auto& voice = bank.getVoice (c.string);
        EXPECT_EQ (voice.getDelay(), voice.getTargetDelay());

        // Pluck at once and measure the first 0.1 s: the 2 s glide would still be far off.
        float out[2];
        bank.processSample (0.3f, 0.3f, out);
        std::vector<float> signal ((size_t) (0.1 * rate));
        for (auto& v : signal)
        {
            bank.processSample (0.0f, 0.0f, out);
            v = out[0] + out[1];
        }
        float notes[StringTuning::maxNotes];
        bank.buildTuningNotes (6, 2.0f, notes);
        const double expected = midiToHz (c.root + notes[c.string]);
        EXPECT_NEAR (centsBetween (peakFrequency (signal, rate, expected, 100.0), expected), 0.0, 2.0);
    }
}

//==============================================================================
TEST (StringResonatorBank, FirstStringsAfterPrepareGlideFromWhereTheLastOnesSettled)
{
    // Prepare leaves the strings' shared gain where the last retune's strings settled: full for
    // a new bank. The first retune's strings start from there and glide to their share in about
    // 15 ms, so a hit at once differs from the same hit half a second later only in its start.
    // Strings that sit out from prepare until they are switched on start at their share.
    enum class Start { newBank, preparedAgain, switchedOnLater };
    constexpr int window = (int) (0.01 * rate);
    const auto hitLevels = [] (Start start, double hitSeconds)
    {
        StringResonatorBank bank;
        bank.prepare (rate, StringResonatorBank::maxStrings);
        bank.setStereoInput (false);
        float out[2];
        if (start == Start::preparedAgain)
        {
            bank.retune (0, 48, 2.0f, 12, 5.0f, fixedSeed);
            bank.processSample (0.5f, 0.5f, out);
            bank.prepare (rate, StringResonatorBank::maxStrings);
        }
        bank.retune (0, 48, 2.0f, 12, 5.0f, fixedSeed);

        for (int i = 0; i < (int) (hitSeconds * rate); ++i)
            bank.processSample (0.0f, 0.0f, out);
        if (start == Start::switchedOnLater)
        {
            bank.fadeInInput();
            for (int i = 0; i < (int) (0.005 * rate); ++i)   // the input's fade
                bank.processSample (0.0f, 0.0f, out);
        }
        bank.processSample (0.3f, 0.3f, out);

        std::vector<double> levels;
        double sum = 0.0;
        for (int i = 1; i < (int) (0.3 * rate); ++i)
        {
            bank.processSample (0.0f, 0.0f, out);
            sum += (double) (out[0] + out[1]) * (out[0] + out[1]);
            if (i % window == 0)
            {
                levels.push_back (10.0 * std::log10 (sum / window + 1.0e-20));
                sum = 0.0;
            }
        }
        return levels;
    };

    struct Case { const char* what; Start start; double firstWindowRiseDb; };
    const Case cases[] = {
        { "new bank: from full gain", Start::newBank, 6.0 },
        { "prepared again: from the settled share", Start::preparedAgain, 0.0 },
        { "switched on after sitting out since prepare: at the share", Start::switchedOnLater, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto first = hitLevels (c.start, 0.0), later = hitLevels (c.start, 0.5);
        ASSERT_EQ (first.size(), later.size());
        if (c.firstWindowRiseDb > 0.0)
            EXPECT_GT (first[0] - later[0], c.firstWindowRiseDb);
        else
            EXPECT_NEAR (first[0], later[0], 0.01);

        // 150 ms is ten glide times: the two hits are the same from there on.
        for (size_t w = 15; w < first.size(); ++w)
            EXPECT_NEAR (first[w], later[w], 0.01) << "window " << w;
    }
}

TEST (StringResonatorBank, StereoInputFeedsEvenStringsFromTheLeft)
{
    for (bool stereo : { true, false })
    {
        StringResonatorBank bank;
        bank.prepare (rate, 24);
        bank.setStereoInput (stereo);
        bank.retune (0, 48, 2.0f, 8, 0.0f, fixedSeed);

        float out[2];
        for (int i = 0; i < 4800; ++i)
            bank.processSample (i < 480 ? 0.3f : 0.0f, 0.0f, out);

        for (int i = 0; i < 8; ++i)
        {
            const bool shouldRing = ! stereo || i % 2 == 0;
            if (shouldRing)
            {
                EXPECT_GT (bank.getVoice (i).getEnergy(), 1.0e-8f) << "string " << i;
            }
            else
            {
                EXPECT_EQ (bank.getVoice (i).getEnergy(), 0.0f) << "string " << i;
            }
        }
    }
}

TEST (StringResonatorBank, PanLawSpreadsPairsWiderWithWidth)
{
    // Single strings rung alone: the output balance follows the pan law.
    struct Case { int index; float width; double expectedPan; };
    const Case cases[] = {
        { 0, 0.0f, 0.5 }, { 1, 0.0f, 0.5 },
        { 0, 1.0f, 0.5 - 0.4 * 0.5 }, { 1, 1.0f, 0.5 + 0.4 * 0.5 },
        { 10, 1.0f, 0.5 - 1.0 * 0.5 }, { 13, 0.5f, 0.5 + 0.4 * 0.25 },
    };

    for (const auto& c : cases)
    {
        StringResonatorBank bank;
        bank.prepare (rate, 24);
        bank.setWidth (c.width);
        bank.retune (0, 48, 2.0f, 24, 0.0f, fixedSeed);
        bank.exciteString (c.index, 1.0f);

        float out[2];
        double left = 0.0, right = 0.0;
        for (int i = 0; i < 4800; ++i)
        {
            bank.processSample (0.0f, 0.0f, out);
            left += out[0] * out[0];
            right += out[1] * out[1];
        }
        const double expectedRatio = std::tan (c.expectedPan * pi / 2.0);
        EXPECT_NEAR (std::sqrt (right / left), expectedRatio, 0.02 * expectedRatio + 1.0e-6) << "string " << c.index;
    }
}

TEST (StringResonatorBank, ExciteStringPlucksOnlyLiveStrings)
{
    StringResonatorBank bank;
    bank.prepare (rate, 24);
    bank.retune (0, 48, 2.0f, 4, 0.0f, fixedSeed);

    bank.exciteString (2, 1.0f);
    bank.exciteString (9, 1.0f);   // off: ignored
    bank.exciteString (-1, 1.0f);
    bank.exciteString (40, 1.0f);

    float out[2];
    for (int i = 0; i < 2400; ++i)
        bank.processSample (0.0f, 0.0f, out);

    EXPECT_GT (bank.getVoice (2).getEnergy(), 1.0e-6f);
    EXPECT_EQ (bank.getVoice (0).getEnergy(), 0.0f);
    EXPECT_EQ (bank.getStringState (9), StringResonatorBank::stringOff);
}

TEST (StringResonatorBank, CustomScaleRetunesOnlyWhenTheCustomSetIsChosen)
{
    StringResonatorBank bank;
    bank.prepare (rate, 24);
    const int offsets[] = { 0, 7 };

    bank.retune (0, 48, 1.0f, 24, 0.0f, fixedSeed);
    bank.setCustomScale (offsets, 2);
    EXPECT_EQ (bank.getActiveCount(), 13);

    bank.retune (StringTuning::customSet, 48, 1.0f, 24, 0.0f, fixedSeed);
    EXPECT_EQ (bank.getActiveCount(), 2);

    const int more[] = { 0, 7, 12, 16 };
    bank.setCustomScale (more, 4);
    EXPECT_EQ (bank.getActiveCount(), 4);
    EXPECT_NEAR (bank.getVoiceFrequency (3), midiToHz (64), 1.0e-3);

    bank.setCustomScale (more, -3);               // a negative count stores none
    EXPECT_EQ (bank.getActiveCount(), 1);
}

TEST (StringResonatorBank, SuspensionStoresRetunesAndReplaysThem)
{
    StringResonatorBank bank;
    bank.prepare (rate, 24);
    bank.retune (0, 48, 2.0f, 6, 0.0f, fixedSeed);

    bank.setSuspended (true);
    EXPECT_EQ (bank.getActiveCount(), 0);
    EXPECT_EQ (bank.getStringState (0), StringResonatorBank::stringRingingOut);

    bank.retune (0, 60, 2.0f, 3, 0.0f, fixedSeed);
    EXPECT_EQ (bank.getActiveCount(), 0);

    bank.setSuspended (false);
    EXPECT_EQ (bank.getActiveCount(), 3);
    EXPECT_NEAR (bank.getVoiceFrequency (0), midiToHz (60), 1.0e-3);
}

//==============================================================================
TEST (StringResonatorBank, StartsUsableBeforePrepare)
{
    // An editor may read the bank before the host prepares it.
    StringResonatorBank bank;
    EXPECT_EQ (bank.getVoiceCapacity(), StringResonatorBank::maxStrings);
    for (int i = 0; i < StringResonatorBank::maxStrings; ++i)
    {
        EXPECT_EQ (bank.getPublishedState (i), StringResonatorBank::stringOff);
        EXPECT_EQ (bank.getPublishedLevel (i), 0.0f);
    }
    EXPECT_EQ (bank.getPublishedState (99), StringResonatorBank::stringOff);

    bank.retune (0, 48, 2.0f, 12, 5.0f, fixedSeed);
    float out[2];
    bank.processSample (0.5f, 0.5f, out);
    EXPECT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));

    bank.prepare (rate, 30);
    EXPECT_EQ (bank.getVoiceCapacity(), 24);
    bank.prepare (0.0, 0);                         // bad rate and count fall back
    EXPECT_EQ (bank.getVoiceCapacity(), 1);
}

TEST (StringResonatorBank, NonFiniteValuesFallBackAndTheStringRecovers)
{
    BankRig rig;
    rig.bank.setStringParams (NAN, INFINITY, NAN, -INFINITY);
    rig.bank.retune (0, 48, NAN, 1, NAN, fixedSeed);

    const auto& settings = rig.bank.getVoice (0).getSettings();
    EXPECT_EQ (settings.decay, 4.0f);
    EXPECT_EQ (settings.damping, 0.35f);
    EXPECT_EQ (settings.dispersion, 0.0f);
    EXPECT_EQ (settings.warmth, 0.0f);

    float out[2];
    rig.bank.processSample (NAN, NAN, out);
    rig.run (2000);
    EXPECT_GE (rig.bank.getVoice (0).getResetCount(), 1);
    EXPECT_TRUE (std::isfinite (out[0]));

    rig.bank.setStringParams (4.0f, 0.35f, 0.0f, 0.0f);
    const auto signal = rig.pluck (1 << 15);
    EXPECT_NEAR (centsBetween (peakFrequency (signal, rate, midiToHz (48)), midiToHz (48)), 0.0, 2.0);
}

TEST (StringResonatorBank, SixtySecondsOfSilenceAfterExtremesStayFiniteWithoutDenormals)
{
    StringResonatorBank bank;
    bank.prepare (rate, 24);
    bank.setMaterial (3);
    bank.setStringParams (60.0f, 0.0f, 1.0f, 1.0f);
    bank.setGlide (1.0f);
    bank.retune (14, 24, 3.0f, 24, 15.0f, fixedSeed);

    // Loud, hot input and every string plucked as hard as allowed.
    float out[2];
    Xorshift32 noise (7);
    for (int i = 0; i < (int) rate; ++i)
    {
        const float x = 8.0f * noise.nextBipolar();
        bank.processSample (x, -x, out);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
    }
    for (int i = 0; i < 24; ++i)
        bank.exciteString (i, 4.0f);

    bank.retune (14, 24, 3.0f, 6, 15.0f, fixedSeed);   // the rest ring out

    int denormals = 0;
    float lastPeak = 0.0f;
    for (int i = 0; i < (int) (60.0 * rate); ++i)
    {
        bank.processSample (0.0f, 0.0f, out);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1])) << "sample " << i;
        denormals += isDenormal (out[0]) + isDenormal (out[1]);
        if (i >= (int) (59.0 * rate))
            lastPeak = std::max ({ lastPeak, std::abs (out[0]), std::abs (out[1]) });
    }

    EXPECT_EQ (denormals, 0);
    EXPECT_LT (lastPeak, 0.1f);                         // still decaying, not growing
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_TRUE (std::isfinite (bank.getPublishedLevel (i)));
        EXPECT_FALSE (isDenormal (bank.getPublishedLevel (i)));
        EXPECT_LE (bank.getPublishedLevel (i), 3.0f);
    }
}

TEST (StringVoice, RunsTheSameAloneAsSideBySideInTheBank)
{
    // The bank runs four strings per vector step; a voice alone runs the
    // scalar step. Both must give the very same samples.
    StringResonatorBank bank;
    bank.prepare (rate, 24);
    bank.setStereoInput (false);
    bank.setStringParams (3.0f, 0.2f, 0.7f, 0.6f);
    bank.retune (0, 45, 2.0f, 8, 0.0f, fixedSeed);

    StringVoice alone;
    alone.prepare (rate, bank.getVoice (0).getLowestFrequency());
    alone.setGlide (120.0f);
    alone.configure (bank.getVoice (0).getSettings());
    alone.snapToTargets(); // as the bank does for a string it switches on

    Xorshift32 noise (3);
    float out[2];
    for (int i = 0; i < 40000; ++i)
    {
        // Halfway, a retune glides the strings up far enough that the lowest
        // changes from the period window to the blocker: the window's resizing
        // and the fade between the two must match as well.
        if (i == 20000)
        {
            bank.retune (0, 77, 2.0f, 8, 0.0f, fixedSeed);
            alone.configure (bank.getVoice (0).getSettings());
        }
        const float x = i < 2000 || (i >= 20000 && i < 21000) ? 0.5f * noise.nextBipolar() : 0.0f;
        bank.processSample (x, x, out);
        alone.processSample (x);
        if (i == 19999)
        {
            ASSERT_EQ (alone.getEnergy(), bank.getVoice (0).getEnergy());
        }
    }

    EXPECT_EQ (alone.getEnergy(), bank.getVoice (0).getEnergy());
    EXPECT_GT (alone.getEnergy(), 0.0f);
}

TEST (StringVoice, GlidingBetweenWindowAndBlockerNeverClicks)
{
    // A sine drives the string while its pitch glides across the point where
    // DC removal changes from the period window to the one-pole blocker (or
    // back). A switch in one sample leaves a step in the output, which shows
    // as a spike in its third difference; a glide alone barely moves it.
    struct Case { double fromNote, toNote; float damping, dispersion; };
    const Case cases[] = { { 67, 72, 0.35f, 1.0f }, { 72, 67, 0.35f, 1.0f },   // stiff strings
                           { 69, 74, 1.0f, 0.0f },  { 74, 69, 1.0f, 0.0f },    // dull strings
                           { 84, 89, 0.35f, 0.0f }, { 89, 84, 0.35f, 0.0f } }; // plain, high

    auto maxThirdDifference = [] (const std::vector<float>& y, int from, int to)
    {
        double largest = 0.0;
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs ((double) y[(size_t) i] - 3.0 * y[(size_t) i - 1]
                                                   + 3.0 * y[(size_t) i - 2] - y[(size_t) i - 3]));
        return largest;
    };

    for (const auto& c : cases)
    {
        const auto settingsAt = [&c] (double note) { return StringSettings { (float) midiToHz (note), 4.0f, c.damping, c.dispersion, 0.15f }; };

        StringVoice voice;
        voice.prepare (rate, 28.0f);
        voice.setGlide (120.0f);
        voice.configure (settingsAt (c.fromNote));
        voice.snapToTargets();

        const double w = 2.0 * pi * midiToHz (c.fromNote) / rate;
        const int change = (int) (0.5 * rate);
        std::vector<float> y ((size_t) rate);
        for (int i = 0; i < (int) y.size(); ++i)
        {
            if (i == change)
                voice.configure (settingsAt (c.toNote));
            y[(size_t) i] = voice.processSample (0.01f * (float) std::sin (w * i));
        }

        // A one-sample switch gave ratios of 18 to 330 here; the glide's own
        // rise in pitch stays below 2.
        const double ratio = maxThirdDifference (y, change, change + (int) (0.03 * rate))
                           / maxThirdDifference (y, change - (int) (0.25 * rate), change);
        EXPECT_LT (ratio, 2.0) << c.fromNote << " -> " << c.toNote << ", damping " << c.damping
                               << ", dispersion " << c.dispersion;
    }
}

TEST (StringVoice, DcStepLeavesNoLastingDc)
{
    // A step into the string rings like a pluck, but after a second no DC is
    // left in its output (mean below -80 dBFS), whatever the loop's filters.
    struct Case { float frequency; float dispersion; float warmth; };
    const Case cases[] = { { 32.7f, 0.0f, 0.0f }, { 32.7f, 1.0f, 1.0f }, { 130.8f, 0.0f, 0.15f }, { 1046.5f, 0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        StringVoice voice;
        voice.prepare (rate, 20.0f);
        voice.configure ({ c.frequency, 4.0f, 0.35f, c.dispersion, c.warmth });
        voice.snapToTargets();

        std::vector<float> out ((size_t) (2.0 * rate));
        for (auto& v : out)
            v = voice.processSample (0.25f);

        const int second = (int) rate;
        const double mean = weightedMean (out.data() + second, second);
        EXPECT_LT (20.0 * std::log10 (std::abs (mean) + 1.0e-30), -80.0)
            << c.frequency << " Hz, dispersion " << c.dispersion << ", warmth " << c.warmth;
    }
}

TEST (StringResonatorBank, DispersionStretchesThePartialsUpward)
{
    // A stiff string: with dispersion the k-th partial lies sharp of where it
    // lies without, more so as k grows. (The four allpasses bend little below
    // C3: at C2 partial 5 moves by about 0.01 cent, too little to order.)
    for (int root : { 60, 72, 84 })
    {
        double plain[6] {}, stiff[6] {};
        for (float dispersion : { 0.0f, 0.5f })
        {
            BankRig rig;
            rig.bank.setStringParams (4.0f, 0.2f, dispersion, 0.0f);
            rig.bank.retune (0, root, 2.0f, 1, 0.0f, fixedSeed);
            const auto signal = rig.pluck (1 << 16);
            const double f0 = midiToHz (root);
            for (int k = 1; k <= 5; ++k)
                (dispersion == 0.0f ? plain : stiff)[k] = centsBetween (peakFrequency (signal, rate, k * f0, 150.0), k * f0);
        }

        SCOPED_TRACE ("root " + std::to_string (root));
        for (int k = 1; k <= 5; ++k)
        {
            EXPECT_NEAR (plain[k], 0.0, 3.0) << "partial " << k;    // harmonic without dispersion
            EXPECT_NEAR (stiff[1], 0.0, 2.0);                       // the note stays in tune
        }
        EXPECT_GT (stiff[5] - plain[5], stiff[3] - plain[3]);
        EXPECT_GT (stiff[3] - plain[3], stiff[2] - plain[2] - 0.1);
        EXPECT_GT (stiff[5] - plain[5], 0.2);   // cents
    }
}

TEST (StringResonatorBank, NoSettingRingsForever)
{
    // Every string dies away at its longest decay, across the keyboard and up
    // to the top string of the widest spread, the darkest and brightest loops
    // and full dispersion: no mode may gain in the loop. Decay 20 s loses 24 dB in 8 s; allow for the capped loop gain.
    for (int material : { 0, 5, 6 })
        for (float damping : { 0.0f, 1.0f })
            for (float dispersion : { 0.0f, 1.0f })
                for (float note : { 24.0f, 60.0f, 72.0f, 84.0f, 96.0f, 120.0f })
                {
                    BankRig rig;
                    rig.bank.setMaterial (material);
                    rig.bank.setStringParams (20.0f, damping, dispersion, 0.15f);
                    rig.bank.setTranspose (note - 60.0f);
                    rig.bank.retune (0, 60, 2.0f, 1, 0.0f, fixedSeed);

                    const auto signal = rig.pluck ((int) (10.0 * rate), 240);
                    auto rms = [&signal] (double from)
                    {
                        double sum = 0.0;
                        const int first = (int) (from * rate), count = (int) rate;
                        for (int i = first; i < first + count; ++i)
                            sum += (double) signal[(size_t) i] * signal[(size_t) i];
                        return std::sqrt (sum / count);
                    };
                    // A very dark or very high string may be silent long before.
                    const double late = rms (8.5);
                    const double fall = 20.0 * std::log10 ((rms (0.5) + 1.0e-30) / (late + 1.0e-30));
                    EXPECT_TRUE (fall > 12.0 || late < 1.0e-7)
                        << "fell " << fall << " dB to " << late << ": material " << material << " damping " << damping
                        << " dispersion " << dispersion << " note " << note;
                }
}

TEST (StringResonatorBank, ModalTwinsFollowTheirStringsButStayOutOfTheSound)
{
    // Every configuration change reaches each live string's twin with the string's own
    // settings; the twin keeps the Plain modal row whatever the string material. The blend
    // toward the twins is 0, so they never run: strings ringing leave them without energy.
    BankRig rig;
    const struct { const char* change; std::function<void (StringResonatorBank&)> apply; } steps[] = {
        { "retune", [] (StringResonatorBank& b) { b.retune (0, 48, 2.0f, 6, 7.0f, fixedSeed); } },
        { "string parameters", [] (StringResonatorBank& b) { b.setStringParams (2.0f, 0.6f, 0.3f, 0.4f); } },
        { "material Steel", [] (StringResonatorBank& b) { b.setMaterial (3); } },
        { "transpose +7", [] (StringResonatorBank& b) { b.setTranspose (7.0f); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.change);
        step.apply (rig.bank);
        ASSERT_EQ (rig.bank.getActiveCount(), 6);

        for (int i = 0; i < rig.bank.getActiveCount(); ++i)
        {
            const auto& string = rig.bank.getVoice (i).getSettings();
            const auto& twin = rig.bank.getModalTwin (i);
            EXPECT_FLOAT_EQ (twin.settings.frequency, string.frequency) << i;
            EXPECT_FLOAT_EQ (twin.settings.decay, string.decay) << i;
            EXPECT_FLOAT_EQ (twin.settings.damping, string.damping) << i;
            EXPECT_FLOAT_EQ (twin.settings.dispersion, string.dispersion) << i;
            EXPECT_FLOAT_EQ (twin.settings.warmth, string.warmth) << i;
            EXPECT_EQ (twin.getMaterial(), 0) << i;
            EXPECT_GT (twin.getSlotGain (0), 0.0f) << i;  // prepared and configured
        }

        rig.run (4800, 0.3f);
        for (int i = 0; i < rig.bank.getActiveCount(); ++i)
        {
            EXPECT_GT (rig.bank.getVoice (i).getEnergy(), 0.0f) << i;
            EXPECT_EQ (rig.bank.getModalTwin (i).getEnergy(), 0.0f) << i;
        }
    }
}
