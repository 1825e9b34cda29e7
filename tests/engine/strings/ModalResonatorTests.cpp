#include "engine/strings/ModalMaterials.h"
#include "engine/strings/ModalResonator.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace testsignals;

constexpr double rate = 48000.0;

double toneLevel (const std::vector<float>& x, int start, int length, double hz)
{
    return testsignals::toneLevel (x, start, length, hz, rate);
}

std::vector<float> impulseResponse (ModalResonator& model, int numSamples, float impulse = 0.001f)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = model.processSample (i == 0 ? impulse : 0.0f);
    return out;
}

ModalResonator makeModel (StringSettings settings, int material = 0)
{
    // Settings in place before prepare, which snaps the coefficients to them (later
    // changes glide).
    ModalResonator model;
    model.setMaterial (material);
    model.settings = settings;
    model.prepare (rate);
    return model;
}
} // namespace

TEST (ModalResonator, ModesRingAtTheirFrequenciesAndDecays)
{
    // Plain row at 220 Hz and 1 s decay: the ring time is 2.2 s, scaled per mode by the
    // row's decay factor and by (1 - 0.22 damping)^j.
    const auto& plain = getModalMaterialRow (0);

    for (const float damping : { 0.0f, 1.0f })
    {
        auto model = makeModel ({ 220.0f, 1.0f, damping, 0.0f, 0.0f });
        const auto response = impulseResponse (model, (int) (3.0 * rate));

        for (int j = 0; j < plain.modeCount; ++j)
        {
            SCOPED_TRACE (testing::Message() << "damping " << damping << ", mode " << j);
            const double hz = 220.0 * plain.ratios[j];
            const double expectedT60 = std::max (0.1, std::pow (1.0 - 0.22 * damping, j) * 2.2 * plain.decayFactors[j]);

            // Frequency: the strongest of a fine scan (steps of 0.5 cent) within +-30 cents.
            const int window = 4800;
            double bestHz = hz, bestLevel = 0.0;
            for (double cents = -30.0; cents <= 30.0; cents += 0.5)
            {
                const double probe = hz * std::pow (2.0, cents / 1200.0);
                const double level = toneLevel (response, 240, window, probe);
                if (level > bestLevel)
                {
                    bestLevel = level;
                    bestHz = probe;
                }
            }
            EXPECT_NEAR (1200.0 * std::log2 (bestHz / hz), 0.0, 2.0);  // +-2 cents

            // Decay: level drop over half the expected ring time (about 30 dB).
            const double gap = 0.5 * expectedT60;
            const double early = toneLevel (response, 240, 2400, hz);
            const double late = toneLevel (response, 240 + (int) (gap * rate), 2400, hz);
            const double measuredT60 = 60.0 * gap / (20.0 * std::log10 (early / late));
            EXPECT_NEAR (measuredT60 / expectedT60, 1.0, 0.03);  // +-3 %
        }
    }
}

TEST (ModalResonator, ModeGainsFollowTheTable)
{
    // Damping 1 lowers each higher mode's gain by 0.8 per mode.
    auto open = makeModel ({ 220.0f, 4.0f, 0.0f, 0.0f, 0.0f });
    auto damped = makeModel ({ 220.0f, 4.0f, 1.0f, 0.0f, 0.0f });
    for (int j = 1; j < 5; ++j)
        EXPECT_NEAR (damped.getSlotGain (j) / open.getSlotGain (j), std::pow (0.8, j), 1.0e-5) << j;
    for (int j = 5; j < ModalResonator::numModes; ++j)
        EXPECT_EQ (open.getSlotGain (j), 0.0f) << "beyond the Plain row's five modes";

    // Plain has no shift: its companions are silent. Steel's (12 cents) carry 0.7 x the mode.
    for (int j = 0; j < ModalResonator::numShiftedModes; ++j)
        EXPECT_EQ (open.getSlotGain (ModalResonator::numModes + j), 0.0f);
    auto steel = makeModel ({ 220.0f, 4.0f, 0.0f, 0.0f, 0.0f }, 3);
    for (int j = 0; j < ModalResonator::numShiftedModes; ++j)
        EXPECT_NEAR (steel.getSlotGain (ModalResonator::numModes + j), 0.7f * steel.getSlotGain (j), 1.0e-6f);

    // Felt at 48 kHz: every mode sounds at 1 kHz; at 3 kHz those at or above 0.47 x the
    // rate (ratios 8.8, 10.2 and 12.1) are silenced rather than folded.
    auto feltLow = makeModel ({ 1000.0f, 4.0f, 0.35f, 0.0f, 0.0f }, 6);
    auto feltHigh = makeModel ({ 3000.0f, 4.0f, 0.35f, 0.0f, 0.0f }, 6);
    for (int j = 0; j < ModalResonator::numModes; ++j)
    {
        EXPECT_GT (feltLow.getSlotGain (j), 0.0f) << j;
        if (j < 9)
            EXPECT_GT (feltHigh.getSlotGain (j), 0.0f) << j;
        else
            EXPECT_EQ (feltHigh.getSlotGain (j), 0.0f) << j;
    }

    // Out-of-range material indices read Plain.
    auto outside = makeModel ({ 220.0f, 4.0f, 0.0f, 0.0f, 0.0f }, 42);
    EXPECT_EQ (outside.getMaterial(), 0);
}

