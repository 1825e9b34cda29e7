/*
 * Checks that checkVorbisHeaders refuses malformed Vorbis headers with a matching reason and
 * passes honest ones. An honest stereo stream is encoded once. Each HeaderCase changes either raw
 * packet bytes or one field of the setup header, which VorbisSetupFields unpacks into named bit
 * fields and packs again. The check must then fail with a message containing the case's reason.
 * Other tests confirm that honest streams of several layouts pass, that the unpacked fields pack
 * back to identical bytes, and that random byte changes to a checksummed setup page are either
 * refused or decode through libvorbis and vorbisfile.
 */
#include "engine/texture/VorbisHeaderCheck.h"

#include "support/OggVorbisStreams.h"
#include "support/VorbisSetupFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace testfiles;

namespace
{
// Stores the value little-endian, low byte first, as Vorbis header integers are laid out.
void setU32 (juce::MemoryBlock& packet, size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        packet[offset + (size_t) i] = (char) (value >> (8 * i));
}

// Reads four bytes little-endian, the inverse of setU32.
std::uint32_t u32At (const juce::MemoryBlock& packet, size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (std::uint32_t) (std::uint8_t) packet[offset + (size_t) i] << (8 * i);
    return value;
}

// Builds field names in the form used by VorbisSetupFields, such as "book3.dim".
std::string book (std::uint32_t index, const char* field) { return "book" + std::to_string (index) + "." + field; }

// The first codebook for which `wanted` holds.
std::uint32_t findBook (VorbisSetupFields& f, const std::function<bool (std::uint32_t)>& wanted)
{
    // The "books" field holds the codebook count minus one, as Vorbis stores it, so the bound is
    // inclusive.
    for (std::uint32_t b = 0; b <= f.value ("books"); ++b)
        if (wanted (b))
            return b;
    // When no book matches, the failure is recorded and book 0 is returned, so the case still runs
    // and then fails on its reason.
    ADD_FAILURE() << "no such codebook";
    return 0;
}

// The first field of floor 0's classes named `name` that names a codebook ("subbook" 0 names none).
VorbisField& floorClassField (VorbisSetupFields& f, const std::string& name)
{
    // rfind at position 0 is a prefix test. A nonzero value is required because subclass book
    // numbers are stored plus one, and 0 there names no book.
    for (auto& field : f.fields)
        if (field.name.rfind ("floor0.class", 0) == 0 && field.name.find ("." + name) != std::string::npos && field.value != 0)
            return field;
    ADD_FAILURE() << "floor 0 has no " << name;
    // A static placeholder lets a reference be returned after the failure; writing to it leaves
    // the setup unchanged.
    static VorbisField none;
    return none;
}

// The first codebook that a subclass of floor 0 reads.
std::uint32_t floorSubclassBook (VorbisSetupFields& f) { return floorClassField (f, "subbook").value - 1; }

// One header defect: a case sets one of the two change functions, and reason is a substring the
// error message must contain.
struct HeaderCase
{
    const char* name;
    std::function<void (VorbisHeaderPackets&)> changeHeaders;
    std::function<void (VorbisSetupFields&)> changeSetup;
    const char* reason;
};

const std::vector<HeaderCase>& headerCases()
{
    using P = VorbisHeaderPackets;
    using F = VorbisSetupFields;
    // Built once and shared, because each setup case looks up field names in the honest stream's
    // own layout.
    static const std::vector<HeaderCase> cases {
        // The identification header: type, "vorbis", version, channels, rate, three bit rates,
        // the two block size exponents in one byte, the framing bit.
        { "not an identification header", [] (P& p) { p.identification[0] = 2; }, {}, "does not begin with a Vorbis identification" },
        { "no vorbis signature", [] (P& p) { p.identification[6] = 'x'; }, {}, "does not begin with a Vorbis identification" },
        { "version 1", [] (P& p) { p.identification[7] = 1; }, {}, "of version 1" },
        { "0 channels", [] (P& p) { p.identification[11] = 0; }, {}, "names 0 channels" },
        { "rate 0", [] (P& p) { setU32 (p.identification, 12, 0); }, {}, "sample rate of 0" },
        { "short blocks of 32", [] (P& p) { p.identification[28] = (char) ((p.identification[28] & 0xf0) | 5); }, {}, "block sizes of 32 and" },
        { "long blocks of 16384", [] (P& p) { p.identification[28] = (char) ((p.identification[28] & 0x0f) | (14 << 4)); }, {}, "and 16384 samples" },
        { "short blocks longer than long", [] (P& p) { p.identification[28] = (char) (9 | (7 << 4)); }, {}, "block sizes of 512 and 128" },
        { "identification without framing bit", [] (P& p) { p.identification[29] = 0; }, {}, "identification header has no framing bit" },
        { "identification cut short", [] (P& p) { p.identification.setSize (20); }, {}, "identification header is cut short" },

        // The comment header: type, "vorbis", vendor length and string, count, each comment, framing bit.
        { "not a comment header", [] (P& p) { p.comment[0] = 5; }, {}, "comment header is missing" },
        { "vendor longer than the packet", [] (P& p) { setU32 (p.comment, 7, 0xfffffff0); }, {}, "claims a string of 4294967280 bytes" },
        { "more comments than the packet holds",
          [] (P& p) { setU32 (p.comment, 11 + u32At (p.comment, 7), 0x7fffffff); }, {}, "more comments than it holds" },
        { "comment longer than the packet",
          [] (P& p) { setU32 (p.comment, 15 + u32At (p.comment, 7), 1000000); }, {}, "claims a string of 1000000 bytes" },
        { "comment without framing bit",
          [] (P& p) { p.comment[p.comment.getSize() - 1] = 0; }, {}, "comment header has no framing bit" },

        // The setup header, one field changed in an honest one.
        { "not a setup header", [] (P& p) { p.setup[0] = 3; }, {}, "setup header is missing" },
        { "codebook sync lost", {}, [] (F& f) { f[book (1, "sync")].value = 0x424356; }, "lost its codebook sync pattern at codebook 1" },
        { "dimension 0 in a residue 0 cascade",
          {}, [] (F& f) {
              // Residue 0 divides by its books' dimension; a lookup of type 2 has no values then.
              const auto b = f.value ("residue0.book");
              f[book (b, "dim")].value = 0;
              f[book (b, "lookup")].value = 2;
              // Dimension 0 with lookup type 2 leaves no values, so the now unread value fields
              // are removed to keep the remaining fields in step.
              f.erase (book (b, "value"));
              f["residue0.type"].value = 0;
          },
          "has a codebook of dimension 0 (codebook" },
        { "dimension 0 with a lookup of type 1",
          {}, [] (F& f) {
              // Dimension 0 with lookup type 1 is only reachable from a book that already uses
              // type 1; its values are erased because none would be read.
              const auto b = findBook (f, [&] (auto i) { return f.value (book (i, "lookup")) == 1; });
              f[book (b, "dim")].value = 0;
              f.erase (book (b, "value"));
          },
          "dimension 0 with a lookup of type 1" },
        { "dimension 0 in a classification book",
          {}, [] (F& f) { f[book (f.value ("residue0.classbook"), "dim")].value = 0; },
          "dimension 0 (codebook" },
        { "no entries in a floor's subclass book",
          {}, [] (F& f) {
              const auto b = floorSubclassBook (f);
              // With no entries, none of the per-entry fields would be read, so they are erased.
              f[book (b, "entries")].value = 0;
              for (auto name : { "used", "length", "run", "value" })
                  f.erase (book (b, name));
          },
          "codebook with no entries" },
        { "more codewords than the tree holds",
          {}, [] (F& f) {
              // Shortening one codeword length in a complete tree makes the codewords need more
              // room than the tree has, the overfull case.
              for (auto& field : f.fields)
                  if (field.name.find (".length") != std::string::npos && field.value > 0)
                  {
                      --field.value;
                      break;
                  }
          },
          "more codewords than a Huffman tree holds" },
        { "an incomplete tree",
          {}, [] (F& f) {
              // Lengthening one codeword below 20 bits leaves part of the tree unused, the
              // incomplete case.
              for (auto& field : f.fields)
                  if (field.name.find (".length") != std::string::npos && field.value < 20)
                  {
                      ++field.value;
                      break;
                  }
          },
          "incomplete" },
        { "lookup type 3", {}, [] (F& f) { f[book (0, "lookup")].value = 3; }, "lookup type 3" },
        { "lookup values past the packet",
          {}, [] (F& f) {
              // The last codebook given values of 16 bits, more than the rest of the header holds.
              const auto b = f.value ("books");
              // When the last book has no lookup, it is given type 2 with the minimum, delta,
              // value width and sequence fields, of 32, 32, 4 and 1 bits, that type 2 reads.
              if (f.value (book (b, "lookup")) == 0)
              {
                  f[book (b, "lookup")].value = 2;
                  f.insertAfter (book (b, "lookup"), { { book (b, "min"), 32, 0 }, { book (b, "delta"), 32, 0 },
                                                       { book (b, "valuebits"), 4, 0 }, { book (b, "sequence"), 1, 0 } });
              }
              // The value width is stored minus one, so 15 gives 16-bit values.
              f[book (b, "valuebits")].value = 15;
          },
          "cut short in the lookup values of codebook" },
        { "a million entries",
          {}, [] (F& f) {
              // A complete tree of 2^20 codewords of 20 bits, in a handful of bytes.
              const auto b = floorSubclassBook (f);
              // The ordered form replaces the per-entry fields: one start length of 19 (20 bits,
              // stored minus one) and one 21-bit run that covers all 2^20 entries.
              for (auto name : { "sparse", "used", "length", "run", "start" })
                  f.erase (book (b, name));
              f[book (b, "entries")].value = 1u << 20;
              f[book (b, "ordered")].value = 1;
              f.insertAfter (book (b, "ordered"), { { book (b, "start"), 5, 19 }, { book (b, "run"), 21, 1u << 20 } });
          },
          "1048576 entries" },
        { "time domain transform 1", {}, [] (F& f) { f["time"].value = 1; }, "time domain transform other than 0" },
        { "floor type 2", {}, [] (F& f) { f["floor0.type"].value = 2; }, "floor of type 2" },
        { "floor class book beyond the codebooks",
          {}, [] (F& f) { floorClassField (f, "masterbook").value = f.value ("books") + 1; },
          "for the class book of floor 0, but has only" },
        { "floor subclass book beyond the codebooks",
          {}, [] (F& f) { floorClassField (f, "subbook").value = f.value ("books") + 2; },
          "for a subclass of floor 0, but has only" },
        { "floor points at the same place",
          {}, [] (F& f) {
              auto first = std::find_if (f.fields.begin(), f.fields.end(), [] (auto& x) { return x.name == "floor0.x"; });
              // Gives the second floor point the same x as the first.
              std::next (first)->value = first->value;
          },
          "two points at the same place" },
        { "floor 0 book beyond the codebooks",
          {}, [] (F& f) {
              // books is the real codebook count, so books + 3 is past the last codebook.
              const auto books = f.value ("books") + 1;
              // Floor 0 is replaced by a floor of type 0 with one book, whose number lies past the
              // codebooks.
              f.erase ("floor0.", true);
              f.insertAfter ("floors", { { "floor0.type", 16, 0 }, { "floor0.order", 8, 16 }, { "floor0.rate", 16, 44100 }, { "floor0.barkmap", 16, 256 },
                                         { "floor0.ampbits", 6, 6 }, { "floor0.ampdb", 8, 100 }, { "floor0.books", 4, 0 }, { "floor0.book", 8, books + 3 } });
          },
          "for the vectors of floor 0, but has only" },
        { "residue type 3", {}, [] (F& f) { f["residue0.type"].value = 3; }, "residue of type 3" },
        { "residue beginning after its end",
          {}, [] (F& f) { f["residue0.begin"].value = f.value ("residue0.end") + 1; }, "beginning at" },
        { "residue classification book beyond the codebooks",
          {}, [] (F& f) { f["residue0.classbook"].value = f.value ("books") + 1; }, "for the classifications of residue 0, but has only" },
        { "residue cascade book beyond the codebooks",
          {}, [] (F& f) { f["residue0.book"].value = f.value ("books") + 1; }, "for the cascade of residue 0, but has only" },
        { "residue cascade book without values",
          {}, [] (F& f) {
              // Points the residue cascade at a book with lookup type 0, which has no values to
              // decode with.
              f["residue0.book"].value = findBook (f, [&] (auto i) { return f.value (book (i, "lookup")) == 0; });
          },
          "codebook without lookup values" },
        { "classification book too small for the classifications",
          {}, [] (F& f) {
              // The stored classification count is one less than the real count.
              const auto classifications = f.value ("residue0.classifications") + 1;
              f["residue0.classbook"].value = findBook (f, [&] (auto i) {
                  const auto dim = f.value (book (i, "dim")), entries = f.value (book (i, "entries"));
                  // The chosen book has fewer entries than classifications raised to its
                  // dimension, so some classification patterns would have no codeword.
                  return dim >= 1 && dim <= 4 && std::pow ((double) classifications, (double) dim) > entries;
              });
          },
          "entries are fewer than its" },
        { "mapping type 1", {}, [] (F& f) { f["mapping0.type"].value = 1; }, "mapping of type 1" },
        { "channel coupled with itself",
          {}, [] (F& f) { f["mapping0.angle"].value = f.value ("mapping0.magnitude"); }, "couple channel" },
        { "mapping reserved bits set", {}, [] (F& f) { f["mapping0.reserved"].value = 2; }, "reserved bits" },
        { "channel sent to a missing submap",
          {}, [] (F& f) {
              // Turns submaps on with a stored count of 1, meaning two submaps. The channel mux
              // sends channel 1 to submap 2, which does not exist, and a second time, floor and
              // residue triple is added for submap 1.
              f["mapping0.submapped"].value = 1;
              f.insertAfter ("mapping0.submapped", { { "mapping0.submaps", 4, 1 } });
              f.insertAfter ("mapping0.reserved", { { "mapping0.mux", 4, 0 }, { "mapping0.mux", 4, 2 } });
              f.insertAfter ("mapping0.residue", { { "mapping0.time", 8, 0 }, { "mapping0.floor", 8, 0 }, { "mapping0.residue", 8, 0 } });
          },
          "to a submap it does not have" },
        { "mapping floor beyond the floors",
          {}, [] (F& f) { f["mapping0.floor"].value = f.value ("floors") + 1; }, "names floor 2 for mapping 0, but has only 2 floors" },
        { "mapping residue beyond the residues",
          {}, [] (F& f) { f["mapping0.residue"].value = f.value ("residues") + 1; }, "names residue 2 for mapping 0, but has only 2 residues" },
        { "window type 1", {}, [] (F& f) { f["mode0.window"].value = 1; }, "window or transform type" },
        { "transform type 1", {}, [] (F& f) { f["mode0.transform"].value = 1; }, "window or transform type" },
        { "mode mapping beyond the mappings",
          {}, [] (F& f) { f["mode0.mapping"].value = f.value ("mappings") + 1; }, "names mapping 2 for mode 0, but has only 2 mappings" },
        { "setup without framing bit", {}, [] (F& f) { f["framing"].value = 0; }, "no framing bit at its end" },
        { "bytes after the setup header", [] (P& p) { p.setup.append ("garbage after", 13); }, {}, "followed by 13 bytes" },
        { "setup cut short by a byte", [] (P& p) { p.setup.setSize (p.setup.getSize() - 1); }, {}, "is cut short in" },
        { "setup cut in half", [] (P& p) { p.setup.setSize (p.setup.getSize() / 2); }, {}, "is cut short in" },
        { "setup of its preamble only", [] (P& p) { p.setup.setSize (8); }, {}, "is cut short in codebook 0" },
    };
    return cases;
}

const VorbisStream& honestStereo()
{
    // Static, so the stream is encoded once and shared by every case.
    static const auto stream = encodeVorbis (2, 44100, 0.4f, 0.1);
    return stream;
}

VorbisHeaderPackets craft (const HeaderCase& c)
{
    // A copy, so each case starts from unchanged headers.
    auto packets = honestStereo().headers;
    if (c.changeSetup)
    {
        // The channel count is needed to unpack the setup, because mapping field widths depend on
        // it.
        VorbisSetupFields fields (packets.setup, 2);
        c.changeSetup (fields);
        packets.setup = fields.write();
    }
    // Byte changes are applied after the setup is packed again, so they are not undone by the
    // repacking.
    if (c.changeHeaders)
        c.changeHeaders (packets);
    return packets;
}
} // namespace

