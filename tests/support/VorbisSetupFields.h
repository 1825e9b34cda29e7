/*
 * The constructor reads the header through the bit reader one field at a time, and the counts it
 * has just read (books, entries, partitions, classes, cascades, submaps) decide how many fields
 * follow, so the list keeps the header's own layout. The reader is only used while constructing;
 * after that every method works on fields alone. Tests look fields up by name, edit, erase or
 * insert them, and call write to pack the list back into bytes.
 */
#pragma once

// An honest Vorbis setup header as the list of its fields, in the order they are packed, each
// named by where it sits ("book3.dim", "residue0.book", "mode1.mapping"): a test changes,
// removes or adds fields and packs the list again, so one field differs from the honest header.
#include "engine/texture/VorbisBitReader.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testfiles
{
// Only the low bits of value are packed by write, so a value wider than bits loses its high bits.
struct VorbisField
{
    std::string name;
    int bits;
    std::uint32_t value;
};

class VorbisSetupFields
{
public:
    // Walks a setup header that libvorbisenc made (floors of type 1 only).
    VorbisSetupFields (const juce::MemoryBlock& setup, int channelsToUse)
        : reader (setup.getData(), setup.getSize()), channels (channelsToUse)
    {
        // The first byte is named "type" and the six after it each "signature", so a test can
        // change one byte of the signature alone.
        for (int i = 0; i < 7; ++i)
            field (i == 0 ? "type" : "signature", 8);
        // Counts are stored minus one: a stored books of 0 means one codebook. The field keeps the
        // stored value, and only the loop adds the one.
        const auto books = field ("books", 8) + 1;
        for (std::uint32_t b = 0; b < books; ++b)
            walkCodebook ("book" + std::to_string (b) + ".");
        const auto times = field ("times", 6) + 1;
        for (std::uint32_t t = 0; t < times; ++t)
            field ("time", 16);
        const auto floors = field ("floors", 6) + 1;
        for (std::uint32_t f = 0; f < floors; ++f)
            walkFloor1 ("floor" + std::to_string (f) + ".");
        const auto residues = field ("residues", 6) + 1;
        for (std::uint32_t r = 0; r < residues; ++r)
            walkResidue ("residue" + std::to_string (r) + ".");
        const auto mappings = field ("mappings", 6) + 1;
        for (std::uint32_t m = 0; m < mappings; ++m)
            walkMapping ("mapping" + std::to_string (m) + ".");
        const auto modes = field ("modes", 6) + 1;
        for (std::uint32_t m = 0; m < modes; ++m)
            for (const auto& [name, bits] : { std::pair { "blockflag", 1 }, { "window", 16 }, { "transform", 16 }, { "mapping", 8 } })
                field ("mode" + std::to_string (m) + "." + name, bits);
        field ("framing", 1);
        // The walk must use the header exactly, without reading past its end and with no byte left
        // after the last bit read, or the test fails.
        EXPECT_FALSE (reader.overran());
        EXPECT_EQ (reader.bytesAfterLastBitRead(), 0u);
    }

    std::vector<VorbisField> fields;

    // Names repeat (each entry's "book0.length"), so only the first field of a name is reached. A
    // missing name fails the test and hands back a shared static field, so writing to it leaves
    // fields unchanged.
    VorbisField& operator[] (const std::string& name)
    {
        for (auto& f : fields)
            if (f.name == name)
                return f;
        ADD_FAILURE() << "no field " << name;
        static VorbisField none;
        return none;
    }

    std::uint32_t value (const std::string& name) { return (*this)[name].value; }
    int count (const std::string& name) const
    {
        return (int) std::count_if (fields.begin(), fields.end(), [&] (const VorbisField& f) { return f.name == name; });
    }

    // Removes every field of that name, or with `prefix`, every field whose name starts so.
    void erase (const std::string& name, bool prefix = false)
    {
        // With prefix, "book1" also matches "book10." fields, so a prefix such as "book1." keeps
        // to one codebook.
        fields.erase (std::remove_if (fields.begin(), fields.end(),
                                      [&] (const VorbisField& f) { return prefix ? f.name.rfind (name, 0) == 0 : f.name == name; }),
                      fields.end());
    }

    // Puts `added` after the last field of that name.
    void insertAfter (const std::string& name, const std::vector<VorbisField>& added)
    {
        // The search runs from the back; the reverse iterator's base points just past the field
        // found, so the insert lands right after it. A missing name fails the test and returns
        // without inserting.
        auto at = std::find_if (fields.rbegin(), fields.rend(), [&] (const VorbisField& f) { return f.name == name; });
        ASSERT_NE (at, fields.rend()) << "no field " << name;
        fields.insert (at.base(), added.begin(), added.end());
    }

    // Packs the fields least significant bit first, the last byte padded with zeros.
    juce::MemoryBlock write() const
    {
        std::vector<std::uint8_t> bytes;
        std::uint64_t position = 0;
        for (const auto& f : fields)
            for (int i = 0; i < f.bits; ++i, ++position)
            {
                // A new byte starts at every eighth bit. Example: a 3-bit 5 then a 6-bit 1 give
                // bits 1,0,1,1 in the first byte, 0x0D, and a ninth bit that starts a second byte,
                // 0x00.
                if (position % 8 == 0)
                    bytes.push_back (0);
                bytes.back() |= (std::uint8_t) (((f.value >> i) & 1) << (position % 8));
            }
        return { bytes.data(), bytes.size() };
    }

private:
    VorbisBitReader reader;
    int channels;

    std::uint32_t field (const std::string& name, int bits)
    {
        fields.push_back ({ name, bits, reader.read (bits) });
        return fields.back().value;
    }

    // The bits needed to hold v: ilog(0) is 0, ilog(1) is 1, ilog(4) is 3.
    static int ilog (std::uint32_t v)
    {
        int bits = 0;
        for (; v != 0; v >>= 1)
            ++bits;
        return bits;
    }

    void walkCodebook (const std::string& at)
    {
        field (at + "sync", 24);
        const auto dim = field (at + "dim", 16);
        const auto entries = field (at + "entries", 24);
        // Unordered lengths are one 5-bit length per entry, or with sparse a used flag first and a
        // length only when it is set.
        if (field (at + "ordered", 1) == 0)
        {
            const auto sparse = field (at + "sparse", 1);
            for (std::uint32_t e = 0; e < entries; ++e)
                if (sparse == 0 || field (at + "used", 1) != 0)
                    field (at + "length", 5);
        }
        else
        {
            field (at + "start", 5);
            // Ordered lengths come as runs, each as wide as the entries still left need: with 8
            // entries the first run takes ilog(8) = 4 bits.
            for (std::uint32_t e = 0; e < entries;)
                e += field (at + "run", ilog (entries - e));
        }

        const auto lookup = field (at + "lookup", 4);
        if (lookup == 0)
            return;
        field (at + "min", 32);
        field (at + "delta", 32);
        const auto valueBits = (int) field (at + "valuebits", 4) + 1;
        field (at + "sequence", 1);
        // Lookup 1 keeps the largest count v with v to the power dim at most entries: 81 entries
        // of dim 4 give 3, since 4 to the fourth is 256. Other lookup types keep entries times
        // dim.
        std::uint32_t values = entries * dim;
        if (lookup == 1)
        {
            const auto fits = [&] (std::uint64_t v) {
                std::uint64_t power = 1;
                for (std::uint32_t d = 0; d < dim && power <= entries; ++d)
                    power *= v;
                return power <= entries;
            };
            for (values = 0; values < entries && fits (values + 1);)
                ++values;
        }
        for (std::uint32_t v = 0; v < values; ++v)
            field (at + "value", valueBits);
    }

    void walkFloor1 (const std::string& at)
    {
        EXPECT_EQ (field (at + "type", 16), 1u);
        const auto partitions = field (at + "partitions", 5);
        std::vector<std::uint32_t> classes;
        std::uint32_t classCount = 0;
        for (std::uint32_t p = 0; p < partitions; ++p)
        {
            classes.push_back (field (at + "partitionclass", 4));
            // classCount is the highest partition class plus one, so every class a partition names
            // gets walked.
            classCount = std::max (classCount, classes.back() + 1);
        }
        std::vector<std::uint32_t> dims;
        for (std::uint32_t c = 0; c < classCount; ++c)
        {
            const auto cls = at + "class" + std::to_string (c) + ".";
            dims.push_back (field (cls + "dim", 3) + 1);
            const auto subclassBits = field (cls + "subclasses", 2);
            if (subclassBits != 0)
                field (cls + "masterbook", 8);
            // subclasses 2 gives four subbook fields.
            for (std::uint32_t s = 0; s < (1u << subclassBits); ++s)
                field (cls + "subbook", 8);
        }
        field (at + "multiplier", 2);
        const auto rangeBits = (int) field (at + "rangebits", 4);
        // Each partition contributes as many x fields as its class's dim, each rangebits wide.
        for (const auto cls : classes)
            for (std::uint32_t d = 0; d < dims[cls]; ++d)
                field (at + "x", rangeBits);
    }

    void walkResidue (const std::string& at)
    {
        field (at + "type", 16);
        field (at + "begin", 24);
        field (at + "end", 24);
        field (at + "partitionsize", 24);
        const auto classifications = field (at + "classifications", 6) + 1;
        field (at + "classbook", 8);
        std::vector<std::uint32_t> cascades;
        for (std::uint32_t c = 0; c < classifications; ++c)
        {
            auto cascade = field (at + "cascade", 3);
            // The 3 low bits and the optional 5 high ones make an 8-bit mask, one book field per
            // set bit: a cascade of 0b101 gives two.
            if (field (at + "cascadeflag", 1) != 0)
                cascade |= field (at + "cascadehigh", 5) << 3;
            cascades.push_back (cascade);
        }
        for (const auto cascade : cascades)
            for (int stage = 0; stage < 8; ++stage)
                if ((cascade & (1u << stage)) != 0)
                    field (at + "book", 8);
    }

    void walkMapping (const std::string& at)
    {
        field (at + "type", 16);
        const auto submaps = field (at + "submapped", 1) != 0 ? field (at + "submaps", 4) + 1 : 1;
        if (field (at + "coupled", 1) != 0)
        {
            const auto steps = field (at + "steps", 8) + 1;
            for (std::uint32_t s = 0; s < steps; ++s)
            {
                // channels comes from the constructor, not the header: with 2 channels each of
                // these fields is ilog(1) = 1 bit wide.
                field (at + "magnitude", ilog ((std::uint32_t) channels - 1));
                field (at + "angle", ilog ((std::uint32_t) channels - 1));
            }
        }
        field (at + "reserved", 2);
        // One mux field per channel appears only when there is more than one submap.
        if (submaps > 1)
            for (int c = 0; c < channels; ++c)
                field (at + "mux", 4);
        for (std::uint32_t s = 0; s < submaps; ++s)
        {
            field (at + "time", 8);
            field (at + "floor", 8);
            field (at + "residue", 8);
        }
    }
};
} // namespace testfiles
