// Mutants of small honest Ogg Vorbis and FLAC files, made with their pages' and frames' checksums
// right so that the damage reaches libvorbis and libFLAC, each decoded as a texture sample is.
// None may crash or hang the decoder; what decodes is finite, within ±16, at most two channels,
// no longer than the file can hold, and decoding it takes memory in proportion to the file.
#include "engine/texture/SampleFileDecoder.h"
#include "engine/texture/SampleLoopReader.h"
#include "support/FlacMutator.h"
#include "support/HonestSampleFiles.h"
#include "support/OggMutator.h"
#include "support/PeakMemory.h"
#include "support/TestAudioFiles.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstring>
#include <unistd.h>

using namespace fuzzfiles;

namespace fuzzfiles
{
// Names the mutation in the test's name, rather than its bytes.
void PrintTo (OggMutation m, std::ostream* out) { *out << nameOf (m); }
void PrintTo (FlacMutation m, std::ostream* out) { *out << nameOf (m); }
} // namespace fuzzfiles

namespace
{
// The files are of tens of kilobytes and hold a second of audio at most: decoding one takes
// well under a megabyte. Room made for what a header claims instead of what comes would
// take more than this.
constexpr double kMaxPeakMiB = 16.0;
// A Vorbis packet decodes to at most half the longest block: 8192 / 2 frames.
constexpr std::uint64_t kMaxFramesPerVorbisPacket = 4096;

// Which mutant was being decoded when a signal ended the process, written from the handler
// itself; the mutant is left in its folder to be replayed.
char crashNote[512] = "";

void sayWhatCrashed (int signal)
{
    if (write (STDERR_FILENO, crashNote, std::strlen (crashNote)) < 0) {}
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

struct FuzzFolder
{
    testfiles::TempFolder tmp;
    SampleFileDecoder decoder;

    FuzzFolder()
    {
        for (int s : { SIGSEGV, SIGFPE, SIGABRT, SIGBUS, SIGILL })
            std::signal (s, sayWhatCrashed);
    }

    // Decodes the bytes as a sample file, checking everything any file must satisfy; the frames
    // decoded, or -1 when the file was refused. `maxFrames` is what the file can hold.
    int decode (const Bytes& bytes, const std::string& what, std::uint64_t maxFrames, const char* extension)
    {
        const auto file = testfiles::write (tmp.dir, juce::String ("mutant") + extension, bytes);
        std::snprintf (crashNote, sizeof (crashNote), "\nCRASHED while decoding %s (%s)\n", what.c_str(),
                       file.getFullPathName().toRawUTF8());

        SampleFileDecoder::Decoded out;
        auto result = juce::Result::ok();
        SampleLoopPoints loop;
        const auto peakMiB = testsupport::peakMiBAbove ([&]
        {
            testsupport::secondsTaken ("decoding " + juce::String (what), [&]
            {
                result = decoder.decode (file, out);
                loop = readSampleLoopPoints (file, result.wasOk() ? out.audio.getNumSamples() : 1000);
            });
        });

        if (peakMiB.has_value())
        {
            EXPECT_LT (*peakMiB, kMaxPeakMiB) << what;
        }
        EXPECT_TRUE (loop.start == -1 || (loop.isValid() && loop.end <= juce::jmax (1000, out.audio.getNumSamples()))) << what;

        if (result.failed())
        {
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << what;
            return -1;
        }

        const auto frames = out.audio.getNumSamples();
        EXPECT_GE (out.audio.getNumChannels(), 1) << what;
        EXPECT_LE (out.audio.getNumChannels(), 2) << what;
        EXPECT_GT (frames, 0) << what;
        EXPECT_LE ((std::uint64_t) frames, maxFrames) << what << " holds at most " << maxFrames << " frames";
        EXPECT_LE ((juce::int64) frames, (juce::int64) bytes.size() * SampleFileDecoder::kMaxFramesPerCompressedByte) << what;
        for (int ch = 0; ch < out.audio.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                if (! (std::abs (out.audio.getSample (ch, i)) <= SampleFileDecoder::kMaxMagnitude))
                {
                    ADD_FAILURE() << what << ": " << out.audio.getSample (ch, i) << " at frame " << i << " of channel " << ch;
                    return frames;
                }
        return frames;
    }

    int decodeOgg (const Bytes& ogg, const std::string& what)
    {
        return decode (ogg, what, oggPacketsIn (ogg) * kMaxFramesPerVorbisPacket, ".ogg");
    }

    int decodeFlac (const Bytes& flac, const std::string& what)
    {
        // STREAMINFO's total samples, when not 0, is as far as the decoder goes.
        auto bound = flacFramesBound (flac);
        if (const auto info = readFlacLayout (flac).streamInfo; info != 0 && info + 18 <= flac.size())
        {
            std::uint64_t total = flac[info + 13] & 0x0fu;
            for (int i = 14; i < 18; ++i)
                total = (total << 8) | flac[info + (size_t) i];
            bound = total != 0 ? std::min (bound, total) : bound;
        }
        return decode (flac, what, bound, ".flac");
    }
};

const std::vector<ToneSpec>& honestLayouts()
{
    static const std::vector<ToneSpec> layouts { { 1, 22050, 2205 }, { 2, 44100, 4410 }, { 6, 48000, 2400 } };
    return layouts;
}

std::string describe (const ToneSpec& spec)
{
    return std::to_string (spec.channels) + " ch at " + std::to_string (spec.sampleRate) + " Hz";
}

constexpr int kMutantsPerKind = 150;

// Mutants of one kind of each honest layout's file, now and then with a second change of any
// kind on top.
template <typename Mutator, typename Kind>
void decodeMutants (Kind kind, const std::function<Bytes (const ToneSpec&)>& honestFile,
                    int (FuzzFolder::*decode) (const Bytes&, const std::string&))
{
    FuzzFolder fuzz;
    std::vector<Bytes> honest;
    for (const auto& spec : honestLayouts())
    {
        honest.push_back (honestFile (spec));
        ASSERT_FALSE (honest.back().empty()) << describe (spec);
    }

    Mutator mutator ((std::uint64_t) kind);
    for (int i = 0; i < kMutantsPerKind; ++i)
    {
        const auto source = (size_t) i % honest.size();
        auto mutant = mutator.mutate (honest[source], kind);
        if (i % 5 == 4)
            mutant = mutator.mutate (mutant);
        (fuzz.*decode) (mutant, std::string (nameOf (kind)) + " mutant " + std::to_string (i) + " of " + describe (honestLayouts()[source]));
    }
}

template <typename Kind>
std::vector<Kind> everyKind()
{
    std::vector<Kind> kinds;
    for (int k = 0; k < (int) Kind::count; ++k)
        kinds.push_back ((Kind) k);
    return kinds;
}

template <typename Kind>
std::string testNameOf (const testing::TestParamInfo<Kind>& info)
{
    auto name = std::string (nameOf (info.param));
    for (auto& c : name)
        c = std::isalnum ((unsigned char) c) ? c : '_';
    return name;
}
} // namespace

class OggMutants : public testing::TestWithParam<OggMutation> {};

TEST_P (OggMutants, DecodeWithinTheFilesBoundsOrAreRefused)
{
    decodeMutants<OggMutator> (GetParam(), [] (const ToneSpec& spec) { return oggVorbisTone (spec, 7); }, &FuzzFolder::decodeOgg);
}

INSTANTIATE_TEST_SUITE_P (SampleFileFuzz, OggMutants, testing::ValuesIn (everyKind<OggMutation>()), testNameOf<OggMutation>);

class FlacMutants : public testing::TestWithParam<FlacMutation> {};

TEST_P (FlacMutants, DecodeWithinTheFilesBoundsOrAreRefused)
{
    // 24-bit stereo besides 16-bit: frames of other depths take other paths through libFLAC.
    decodeMutants<FlacMutator> (GetParam(), [] (const ToneSpec& spec) { return flacTone (spec, spec.channels == 2 ? 24 : 16, 576); },
                                &FuzzFolder::decodeFlac);
}

INSTANTIATE_TEST_SUITE_P (SampleFileFuzz, FlacMutants, testing::ValuesIn (everyKind<FlacMutation>()), testNameOf<FlacMutation>);

TEST (SampleFileFuzz, HonestFilesCutShortDecodeToWhatTheyHold)
{
    FuzzFolder fuzz;
    constexpr int kCuts = 12;

    for (auto spec : honestLayouts())
    {
        spec.frames = spec.sampleRate; // a second, so that there are pages to cut between
        const auto ogg = oggVorbisTone (spec, 7);
        const auto pages = readOggPages (ogg);
        ASSERT_GT (pages.size(), 3u) << describe (spec);

        for (int k = 1; k <= kCuts; ++k)
        {
            const auto cut = ogg.size() * (size_t) k / (kCuts + 1);
            // The last whole page's granule position counts the frames up to its end (the
            // header pages' is 0).
            int holds = -1;
            for (size_t p = 0; p < pages.size() && pages[p].offset + pages[p].size() <= cut; ++p)
                if (pages[p].granule != ~0ull && pages[p].granule > 0)
                    holds = (int) pages[p].granule;

            const auto what = "an Ogg of " + describe (spec) + " cut at byte " + std::to_string (cut) + " of " + std::to_string (ogg.size());
            EXPECT_EQ (fuzz.decodeOgg (Bytes (ogg.begin(), ogg.begin() + (long) cut), what), holds) << what;
        }

        const auto flac = flacTone (spec, 16, 576);
        const auto layout = readFlacLayout (flac);
        ASSERT_GT (layout.frames.size(), 2u) << describe (spec);

        for (int k = 1; k <= kCuts; ++k)
        {
            const auto cut = flac.size() * (size_t) k / (kCuts + 1);
            int whole = 0;
            for (const auto& f : layout.frames)
                whole += f.offset + f.size <= cut ? 1 : 0;
            const int holds = whole == 0 ? -1 : std::min (whole * 576, spec.frames);

            const auto what = "a FLAC of " + describe (spec) + " cut at byte " + std::to_string (cut) + " of " + std::to_string (flac.size());
            EXPECT_EQ (fuzz.decodeFlac (Bytes (flac.begin(), flac.begin() + (long) cut), what), holds) << what;
        }
    }
}

TEST (SampleFileFuzz, ChainsOfHonestLinksDecodeAsTheyHoldOrAreRefused)
{
    FuzzFolder fuzz;
    OggMutator mutator (3000);
    std::vector<ToneSpec> links;
    for (int channels : { 1, 2, 6 })
        for (int rate : { 22050, 44100, 48000 })
            links.push_back ({ channels, rate, rate / 10 });

    for (const auto& first : links)
        for (const auto& second : links)
        {
            // Every channel pair at one rate, every rate pair in stereo.
            if (first.sampleRate != second.sampleRate && (first.channels != 2 || second.channels != 2))
                continue;

            const auto chain = joined ({ oggVorbisTone (first, 1), oggVorbisTone (second, 2) });
            const auto what = "a chain of " + describe (first) + " then " + describe (second);
            const auto frames = fuzz.decodeOgg (chain, what);

            if (first.channels == second.channels && first.sampleRate == second.sampleRate)
            {
                EXPECT_EQ (frames, first.frames + second.frames) << what;
            }
            else if (frames != -1)
            {
                // Taken as a whole only when converted to the first link's layout.
                const auto converted = second.frames * (double) first.sampleRate / second.sampleRate;
                EXPECT_NEAR (frames, first.frames + converted, 0.01 * (first.frames + converted)) << what;
            }

            for (int i = 0; i < 8; ++i)
                fuzz.decodeOgg (mutator.mutate (chain), "mutant " + std::to_string (i) + " of " + what);
        }
}

// Mutants that fail their checksums would be skipped by libogg and libFLAC and test nothing past them.
TEST (SampleFileFuzz, MutantsCarryRightChecksums)
{
    const auto ogg = oggVorbisTone (honestLayouts()[1], 7);
    OggMutator oggMutator (4000);
    for (auto kind : { OggMutation::identificationHeader, OggMutation::setupHeader, OggMutation::setupCodebook,
                       OggMutation::audioPackets, OggMutation::pageBodyInPlace, OggMutation::granulePosition,
                       OggMutation::swapPages, OggMutation::chainedWithItself })
        for (int i = 0; i < 20; ++i)
        {
            const auto mutant = oggMutator.mutate (ogg, kind);
            std::size_t end = 0;
            for (const auto& page : readOggPages (mutant))
            {
                auto bytes = Bytes (mutant.begin() + (long) page.offset, mutant.begin() + (long) (page.offset + page.size()));
                const auto stored = bytes[22] | (bytes[23] << 8) | (bytes[24] << 16) | ((std::uint32_t) bytes[25] << 24);
                std::fill_n (bytes.begin() + 22, 4, 0);
                ASSERT_EQ (stored, oggCrc (bytes.data(), bytes.size())) << nameOf (kind) << " mutant " << i << " at " << page.offset;
                end = page.offset + page.size();
            }
            EXPECT_EQ (end, mutant.size()) << nameOf (kind) << " mutant " << i << ": whole pages to the end";
        }

    const auto flac = flacTone (honestLayouts()[1], 16, 576);
    FlacMutator flacMutator (4001);
    // (A mutated header field may be one no decoder takes for a header, and is not looked for.)
    for (auto kind : { FlacMutation::subframeBytes, FlacMutation::frameLength, FlacMutation::dropFrame,
                       FlacMutation::duplicateFrame, FlacMutation::swapFrames })
        for (int i = 0; i < 20; ++i)
        {
            // Frames are found only where both checksums are right: they must run to the end.
            const auto mutant = flacMutator.mutate (flac, kind);
            const auto layout = readFlacLayout (mutant);
            ASSERT_FALSE (layout.frames.empty()) << nameOf (kind) << " mutant " << i;
            EXPECT_EQ (layout.frames.back().offset + layout.frames.back().size, mutant.size()) << nameOf (kind) << " mutant " << i;
        }
}