TEST (VorbisHeaderCheck, RefusesEachForbiddenFieldWithItsReason)
{
    for (const auto& c : headerCases())
    {
        const auto result = checkVorbisHeaders (craft (c));
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.name << ": " << result.getErrorMessage();
    }
}

// Mapping fields are as wide as the channel count needs, so a channel beyond the count is
// only expressible with a count that is not a power of two.
TEST (VorbisHeaderCheck, RefusesCouplingOfAChannelBeyondTheCount)
{
    const auto stream = encodeVorbis (6, 48000, 0.3f, 0.05);
    auto packets = stream.headers;
    VorbisSetupFields fields (packets.setup, 6);
    // The six-channel stream must contain coupling, or there is no field to change.
    ASSERT_GT (fields.count ("mapping0.magnitude"), 0);
    // For six channels the channel fields are 3 bits wide, so 7 fits in the field but names no
    // channel from 0 to 5.
    fields["mapping0.magnitude"].value = 7;
    packets.setup = fields.write();

    const auto result = checkVorbisHeaders (packets);
    EXPECT_TRUE (result.getErrorMessage().contains ("couple channel 7 with")) << result.getErrorMessage();
}

TEST (VorbisHeaderCheck, PassesHonestStreams)
{
    struct Honest { int channels, rate; float quality; };
    // Mono, stereo and six channels over several rates and qualities.
    for (const auto& h : { Honest { 1, 44100, 0.4f }, { 1, 22050, -0.1f }, { 1, 8000, 0.0f }, { 2, 44100, -0.1f },
                           { 2, 48000, 0.6f }, { 2, 44100, 1.0f }, { 2, 96000, 0.3f }, { 6, 48000, 0.3f },
                           { 6, 44100, 1.0f } })
    {
        const auto stream = encodeVorbis (h.channels, h.rate, h.quality, 0.05);
        const auto result = checkVorbisHeaders (stream.headers);
        EXPECT_TRUE (result.wasOk()) << h.channels << " channels, " << h.rate << " Hz, quality " << h.quality << ": "
                                     << result.getErrorMessage();
        VorbisHeaderPackets fromFile;
        // The same headers must also come out of the encoded file and pass again.
        ASSERT_TRUE (readHeaderPackets (stream.file, fromFile));
        EXPECT_TRUE (checkVorbisHeaders (fromFile).wasOk());
        // The crafted cases change only the fields they name: unchanged, the fields pack again
        // into the very header they were read from.
        EXPECT_EQ (VorbisSetupFields (stream.headers.setup, h.channels).write(), stream.headers.setup);
    }
}

