/*
 * Checks a Vorbis setup header by walking it with the bit reader in the order the format lays it
 * out: codebooks, time transforms, floors, residues, mappings, modes, then the framing bit.
 * SetupCheck keeps each codebook's dimension, entries, used entries and lookup type, and the
 * counts of floors, residues and mappings, so later sections can test the indices they name
 * against what was already read. Each step returns false on its first problem, which refuse
 * records; run chains the steps with &&, so reading stops there. Many steps read several fields
 * before one overrun test, since an overrun reader gives zeros.
 */
#include "engine/texture/VorbisSetupCheck.h"

#include "engine/texture/VorbisBitReader.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kSetupType = 5;
constexpr std::uint32_t kCodebookSync = 0x564342; // "BCV"
// libvorbis sets a codebook up with 12 bytes of stack per used entry (vorbis_book_init_decode
// sorts them in alloca'd arrays): a few bytes of header naming a million entries overflow the
// stack. Encoders use a few thousand at most (libvorbisenc: 6,561).
constexpr std::uint32_t kMaxCodebookEntries = 65536;
constexpr int kMaxFloor1Points = 65; // the two ends and 63 more
constexpr int kMaxFloor0AmplitudeBits = 31; // libvorbis shifts 1 by it

// The number of bits needed to hold v: 0 gives 0, 1 gives 1, 7 gives 3, 8 gives 4.
int ilog (std::uint32_t v)
{
    int bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
}

// Whether base^exponent <= limit, without overflow.
bool powerAtMost (std::uint64_t base, std::uint32_t exponent, std::uint64_t limit)
{
    // Returns as soon as the product passes limit, so with base and limit below 2^32 it never
    // exceeds their product and cannot wrap in 64 bits.
    std::uint64_t power = 1;
    for (std::uint32_t i = 0; i < exponent; ++i)
    {
        power *= base;
        if (power > limit)
            return false;
        // A base of 0 or 1 keeps the power at 0 or 1, so the loop ends at once instead of running
        // through every exponent.
        if (base <= 1)
            break;
    }
    return true;
}

struct Codebook
{
    // usedEntries counts entries with a nonzero codeword length; floors and residues are checked
    // against these four values.
    std::uint32_t dimension = 0, entries = 0, usedEntries = 0, lookupType = 0;
};

// Whether codeword lengths, given in entry order, fill a Huffman tree exactly. libvorbis gives
// each entry the lowest free codeword of its length (_make_words); this does the same.
enum class TreeFit { exact, overfull, incomplete };

// nextFree[j] holds, as a j-bit number, the lowest free codeword of length j; entries with length
// 0 take no codeword.
TreeFit fitHuffmanTree (const std::vector<std::uint8_t>& lengths)
{
    std::uint32_t nextFree[33] = {}; // the lowest free codeword of each length
    int used = 0;
    for (const int length : lengths)
    {
        if (length == 0)
            continue;
        auto taken = nextFree[length];
        // A free codeword of this length that no longer fits in length bits means every codeword
        // of that length is taken or lies under a shorter one: the tree is overfull.
        if (length < 32 && (taken >> length) != 0)
            return TreeFit::overfull;
        ++used;

        // Moves the free codeword of this length and the shorter ones past the codeword just
        // taken: an even one steps to its sibling and the walk goes up a level; an odd one takes
        // the left child of the free codeword one level shorter and stops.
        for (int j = length; j > 0; --j)
        {
            if ((nextFree[j] & 1) != 0)
            {
                if (j == 1)
                    ++nextFree[1];
                else
                    nextFree[j] = nextFree[j - 1] << 1;
                break;
            }
            ++nextFree[j];
        }
        // Longer lengths whose free codeword lay directly under the codeword just taken move under
        // the free codeword one level shorter, down the chain while each still does.
        for (int j = length + 1; j < 33 && (nextFree[j] >> 1) == taken; ++j)
        {
            taken = nextFree[j];
            nextFree[j] = nextFree[j - 1] << 1;
        }
    }

    // One entry with a one-bit codeword leaves half the tree empty; the format allows it.
    if (used == 1 && nextFree[2] == 2)
        return TreeFit::exact;
    // A length whose free codeword is nonzero in its low i bits still has a codeword nobody took.
    // Lengths 1 and 1 leave nextFree[1] = 2 and nextFree[2] = 4, zero there: exact; a lone length
    // 2 leaves nextFree[1] = 1: incomplete.
    for (int i = 1; i < 33; ++i)
        if ((nextFree[i] & (0xffffffffu >> (32 - i))) != 0)
            return TreeFit::incomplete;
    return TreeFit::exact;
}

