// Names through the real `sombrel-host presets` command line: one rule for every name the tree
// is given, the reserved folders kept as the browser keeps them, and names that are not UTF-8
// listed and left alone. Each case checks the exit code and the message, that nothing outside
// the preset root changed and that every preset already there is byte for byte as it was.
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The text of one plain preset, written into every place a case needs one.
const std::string& aPreset = presetscommand::plainPresetText;

// Bounded: a run that hangs is killed and fails the case.
presetscommand::ToolRun runPresets (const juce::StringArray& arguments)
{
    // Declared in this namespace, it is the one the calls below resolve to, so every run in this
    // file has the 30 limit.
    return presetscommand::runPresets (arguments, 30);
}

using presetscommand::Home;

// One row of each table: prepare makes the files it needs and returns the arguments, and check
// compares the exit code, the message substrings and which paths below the root exist.
struct Case
{
    const char* label;
    std::function<juce::StringArray (Home&)> prepare; // the arguments, once the files they need are there
    int exitCode;
    juce::StringArray messages;
    std::vector<std::string> there;   // below the root, afterwards
    // Paths that must be missing afterwards; they are also exempt from the unchanged-bytes check,
    // since a rename moves them away.
    std::vector<std::string> notThere;
};

// Outside the root only what a backup or a move writes may appear: the output folder and the
// record a move leaves of the new root.
bool writtenByTheVerb (const std::string& path)
{
    // rfind at position zero is a prefix test: "out/b.zip" passes, "Documents/out/b.zip" does not.
    // Paths are relative to the home folder.
    return path.rfind ("out/", 0) == 0 || path == "Documents/Fennmarrow/Sombrel/preset_location.txt";
}

// Runs one case in a fresh home, so no case sees another's files.
void check (const Case& c)
{
    SCOPED_TRACE (c.label);
    Home h;
    const auto arguments = c.prepare (h);
    // Both snapshots are taken after prepare, so the files the case made belong to the baseline.
    const auto rootBefore = rawtree::snapshot (h.root());
    // The home tree with the root left out, so changes inside the root are judged only by the
    // checks below.
    const auto outsideBefore = rawtree::snapshot (h.home.getFolder(), h.root());

    const auto run = runPresets (arguments);

    EXPECT_EQ (run.exitCode, c.exitCode) << run.output;

    for (const auto& message : c.messages)
        EXPECT_TRUE (run.output.contains (message)) << "wanted: " << message << "\n" << run.output;

    for (const auto& path : c.there)
        EXPECT_TRUE (rawtree::exists (h.root(), path)) << path;

    for (const auto& path : c.notThere)
        EXPECT_FALSE (rawtree::exists (h.root(), path)) << path;

    // Outside the root only what a backup or a move writes may appear, in its own folder.
    EXPECT_EQ (rawtree::differences (rawtree::snapshot (h.home.getFolder(), h.root()), outsideBefore, writtenByTheVerb), juce::String());

    // Every file already in the tree is there with its bytes, unless the case moved it.
    const auto rootAfter = rawtree::snapshot (h.root());

    // Folders are skipped, their values being "folder"; any other file must be present afterwards
    // with the same value, unless the case lists it in notThere.
    for (const auto& [path, value] : rootBefore)
        if (value != "folder" && std::find (c.notThere.begin(), c.notThere.end(), path) == c.notThere.end())
            EXPECT_TRUE (rootAfter.count (path) == 1 && rootAfter.at (path) == value) << "changed: " << path;
}

// A backup target in the home's out folder, which writtenByTheVerb allows to appear.
juce::String backupTo (const Home& h)
{
    return h.out.getChildFile ("b.zip").getFullPathName();
}
} // namespace

