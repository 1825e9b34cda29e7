// Folder listings that take any name the disk holds, and show one that is not UTF-8 with a
// replacement mark for each bad byte.
#include "framework/files/VoskFolderListing.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

namespace
{
const char* const mark = "\xef\xbf\xbd"; // U+FFFD
}

TEST (VoskFolderListing, NamesThatAreNotUtf8ShowAReplacementMarkPerBadByte)
{
    struct Case
    {
        std::string bytes;
        std::string shown;
    };

    const Case cases[] = {
        { "Plain", "Plain" },
        { "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xbb", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xbb" },
        { "Caf\xe9", std::string ("Caf") + mark },             // Latin-1
        { "A\x80Z", std::string ("A") + mark + "Z" },           // a continuation byte alone
        { "\xc0\x80", std::string (mark) + mark },              // an overlong NUL
        { "\xed\xa0\x80", std::string (mark) + mark + mark },   // a surrogate
        { "\xf4\x90\x80\x80", std::string (mark) + mark + mark + mark }, // past U+10FFFF
        { "End\xf0\x9f", std::string ("End") + mark + mark },   // cut short
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        EXPECT_EQ (vosk::textOfName (c.bytes), juce::String::fromUTF8 (c.shown.c_str()));
    }
}

TEST (VoskFolderListing, ListsAndFindsEveryNameAsTheDiskHoldsIt)
{
    TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("f");
    rawtree::write (folder, "b.xml", "b");
    rawtree::write (folder, "A.XML", "a");
    rawtree::write (folder, "Caf\xe9.xml", "latin");
    rawtree::write (folder, "Same\xe9.xml", "1");
    rawtree::write (folder, "Same\xe8.xml", "2");
    rawtree::write (folder, "notes.txt", "t");
    folder.getChildFile ("Sub.xml").createDirectory();

    const auto files = vosk::listChildren (folder, false, ".xml");
    ASSERT_EQ (files.size(), 5u);

    // Sorted as the tree always was, ignoring case; the folder and the other extension left out.
    EXPECT_EQ (files[0].file.getFileName(), "A.XML");
    EXPECT_EQ (files[1].file.getFileName(), "b.xml");
    EXPECT_EQ (files[2].file.getFileName(), juce::String::fromUTF8 ((std::string ("Caf") + mark + ".xml").c_str()));
    EXPECT_TRUE (files[0].nameIsUtf8);
    EXPECT_FALSE (files[2].nameIsUtf8);
    EXPECT_FALSE (files[2].shownLikeAnother);
    EXPECT_TRUE (files[3].shownLikeAnother);
    EXPECT_TRUE (files[4].shownLikeAnother);

    // The shown name leads back to the file itself, unless two names show alike.
    EXPECT_EQ (vosk::pathOnDisk (files[2].file), rawtree::pathOf (folder) / "Caf\xe9.xml");
    EXPECT_EQ (vosk::pathOnDisk (files[0].file), rawtree::pathOf (files[0].file));
    EXPECT_TRUE (vosk::pathOnDisk (files[3].file).empty());
    EXPECT_TRUE (vosk::pathOnDisk (folder.getChildFile ("missing.xml")).empty());
    EXPECT_TRUE (vosk::isNamedAsOnDisk (files[0].file));
    EXPECT_FALSE (vosk::isNamedAsOnDisk (files[2].file));

    const auto folders = vosk::listChildren (folder, true);
    ASSERT_EQ (folders.size(), 1u);
    EXPECT_EQ (folders[0].file.getFileName(), "Sub.xml");
}

TEST (VoskFolderListing, TheOrderIsTheSameInATurkishLocale)
{
    // There JUCE's comparison upper-cases "i" to "İ", which sorted "iris" after "Zeta".
    const testsupport::ScopedTurkishLocale turkish;
    if (! turkish.isSet())
        GTEST_SKIP() << turkish.whyNot;

    TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("f");

    for (const auto* name : { "Zeta.xml", "iris.xml", "Jade.XML", "ICE.xml" })
        rawtree::write (folder, name, "x");

    const auto files = vosk::listChildren (folder, false, ".xml");
    juce::StringArray names;

    for (const auto& child : files)
        names.add (child.file.getFileName());

    EXPECT_EQ (names.joinIntoString (" "), "ICE.xml iris.xml Jade.XML Zeta.xml");
}