TEST (ModalResonator, BodyFilterBoostsAroundItsCentre)
{
    // Level of a settled sine through the filter, in dB relative to its input.
    const auto responseDb = [] (PeakingFilter& filter, double hz)
    {
        filter.reset();
        const auto input = sine (hz, rate, 48000);
        std::vector<float> output (input.size());
        for (size_t i = 0; i < input.size(); ++i)
            output[i] = filter.process (input[i]);
        return toDb (energy (output.data() + 24000, 24000) / energy (input.data() + 24000, 24000));
    };

    const struct { float centre, q, gainDb; double expectedCentreDb; } cases[] = {
        { 520.0f, 0.8f, 4.0f, 4.0 },   // Plain's body
        { 4200.0f, 0.5f, 2.0f, 2.0 },  // Felt's body
        { 180.0f, 0.9f, 30.0f, 18.0 }, // gain clamped to 18 dB
        { 1000.0f, 2.0f, -6.0f, 0.0 }, // no cut: clamped to 0 dB
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.centre);
        PeakingFilter filter;
        filter.setPeak (rate, c.centre, c.q, c.gainDb);
        EXPECT_NEAR (responseDb (filter, c.centre), c.expectedCentreDb, 0.1);  // +-0.1 dB
        EXPECT_NEAR (responseDb (filter, c.centre / 30.0), 0.0, 0.5);          // far below: flat
        EXPECT_LT (responseDb (filter, c.centre * 1.5), c.expectedCentreDb + 0.01);
    }
}

TEST (ModalResonator, NonFiniteSettingsAndInputFallBackSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto fallback = makeModel ({ nan, nan, nan, nan, nan });
    auto reference = makeModel ({ 220.0f, 4.0f, 0.35f, 0.0f, 0.0f });
    const auto a = impulseResponse (fallback, 4800, 0.1f);
    const auto b = impulseResponse (reference, 4800, 0.1f);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;

    // A non-finite sample clears the model and gives 0; what follows is finite again.
    EXPECT_EQ (reference.processSample (std::numeric_limits<float>::infinity()), 0.0f);
    for (const auto x : impulseResponse (reference, 4800, 0.1f))
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_TRUE (std::isfinite (reference.getEnergy()));
}

TEST (ModalResonator, RetuneGlidesInsteadOfJumping)
{
    // After prepare the first settings snap; later ones glide with the set time (200 ms).
    auto model = makeModel ({ 220.0f, 4.0f, 0.0f, 0.0f, 0.0f });
    model.setGlide (200.0f);
    model.setParams ({ 330.0f, 4.0f, 0.0f, 0.0f, 0.0f });

    // Struck right after the change it still rings near the old pitch...
    const auto atChange = impulseResponse (model, 2400, 0.01f);
    EXPECT_GT (toneLevel (atChange, 0, 2400, 220.0), 3.0 * toneLevel (atChange, 0, 2400, 330.0));

    // ...and 1.5 s later (7.5 glide time constants) at the new one.
    impulseResponse (model, (int) (1.5 * rate), 0.0f);
    const auto later = impulseResponse (model, 9600, 0.01f);
    EXPECT_GT (toneLevel (later, 0, 9600, 330.0), 10.0 * toneLevel (later, 0, 9600, 220.0));
}
