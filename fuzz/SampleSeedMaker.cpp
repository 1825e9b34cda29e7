// Writes the fuzzer's seed corpus: small honest files of every format the sample decoder reads,
// the same bytes on every run. With --mutants it writes mutants of one kind instead, to count
// how many of them a build survives.
//   sombrel_sample_seeds <folder>
//   sombrel_sample_seeds --mutants ogg|flac <kind name|all> <count> <seed> <folder>
//   sombrel_sample_seeds --chains <folder>   (every pair of links of 1, 2, 6 channels and
//                                             22.05, 44.1, 48 kHz)
#include "support/FlacMutator.h"
#include "support/HonestSampleFiles.h"
#include "support/OggMutator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace fuzzfiles;

// Built with AddressSanitizer alongside the fuzzer: libvorbisenc 1.3.7 leaks a setup block
// per encoder, which would otherwise turn every run into a failure.
extern "C" const char* __asan_default_options();
// AddressSanitizer reads this hook at startup for its default options; only leak detection is
// turned off, and every other check stays on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace
{
// Writes the bytes to folder/name in binary mode. An empty byte string counts as a failure even
// though the stream has already created an empty file, so a generator that produced nothing is
// reported instead of being passed off as a seed.
bool save (const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out (folder + "/" + name, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    if (! out || bytes.empty())
    {
        std::fprintf (stderr, "could not write %s/%s\n", folder.c_str(), name.c_str());
        return false;
    }
    return true;
}

// Writes 23 files: six formats for each of the three layouts, then two extra FLACs and three
// chains.
bool writeSeeds (const std::string& folder)
{
    bool ok = true;
    const ToneSpec layouts[] = { { 1, 22050, 2205 }, { 2, 44100, 4410 }, { 6, 48000, 2400 } };

    for (const auto& spec : layouts)
    {
        const auto tag = std::to_string (spec.channels) + "ch-" + std::to_string (spec.sampleRate);
        // save comes before && ok so that one failed write does not short-circuit the rest: every
        // file is attempted, and ok only records whether any of them failed.
        ok = save (folder, tag + ".wav", wavTone (spec)) && ok;
        ok = save (folder, tag + ".rf64.wav", rf64Tone (spec)) && ok;
        ok = save (folder, tag + ".aif", aiffTone (spec)) && ok;
        ok = save (folder, tag + ".aifc", aifcTone (spec)) && ok;
        ok = save (folder, tag + ".flac", flacTone (spec)) && ok;
        ok = save (folder, tag + ".ogg", oggVorbisTone (spec, 1)) && ok;
    }

    ok = save (folder, "2ch-44100-24bit.flac", flacTone (layouts[1], 24, 576)) && ok;
    auto unknownLength = flacTone (layouts[1]);
    ok = save (folder, "2ch-44100-unknown-length.flac", FlacMutator (0).mutate (unknownLength, FlacMutation::unknownLength)) && ok;

    // Chains: links alike, a channel drop, a rate change.
    ok = save (folder, "chain-2ch-2ch.ogg", joined ({ oggVorbisTone (layouts[1], 1), oggVorbisTone (layouts[1], 2) })) && ok;
    // Here the second link has one channel instead of two; the next line keeps two channels and
    // changes the rate to 22.05 kHz.
    ok = save (folder, "chain-2ch-1ch.ogg", joined ({ oggVorbisTone (layouts[1], 1), oggVorbisTone ({ 1, 44100, 4410 }, 2) })) && ok;
    ok = save (folder, "chain-44100-22050.ogg", joined ({ oggVorbisTone (layouts[1], 1), oggVorbisTone ({ 2, 22050, 2205 }, 2) })) && ok;
    return ok;
}

// Every ordered pair of the three channel counts and three rates, including pairs of identical
// links: 3 × 3 × 3 × 3 = 81 files, for example chain-1ch-22050-then-6ch-48000.ogg.
bool writeChains (const std::string& folder)
{
    bool ok = true;
    for (int firstChannels : { 1, 2, 6 })
        for (int firstRate : { 22050, 44100, 48000 })
            for (int secondChannels : { 1, 2, 6 })
                for (int secondRate : { 22050, 44100, 48000 })
                {
                    const ToneSpec first { firstChannels, firstRate, firstRate / 10 }, second { secondChannels, secondRate, secondRate / 10 };
                    const auto name = "chain-" + std::to_string (firstChannels) + "ch-" + std::to_string (firstRate) + "-then-"
                                    + std::to_string (secondChannels) + "ch-" + std::to_string (secondRate) + ".ogg";
                    ok = save (folder, name, joined ({ oggVorbisTone (first, 1), oggVorbisTone (second, 2) })) && ok;
                }
    return ok;
}

// Accepts the kind name if it matches nameOf for any kind from 0 to Kind::count − 1, or if it is
// "all". Then it writes count mutants of the one honest file, each with a kind drawn at random
// when the name is "all".
template <typename Mutator, typename Kind>
bool writeMutants (const Bytes& honest, const std::string& kindName, int count, std::uint64_t seed, const std::string& folder,
                   const char* extension)
{
    Mutator mutator (seed);
    bool any = false;
    for (int k = 0; k < (int) Kind::count; ++k)
        any = any || kindName == nameOf ((Kind) k);
    if (! any && kindName != "all")
    {
        std::fprintf (stderr, "no mutation called \"%s\"\n", kindName.c_str());
        return false;
    }

    for (int i = 0; i < count; ++i)
    {
        // The draw happens for every mutant, even when a name fixes the kind, so the mutator's
        // random source is used up the same way in both modes before mutate runs.
        auto kind = (Kind) mutator.randomSource().below ((std::size_t) Kind::count);
        for (int k = 0; k < (int) Kind::count && kindName != "all"; ++k)
            if (kindName == nameOf ((Kind) k))
                kind = (Kind) k;
        char name[64];
        std::snprintf (name, sizeof (name), "mutant-%05d%s", i, extension);
        // Unlike writeSeeds, this stops at the first mutant that fails to save or comes out empty.
        if (! save (folder, name, mutator.mutate (honest, kind)))
            return false;
    }
    return true;
}
} // namespace

// Chooses the mode by argument count and first argument. Any other shape, including --mutants with
// a format other than ogg or flac, ends at the usage text.
int main (int argc, char** argv)
{
    if (argc == 2)
        return writeSeeds (argv[1]) ? 0 : 1;

    if (argc == 3 && std::strcmp (argv[1], "--chains") == 0)
        return writeChains (argv[2]) ? 0 : 1;

    if (argc == 7 && std::strcmp (argv[1], "--mutants") == 0)
    {
        const std::string format = argv[2];
        // atoi and strtoull give 0 for text that is not a number. A count of 0 writes nothing and
        // still succeeds, and a seed of 0 is used as given.
        const int count = std::atoi (argv[4]);
        const auto seed = (std::uint64_t) std::strtoull (argv[5], nullptr, 10);
        const ToneSpec stereo { 2, 44100, 4410 };

        if (format == "ogg")
            return writeMutants<OggMutator, OggMutation> (oggVorbisTone (stereo, 1), argv[3], count, seed, argv[6], ".ogg") ? 0 : 1;
        if (format == "flac")
            return writeMutants<FlacMutator, FlacMutation> (flacTone (stereo), argv[3], count, seed, argv[6], ".flac") ? 0 : 1;
    }

    // Usage errors exit with 2; write failures exit with 1.
    std::fprintf (stderr, "usage: %s <folder>\n       %s --mutants ogg|flac <kind name|all> <count> <seed> <folder>\n"
                          "       %s --chains <folder>\n", argv[0], argv[0], argv[0]);
    return 2;
}
