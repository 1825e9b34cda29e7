#pragma once

// Archive entries that try to reach outside the folder they are extracted into, lie about
// their size or are too large. Shared by the manager's tests and the command-line tests.
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testzip
{
// Must match the extractor's bound: a preset is a few KB.
constexpr size_t entryBound = 16 * 1024 * 1024;

struct HostilePlaces
{
    juce::File scratch;      // beside the tree: absolute entries aim here, links are made here
    juce::File outside;      // holds victim.xml, which the links point at
    juce::File destination;  // where the archive is extracted: "Linked" is planted in it
};

struct HostileCase
{
    const char* label;
    std::function<void (const HostilePlaces&, ArchiveBuilder&)> addEntry;
    std::function<void (juce::MemoryBlock&)> patch = nullptr;
};

inline juce::MemoryBlock bytesOf (size_t size, char fill)
{
    juce::MemoryBlock data (size);
    data.fillWith ((juce::uint8) fill);
    return data;
}

inline void plantLink (const HostilePlaces& places)
{
    const auto linked = places.destination.getChildFile ("Linked");
    linked.getParentDirectory().createDirectory();
    ASSERT_TRUE (places.outside.createSymbolicLink (linked, true));
}

inline std::vector<HostileCase> hostileCases()
{
    auto named = [] (const char* name) { return [name] (const HostilePlaces&, ArchiveBuilder& b) { b.add (name, "evil"); }; };

    return {
        { "../evil.xml", named ("../evil.xml") },
        { "Root/../../evil.xml", named ("Root/../../evil.xml") },
        { "~/evil.xml", named ("~/evil.xml") },
        { "absolute", [] (const HostilePlaces& p, ArchiveBuilder& b)
          { b.add (p.scratch.getChildFile ("evil.xml").getFullPathName(), "evil"); } },
        { "..\\evil.xml", named ("..\\evil.xml") },
        { "Sub\\..\\..\\evil.xml", named ("Sub\\..\\..\\evil.xml") },
        { "C:\\evil.xml", named ("C:\\evil.xml") },
        { "symlink entry", [] (const HostilePlaces& p, ArchiveBuilder& b)
          {
              const auto link = p.scratch.getChildFile ("link.xml");
              ASSERT_TRUE (p.outside.getChildFile ("victim.xml").createSymbolicLink (link, true));
              b.addLink (link, "link.xml");
          } },
        { "Linked/victim.xml", [] (const HostilePlaces& p, ArchiveBuilder& b)
          {
              plantLink (p);
              b.add ("Linked/victim.xml", "overwritten");
          } },
        { "over the bound", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("big.xml", bytesOf (entryBound + 1, ' ')); } },
        { "declared size over the bound, data small", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("huge.xml", "small"); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (setDeclaredSize (zip, "huge.xml", 0x40000000u), 2); } },
        { "declared size under the data", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("bomb.xml", bytesOf (1 << 20, 'b')); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (setDeclaredSize (zip, "bomb.xml", 100), 2); } },
        { "declared size longer than the data", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("short.xml", bytesOf (100, 's')); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (setDeclaredSize (zip, "short.xml", 150), 2); } },
        // A lead byte at the end makes JUCE's string functions read past the name.
        { "broken UTF-8 name", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("broken.xmlX", "evil"); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (replaceNameBytes (zip, "broken.xmlX", "broken.xml\xff"), 2); } },
        // Forms JUCE's own UTF-8 check lets through: an overlong '/', which its strings read as
        // a separator, and a surrogate half.
        { "overlong UTF-8 name", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("overlongXX.xml", "evil"); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (replaceNameBytes (zip, "overlongXX.xml", "overlong\xc0\xaf.xml"), 2); } },
        { "surrogate in a UTF-8 name", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("surrogateXXX.xml", "evil"); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (replaceNameBytes (zip, "surrogateXXX.xml", "surrogate\xed\xa0\x80.xml"), 2); } },
        { "stored entry longer than its data", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("stored.xml", bytesOf (100, 's'), 0); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (setDeclaredSize (zip, "stored.xml", 150), 2); } },
        // Damage that keeps every size right: only the checksum tells.
        { "stored entry with a flipped bit", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("flipped.xml", "<VXPreset gain=\"0.25\"/>", 0); },
          [] (juce::MemoryBlock& zip) { ASSERT_TRUE (flipDataBit (zip, "flipped.xml")); } },
        { "deflated entry with a flipped bit", [] (const HostilePlaces&, ArchiveBuilder& b)
          { b.add ("deflated.xml", juce::String::repeatedString ("<PARAM id=\"gain\" value=\"0.25\"/>\n", 20)); },
          [] (juce::MemoryBlock& zip) { ASSERT_TRUE (flipDataBit (zip, "deflated.xml")); } },
        { "stored checksum that is not the data's", [] (const HostilePlaces&, ArchiveBuilder& b) { b.add ("checksum.xml", "<VXPreset/>"); },
          [] (juce::MemoryBlock& zip) { ASSERT_EQ (setStoredCrc (zip, "checksum.xml", 0x12345678u), 2); } },
        { "deeper than the tree", [] (const HostilePlaces&, ArchiveBuilder& b)
          { b.add (juce::String::repeatedString ("Deep/", 12) + "deep.xml", "<VXPreset/>"); } },
    };
}
} // namespace testzip