// The greatest v with v^dimension <= entries: how many values a lookup of type 1 holds.
std::uint32_t lookup1Values (std::uint32_t entries, std::uint32_t dimension)
{
    // Counts v up while (v + 1)^dimension still fits; v < entries ends the count even when
    // dimension is 0 and every power is 1. With 100 entries of dimension 2, 10^2 = 100 fits and
    // 11^2 = 121 does not, giving 10.
    std::uint32_t v = 0;
    while (powerAtMost (v + 1, dimension, entries) && v < entries)
        ++v;
    return v;
}
// Walks a setup header in the order the format lays it out, keeping what later parts refer to.
class SetupCheck
{
public:
    // channelsToUse comes from the identification header; readMapping tests channel numbers
    // against it.
    SetupCheck (const juce::MemoryBlock& packet, int channelsToUse)
        : bits (packet.getData(), packet.getSize()), channels (channelsToUse) {}

    juce::Result run()
    {
        if (! bits.readsPreamble (kSetupType))
            return juce::Result::fail ("the Ogg Vorbis setup header is missing: the third packet is not one");
        // The order is fixed: each section is found only by reading past the ones before it, and
        // later ones test indices against books, floors, residues and mappings stored by earlier
        // ones.
        const bool ok = readCodebooks() && readTimes() && readFloors() && readResidues() && readMappings()
                        && readModes() && readEnd();
        return ok ? juce::Result::ok() : juce::Result::fail (problem);
    }

private:
    VorbisBitReader bits;
    const int channels;
    std::vector<Codebook> books;
    std::uint32_t floors = 0, residues = 0, mappings = 0;
    juce::String problem;

    // Keeps only the first message, so a later refusal cannot replace the cause; it always returns
    // false so callers can return its result directly.
    bool refuse (const juce::String& what)
    {
        if (problem.isEmpty())
            problem = "the Ogg Vorbis setup header " + what;
        return false;
    }

    // Called before a refusal based on read values, so zeros that came from an overrun are
    // reported as a cut-short header instead of as a bad field.
    bool notCutShort (const juce::String& where)
    {
        return ! bits.overran() || refuse ("is cut short in " + where);
    }

    bool readCodebooks()
    {
        // The count is stored less one: 1 to 256 codebooks.
        const auto count = bits.read (8) + 1;
        for (std::uint32_t i = 0; i < count; ++i)
            if (! readCodebook (i))
                return false;
        return true;
    }