// An honest file with one byte of its setup page changed and the page checksum made right
// again, so that libogg hands the changed header on. libvorbis refuses a codebook whose
// Huffman tree does not fit when it first sets the stream up, but vorbisfile tries again on
// the next read, and that second set-up decodes with half-emptied books: an integer division
// by zero. Every such file must be refused by the check, or decode to its end.
TEST (VorbisHeaderCheck, EveryChangedSetupPageIsRefusedOrDecodes)
{
    const auto stream = encodeVorbis (1, 44100, 0.3f, 0.2);
    const auto pages = oggPages (stream.file);
    // Of the three pages, the second is the one treated as holding the setup header.
    ASSERT_EQ (pages.size(), 3u);
    const auto setupPage = pages[1];

    // A fixed seed makes the same 2000 changes every run.
    std::mt19937 random (45);
    int refused = 0, decoded = 0;
    for (int mutant = 0; mutant < 2000; ++mutant)
    {
        auto file = stream.file;
        const auto at = setupPage.start + random() % setupPage.length;
        // XOR with 1 to 255 always changes the chosen byte.
        file[at] = (std::uint8_t) (file[at] ^ (1 + random() % 255));
        // The checksum is made right again, so libogg hands the changed packet on instead of
        // dropping the page.
        recomputePageChecksum (file, setupPage);

        VorbisHeaderPackets headers;
        if (! readHeaderPackets (file, headers) || checkVorbisHeaders (headers).failed())
        {
            ++refused;
            continue;
        }
        // Whatever passes the check must both set up in libvorbis and decode through vorbisfile to
        // its end.
        EXPECT_TRUE (libvorbisSetsUp (headers)) << "mutant " << mutant << " changes byte " << at;
        decodeThroughVorbisfile (file);
        ++decoded;
    }
    // Both kinds occur, so the check neither passes nor refuses everything.
    EXPECT_GT (refused, 500);
    EXPECT_GT (decoded, 100);
}
