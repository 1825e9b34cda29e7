// What the plug-in's own writes (the bar's and the browser's save, rename, delete) refuse, and
// why: names no file system or no Windows copy of the tree could hold, linked folders that
// lead out of the tree, and names another writer holds.
#include "framework/presets/VoskPresetManager.h"
#include "framework/files/VoskFileWriting.h"
#include "support/PresetTestProcessor.h"
#include "support/RawTree.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::PresetFixture;

// Builds a name from count copies of a UTF-8 snippet, so a case can fix its byte length by a
// count: the two-byte "\xc3\xa9" taken 125 times is 250 bytes, and the three-byte "\xe6\xbc\xa2"
// taken 83 times is 249.
juce::String repeated (const char* utf8, int count)
{
    // fromUTF8 reads the literal as UTF-8, so the repeat counts characters while the file-name
    // limit below counts bytes.
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), count);
}
} // namespace

TEST (VoskPresetWriteRules, SaveAndRenameRefuseANameTheyCannotKeepAndSayWhy)
{
    struct Case
    {
        juce::String name;
        juce::String why;       // empty: saved
        juce::String fileName;  // when saved
    };

    // Traced limits: 126 two-byte characters make 252 bytes, and with ".xml" that is 256, one past
    // 255; 85 three-byte characters make 255, and with ".xml" that is 259; 251 ASCII letters with
    // ".xml" make exactly 255 and are kept. "My:Preset?" is saved as "MyPreset.xml", so the colon
    // and question mark are dropped rather than refused.
    const Case cases[] = {
        { "My:Preset?", {}, "MyPreset.xml" },
        { repeated ("\xc3\xa9", 125), {}, repeated ("\xc3\xa9", 125) + ".xml" },        // 250 bytes and .xml: 254
        { repeated ("\xe6\xbc\xa2", 83), {}, repeated ("\xe6\xbc\xa2", 83) + ".xml" },  // 249 bytes and .xml: 253
        { juce::String::repeatedString ("a", 251), {}, juce::String::repeatedString ("a", 251) + ".xml" },
        { repeated ("\xc3\xa9", 126), "as a file name it takes 256 bytes, more than the 255", {} },
        { repeated ("\xe6\xbc\xa2", 85), "as a file name it takes 259 bytes", {} },
        { juce::String::repeatedString ("a", 10000), "as a file name it takes 10004 bytes", {} },
        { "A\\B", "cannot hold a backslash: Windows reads it as a folder separator", {} },
        { "two\nlines", "cannot hold a control character", {} },
        { juce::String ("A") + juce::String::charToString (1) + "B", "cannot hold a control character", {} },
    };

    for (const auto& c : cases)
    {
        // Only the first 40 characters go into the trace, which keeps failure output readable for
        // the 10000-character case.
        SCOPED_TRACE (c.name.substring (0, 40));
        // A fresh fixture per case keeps one case's saved file from colliding with, or being
        // counted in, the next.
        PresetFixture f;
        const auto before = rawtree::snapshot (f.root());
        juce::String problem;

        const auto saved = f.manager.savePreset (c.name, "User", "User", {}, &problem);

        // The result must match whether a reason is expected, so a wrongly refused name and a
        // wrongly accepted one both fail here.
        EXPECT_EQ (saved, c.why.isEmpty()) << problem;
        EXPECT_TRUE (problem.contains (c.why)) << problem;

        if (saved)
        {
            EXPECT_TRUE (f.root().getChildFile ("User").getChildFile (c.fileName).existsAsFile());
            continue;
        }

        // A refused save must leave the whole tree exactly as it was, with no partial or temporary
        // file left behind.
        EXPECT_EQ (rawtree::snapshot (f.root()), before);

        // A rename to the same name is refused for the same reason, and the preset stays.
        ASSERT_TRUE (f.manager.savePreset ("Old", "User", {}, {}));
        // "Old" is the only preset in User at this point, so index 0 is the one just saved.
        auto info = f.manager.getPresetsInCategory ("User")[0];
        problem = {};
        // The rename must fail with the same reason as the save, and the file must keep its old
        // name, as checked below.
        EXPECT_FALSE (f.manager.renamePreset (info, c.name, &problem));
        EXPECT_TRUE (problem.contains (c.why)) << problem;
        EXPECT_TRUE (f.root().getChildFile ("User/Old.xml").existsAsFile());
    }
}