    bool readCodebook (std::uint32_t index)
    {
        const auto where = "codebook " + juce::String (index);
        // A packet that ends here reads the sync as 0, so notCutShort decides which of the two
        // messages applies.
        if (bits.read (24) != kCodebookSync)
            return notCutShort (where) && refuse ("has lost its codebook sync pattern at " + where);

        Codebook book;
        book.dimension = bits.read (16);
        book.entries = bits.read (24);
        // Refused before the lengths vector is sized, so it never holds more than 65536 entries;
        // the ilog sum keeps the two fields within 24 bits together, e.g. dimension 2 (ilog 2)
        // with 65536 entries (ilog 17) gives 19.
        if (ilog (book.dimension) + ilog (book.entries) > 24 || book.entries > kMaxCodebookEntries)
            return notCutShort (where) && refuse ("has a codebook of " + juce::String (book.entries) + " entries of dimension "
                                            + juce::String (book.dimension) + " (" + where + "), more than libvorbis sets up safely");

        std::vector<std::uint8_t> lengths (book.entries, 0);
        // A cleared flag means unordered lengths: one 5-bit length per entry, or, when sparse, a
        // used bit first and a length only for used entries.
        if (! bits.readFlag())
        {
            const bool sparse = bits.readFlag();
            // The fewest bits the lengths can take, 5 per entry dense or 1 sparse, are tested
            // before the loop, so a large entry count in a short packet fails here instead of
            // looping through zero reads.
            if (bits.bitsLeft() < (std::uint64_t) book.entries * (sparse ? 1 : 5))
                return refuse ("is cut short in " + where);
            for (auto& length : lengths)
                if (! sparse || bits.readFlag())
                    length = (std::uint8_t) (bits.read (5) + 1);
            if (! notCutShort (where))
                return false;
        }
        else
        {
            // Ordered lengths: runs of entries whose length rises by one per run from this start,
            // each run's size read in ilog of the entries still to assign.
            std::uint32_t length = bits.read (5) + 1;
            for (std::uint32_t i = 0; i < book.entries; ++length)
            {
                const auto run = bits.read (ilog (book.entries - i));
                if (! notCutShort (where))
                    return false;
                // Since length grows by one every run, this also keeps the shift by length - 1
                // below 32.
                if (length > 32)
                    return refuse ("has codewords longer than 32 bits in " + where);
                // A run may neither pass the last entry nor hold more than 2^length codewords,
                // which (run - 1) >> (length - 1) > 1 detects: at length 2 a run of 4 passes and 5
                // is refused.
                if (run > book.entries - i || (run > 0 && ((run - 1) >> (length - 1)) > 1))
                    return refuse ("has more codewords of " + juce::String (length) + " bits than there are entries or codewords of that length in " + where);
                for (std::uint32_t k = 0; k < run; ++k)
                    lengths[i++] = (std::uint8_t) length;
            }
        }

        for (const auto length : lengths)
            book.usedEntries += length > 0 ? 1 : 0;
        // libvorbis refuses such a tree when it first sets the books up, but leaves them half
        // set up; the second try that vorbisfile makes on the next read or seek takes them as
        // they are and decodes with emptied ones: an integer division by zero in the residue
        // decoder (_01inverse, res2_inverse: partitions per word = the book's dimension, 0).
        if (book.usedEntries > 0)
        {
            // Only books with a codeword get the tree test; a book of all zero lengths is kept
            // with usedEntries 0, and bookUsable refuses it if a floor or residue names it.
            const auto fit = fitHuffmanTree (lengths);
            if (fit == TreeFit::overfull)
                return refuse ("has more codewords than a Huffman tree holds in " + where);
            if (fit == TreeFit::incomplete)
                return refuse ("leaves the Huffman tree of " + where + " incomplete");
        }

        // Type 0 holds no vector values; types 1 and 2 are followed by minimum, delta, value width
        // and sequence flag.
        book.lookupType = bits.read (4);
        if (book.lookupType > 2)
            return notCutShort (where) && refuse ("has a codebook of lookup type " + juce::String (book.lookupType) + " (" + where + "); Vorbis I knows types 0 to 2");
        if (book.lookupType != 0)
        {
            bits.read (32); // minimum value
            bits.read (32); // delta
            const auto valueBits = bits.read (4) + 1;
            bits.read (1); // sequence flag
            // A lookup of type 1 with no dimension has no value count at all: libvorbis
            // searches for one forever when it sets the book up.
            if (book.dimension == 0 && book.lookupType == 1)
                return notCutShort (where) && refuse ("has a codebook of dimension 0 with a lookup of type 1 (" + where + ")");
            // Type 1 stores lookup1Values values shared across the dimensions, type 2 one per
            // entry and dimension: 100 entries of dimension 2 hold 10 values under type 1 and 200
            // under type 2.
            const std::uint64_t values = book.lookupType == 1 ? lookup1Values (book.entries, book.dimension)
                                                               : (std::uint64_t) book.entries * book.dimension;
            // valueBits is 1 to 16 and the count is within 24 bits, so the 64-bit product cannot
            // wrap; testing before the skip gives this section's own message.
            if (bits.bitsLeft() < values * valueBits)
                return refuse ("is cut short in the lookup values of " + where);
            bits.skipBits (values * valueBits);
        }

        // The position in books is the codebook number that floors and residues name.
        books.push_back (book);
        return notCutShort (where);
    }

