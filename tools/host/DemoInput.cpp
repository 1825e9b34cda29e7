/*
 * Builds a fixed stereo test signal by summing four Karplus-Strong plucks and one swept-sine drum
 * into a cleared seven-second buffer. Each helper adds from its start time and cuts its length at
 * the buffer's end. All of them draw noise from one seeded generator passed by reference, so the
 * order of the calls fixes the noise and every run gives identical audio.
 */
#include "DemoInput.h"

#include <cmath>

namespace sombrel::host
{
namespace
{
    // Karplus-Strong pluck: a noise burst circulating in an averaging delay loop.
    void addPluck (juce::AudioBuffer<float>& buffer, double sampleRate, double startSeconds,
                   double frequencyHz, float gain, juce::Random& random)
    {
        // The delay length in samples sets the pitch: at 44100 Hz, 130.81 Hz gives 337. The floor
        // of 2 keeps index and next apart.
        const auto period = juce::jmax (2, (int) std::lround (sampleRate / frequencyHz));
        std::vector<float> loop ((size_t) period);

        for (auto& s : loop)
            s = random.nextFloat() * 2.0f - 1.0f;

        const auto start = (int) (startSeconds * sampleRate);
        const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (1.5 * sampleRate));

        for (int i = 0; i < length; ++i)
        {
            // Each sample is output before its slot is replaced by the damped average with its
            // neighbour, so the noise smooths and fades on every pass round the loop.
            const auto index = (size_t) (i % period);
            const auto next = (size_t) ((i + 1) % period);
            const auto sample = loop[index];
            loop[index] = 0.996f * 0.5f * (loop[index] + loop[next]);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addSample (ch, start + i, gain * sample * (ch == 0 ? 1.0f : 0.8f));
        }
    }

    // A kick-like thump with a noise snap on top.
    void addDrum (juce::AudioBuffer<float>& buffer, double sampleRate, double startSeconds, juce::Random& random)
    {
        const auto start = (int) (startSeconds * sampleRate);
        const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (0.4 * sampleRate));
        double phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            // Pitch falls from 170 Hz toward 50 Hz. Phase is accumulated rather than computed as
            // frequency times t, so the sweep stays continuous.
            const auto frequency = 50.0 + 120.0 * std::exp (-t * 30.0);
            phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
            const auto body = std::sin (phase) * std::exp (-t * 9.0);
            const auto snap = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 60.0);
            const auto sample = (float) (0.6 * body + 0.3 * snap);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addSample (ch, start + i, sample);
        }
    }
} // namespace

juce::AudioBuffer<float> makeDemoInput (double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, (int) (7.0 * sampleRate));
    // Cleared because both helpers only add into it.
    buffer.clear();
    juce::Random random (20261212);

    const double notesHz[] = { 130.81, 196.00, 261.63, 311.13 };
    for (int n = 0; n < 4; ++n)
        addPluck (buffer, sampleRate, 0.1 + 0.45 * n, notesHz[n], 0.5f, random);

    addDrum (buffer, sampleRate, 2.2, random);
    return buffer;
}
} // namespace sombrel::host
