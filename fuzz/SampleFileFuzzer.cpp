// Feeds arbitrary files to the sample decoder and the loop-point readers. Neither may crash,
// hang, read out of bounds or allocate beyond what the file can hold; whatever decodes must be
// finite, at most two channels and no longer than the file can hold. Ogg and FLAC inputs are
// mutated with awareness of their pages and frames, so that mutants keep right checksums.
#include "engine/texture/SampleFileDecoder.h"
#include "engine/texture/SampleLoopReader.h"
#include "support/FlacMutator.h"
#include "support/OggMutator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate (std::uint8_t* data, std::size_t size, std::size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed);
extern "C" std::size_t LLVMFuzzerCustomCrossOver (const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                                  std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned int seed);

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

bool startsWith (const std::uint8_t* data, std::size_t size, const char* magic)
{
    return size >= 4 && std::memcmp (data, magic, 4) == 0;
}

std::size_t copyOut (const fuzzfiles::Bytes& bytes, std::uint8_t* data, std::size_t maxSize)
{
    const auto n = std::min (bytes.size(), maxSize);
    std::memcpy (data, bytes.data(), n);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SampleFileDecoder decoder;
    SampleFileDecoder::Decoded out;
    juce::MemoryInputStream contents (data, size, false);
    const bool decoded = decoder.decode (contents, out).wasOk();

    if (decoded)
    {
        const int frames = out.audio.getNumSamples();
        check (out.audio.getNumChannels() >= 1 && out.audio.getNumChannels() <= 2);
        check (frames > 0 && frames <= SampleFileDecoder::kMaxFrames);
        check ((juce::int64) frames <= (juce::int64) size * SampleFileDecoder::kMaxFramesPerCompressedByte);
        for (int ch = 0; ch < out.audio.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                check (std::abs (out.audio.getSample (ch, i)) <= SampleFileDecoder::kMaxMagnitude);
    }

    const int length = decoded ? out.audio.getNumSamples() : 1 + (int) (size % 100000);
    for (auto* read : { &readWavLoopPoints, &readAiffLoopPoints })
    {
        juce::MemoryInputStream in (data, size, false);
        const auto loop = read (in, length);
        check (loop.start == -1 ? loop.end == -1 : (loop.isValid() && loop.end <= length));
    }
    return 0;
}

// Ogg and FLAC mostly through their own mutators; otherwise libFuzzer's, after which the
// checksums are made right again so that the change is not simply skipped.
extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    const bool ogg = startsWith (data, size, "OggS"), flac = startsWith (data, size, "fLaC");
    fuzzfiles::FuzzRandom random (seed);
    const fuzzfiles::Bytes input (data, data + size);

    if ((ogg || flac) && ! random.oneIn (4))
    {
        const auto mutant = ogg ? fuzzfiles::OggMutator (seed).mutate (input) : fuzzfiles::FlacMutator (seed).mutate (input);
        if (mutant != input && ! mutant.empty())
            return copyOut (mutant, data, maxSize);
    }

    const auto n = LLVMFuzzerMutate (data, size, maxSize);
    fuzzfiles::Bytes mutant (data, data + n);
    if (ogg)
        fuzzfiles::fixOggChecksums (mutant);
    else if (flac)
        fuzzfiles::fixFlacChecksums (mutant);
    return copyOut (mutant, data, maxSize);
}

// Two Oggs make a chain; anything else is spliced, the first one's head onto the second one's tail.
extern "C" std::size_t LLVMFuzzerCustomCrossOver (const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                                  std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned int seed)
{
    fuzzfiles::FuzzRandom random (seed);
    fuzzfiles::Bytes first (data1, data1 + size1), second (data2, data2 + size2);

    if (startsWith (data1, size1, "OggS") && startsWith (data2, size2, "OggS"))
    {
        const auto serial = (std::uint32_t) random.next();
        const auto link = fuzzfiles::withSerial (second, serial);
        first.insert (first.end(), link.begin(), link.end());
        return copyOut (first, out, maxOutSize);
    }

    first.resize (random.below (size1 + 1));
    first.insert (first.end(), second.begin() + (long) random.below (size2 + 1), second.end());
    if (startsWith (first.data(), first.size(), "OggS"))
        fuzzfiles::fixOggChecksums (first);
    else if (startsWith (first.data(), first.size(), "fLaC"))
        fuzzfiles::fixFlacChecksums (first);
    return copyOut (first, out, maxOutSize);
}