    // A book that a floor or residue reads codewords from must hold some.
    bool bookUsable (std::uint32_t book, const juce::String& user)
    {
        // Every later index into books passes this bound first.
        if (book >= books.size())
            return refuse ("names codebook " + juce::String (book) + " for " + user + ", but has only "
                           + juce::String ((int) books.size()) + " codebooks");
        if (books[book].usedEntries == 0)
            return refuse ("has a codebook with no entries (codebook " + juce::String (book) + ") for " + user);
        return true;
    }

    // A book that decodes vectors must have a dimension and values: libvorbis divides the
    // partition by the dimension (vorbis_book_decodevs_add: step = n / book->dim).
    bool vectorBookUsable (std::uint32_t book, const juce::String& user)
    {
        if (! bookUsable (book, user))
            return false;
        // A book with lookup type 0 has no vector values to decode.
        if (books[book].lookupType == 0)
            return refuse ("has a codebook without lookup values (codebook " + juce::String (book) + ") for " + user);
        if (books[book].dimension == 0)
            return refuse ("has a codebook of dimension 0 (codebook " + juce::String (book) + ") for " + user);
        return true;
    }

    bool readTimes()
    {
        // 1 to 64 entries of 16 bits, every one of which must be 0.
        const auto count = bits.read (6) + 1;
        for (std::uint32_t i = 0; i < count; ++i)
            if (bits.read (16) != 0)
                return notCutShort ("its time domain transforms") && refuse ("has a time domain transform other than 0");
        return notCutShort ("its time domain transforms");
    }

    bool readFloors()
    {
        // Stored for readMapping, which refuses floor numbers at or above it.
        floors = bits.read (6) + 1;
        for (std::uint32_t i = 0; i < floors; ++i)
        {
            const auto where = "floor " + juce::String (i);
            const auto type = bits.read (16);
            if (! notCutShort (where))
                return false;
            if (type > 1)
                return refuse ("has a floor of type " + juce::String (type) + " (" + where + "); Vorbis I knows types 0 and 1");
            // The floor readers record their own message on failure; the overrun test after them
            // catches a read past the end among their last fields.
            if (! (type == 0 ? readFloor0 (where) : readFloor1 (where)) || ! notCutShort (where))
                return false;
        }
        return true;
    }

    bool readFloor0 (const juce::String& where)
    {
        const auto order = bits.read (8);
        const auto rate = bits.read (16);
        const auto barkMapSize = bits.read (16);
        const auto amplitudeBits = bits.read (6);
        bits.read (8); // amplitude offset
        const auto bookCount = bits.read (4) + 1;
        // One overrun test for all six fields: an overrun turns them into zeros, which would
        // otherwise trip the tests below with a misleading message.
        if (! notCutShort (where))
            return false;
        if (order == 0 || rate == 0 || barkMapSize == 0)
            return refuse ("has " + where + " of order, rate or Bark map size 0");
        if (amplitudeBits > kMaxFloor0AmplitudeBits)
            return refuse ("has " + where + " with amplitudes of " + juce::String (amplitudeBits) + " bits");
        for (std::uint32_t b = 0; b < bookCount; ++b)
        {
            const auto book = bits.read (8);
            if (! notCutShort (where) || ! vectorBookUsable (book, "the vectors of " + where))
                return false;
        }
        return true;
    }

