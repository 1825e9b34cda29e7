// Feeds arbitrary bytes to the loop-point readers (from memory) and to the sample decoder
// (as .wav, .aif and .flac files). Neither may crash, hang, read out of bounds or allocate
// beyond what the file can hold; whatever decodes must be finite and at most two channels.
#include "engine/texture/SampleFileDecoder.h"
#include "engine/texture/SampleLoopReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

const juce::File& scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("sombrel-fuzz", "", false);
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The first byte picks a sample length for the loop readers; the rest is the file.
    if (size < 1)
        return 0;
    const int length = 1 + data[0] * 997;
    ++data;
    --size;

    for (auto* read : { &readWavLoopPoints, &readAiffLoopPoints })
    {
        juce::MemoryInputStream in (data, size, false);
        const auto loop = read (in, length);
        check (loop.start == -1 ? loop.end == -1 : (loop.isValid() && loop.end <= length));
    }

    static SampleFileDecoder decoder;
    for (const char* name : { "fuzz.wav", "fuzz.aif", "fuzz.flac" })
    {
        const auto file = scratchFolder().getChildFile (name);
        file.replaceWithData (data, size);

        SampleFileDecoder::Decoded out;
        if (decoder.decode (file, out).failed())
            continue;

        const int frames = out.audio.getNumSamples();
        check (out.audio.getNumChannels() >= 1 && out.audio.getNumChannels() <= 2);
        check (frames > 0 && frames <= SampleFileDecoder::kMaxFrames);
        check ((juce::int64) frames <= (juce::int64) size * SampleFileDecoder::kMaxFramesPerCompressedByte);
        for (int ch = 0; ch < out.audio.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                check (std::isfinite (out.audio.getSample (ch, i)));

        const auto loop = readSampleLoopPoints (file, frames);
        check (loop.start == -1 || (loop.isValid() && loop.end <= frames));
    }
    return 0;
}
