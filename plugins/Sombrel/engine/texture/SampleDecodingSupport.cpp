/*
 * Helpers shared by the format decoders. sanitise turns non-finite samples into zero and clamps
 * the rest to plus or minus kMaxMagnitude. allocate and resize report a failed allocation as false
 * instead of letting the exception escape. The check functions test what a compressed stream's
 * header announces, layout first, before any memory is set aside for it.
 */
#include "engine/texture/SampleDecodingSupport.h"

#include <cmath>
#include <new>

namespace sampledecoding
{
juce::Result fail (const juce::String& why) { return juce::Result::fail (why); }

float sanitise (float x)
{
    return std::isfinite (x) ? juce::jlimit (-SampleFileDecoder::kMaxMagnitude, SampleFileDecoder::kMaxMagnitude, x) : 0.0f;
}

void sanitiseAll (juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* d = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            d[i] = sanitise (d[i]);
    }
}

bool allocate (juce::AudioBuffer<float>& buffer, int channels, int frames)
{
    try
    {
        // Old content is not kept and the new space is cleared, so a stream that ends early leaves
        // silence rather than stale memory.
        buffer.setSize (channels, frames, false, true, false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool resize (juce::AudioBuffer<float>& buffer, juce::int64 frames)
{
    try
    {
        // Existing samples are kept and nothing is cleared, for growing or trimming a buffer
        // already partly filled.
        buffer.setSize (buffer.getNumChannels(), (int) frames, true, false, false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Room made at first: a header promising more per byte than this is believed only as far as
// the audio really comes.
constexpr juce::int64 kFramesPerCompressedByteAtFirst = 64;

juce::int64 framesAtFirst (juce::int64 fileBytes)
{
    // For example a 100,000-byte file gets room for 6,400,000 frames at first, and a 10-byte file
    // is raised to one block of 8192.
    return juce::jmax ((juce::int64) kCompressedBlockFrames, fileBytes * kFramesPerCompressedByteAtFirst);
}

juce::Result checkCompressedLayout (int channels, double sampleRate, const SampleFileDecoder::Limits& limits)
{
    if (channels < 1 || channels > limits.maxFileChannels)
        return fail ("unsupported channel count " + juce::String (channels));
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (! (sampleRate >= SampleFileDecoder::kMinSampleRateHz && sampleRate <= SampleFileDecoder::kMaxSampleRateHz))
        return fail ("unsupported sample rate");

    return juce::Result::ok();
}

juce::Result checkCompressedStream (int channels, double sampleRate, juce::int64 frames, juce::int64 readableBytes,
                                   const SampleFileDecoder::Limits& limits)
{
    if (const auto layout = checkCompressedLayout (channels, sampleRate, limits); layout.failed())
        return layout;
    if (frames <= 0)
        return fail ("the file holds no audio");
    if (const auto length = SampleFileDecoder::checkLength (frames, sampleRate, limits); length.failed())
        return length;
    // For example 1000 readable bytes allow at most 8,192,000 frames.
    if (frames > readableBytes * SampleFileDecoder::kMaxFramesPerCompressedByte)
        return fail ("the header claims more audio than the file holds");

    return juce::Result::ok();
}
} // namespace sampledecoding
