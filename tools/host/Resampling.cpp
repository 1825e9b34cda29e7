/*
 * Changes a buffer's sample rate. The input is copied into a zero-padded buffer, and low-passed
 * forward and backward when the rate drops. Each channel then goes through its own JUCE
 * windowed-sinc interpolator, and the interpolator's delay is cut from the front. resample takes
 * its length from resampledLength, so the two always agree.
 */
#include "Resampling.h"

#include <algorithm>
#include <cmath>

namespace sombrel::host
{
namespace
{
    // A sixteenth-order Butterworth low-pass run forward and backward: steep and phase-free, it
    // keeps what lies above the new Nyquist frequency from folding back when the rate goes down.
    void lowPassBothWays (juce::AudioBuffer<float>& buffer, double sampleRate, double cutoffHz)
    {
        // Eight biquads make the sixteenth order. Section k gets Q = 1/(2 cos((2k-1)π/32)), which
        // is about 0.502 for k=1 and about 5.10 for k=8.
        constexpr int numSections = 8;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            const auto n = buffer.getNumSamples();

            for (int pass = 0; pass < 2; ++pass)
            {
                for (int k = 1; k <= numSections; ++k)
                {
                    const auto q = 1.0 / (2.0 * std::cos ((2 * k - 1) * juce::MathConstants<double>::pi / (4 * numSections)));
                    // A fresh filter for each section and pass starts from zero state.
                    juce::IIRFilter filter;
                    filter.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, cutoffHz, q));
                    filter.processSamples (data, n);
                }

                // Reversing after each pass runs the second pass backward, and the second reversal
                // restores the order. The phase shifts cancel while the magnitude response is
                // applied twice.
                std::reverse (data, data + n);
            }
        }
    }
} // namespace

juce::int64 resampledLength (juce::int64 numFrames, double fromRate, double toRate)
{
    // Rounds up. 10 frames from 48000 Hz to 44100 Hz give ceil(9.1875) = 10.
    return (juce::int64) std::ceil ((double) numFrames * toRate / fromRate);
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const auto speedRatio = fromRate / toRate; // input frames per output frame
    const auto outLength = (int) resampledLength (input.getNumSamples(), fromRate, toRate);
    // The interpolator's latency is in input frames; dividing by speedRatio converts it to output
    // frames.
    const auto delayFrames = (double) juce::WindowedSincInterpolator::getBaseLatency() / speedRatio;
    const auto skip = (int) std::lround (delayFrames);

    // Zeros after the input let the interpolator run out past its delay.
    const auto padding = (int) std::ceil (juce::WindowedSincInterpolator::getBaseLatency()) * 2 + 8;
    juce::AudioBuffer<float> source (input.getNumChannels(), input.getNumSamples() + padding);
    source.clear();

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        source.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    if (toRate < fromRate)
        lowPassBothWays (source, fromRate, 0.45 * toRate);

    // produced has skip extra frames, so that outLength frames remain once the delayed start is
    // dropped.
    juce::AudioBuffer<float> produced (input.getNumChannels(), outLength + skip);
    juce::AudioBuffer<float> output (input.getNumChannels(), outLength);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (speedRatio, source.getReadPointer (ch), produced.getWritePointer (ch),
                              produced.getNumSamples(), source.getNumSamples(), 0);
        output.copyFrom (ch, 0, produced, ch, skip, outLength);
    }

    return output;
}
} // namespace sombrel::host