    bool readFloor1 (const juce::String& where)
    {
        // Up to 31 partitions, each naming a class by a 4-bit number; classCount is one past the
        // highest class named, so the class list below holds 1 to 16 classes, or none with no
        // partitions.
        const auto partitions = bits.read (5);
        std::uint32_t partitionClass[32] = {};
        int classCount = 0;
        for (std::uint32_t p = 0; p < partitions; ++p)
        {
            partitionClass[p] = bits.read (4);
            classCount = juce::jmax (classCount, (int) partitionClass[p] + 1);
        }

        std::uint32_t classDimension[16] = {};
        for (int c = 0; c < classCount; ++c)
        {
            classDimension[c] = bits.read (3) + 1;
            const auto subclassBits = bits.read (2);
            // A class names its master book only when it has subclasses; it then has
            // 2^subclassBits subclass books, stored one greater so that 0 means none.
            if (subclassBits != 0)
            {
                const auto book = bits.read (8);
                if (! notCutShort (where) || ! bookUsable (book, "the class book of " + where))
                    return false;
            }
            for (std::uint32_t s = 0; s < (1u << subclassBits); ++s)
            {
                const auto book = bits.read (8);
                if (! notCutShort (where))
                    return false;
                if (book != 0 && ! bookUsable (book - 1, "a subclass of " + where))
                    return false;
            }
        }

        bits.read (2); // multiplier
        const auto rangeBits = (int) bits.read (4);
        if (! notCutShort (where))
            return false;
        // The two end points are 0 and 2^rangeBits; each partition then adds as many x positions
        // as its class's dimension.
        std::vector<std::uint32_t> xs { 0, 1u << rangeBits };
        for (std::uint32_t p = 0; p < partitions; ++p)
        {
            // Tested before each partition's reads, so xs never grows past 65 points however many
            // partitions there are.
            if (xs.size() + classDimension[partitionClass[p]] > (size_t) kMaxFloor1Points)
                return refuse ("has " + where + " of more than " + juce::String (kMaxFloor1Points) + " points");
            for (std::uint32_t d = 0; d < classDimension[partitionClass[p]]; ++d)
                xs.push_back (bits.read (rangeBits));
        }
        // Sorting brings equal positions together, so adjacent_find sees any repeat, including one
        // at an end: a point read as 0 fails. Zeros from an overrun repeat too, which notCutShort
        // reports as a cut-short header instead.
        std::sort (xs.begin(), xs.end());
        if (std::adjacent_find (xs.begin(), xs.end()) != xs.end())
            return notCutShort (where) && refuse ("has " + where + " with two points at the same place");
        return true;
    }

    bool readResidues()
    {
        // Stored for readMapping, which refuses residue numbers at or above it.
        residues = bits.read (6) + 1;
        for (std::uint32_t i = 0; i < residues; ++i)
            if (! readResidue ("residue " + juce::String (i)))
                return false;
        return true;
    }

    bool readResidue (const juce::String& where)
    {
        const auto type = bits.read (16);
        const auto begin = bits.read (24);
        const auto end = bits.read (24);
        bits.read (24); // partition size, less one
        const auto classifications = bits.read (6) + 1;
        const auto classBook = bits.read (8);
        if (! notCutShort (where))
            return false;
        if (type > 2)
            return refuse ("has a residue of type " + juce::String (type) + " (" + where + "); Vorbis I knows types 0 to 2");
        // Nothing would be decoded; no encoder writes it, and other decoders refuse it too.
        if (begin > end)
            return refuse ("has " + where + " beginning at " + juce::String (begin) + ", after its end at " + juce::String (end));

        // One stage bitmask per classification: 3 low bits, plus 5 more above them when the flag
        // is set, covering stages 0 to 7.
        std::vector<std::uint32_t> cascades (classifications);
        for (auto& cascade : cascades)
        {
            cascade = bits.read (3);
            if (bits.readFlag())
                cascade |= bits.read (5) << 3;
        }
        // The books come after all the masks: one per set bit, lowest stage first, in
        // classification order.
        for (const auto cascade : cascades)
            for (int stage = 0; stage < 8; ++stage)
            {
                if ((cascade & (1u << stage)) == 0)
                    continue;
                const auto book = bits.read (8);
                if (! notCutShort (where) || ! vectorBookUsable (book, "the cascade of " + where))
                    return false;
            }
        // The classification book was read before the cascades but is tested only here; the
        // overrun test also covers the last cascade book read.
        if (! notCutShort (where) || ! bookUsable (classBook, "the classifications of " + where))
            return false;

        // One codeword of the classification book names `dimension` classifications at once.
        const auto& book = books[classBook];
        if (book.dimension == 0)
            return refuse ("has a codebook of dimension 0 (codebook " + juce::String (classBook) + ") for the classifications of " + where);
        // Classifications to the power of the dimension must not exceed the entries: with 4
        // classifications and dimension 3, 64 entries pass and 63 are refused.
        if (! powerAtMost (classifications, book.dimension, book.entries))
            return refuse ("has " + where + " classify with codebook " + juce::String (classBook) + ", whose "
                           + juce::String (book.entries) + " entries are fewer than its " + juce::String (classifications)
                           + " classifications to the power of the codebook's dimension " + juce::String (book.dimension));
        return true;
    }