TEST (SombrelHostNameRules, BackslashesAreRefusedWhereverANameIsMade)
{
    // A backslash is refused in any name a command makes, import, mkdir, rename-folder and a
    // restored entry alike. An entry named User\Back.xml is written as User/Back.xml, while
    // User/A\B.xml is refused, and that restore still writes User/C.xml. Backup leaves out such a
    // file made by another program and exits 1, leaving it in place.
    const Case cases[] = {
        { "import A\\B.xml", [] (Home& h) { return juce::StringArray { "import", h.source ("A\\B.xml") }; },
          1, { "cannot hold a backslash: Windows reads it as a folder separator" }, {}, { "User/A\\B.xml", "User/A" } },
        { "import into another folder", [] (Home& h)
          {
              // The folder exists first, so the refusal can only concern the file name.
              h.root().getChildFile ("Mine").createDirectory();
              return juce::StringArray { "import", h.source ("A\\B.xml"), "--folder", "Mine" };
          },
          1, { "cannot hold a backslash" }, {}, { "Mine/A\\B.xml", "Mine/A" } },
        { "mkdir A\\B", [] (Home&) { return juce::StringArray { "mkdir", "A\\B" }; }, 1, { "cannot hold a backslash" }, {}, { "A\\B" } },
        { "rename-folder User X\\Y", [] (Home&) { return juce::StringArray { "rename-folder", "User", "X\\Y" }; },
          1, { "cannot hold a backslash" }, { "User" }, { "X\\Y" } },
        { "import --folder A\\B", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", "A\\B" }; },
          1, { "'A\\B' is not a folder of the presets tree" }, {}, { "A\\B" } },
        { "restore an earlier backup holding User/A\\B.xml",
          [] (Home& h) { return juce::StringArray { "restore", h.zip ("old.zip", testzip::ArchiveBuilder().add ("User/A\\B.xml", aPreset).add ("User/C.xml", aPreset)) }; },
          1, { "refused User/A\\B.xml: a backslash in a name", "1 file written, 1 entry refused" }, { "User/C.xml" }, { "User/A", "User/A\\B.xml" } },
        { "restore a pack zipped on Windows", [] (Home& h) { return juce::StringArray { "restore", h.zip ("win.zip", testzip::ArchiveBuilder().add ("User\\Back.xml", aPreset)) }; },
          0, { "wrote User/Back.xml" }, { "User/Back.xml" }, {} },
        { "back up a preset named A\\B made elsewhere", [] (Home& h)
          {
              // Written straight to disk, not through the command, as another program could leave
              // it.
              rawtree::write (h.root().getChildFile ("User"), "A\\B.xml", aPreset);
              return juce::StringArray { "backup", backupTo (h) };
          },
          1, { "left out User/A\\B.xml: a backslash in a name", "incomplete: 1 file is not in the backup" }, { "User/A\\B.xml" }, {} },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (SombrelHostNameRules, ExpansionsIsFilledOnlyByInstallingAPack)
{
    // Puts one pack with one preset under Expansions straight on disk, so the rename cases have
    // something to move.
    const auto aPack = [] (Home& h)
    {
        rawtree::write (h.root().getChildFile ("Expansions/Pack"), "E.xml", aPreset);
    };

    // Expansions and Factory cannot be renamed, made, imported into or restored into, and no
    // folder may be renamed to Expansions. A pack inside Expansions is renamed in place, Pack to
    // Other, and install-expansion names the pack after the zip: Glass.zip writes
    // Expansions/Glass.
    const Case cases[] = {
        { "rename-folder Expansions Gone", [&] (Home& h) { aPack (h); return juce::StringArray { "rename-folder", "Expansions", "Gone" }; },
          1, { "Expansions holds only expansion packs, which install-expansion installs; it cannot be renamed" }, { "Expansions/Pack/E.xml" }, { "Gone" } },
        { "import --folder Expansions", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", "Expansions" }; },
          1, { "Expansions holds only expansion packs" }, {}, { "Expansions/x.xml" } },
        { "import a zip --folder Expansions", [] (Home& h)
          { return juce::StringArray { "import", h.zip ("p.zip", testzip::ArchiveBuilder().add ("x.xml", aPreset)), "--folder", "Expansions" }; },
          1, { "Expansions holds only expansion packs" }, {}, { "Expansions/x.xml" } },
        { "restore Expansions/x.xml", [] (Home& h) { return juce::StringArray { "restore", h.zip ("b.zip", testzip::ArchiveBuilder().add ("Expansions/x.xml", aPreset)) }; },
          1, { "refused Expansions/x.xml: Expansions holds only expansion packs" }, {}, { "Expansions/x.xml" } },
        { "mkdir Expansions", [] (Home&) { return juce::StringArray { "mkdir", "Expansions" }; }, 1, { "Expansions holds only expansion packs" }, {}, {} },
        { "rename-folder User Expansions", [] (Home&) { return juce::StringArray { "rename-folder", "User", "Expansions" }; },
          1, { "Expansions holds only expansion packs" }, { "User" }, {} },
        { "rename-folder Factory F2", [] (Home&) { return juce::StringArray { "rename-folder", "Factory", "F2" }; },
          1, { "Factory holds the factory presets; it cannot be renamed" }, { "Factory" }, { "F2" } },
        { "a pack is renamed as the browser renames it", [&] (Home& h) { aPack (h); return juce::StringArray { "rename-folder", "Expansions/Pack", "Other" }; },
          0, { "renamed folder 'Expansions/Pack' to 'Other'" }, { "Expansions/Other/E.xml" }, { "Expansions/Pack/E.xml" } },
        { "install-expansion still fills it", [] (Home& h) { return juce::StringArray { "install-expansion", h.zip ("Glass.zip", testzip::ArchiveBuilder().add ("g.xml", aPreset)) }; },
          0, { "wrote Expansions/Glass/g.xml" }, { "Expansions/Glass/g.xml" }, {} },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (SombrelHostNameRules, FolderNamesAreTrimmedThenRefusedWhenBlank)
{
    // Names given to --folder and mkdir are trimmed: " Mine " makes Mine. A name that trims to
    // nothing is refused, with exit 1 from import and 2 from mkdir. " Factory " trims to Factory,
    // which import does not write into, so the file goes to User and, clashing there, becomes "x
    // (2).xml". A folder already on disk named with spaces is used as it stands.
    const Case cases[] = {
        { "import --folder ' '", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", " " }; },
          1, { "a folder name cannot be blank" }, {}, { " ", " /x.xml", "x.xml" } },
        { "import a zip --folder ' '", [] (Home& h)
          { return juce::StringArray { "import", h.zip ("p.zip", testzip::ArchiveBuilder().add ("x.xml", aPreset)), "--folder", " " }; },
          1, { "a folder name cannot be blank" }, {}, { " ", "x.xml" } },
        { "import --folder ' Mine ' makes Mine, as mkdir does", [] (Home& h) { return juce::StringArray { "import", h.source ("x.xml"), "--folder", " Mine " }; },
          0, { "into 'Mine/x.xml'" }, { "Mine/x.xml" }, { " Mine " } },
        { "import --folder ' Factory ' lands in User, numbered on a clash, and says so", [] (Home& h)
          {
              // Puts x.xml in User first, so the redirected import clashes.
              rawtree::write (h.root().getChildFile ("User"), "x.xml", aPreset);
              return juce::StringArray { "import", h.source ("x.xml"), "--folder", " Factory " };
          },
          0, { "into 'User/x (2).xml'" }, { "User/x (2).xml" }, { "Factory/x.xml" } },
        { "mkdir ' Mine '", [] (Home&) { return juce::StringArray { "mkdir", " Mine " }; }, 0, { "created folder 'Mine'" }, { "Mine" }, { " Mine " } },
        { "mkdir ' '", [] (Home&) { return juce::StringArray { "mkdir", " " }; }, 2, { "an empty name or path is not one" }, {}, { " " } },
        { "an existing folder named with spaces is used as it is", [] (Home& h)
          {
              // The folder " Old " is there before the run, so the untrimmed name matches it.
              h.root().getChildFile (" Old ").createDirectory();
              return juce::StringArray { "import", h.source ("x.xml"), "--folder", " Old " };
          },
          0, { "into ' Old /x.xml'" }, { " Old /x.xml" }, { "Old" } },
        { "restore ' /x.xml'", [] (Home& h) { return juce::StringArray { "restore", h.zip ("b.zip", testzip::ArchiveBuilder().add (" /x.xml", aPreset)) }; },
          1, { "refused  /x.xml: a folder name cannot be blank" }, {}, { " ", " /x.xml" } },
        { "back up a blank folder made elsewhere", [] (Home& h)
          {
              // A folder whose name is one space, made straight on disk.
              rawtree::write (h.root().getChildFile (" "), "x.xml", aPreset);
              return juce::StringArray { "backup", backupTo (h) };
          },
          1, { "left out  /x.xml: a folder name cannot be blank" }, { " /x.xml" }, {} },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (SombrelHostNameRules, NamesThatAreNotUtf8AreListedAsTheyAreAndLeftAlone)
{
    // Three names in User, each invalid as UTF-8 in a different way, written straight to disk.
    const auto badNames = [] (Home& h)
    {
        const auto user = h.root().getChildFile ("User");
        rawtree::write (user, "Caf\xe9.xml", aPreset);                       // Latin-1
        rawtree::write (user, "A\x80" "BCDEFGHIJKLMNOPQRSTUVWXYZ.xml", aPreset); // a stray continuation byte
        rawtree::write (user, "End\xf0\x9f.xml", aPreset);                   // cut short
    };

    // list exits 0 and shows each name with the substitute sequence given here, one for each bad
    // byte, so the cut-short name gets two, and the files stay. backup leaves all three out; move
    // refuses every one and moves nothing. Their messages print each bad byte as a \x escape.
    const Case cases[] = {
        { "list", [&] (Home& h) { badNames (h); return juce::StringArray { "list" }; }, 0,
          { juce::String::fromUTF8 ("User\tCaf\xef\xbf\xbd\n"), juce::String::fromUTF8 ("User\tA\xef\xbf\xbd" "BCDEFGHIJKLMNOPQRSTUVWXYZ\n"),
            juce::String::fromUTF8 ("User\tEnd\xef\xbf\xbd\xef\xbf\xbd\n"), "51 presets" },
          { "User/Caf\xe9.xml" }, {} },
        { "backup", [&] (Home& h) { badNames (h); return juce::StringArray { "backup", backupTo (h) }; }, 1,
          { "left out User/Caf\\xe9.xml: its name is not valid UTF-8", "left out User/A\\x80BCDEFGHIJKLMNOPQRSTUVWXYZ.xml",
            "incomplete: 3 files are not in the backup" },
          {}, {} },
        // A move that could not take them along takes nothing.
        { "move", [&] (Home& h) { badNames (h); return juce::StringArray { "move", h.out.getFullPathName() }; }, 1,
          { "cannot move User/Caf\\xe9.xml: its name is not valid UTF-8", "3 items stand in the way; nothing was moved" },
          {}, {} },
        { "in the factory folder, where the plug-in's load looks", [] (Home& h)
          {
              // A bad name in Factory must not stop the listing, and the file stays.
              rawtree::write (h.root().getChildFile ("Factory"), "A\x80" "BCDEFGHIJKLMNOPQRSTUVWXYZ.xml", aPreset);
              return juce::StringArray { "list" };
          },
          0, { "49 presets" }, { "Factory/A\x80" "BCDEFGHIJKLMNOPQRSTUVWXYZ.xml" }, {} },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (SombrelHostNameRules, WhatABackupHoldsComesBackUnderTheSameName)
{
    // Every name the tree took, backed up and restored into a fresh tree, lists as it did.
    Home h;
    // One name made of a single space before .xml and one of non-ASCII UTF-8, both written
    // straight to disk.
    const auto user = h.root().getChildFile ("User");
    rawtree::write (user, " .xml", aPreset);
    rawtree::write (user, "Caf\xc3\xa9 \xe2\x80\x94 n\xc2\xba 2.xml", aPreset);
    // A folder and a preset made through the command line, so the tree holds names from both
    // routes.
    ASSERT_EQ (runPresets ({ "mkdir", "Mine" }).exitCode, 0);
    ASSERT_EQ (runPresets ({ "import", h.source ("In Mine.xml"), "--folder", "Mine" }).exitCode, 0);

    // Listed before the backup, to compare with the fresh tree.
    const auto listed = runPresets ({ "list" });
    const auto backup = runPresets ({ "backup", backupTo (h) });
    ASSERT_EQ (backup.exitCode, 0) << backup.output;

    // A second home; the restore and the second listing are checked against this tree.
    Home fresh;
    ASSERT_TRUE (h.out.getChildFile ("b.zip").copyFileTo (fresh.src.getChildFile ("b.zip")));
    const auto restored = runPresets ({ "restore", fresh.src.getChildFile ("b.zip").getFullPathName() });
    EXPECT_EQ (restored.exitCode, 0) << restored.output;

    const auto relisted = runPresets ({ "list" });
    // The first line of each listing is left out; every later line, each folder and name, must
    // match.
    EXPECT_EQ (relisted.output.fromFirstOccurrenceOf ("\n", false, false), listed.output.fromFirstOccurrenceOf ("\n", false, false));
    EXPECT_EQ (rawtree::differences (rawtree::snapshot (fresh.root()), rawtree::snapshot (h.root()), writtenByTheVerb), juce::String());
}

TEST (SombrelHostNameRules, ControlCharactersAndNamesTooLongForAFileSystemAreRefused)
{
    // Builds a name of count copies of one three-byte UTF-8 character: 85 copies take 255 bytes,
    // 86 take 258.
    const auto han = [] (int count)
    {
        juce::String name;

        for (int i = 0; i < count; ++i)
            name << juce::String::fromUTF8 ("\xe6\xbc\xa2");

        return name;
    };

    // Control characters are refused wherever a name is made, and a restore still writes the clean
    // entry beside the refused one. Length is counted in UTF-8 bytes, not characters: 85
    // three-byte characters, 255 bytes, pass; 86, 258 bytes, and 300 ASCII letters do not.
    const Case cases[] = {
        { "mkdir with a line break", [] (Home&) { return juce::StringArray { "mkdir", "two\nlines" }; },
          1, { "cannot hold a control character (a line break, a tab): Windows takes none in a file name" }, {}, { "two\nlines" } },
        { "mkdir with U+0001", [] (Home&) { return juce::StringArray { "mkdir", "A\x01" "B" }; }, 1, { "cannot hold a control character" }, {}, { "A\x01" "B" } },
        { "rename-folder to a name with a tab", [] (Home&) { return juce::StringArray { "rename-folder", "User", "a\tb" }; },
          1, { "cannot hold a control character" }, { "User" }, { "a\tb" } },
        { "import a file whose name holds a line break", [] (Home& h) { return juce::StringArray { "import", h.source ("x\ny.xml") }; },
          1, { "cannot hold a control character" }, {}, { "User/x\ny.xml" } },
        { "restore an entry whose name holds U+0001", [] (Home& h)
          { return juce::StringArray { "restore", h.zip ("c.zip", testzip::ArchiveBuilder().add ("User/a\x01.xml", aPreset).add ("User/b.xml", aPreset)) }; },
          1, { "cannot hold a control character", "1 file written, 1 entry refused" }, { "User/b.xml" }, { "User/a\x01.xml" } },
        { "mkdir of 85 Han characters, 255 bytes", [&] (Home&) { return juce::StringArray { "mkdir", han (85) }; },
          0, { "created folder" }, { han (85).toStdString() }, {} },
        { "mkdir of 86 Han characters, 258 bytes", [&] (Home&) { return juce::StringArray { "mkdir", han (86) }; },
          1, { "the name is too long: as a file name it takes 258 bytes, more than the 255 a file system takes" }, {}, {} },
        { "mkdir of 300 ASCII letters", [] (Home&) { return juce::StringArray { "mkdir", juce::String::repeatedString ("a", 300) }; },
          1, { "takes 300 bytes" }, {}, {} },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (SombrelHostNameRules, OneRuleForPresetFilesAndFoldersAsTheyAreOnDisk)
{
    // A pack entry ending in .XML is written as a preset, as list reads it. A folder whose name is
    // not UTF-8 is renamed through the name list shows. A root that is a plain file stops list and
    // backup with a message.
    const Case cases[] = {
        { "a pack takes .XML as the list does", [] (Home& h)
          { return juce::StringArray { "install-expansion", h.zip ("Upper.zip", testzip::ArchiveBuilder().add ("A.XML", aPreset).add ("b.xml", aPreset)) }; },
          0, { "wrote Expansions/Upper/A.XML", "wrote Expansions/Upper/b.xml" }, { "Expansions/Upper/A.XML" }, {} },
        { "a folder whose name is not UTF-8 is renamed by the name the list shows", [] (Home& h)
          {
              // A folder named with a Latin-1 byte, straight on disk.
              rawtree::write (h.root().getChildFile ("Caf\xe9"), "x.xml", aPreset);
              // The argument is the name as list prints it, not the bytes on disk.
              return juce::StringArray { "rename-folder", juce::String::fromUTF8 ("Caf\xef\xbf\xbd"), "Cafe" };
          },
          0, { "renamed folder" }, { "Cafe/x.xml" }, { "Caf\xe9", "Caf\xe9/x.xml" } },
        { "list of a Presets that is a file", [] (Home& h)
          {
              // The whole root is removed, and a plain file named Presets goes where it stood.
              std::filesystem::remove_all (rawtree::pathOf (h.root()));
              rawtree::write (h.root().getParentDirectory(), "Presets", "not a folder");
              return juce::StringArray { "list" };
          },
          1, { "Presets is a file, not a folder; move it out of the way" }, {}, {} },
        { "backup of a Presets that is a file", [] (Home& h)
          {
              std::filesystem::remove_all (rawtree::pathOf (h.root()));
              rawtree::write (h.root().getParentDirectory(), "Presets", "not a folder");
              return juce::StringArray { "backup", backupTo (h) };
          },
          1, { "Presets is a file, not a folder" }, {}, {} },
    };

    for (const auto& c : cases)
        check (c);
}