TEST (VoskPresetWriteRules, NothingIsWrittenThroughALinkedFolderInsideTheTree)
{
    PresetFixture f;
    const auto outside = f.home.getFolder().getChildFile ("outside");
    rawtree::write (outside, "There.xml", "<VXPreset><PARAMS/></VXPreset>");
    // Makes the folder Linked inside the root a link to a folder outside it; after the scan,
    // There.xml is listed under the category Linked.
    std::filesystem::create_directory_symlink (rawtree::pathOf (outside), rawtree::pathOf (f.root().getChildFile ("Linked")));
    f.manager.scanPresets();
    // Every refused write below is checked against this snapshot at the end.
    const auto before = rawtree::snapshot (outside);

    juce::String problem;
    // Save, rename, delete and import into Linked are each refused, and each reason names the
    // link.
    EXPECT_FALSE (f.manager.savePreset ("New", "Linked", {}, {}, &problem));
    EXPECT_TRUE (problem.contains ("'Linked/New.xml' passes through a symbolic link; nothing is written through one")) << problem;

    const auto listed = f.manager.getPresetsInCategory ("Linked");
    ASSERT_EQ (listed.size(), 1);
    auto info = listed[0];
    problem = {};
    EXPECT_FALSE (f.manager.renamePreset (info, "Renamed", &problem));
    EXPECT_TRUE (problem.contains ("passes through a symbolic link")) << problem;
    problem = {};
    EXPECT_FALSE (f.manager.deletePreset (listed[0], &problem));
    EXPECT_TRUE (problem.contains ("passes through a symbolic link")) << problem;

    problem = {};
    // The import source is the outside file itself, so the refusal holds even when the source and
    // the target sit behind the same link.
    EXPECT_FALSE (f.manager.importPresetFile (outside.getChildFile ("There.xml"), "Linked", &problem));
    EXPECT_TRUE (problem.contains ("passes through a symbolic link")) << problem;

    EXPECT_EQ (rawtree::snapshot (outside), before);

    // The link itself is the user's: deleting the folder removes the link alone.
    EXPECT_TRUE (f.manager.deleteFolder ("Linked"));
    // The deleteFolder call above succeeds, yet the outside folder is unchanged, so only the link
    // went and not what it leads to.
    EXPECT_EQ (rawtree::snapshot (outside), before);
}

TEST (VoskPresetWriteRules, AFolderWhoseNameIsNotUtf8IsRenamedAndDeletedByItsBytes)
{
    PresetFixture f;
    // These folder names contain bytes that are not valid UTF-8; the folders are listed under
    // names holding the replacement character, which is what shown rebuilds.
    rawtree::write (f.root().getChildFile ("Caf\xe9"), "x.xml", "<VXPreset><PARAMS/></VXPreset>");
    rawtree::write (f.root().getChildFile ("Gr\xfcn"), "y.xml", "<VXPreset><PARAMS/></VXPreset>");
    f.manager.scanPresets();
    const auto shown = juce::String::fromUTF8 ("Caf\xef\xbf\xbd");
    ASSERT_TRUE (f.manager.categories.contains (shown));

    juce::String problem;
    // A rename given the shown name must reach the folder stored under its raw bytes; x.xml is
    // then found under Cafe.
    EXPECT_TRUE (f.manager.renameFolder (shown, "Cafe", &problem)) << problem;
    EXPECT_TRUE (f.root().getChildFile ("Cafe/x.xml").existsAsFile());

    EXPECT_TRUE (f.manager.deleteFolder (juce::String::fromUTF8 ("Gr\xef\xbf\xbdn")));
    EXPECT_FALSE (rawtree::exists (f.root(), "Gr\xfcn"));
}

TEST (VoskFileWriting, AClaimNeverReplacesAndTakesTheNextFreeNumber)
{
    TemporaryHome home;
    const auto folder = home.getFolder();
    const auto wanted = folder.getChildFile ("Same.xml");
    ASSERT_TRUE (wanted.replaceWithText ("first"));
    ASSERT_TRUE (folder.getChildFile ("Same (2).xml").createDirectory());                     // a folder in the way
    std::filesystem::create_symlink ("nowhere", rawtree::pathOf (folder.getChildFile ("Same (3).xml"))); // a link to nothing

    const auto temporary = folder.getChildFile (".finished");
    ASSERT_TRUE (temporary.replaceWithText ("second"));
    juce::File claimed;

    // Same.xml is a file, Same (2).xml is a folder and Same (3).xml is a link to nothing, and the
    // expected result skips all three, so each counts as taken; the move then lands on Same
    // (4).xml.
    ASSERT_TRUE (vosk::moveToFreeName (temporary, wanted, claimed).wasOk());
    EXPECT_EQ (claimed.getFileName(), "Same (4).xml");
    EXPECT_EQ (claimed.loadFileAsString(), "second");
    EXPECT_EQ (wanted.loadFileAsString(), "first");
    EXPECT_FALSE (temporary.exists());

    // Only if free: a taken name fails and leaves both files as they are.
    ASSERT_TRUE (temporary.replaceWithText ("third"));
    // The target exists, so the move must fail, leaving the target with "first" and the source
    // with "third".
    EXPECT_TRUE (vosk::moveWithoutReplacing (temporary, wanted).failed());
    EXPECT_EQ (wanted.loadFileAsString(), "first");
    EXPECT_EQ (temporary.loadFileAsString(), "third");

    // A numbered name of a name near the longest allowed still fits.
    const auto longest = folder.getChildFile (juce::String::repeatedString ("a", 251) + ".xml");
    // 251 letters and ".xml" already make 255 bytes; adding the number 12 would go past that, yet
    // the result is expected at exactly 255, so the stem gives up room for the number.
    EXPECT_EQ (vosk::makeNumberedSibling (longest, 12).getFileName().getNumBytesAsUTF8(), 255u);
}