    bool readMappings()
    {
        // Stored for readModes, which refuses mapping numbers at or above it.
        mappings = bits.read (6) + 1;
        for (std::uint32_t i = 0; i < mappings; ++i)
            if (! readMapping ("mapping " + juce::String (i)))
                return false;
        return true;
    }

    bool readMapping (const juce::String& where)
    {
        const auto type = bits.read (16);
        if (! notCutShort (where))
            return false;
        if (type != 0)
            return refuse ("has a mapping of type " + juce::String (type) + " (" + where + "); Vorbis I knows type 0");

        // 1 submap unless the flag is set, then 1 to 16.
        const auto submaps = bits.readFlag() ? bits.read (4) + 1 : 1;
        if (bits.readFlag())
        {
            const auto steps = bits.read (8) + 1;
            // Each channel number takes ilog(channels - 1) bits: 2 channels give 1 bit, 6 give 3;
            // with 1 channel both numbers read as 0 in zero bits and are refused as equal.
            const auto channelBits = ilog ((std::uint32_t) channels - 1);
            for (std::uint32_t s = 0; s < steps; ++s)
            {
                const auto magnitude = bits.read (channelBits), angle = bits.read (channelBits);
                if (! notCutShort (where))
                    return false;
                if (magnitude == angle || magnitude >= (std::uint32_t) channels || angle >= (std::uint32_t) channels)
                    return refuse ("has " + where + " couple channel " + juce::String (magnitude) + " with channel "
                                   + juce::String (angle) + ", in a stream of " + juce::String (channels) + " channels");
            }
        }
        if (bits.read (2) != 0)
            return notCutShort (where) && refuse ("has " + where + " with its reserved bits set");

        // With one submap every channel uses submap 0 and no channel's submap number is stored.
        if (submaps > 1)
            for (int c = 0; c < channels; ++c)
                if (bits.read (4) >= submaps)
                    return notCutShort (where) && refuse ("has " + where + " send a channel to a submap it does not have");
        for (std::uint32_t s = 0; s < submaps; ++s)
        {
            bits.read (8); // unused time submap
            const auto floor = bits.read (8), residue = bits.read (8);
            if (! notCutShort (where))
                return false;
            // Floor and residue numbers refer to sections already read, so they are tested against
            // the counts stored there.
            if (floor >= floors)
                return refuse ("names floor " + juce::String (floor) + " for " + where + ", but has only " + juce::String (floors) + " floors");
            if (residue >= residues)
                return refuse ("names residue " + juce::String (residue) + " for " + where + ", but has only " + juce::String (residues) + " residues");
        }
        return true;
    }

    bool readModes()
    {
        // 1 to 64 modes.
        const auto count = bits.read (6) + 1;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto where = "mode " + juce::String (i);
            bits.read (1); // block flag
            const auto window = bits.read (16), transform = bits.read (16), mapping = bits.read (8);
            if (! notCutShort (where))
                return false;
            if (window != 0 || transform != 0)
                return refuse ("has " + where + " with window or transform type other than 0");
            // Modes come after mappings, so mappings already holds the final count.
            if (mapping >= mappings)
                return refuse ("names mapping " + juce::String (mapping) + " for " + where + ", but has only " + juce::String (mappings) + " mappings");
        }
        return true;
    }

    // libvorbis stops at the framing bit and ignores what follows; an encoder ends the packet
    // in that byte, so anything after it is not part of this header.
    bool readEnd()
    {
        if (! bits.readFlag())
            return notCutShort ("its framing bit") && refuse ("has no framing bit at its end");
        // Counts whole bytes past the byte holding the framing bit; the unused bits left in that
        // byte are allowed.
        if (const auto extra = bits.bytesAfterLastBitRead(); extra > 0)
            return refuse ("is followed by " + juce::String ((juce::int64) extra) + " bytes inside its packet");
        return true;
    }
};
} // namespace

// A new SetupCheck per packet, so codebooks and counts never carry over from one stream to
// another.
juce::Result checkVorbisSetupHeader (const juce::MemoryBlock& packet, int channels)
{
    return SetupCheck (packet, channels).run();
}
