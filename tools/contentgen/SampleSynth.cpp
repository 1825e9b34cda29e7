/*
 * Synthesises the preset sample set offline and encodes each sample as 16-bit WAV or FLAC bytes.
 * renderSamples builds each sound in a juce::AudioBuffer from a few generators: decaying partials,
 * a Karplus-Strong pluck, vibrato harmonic tones and breathing filtered noise. It then hands the
 * buffer to makeLoop or makeOneShot, which fade and normalise it; makeLoop also picks and
 * crossfades a seamless loop point. Every generator takes its randomness from an Rng with a fixed
 * seed, so each run produces the same audio. renderAll renders the whole set first, then encodes
 * each sample, adding loop metadata to loops.
 */
#include "SampleSynth.h"

#include <cmath>
#include <functional>

namespace
{
    constexpr double sr = SampleSynth::sampleRate;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    // Every sample is scaled so its loudest sample across all channels sits at this level.
    constexpr float peakLevel = 0.89f; // -1 dBFS

    // MIDI note to frequency in equal temperament, with note 69 at 440 Hz: hz (57) is 220 Hz and
    // hz (45) is 110 Hz.
    double hz (double midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0); }
    // Seconds to a rounded sample count at the fixed rate.
    int samples (double seconds) { return (int) std::lround (seconds * sr); }

    // Xorshift generator (shifts 13, 17, 5). Each call advances the state once, so the order of
    // calls on one Rng decides every later value.
    struct Rng
    {
        // An all-zero xorshift state would stay zero forever, so a zero seed is replaced by a
        // fixed non-zero one.
        explicit Rng (juce::uint32 seed) : state (seed == 0 ? 0x1234567u : seed) {}

        float uniform()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low 24 bits are divided by their maximum, so the result spans [0, 1] with both
            // ends reachable.
            return (float) (state & 0xffffffu) / (float) 0xffffffu;
        }

        // Maps uniform() onto [-1, 1].
        float white() { return uniform() * 2.0f - 1.0f; }

        juce::uint32 state;
    };

    struct OnePoleLowpass
    {
        // Coefficient from the exponential impulse-invariant form. The default a = 1 passes the
        // input straight through until a cutoff is set.
        void setCutoff (double f) { a = (float) (1.0 - std::exp (-twoPi * f / sr)); }
        // Moves the output a fraction a of the way toward the input on each sample.
        float process (float x) { y += a * (x - y); return y; }
        float a = 1.0f, y = 0.0f;
    };

    // Topology-preserving state-variable filter.
    struct Svf
    {
        void set (double f, double q)
        {
            // Cutoff is clamped to [10 Hz, 0.45 x rate] so the tan prewarp stays finite and below
            // Nyquist. k is the damping: a higher q gives a lower k and a sharper peak.
            g = (float) std::tan (juce::MathConstants<double>::pi * juce::jlimit (10.0, sr * 0.45, f) / sr);
            k = (float) (1.0 / q);
        }

        void process (float x)
        {
            // Solves the high-pass output from the two integrator states first. The band-pass and
            // low-pass outputs then follow, and the states advance by the trapezoidal rule.
            const float hp = (x - (g + k) * s1 - s2) / (1.0f + g * (g + k));
            bp = g * hp + s1;
            s1 = g * hp + bp;
            lp = g * bp + s2;
            s2 = g * bp + lp;
            high = hp;
        }

        // lp, bp and high keep the last outputs so callers read whichever band they need after
        // process().
        float g = 0.1f, k = 1.0f, s1 = 0.0f, s2 = 0.0f, lp = 0.0f, bp = 0.0f, high = 0.0f;
    };

    struct Partial
    {
        double ratio;
        float amplitude;
        double decaySeconds;
    };

    // Sum of exponentially decaying partials with a short attack.
    void addPartials (float* out, int n, double fundamental, const std::vector<Partial>& partials,
                      double attackSeconds, Rng& rng, float gain = 1.0f)
    {
        for (const auto& p : partials)
        {
            // Partials at or above 0.45 x rate are skipped. Each skip also leaves the Rng undrawn,
            // which shifts the phases of every later partial.
            const double f = fundamental * p.ratio;
            if (f >= sr * 0.45)
                continue;
            const double phase0 = rng.uniform() * twoPi;
            const double step = twoPi * f / sr;
            // Per-sample multiplier that brings the envelope to 1/e after decaySeconds.
            const double decay = std::exp (-1.0 / (p.decaySeconds * sr));
            double env = 1.0;
            for (int i = 0; i < n; ++i)
            {
                // Linear ramp from 0 to 1 over attackSeconds; a zero attack starts at full level.
                const double attack = attackSeconds > 0.0 ? juce::jmin (1.0, (double) i / (attackSeconds * sr)) : 1.0;
                out[i] += gain * p.amplitude * (float) (env * attack * std::sin (phase0 + step * i));
                env *= decay;
            }
        }
    }

    // Karplus-Strong string with a fractional delay; brightness 0..1 shapes the burst and the loop filter.
    void addPluck (float* out, int n, double freq, float brightness, double decaySeconds, Rng& rng, float gain = 1.0f)
    {
        // The 0.5 taken off matches the half-sample delay the two-tap loop filter adds at blend
        // 0.5, so the pitch lands on freq.
        const double delay = sr / freq - 0.5;
        // Four spare slots hold the interpolation neighbour and the wrap-around of the fractional
        // read position.
        const int size = (int) delay + 4;
        std::vector<float> line ((size_t) size, 0.0f);
        OnePoleLowpass burstTone;
        burstTone.setCutoff (500.0 + 9000.0 * brightness);
        // Fills the whole line with low-passed noise as the excitation. Brightness 0 gives a 500
        // Hz burst cutoff and brightness 1 gives 9500 Hz.
        for (int i = 0; i < size; ++i)
            line[(size_t) i] = burstTone.process (rng.white());

        // Per-round-trip loss that gives the wanted 60 dB decay time.
        const float loss = (float) std::pow (10.0, -3.0 / (decaySeconds * freq));
        // Blend runs from 0.5 (a plain average, darkest) to 0.95 (mostly the current sample,
        // brightest).
        const float blend = 0.5f + 0.45f * brightness;
        int write = 0;
        float previous = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // Reads delay samples behind the write head, wrapped into the line, and interpolates
            // linearly between the two neighbouring slots.
            double readPos = (double) write - delay;
            while (readPos < 0.0)
                readPos += size;
            const int i0 = (int) readPos;
            const float frac = (float) (readPos - i0);
            const float a = line[(size_t) i0 % (size_t) size];
            const float b = line[(size_t) (i0 + 1) % (size_t) size];
            const float y = a + frac * (b - a);
            // The loop filter mixes the current and previous reads, then scales by loss. The
            // result is written back, while the output is the unfiltered read y.
            const float filtered = loss * (blend * y + (1.0f - blend) * previous);
            previous = y;
            line[(size_t) write] = filtered;
            write = (write + 1) % size;
            out[i] += gain * y;
        }
    }

    void fadeEdges (juce::AudioBuffer<float>& buffer, double fadeInSeconds, double fadeOutSeconds)
    {
        const int n = buffer.getNumSamples();
        // Both fade lengths are clamped to the buffer, so an over-long fade covers the whole
        // buffer instead of running past it.
        const int in = juce::jmin (n, samples (fadeInSeconds));
        const int out = juce::jmin (n, samples (fadeOutSeconds));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (in > 0)
                buffer.applyGainRamp (ch, 0, in, 0.0f, 1.0f);
            if (out > 0)
                buffer.applyGainRamp (ch, n - out, out, 1.0f, 0.0f);
        }
    }

    void normalise (juce::AudioBuffer<float>& buffer)
    {
        // Peak across every channel, so all channels keep their relative level. A silent buffer is
        // left as it is.
        const float peak = buffer.getMagnitude (0, buffer.getNumSamples());
        if (peak > 0.0f)
            buffer.applyGain (peakLevel / peak);
    }

    // Normalised correlation of two equally long stretches of every channel.
    // channel -1 takes every channel together.
    double correlation (const juce::AudioBuffer<float>& buffer, int firstStart, int secondStart, int length, int channel = -1)
    {
        double cross = 0.0, firstEnergy = 0.0, secondEnergy = 0.0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (channel >= 0 && ch != channel)
                continue;
            const auto* x = buffer.getReadPointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const double a = x[firstStart + i], b = x[secondStart + i];
                cross += a * b;
                firstEnergy += a * a;
                secondEnergy += b * b;
            }
        }
        const double norm = std::sqrt (firstEnergy * secondEnergy);
        return norm > 0.0 ? cross / norm : 0.0;
    }

    // A looping sample: [0, loopStart) is the lead-in, [loopStart, loopStart + length) repeats.
    // The loop length is chosen within loopSearchSeconds below the nominal one so that the
    // loop's tail lines up in phase with the material just before loopStart; the last `fade`
    // samples of the loop then blend into that material, so the jump from the end back to
    // loopStart continues the waveform without a dip or a bump in level.
    constexpr double loopSearchSeconds = 0.03;
    // Crossfade length at the loop seam, capped by the lead-in length in makeLoop.
    constexpr double loopFadeSeconds = 0.25;

    // render receives a cleared buffer one nominal loop longer than the lead-in. Only the lead-in
    // plus the chosen loop length is kept.
    RenderedSample makeLoop (const juce::String& name, int channels, double leadInSeconds, double loopSeconds, int unityNote,
                             const std::function<void (juce::AudioBuffer<float>&)>& render)
    {
        const int loopStart = samples (leadInSeconds);
        const int nominalLength = samples (loopSeconds);
        // The crossfade reads fade samples before loopStart, so the lead-in must be at least that
        // long.
        const int fade = juce::jmin (loopStart, samples (loopFadeSeconds));

        juce::AudioBuffer<float> raw (channels, loopStart + nominalLength);
        raw.clear();
        render (raw);

        int loopLength = nominalLength;
        // Starts below the lowest possible correlation (-1), so the first candidate always wins.
        // Because the comparison is strict, ties keep the shorter length.
        double bestMatch = -2.0;
        for (int length = nominalLength - samples (loopSearchSeconds); length <= nominalLength; ++length)
        {
            // Compares the fade window that ends at the candidate loop end with the window that
            // ends at loopStart. The best match is the length whose tail looks most like the
            // material the jump lands after.
            const double match = correlation (raw, loopStart + length - fade, loopStart - fade, fade);
            if (match > bestMatch)
            {
                bestMatch = match;
                loopLength = length;
            }
        }

        // Gains that keep the power constant for material with the channel's correlation:
        // equal-power for unrelated noise, close to linear for material in phase.
        const int total = loopStart + loopLength;
        for (int ch = 0; ch < channels; ++ch)
        {
            // Per-channel correlation, with negative values clamped to 0. At the midpoint (both
            // gains 0.5), rho 0 gives a norm of about 0.707 (a +3 dB lift), while rho 1 gives a
            // norm of 1 (a plain linear fade).
            const double rho = juce::jlimit (0.0, 1.0, correlation (raw, total - fade, loopStart - fade, fade, ch));
            auto* x = raw.getWritePointer (ch);
            for (int i = 0; i < fade; ++i)
            {
                const int n = total - fade + i;
                // Sample centres (i + 0.5) keep both gains strictly between 0 and 1. Toward the
                // loop end the sample becomes almost the sample just before loopStart, so the jump
                // back continues the waveform.
                const double toHead = ((double) i + 0.5) / (double) fade;
                const double toTail = 1.0 - toHead;
                const double norm = std::sqrt (toHead * toHead + toTail * toTail + 2.0 * rho * toHead * toTail);
                // x[n - loopLength] walks the stretch [loopStart - fade, loopStart), which the
                // lead-in guarantees exists.
                x[n] = (float) ((x[n] * toTail + x[n - loopLength] * toHead) / norm);
            }
        }

        RenderedSample s;
        s.fileName = name;
        s.audio.setSize (channels, total);
        // Copies only the lead-in and the chosen loop, dropping the unused tail of the render
        // buffer.
        for (int ch = 0; ch < channels; ++ch)
            s.audio.copyFrom (ch, 0, raw, ch, 0, total);
        // Fades in only. A fade-out would break the seam, and the 20 ms fade stays inside each
        // lead-in used here.
        fadeEdges (s.audio, 0.02, 0.0);
        // Normalising after the crossfade scales the loop and lead-in together, so the seam stays
        // continuous.
        normalise (s.audio);
        s.loopStart = loopStart;
        // loopEnd is the buffer length, so the loop runs to the last sample.
        s.loopEnd = total;
        s.unityNote = unityNote;
        return s;
    }

    RenderedSample makeOneShot (const juce::String& name, int channels, double seconds,
                                const std::function<void (juce::AudioBuffer<float>&)>& render)
    {
        RenderedSample s;
        s.fileName = name;
        // Cleared because every generator adds into the buffer.
        s.audio.setSize (channels, samples (seconds));
        s.audio.clear();
        render (s.audio);
        // 30 ms fade-out so a one-shot ends at zero; no fade-in, to keep the attack.
        fadeEdges (s.audio, 0.0, 0.03);
        normalise (s.audio);
        return s;
    }

    // Slowly breathing filtered noise, used by the wind, stream and static textures.
    void addBreathingNoise (float* out, int n, Rng& rng, double centre, double swing, double rateHz, double q, float gain)
    {
        Svf filter;
        const double phase = rng.uniform() * twoPi;
        for (int i = 0; i < n; ++i)
        {
            // The filter is retuned every 32 samples to limit the pow, sin and tan calls. Swing is
            // in octaves: centre 700 with swing 1.2 sweeps about 305 to 1608 Hz.
            if ((i & 31) == 0)
                filter.set (centre * std::pow (2.0, swing * std::sin (phase + twoPi * rateHz * i / sr)), q);
            filter.process (rng.white());
            // The band-pass output is added, so q sets the bandwidth around the sweeping centre.
            out[i] += gain * filter.bp;
        }
    }

    // Band-limited saw-like tone from harmonics with a gentle roll-off and vibrato.
    void addHarmonicTone (float* out, int n, double freq, int harmonics, double rolloff, double vibratoHz,
                          double vibratoCents, Rng& rng, float gain)
    {
        // Instantaneous fundamental step per sample, shared by every harmonic.
        const double vibPhase = rng.uniform() * 0.3;
        // Precomputed once so every harmonic follows the same vibrato curve and stays locked to
        // the fundamental.
        std::vector<double> step ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double cents = vibratoCents * std::sin (twoPi * vibratoHz * i / sr + vibPhase);
            step[(size_t) i] = twoPi * freq * std::pow (2.0, cents / 1200.0) / sr;
        }

        for (int h = 1; h <= harmonics; ++h)
        {
            // Harmonics rise with h, so the first one past 0.4 x rate ends the loop.
            if (freq * h >= sr * 0.4)
                break;
            // Amplitude h^-rolloff: rolloff 1 gives 1/h (saw-like), and larger values darken the
            // tone.
            const float amp = gain * (float) std::pow ((double) h, -rolloff);
            double phase = rng.uniform() * twoPi;
            for (int i = 0; i < n; ++i)
            {
                // Harmonic h advances h times the fundamental step, so vibrato bends all harmonics
                // by the same number of cents.
                phase += step[(size_t) i] * h;
                out[i] += amp * (float) std::sin (phase);
            }
        }
    }

    std::vector<RenderedSample> renderSamples()
    {
        // Each sound uses its own fixed seed. In stereo sounds the seed differs per channel, so
        // left and right get different noise and phases.
        std::vector<RenderedSample> out;

        // Warm open-fifth drone with a slow shimmer on top.
        out.push_back (makeLoop ("New Sample 33_2LOOP.wav", 2, 0.5, 3.0, 45, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (11u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                // Detuning the channels by 0.1% either way makes them beat slowly against each
                // other.
                addHarmonicTone (x, n, hz (45) * (ch == 0 ? 0.999 : 1.001), 18, 1.3, 0.2, 4.0, rng, 0.5f);
                addHarmonicTone (x, n, hz (52), 12, 1.5, 0.27, 5.0, rng, 0.3f);
                addPartials (x, n, hz (76), { { 1.0, 0.05f, 4.0 }, { 2.0, 0.03f, 3.0 } }, 0.4, rng);
                OnePoleLowpass lp;
                lp.setCutoff (1800.0);
                for (int i = 0; i < n; ++i)
                    x[i] = lp.process (x[i]);
            }
        }));

        // Two bowed strings a fifth apart (F and C), bow noise on each.
        out.push_back (makeLoop ("P02_cathedral_bowed_fifth_F2_LOOP.wav", 2, 0.6, 3.0, 41, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (21u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                addHarmonicTone (x, n, hz (41), 40, 1.1, 4.8, 9.0, rng, 0.45f);
                addHarmonicTone (x, n, hz (48), 30, 1.1, 5.3, 8.0, rng, 0.35f);
                addBreathingNoise (x, n, rng, 900.0, 0.6, 0.7, 1.5, 0.05f);
                Svf body;
                body.set (1400.0, 0.7);
                for (int i = 0; i < n; ++i)
                {
                    body.process (x[i]);
                    x[i] = body.lp;
                }
            }
        }));

        // Santur: a course of two slightly detuned strings struck together.
        out.push_back (makeOneShot ("P03_tarafs_santur_pluck_D3.wav", 1, 2.4, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (31u);
            auto* x = b.getWritePointer (0);
            addPluck (x, b.getNumSamples(), hz (50), 0.8f, 2.2, rng, 0.6f);
            addPluck (x, b.getNumSamples(), hz (50) * 1.0025, 0.75f, 2.0, rng, 0.5f);
        }));

        // Sub drone on E with its lower octave and a slow swell.
        out.push_back (makeLoop ("P04_tectonic_sub_E2_LOOP.wav", 1, 0.4, 3.0, 40, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (41u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            for (int i = 0; i < n; ++i)
            {
                const double t = i / sr;
                const double swell = 0.8 + 0.2 * std::sin (twoPi * 0.5 * t);
                // Assigns rather than adds: the swell moves between 0.6 and 1.0 at 0.5 Hz over
                // three sines.
                x[i] = (float) (swell * (0.7 * std::sin (twoPi * hz (40) * t) + 0.45 * std::sin (twoPi * hz (28) * t)
                                         + 0.12 * std::sin (twoPi * hz (52) * t + 0.3)));
            }
            addBreathingNoise (x, n, rng, 120.0, 0.5, 0.33, 2.0, 0.08f);
        }));

        // Water drop: a sine that falls from above, settles on the note from just below and dies quickly.
        out.push_back (makeOneShot ("P05_pulse_garden_drop_C4.wav", 1, 0.7, [] (juce::AudioBuffer<float>& b)
        {
            auto* x = b.getWritePointer (0);
            double phase = 0.0;
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const double t = i / sr;
                // Pitch starts near 1.536 times the note. The 12 ms term falls away first, leaving
                // the slower 50 ms term to approach the note from below.
                const double f = hz (60) * (1.0 + 0.6 * std::exp (-t / 0.012)) * (1.0 - 0.04 * std::exp (-t / 0.05));
                phase += twoPi * f / sr;
                // 120 ms exponential decay with a 2 ms linear attack.
                x[i] = (float) (std::sin (phase) * std::exp (-t / 0.12) * juce::jmin (1.0, t / 0.002));
            }
        }));

        // Minor chord stab through a closing low-pass.
        out.push_back (makeOneShot ("P06_dub_cells_stab_C4.wav", 1, 0.9, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (61u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            for (int note : { 60, 63, 67 })
                addHarmonicTone (x, n, hz (note), 24, 1.0, 0.0, 0.0, rng, 0.3f);
            Svf filter;
            for (int i = 0; i < n; ++i)
            {
                const double t = i / sr;
                // Retuned every 16 samples: the cutoff closes from 4300 Hz toward 300 Hz with an
                // 80 ms time constant.
                if ((i & 15) == 0)
                    filter.set (300.0 + 4000.0 * std::exp (-t / 0.08), 1.8);
                filter.process (x[i]);
                x[i] = filter.lp * (float) (std::exp (-t / 0.25) * juce::jmin (1.0, t / 0.003));
            }
        }));

        // Plucked bell: a bright string with bell partials over it.
        out.push_back (makeOneShot ("P07_umber_bell_pluck_G4.wav", 1, 2.2, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (71u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            addPluck (x, n, hz (67), 0.6f, 1.6, rng, 0.6f);
            addPartials (x, n, hz (67), { { 1.0, 0.35f, 1.8 }, { 2.76, 0.18f, 0.9 }, { 5.4, 0.1f, 0.5 }, { 8.93, 0.05f, 0.3 } }, 0.001, rng);
        }));

        // Woodblock: two damped resonances and a click.
        out.push_back (makeOneShot ("P08_slow_machine_woodblock.wav", 1, 0.45, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (81u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            addPartials (x, n, 880.0, { { 1.0, 0.8f, 0.045 }, { 2.57, 0.35f, 0.025 }, { 4.1, 0.12f, 0.012 } }, 0.0005, rng);
            Svf click;
            click.set (3000.0, 1.2);
            // A 6 ms burst of band-passed noise that fades linearly to zero.
            for (int i = 0; i < samples (0.006); ++i)
            {
                click.process (rng.white());
                x[i] += 0.5f * click.bp * (1.0f - (float) i / (float) samples (0.006));
            }
        }));

        // Stream: bubbling band-passed noise with glassy sparkles.
        out.push_back (makeLoop ("P09_river_glass_stream_LOOP.wav", 2, 0.4, 3.0, 60, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (91u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                addBreathingNoise (x, n, rng, 1200.0, 0.8, 1.7, 3.0, 0.5f);
                addBreathingNoise (x, n, rng, 400.0, 0.5, 0.6, 1.2, 0.35f);
                for (int k = 0; k < 40; ++k)
                {
                    // uniform() can reach 1, so start is at most n - 0.3 s and each sparkle fits
                    // in the buffer.
                    const int start = (int) (rng.uniform() * (float) (n - samples (0.3)));
                    // (int) (uniform x 10) gives 0 to 10, so the notes run from 76 to 96 in even
                    // steps.
                    const double f = hz (76 + 2 * (int) (rng.uniform() * 10.0f));
                    for (int i = 0; i < samples (0.3); ++i)
                        x[start + i] += 0.05f * (float) (std::sin (twoPi * f * i / sr) * std::exp (-i / (0.06 * sr)));
                }
            }
        }));

        // Knock on driftwood: a hollow low body and a dry attack.
        out.push_back (makeOneShot ("P10_driftwood_knock_A2_rr1.wav", 1, 0.6, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (101u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            addPartials (x, n, hz (45), { { 1.0, 0.9f, 0.12 }, { 2.3, 0.4f, 0.05 }, { 3.9, 0.25f, 0.03 }, { 6.1, 0.1f, 0.015 } }, 0.001, rng);
            Svf knock;
            knock.set (1500.0, 0.9);
            for (int i = 0; i < samples (0.015); ++i)
            {
                knock.process (rng.white());
                // A 15 ms noise burst with a 4 ms exponential decay.
                x[i] += 0.6f * knock.bp * std::exp (-(float) i / (float) samples (0.004));
            }
        }));

        // Wind through paper: slowly sweeping band-passed noise.
        out.push_back (makeLoop ("P11_paper_wind_drone_LOOP.wav", 2, 0.5, 3.0, 60, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (111u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                addBreathingNoise (x, n, rng, 700.0, 1.2, 0.23, 4.0, 0.6f);
                addBreathingNoise (x, n, rng, 2500.0, 0.7, 0.41, 6.0, 0.25f);
                addHarmonicTone (x, n, hz (57), 4, 2.0, 0.1, 3.0, rng, 0.03f);
            }
        }));

        // Ember spark: crackles and a rising chirp.
        out.push_back (makeOneShot ("P12_ember_spark_rr1.wav", 1, 0.55, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (121u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            Svf crackle;
            crackle.set (5000.0, 2.0);
            for (int i = 0; i < n; ++i)
            {
                const float t = (float) i / (float) n;
                // The impulse threshold rises over the buffer, so crackles thin out from about
                // 0.65% of samples at the start to 0.25% at the end.
                const float impulse = rng.uniform() > 0.9975f - 0.004f * (1.0f - t) ? rng.white() : 0.0f;
                crackle.process (impulse * 4.0f);
                x[i] += crackle.bp * (1.0f - t);
            }
            double phase = 0.0;
            for (int i = 0; i < samples (0.12); ++i)
            {
                // Chirp sweeps linearly from 2000 Hz to 5000 Hz over 0.12 s, decaying with a 30 ms
                // time constant.
                phase += twoPi * (2000.0 + 3000.0 * i / (0.12 * sr)) / sr;
                x[i] += 0.2f * (float) (std::sin (phase) * std::exp (-i / (0.03 * sr)));
            }
        }));

        // Glass tone with a soft attack (a marked region of a longer take).
        out.push_back (makeOneShot ("P13_glass_C5 - Marker #2.wav", 1, 1.6, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (131u);
            addPartials (b.getWritePointer (0), b.getNumSamples(), hz (72),
                         { { 1.0, 0.8f, 1.4 }, { 2.0, 0.2f, 0.9 }, { 2.92, 0.12f, 0.6 }, { 4.16, 0.06f, 0.4 } }, 0.03, rng);
        }));

        // Glass harp bell: a struck glass with a plucked edge.
        out.push_back (makeOneShot ("P13_harp_of_glass_bell_C5.wav", 1, 2.5, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (132u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            addPartials (x, n, hz (72), { { 1.0, 0.7f, 2.2 }, { 2.32, 0.25f, 1.2 }, { 4.25, 0.15f, 0.7 }, { 6.63, 0.08f, 0.4 }, { 9.38, 0.04f, 0.25 } }, 0.001, rng);
            addPluck (x, n, hz (72), 0.9f, 0.8, rng, 0.25f);
        }));

        // Steel bell: minor-third bell spectrum.
        out.push_back (makeOneShot ("P15_lydian_steel_bell_C4.wav", 1, 3.0, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (151u);
            addPartials (b.getWritePointer (0), b.getNumSamples(), hz (60),
                         { { 0.5, 0.35f, 2.8 }, { 1.0, 0.7f, 2.2 }, { 1.19, 0.35f, 1.6 }, { 1.5, 0.25f, 1.3 }, { 2.0, 0.3f, 1.1 },
                           { 2.52, 0.12f, 0.7 }, { 3.01, 0.08f, 0.5 }, { 4.06, 0.05f, 0.35 } }, 0.001, rng);
        }));

        // Handpan: fundamental, octave and twelfth tuned into the note, soft mallet.
        out.push_back (makeOneShot ("P16_kurd_handpan_C3.wav", 1, 2.6, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (161u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            addPartials (x, n, hz (48), { { 1.0, 0.8f, 1.9 }, { 2.0, 0.4f, 1.3 }, { 3.0, 0.2f, 0.9 }, { 1.003, 0.25f, 1.7 }, { 4.02, 0.06f, 0.5 } }, 0.004, rng);
            // A 3.3 Hz amplitude wobble of plus or minus 15%.
            for (int i = 0; i < n; ++i)
                x[i] *= 1.0f + 0.15f * (float) std::sin (twoPi * 3.3 * i / sr);
        }));

        // Glass shard: many short inharmonic partials and a hiss.
        out.push_back (makeOneShot ("P18_glass_vermin_shard.wav", 1, 0.8, [] (juce::AudioBuffer<float>& b)
        {
            Rng rng (181u);
            auto* x = b.getWritePointer (0);
            const int n = b.getNumSamples();
            std::vector<Partial> shards;
            for (int k = 0; k < 14; ++k)
                shards.push_back ({ 1.0 + 0.87 * k + 0.31 * rng.uniform(), 0.25f / (1.0f + 0.3f * (float) k), 0.05 + 0.3 * rng.uniform() });
            addPartials (x, n, 1900.0, shards, 0.0005, rng);
            Svf hiss;
            hiss.set (7000.0, 0.8);
            for (int i = 0; i < n; ++i)
            {
                hiss.process (rng.white());
                // The high-pass output with a 40 ms decay.
                x[i] += 0.2f * hiss.high * (float) std::exp (-i / (0.04 * sr));
            }
        }));

        // Dark tide: a low cluster under a rumbling undertow.
        out.push_back (makeLoop ("P19_black_tide_drone_LOOP.wav", 2, 0.5, 3.0, 33, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (191u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                addHarmonicTone (x, n, hz (33) * (ch == 0 ? 1.0 : 1.002), 30, 1.2, 0.13, 6.0, rng, 0.5f);
                addHarmonicTone (x, n, hz (40), 20, 1.4, 0.17, 7.0, rng, 0.3f);
                addBreathingNoise (x, n, rng, 180.0, 0.6, 0.29, 1.5, 0.25f);
                OnePoleLowpass lp;
                lp.setCutoff (600.0);
                for (int i = 0; i < n; ++i)
                    x[i] = lp.process (x[i]);
            }
        }));

        // Whole-tone pad: four notes a tone apart, slow attack.
        out.push_back (makeOneShot ("P20_whole_tone_wraith_pad_C4.wav", 2, 3.0, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (201u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                for (int note : { 60, 62, 64, 66 })
                    addHarmonicTone (x, n, hz (note) * (ch == 0 ? 0.9985 : 1.0015), 10, 1.6, 0.3, 6.0, rng, 0.25f);
                // A 0.9 s linear fade-in, applied after all the notes are summed.
                for (int i = 0; i < n; ++i)
                    x[i] *= (float) juce::jmin (1.0, i / (0.9 * sr));
            }
        }));

        // Edited textures (FLAC): tide, cinders, static and mist.
        out.push_back (makeOneShot ("SOMBREL EDIT (2).flac", 2, 3.0, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (1002u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                addBreathingNoise (x, n, rng, 500.0, 1.0, 0.33, 0.8, 0.6f);
                addHarmonicTone (x, n, hz (50), 6, 1.8, 0.2, 4.0, rng, 0.15f);
                for (int i = 0; i < n; ++i)
                    x[i] *= 0.55f + 0.45f * (float) std::sin (twoPi * 0.4 * i / sr + ch);
            }
        }));

        out.push_back (makeOneShot ("SOMBREL EDIT (58).flac", 2, 2.5, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (1058u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                Svf crackle;
                crackle.set (3500.0, 1.5);
                for (int i = 0; i < n; ++i)
                {
                    // About 0.3% of samples carry an impulse, which rings the band-pass.
                    crackle.process (rng.uniform() > 0.997f ? rng.white() * 5.0f : 0.0f);
                    x[i] += crackle.bp;
                }
                addHarmonicTone (x, n, hz (45), 8, 1.5, 0.15, 5.0, rng, 0.12f);
            }
        }));

        out.push_back (makeOneShot ("SOMBREL EDIT (7).flac", 2, 2.0, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (1007u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                OnePoleLowpass soft;
                soft.setCutoff (2500.0);
                for (int i = 0; i < b.getNumSamples(); ++i)
                    x[i] = soft.process (rng.white()) * (0.7f + 0.3f * (float) std::sin (twoPi * 0.7 * i / sr));
            }
        }));

        out.push_back (makeOneShot ("SOMBREL EDIT (9).flac", 2, 3.0, [] (juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Rng rng (1009u + (juce::uint32) ch);
                auto* x = b.getWritePointer (ch);
                const int n = b.getNumSamples();
                // Akebono: D E F A Bb.
                for (int note : { 62, 64, 65, 69, 70 })
                    addPartials (x, n, hz (note), { { 1.0, 0.2f, 3.0 }, { 2.0, 0.05f, 2.0 } }, 0.6, rng);
                addBreathingNoise (x, n, rng, 3000.0, 0.5, 0.2, 1.0, 0.08f);
            }
        }));

        return out;
    }

    juce::MemoryBlock encode (const RenderedSample& s)
    {
        juce::MemoryBlock block;
        // The codec follows the file extension: FLAC for .flac, WAV otherwise.
        const bool flac = s.fileName.endsWithIgnoreCase (".flac");
        std::unique_ptr<juce::AudioFormat> format;
        if (flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        juce::StringPairArray metadata;
        // Loop metadata is written only for samples with a non-negative loopStart. These keys are
        // the ones WavAudioFormat turns into a sample-loop chunk.
        if (s.loopStart >= 0)
        {
            metadata.set ("NumSampleLoops", "1");
            metadata.set ("Loop0Identifier", "0");
            metadata.set ("Loop0Type", "0");
            metadata.set ("Loop0Start", juce::String (s.loopStart));
            metadata.set ("Loop0End", juce::String (s.loopEnd));
            metadata.set ("Loop0Fraction", "0");
            metadata.set ("Loop0PlayCount", "0");
            metadata.set ("MidiUnityNote", juce::String (s.unityNote));
        }

        {
            // The stream writes into block from its start instead of appending.
            auto* stream = new juce::MemoryOutputStream (block, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream, sr, (unsigned int) s.audio.getNumChannels(),
                                                                                       16, metadata, 0));
            // When no writer is created the stream was not handed over, so it is deleted here and
            // an empty block is returned.
            if (writer == nullptr)
            {
                delete stream;
                return {};
            }
            // The inner scope destroys the writer before block is returned, so the writer finishes
            // writing and releases the stream first.
            writer->writeFromAudioSampleBuffer (s.audio, 0, s.audio.getNumSamples());
        }
        return block;
    }
}

namespace SampleSynth
{
std::vector<RenderedSample> renderAll()
{
    // Every sample is rendered before any is encoded. An encoding failure leaves that sample's
    // encoded block empty and does not stop the rest.
    auto all = renderSamples();
    for (auto& s : all)
        s.encoded = encode (s);
    return all;
}
}