// A preset file that is itself a link is the user's own arrangement: the plug-in's save writes
// through it, as it writes any output. Nothing that brings files in from elsewhere (a restore,
// an import, a pack, a move into an existing tree) ever does: the file the link leads to keeps
// its bytes and the link stays.
TEST (VoskPresetWriteRules, OnlyTheSaveWritesThroughAPresetThatIsALink)
{
    // The same preset text is brought in by every case except the save.
    const juce::String preset { "<?xml version=\"1.0\"?>\n<VXPreset><PARAMS/></VXPreset>\n" };

    struct Case
    {
        const char* what;
        const char* linkAt; // below the root
        // act returns whether the action succeeded, and every case expects true.
        std::function<bool (PresetFixture&, const juce::File& scratch)> act;
        bool writesThrough;
    };

    const Case cases[] = {
        { "save", "User/Alias.xml", [] (PresetFixture& f, const juce::File&) { return f.manager.savePreset ("Alias", "User", {}, {}); }, true },
        { "restore", "User/Alias.xml",
          [&] (PresetFixture& f, const juce::File& scratch)
          {
              const auto zip = scratch.getChildFile ("b.zip");
              // The archive entry User/Alias.xml lands on the same path as the link, so the
              // restore meets it.
              return testzip::ArchiveBuilder().add ("User/Alias.xml", preset).writeTo (zip) && f.manager.restoreFromZip (zip);
          },
          false },
        { "import", "User/Alias.xml",
          [&] (PresetFixture& f, const juce::File& scratch)
          {
              const auto source = scratch.getChildFile ("Alias.xml");
              return source.replaceWithText (preset) && f.manager.importPresetFile (source, "User");
          },
          false },
        { "import of a pack", "User/Alias.xml",
          [&] (PresetFixture& f, const juce::File& scratch)
          {
              const auto zip = scratch.getChildFile ("p.zip");
              // The pack holds two presets, so the import goes through the pack path and not the
              // single-file one.
              return testzip::ArchiveBuilder().add ("Alias.xml", preset).add ("Other.xml", preset).writeTo (zip)
                     && f.manager.importFactoryPack (zip, "User");
          },
          false },
        { "pack install", "Expansions/Pack/Alias.xml",
          [&] (PresetFixture& f, const juce::File& scratch)
          {
              const auto zip = scratch.getChildFile ("Pack.zip");
              return testzip::ArchiveBuilder().add ("Alias.xml", preset).add ("Other.xml", preset).writeTo (zip) && f.manager.installExpansion (zip);
          },
          false },
        { "move into a tree that holds the link", nullptr,
          [&] (PresetFixture& f, const juce::File& scratch)
          {
              // A real Alias.xml in the current tree gives the move a file whose destination
              // already holds a link to Real.xml.
              rawtree::write (f.root().getChildFile ("User"), "Alias.xml", preset.toStdString());
              f.manager.scanPresets();
              const auto newRoot = scratch.getChildFile ("moved/Sombrel Presets");
              newRoot.getChildFile ("User").createDirectory();
              std::filesystem::create_symlink (rawtree::pathOf (scratch.getChildFile ("Real.xml")), rawtree::pathOf (newRoot.getChildFile ("User/Alias.xml")));
              f.manager.movePresetsFolder (scratch.getChildFile ("moved"));
              // The case succeeds only if the destination entry is still a link after the move.
              return newRoot.getChildFile ("User/Alias.xml").isSymbolicLink();
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetFixture f;
        // scratch lies outside the preset root, so Real.xml can be reached from the tree only
        // through the link.
        const auto scratch = f.home.getFolder().getChildFile ("scratch");
        ASSERT_TRUE (scratch.createDirectory());
        const auto real = scratch.getChildFile ("Real.xml");
        // "old" marks untouched content; a write through the link would replace it with preset
        // XML.
        ASSERT_TRUE (real.replaceWithText ("old"));

        if (c.linkAt != nullptr)
        {
            // The parent is created first because Expansions/Pack does not exist in a fresh
            // fixture.
            f.root().getChildFile (c.linkAt).getParentDirectory().createDirectory();
            std::filesystem::create_symlink (rawtree::pathOf (real), rawtree::pathOf (f.root().getChildFile (c.linkAt)));
            // The rescan lets the manager list the link as a preset before the action runs.
            f.manager.scanPresets();
        }

        EXPECT_TRUE (c.act (f, scratch));

        if (c.linkAt != nullptr)
        {
            // Whatever the action, the link must remain a link and not be turned into a regular
            // file.
            EXPECT_TRUE (f.root().getChildFile (c.linkAt).isSymbolicLink());
        }

        if (c.writesThrough)
        {
            // Only the save reaches Real.xml, replacing "old" with the preset's XML.
            EXPECT_TRUE (real.loadFileAsString().contains ("<VXPreset")) << real.loadFileAsString();
        }
        else
        {
            EXPECT_EQ (real.loadFileAsString(), "old");
        }
    }
}
