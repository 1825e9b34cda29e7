#include "framework/files/VoskZipArchive.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

namespace
{
// An end record with no central directory before it: one entry, its directory at the offset.
juce::MemoryBlock endRecordPointingAt (juce::uint32 directoryOffset)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (46);
    out.writeInt ((int) directoryOffset);
    out.writeShort (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock smallZip()
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("preset", 6), true), 0, "User/p.xml",
                      vosk::zipEntryTime ({}));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
} // namespace

// Where an archive keeps no directory the reader can find near its end, it must not be read
// whole looking for one: a multi-gigabyte file given as a backup would stall the editor.
TEST (VoskZipArchive, AnArchiveWithoutADirectoryNearItsEndIsNotReadWhole)
{
    const auto folder = juce::File::createTempFile ("zips");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        juce::int64 zerosBefore;      // sparse: nothing on disk
        juce::MemoryBlock tail;       // written after the zeros
        int entries;
    };

    const Case cases[] = {
        { "3 GB of nothing", 3LL << 30, {}, 0 },
        { "an end record pointing at the start of 200 MB", 200LL << 20, endRecordPointingAt (0), 0 },
        { "a small archive", 0, smallZip(), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name) + ".zip");
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), c.zerosBefore), 0);
        ASSERT_TRUE (file.appendData (c.tail.getData(), c.tail.getSize()));
        ASSERT_EQ (file.getSize(), c.zerosBefore + (juce::int64) c.tail.getSize());

        int entries = -1;
        const auto seconds = testsupport::secondsTaken (c.name, [&]
        {
            vosk::ZipArchive archive (std::make_unique<juce::FileInputStream> (file));
            entries = archive.getNumEntries();
        });

        EXPECT_LT (seconds, 10.0); // for a hang: milliseconds are expected
        EXPECT_EQ (entries, c.entries);
    }

    folder.deleteRecursively();
}
