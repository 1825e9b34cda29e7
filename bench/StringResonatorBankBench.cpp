/*
 * Measures the string resonator bank alone, fed sample by sample with one fixed 256-sample block
 * of stereo noise that every iteration reuses, at a default setup, at 24 strings, and at 24
 * strings with material 3 and full dispersion. Each run reports RTF and the bank's active string
 * count.
 */
#include "engine/strings/StringResonatorBank.h"
#include "engine/dsp/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int benchBlock = 256;

    // Renders 256-sample blocks of noise through the bank; "RTF" is processing
    // time over the audio time rendered.
    void runBank (benchmark::State& state, int tuningSet, float spread, int density, int material, float dispersion)
    {
        StringResonatorBank bank;
        bank.prepare (benchRate, StringResonatorBank::maxStrings);
        bank.setMaterial (material);
        bank.setStringParams (4.0f, 0.35f, dispersion, 0.15f);
        bank.setWidth (0.8f);
        bank.setGlide (120.0f);
        bank.setStereoInput (true);
        bank.retune (tuningSet, 48, spread, density, 5.0f, 334423);

        std::vector<float> left (benchBlock), right (benchBlock);
        // Seeded noise is built once before the loop, so its generation is not timed and each run
        // gets the same input.
        Xorshift32 noise (12345);
        for (int i = 0; i < benchBlock; ++i)
        {
            left[(size_t) i] = 0.1f * noise.nextBipolar();
            right[(size_t) i] = 0.1f * noise.nextBipolar();
        }

        float out[2];
        float sink = 0.0f;
        for (auto _ : state)
        {
            for (int i = 0; i < benchBlock; ++i)
            {
                bank.processSample (left[(size_t) i], right[(size_t) i], out);
                // Summing into sink, then passing it to DoNotOptimize, keeps the compiler from
                // discarding the per-sample work.
                sink += out[0] + out[1];
            }
            benchmark::DoNotOptimize (sink);
        }

        // The invariant rate multiplies 256/48000 s by the iterations and divides by the elapsed
        // time; inverting that gives elapsed time over audio time, e.g. 2.67 µs per 5.33 µs block
        // is 0.5.
        state.counters["RTF"] = benchmark::Counter (benchBlock / benchRate,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                      | benchmark::Counter::kInvert);
        state.counters["strings"] = (double) bank.getActiveCount();
    }

    void BM_StringBankDefault (benchmark::State& state)        { runBank (state, 0, 2.0f, 12, 0, 0.0f); }
    void BM_StringBankMaxDensity (benchmark::State& state)     { runBank (state, 0, 3.0f, 24, 0, 0.0f); }
    void BM_StringBankMaxDensitySteel (benchmark::State& state) { runBank (state, 0, 3.0f, 24, 3, 1.0f); }
}

BENCHMARK (BM_StringBankDefault);
BENCHMARK (BM_StringBankMaxDensity);
BENCHMARK (BM_StringBankMaxDensitySteel);
