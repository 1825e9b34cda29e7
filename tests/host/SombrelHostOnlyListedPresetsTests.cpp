// What reaches the preset tree through `sombrel-host presets` is what its list shows: archive
// entries deeper than the list looks and single files that are no preset are refused with the
// reason, and what already lies where the list does not show it is named by list and backup.
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace presetscommand;

// Every runPresets call below gets this as its time limit in seconds, so a hung run is reported as
// timedOut instead of stalling the suite.
constexpr int bound = 30; // seconds; every run here takes well under one

// Every "deeper" refusal and the cases' expected lines end with this reason, each built as
// "refused <entry>: " plus this text, so a change to the command's wording must be mirrored here.
const juce::String deeper = "presets lie at most one folder below the root (two in Expansions), where the list shows them";

// Each text is checked on its own, so a failure names exactly the line that is absent and prints
// the whole output beside it.
void expectPrinted (const ToolRun& run, const juce::StringArray& texts)
{
    for (const auto& text : texts)
        EXPECT_TRUE (run.output.contains (text)) << "missing \"" << text << "\" in\n" << run.output;
}

// The fixed seed gives every call with the same count identical bytes, so a failing case sees the
// same data when it is run again.
juce::MemoryBlock randomBytes (int count)
{
    juce::MemoryBlock data ((size_t) count);
    juce::Random (7).fillBitsRandomly (data.getData(), data.getSize());
    return data;
}
} // namespace

// One archive with entries two, one and three folders down goes to each verb: restore keeps only
// Mine/y.xml, while import into User and install-expansion put every entry one folder further
// down, so Mine/y.xml is refused there too.
TEST (SombrelHostOnlyListedPresets, ArchiveEntriesDeeperThanTheListLooksAreRefused)
{
    struct Case
    {
        const char* label;
        juce::StringArray arguments; // the zip's path is added after the verb
        // Substrings the run must print; the last of them is the totals line, e.g. restore writes
        // 1 of the 3 entries and refuses 2.
        juce::StringArray printed;
        std::map<std::string, juce::String> added; // below the root
    };

    // Totals in each row always add up to the 3 entries of the archive built below.
    const Case cases[] = {
        { "restore", { "restore" },
          { "refused Mine/Sub/x.xml: " + deeper, "refused Expansions/Pack/Inner/z.xml: " + deeper, "1 file written, 2 entries refused" },
          { { "Mine/y.xml", presetText ("y") } } },
        { "import into User", { "import" },
          { "refused Mine/Sub/x.xml: " + deeper, "refused Mine/y.xml: " + deeper, "refused Expansions/Pack/Inner/z.xml: " + deeper,
            "0 files written, 3 entries refused" },
          {} },
        { "install-expansion", { "install-expansion" },
          { "refused Mine/y.xml: " + deeper, "0 files written, 3 entries refused" },
          {} },
    };

    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with the case it came from.
        SCOPED_TRACE (c.label);
        // Each case gets a fresh scene, so files written by an earlier case do not show up in this
        // one's comparison.
        UserScene scene;
        testzip::ArchiveBuilder builder;
        builder.add ("Mine/Sub/x.xml", presetText ("x")).add ("Mine/y.xml", presetText ("y")).add ("Expansions/Pack/Inner/z.xml", presetText ("z"));
        const auto zip = scene.downloads().getChildFile ("nested.zip");
        ASSERT_TRUE (builder.writeTo (zip));

        // Taken before the run: afterwards only the paths in c.added may differ from it, so a
        // stray write or a removed file fails the comparison at the end of the case.
        auto expected = rawtree::filesOnly (rawtree::snapshot (scene.root()));
        auto arguments = c.arguments;
        // Index 1 puts the zip right after the verb, e.g. { "restore", <zip> }.
        arguments.insert (1, zip.getFullPathName());
        const auto run = runPresets (arguments, bound);

        EXPECT_FALSE (run.timedOut);
        // Restore also exits with 1 although it wrote a file: one refused entry is enough to make
        // the run fail.
        EXPECT_EQ (run.exitCode, 1) << run.output;
        expectPrinted (run, c.printed);

        for (const auto& [path, text] : c.added)
            expected[path] = "file:" + text.toStdString();

        EXPECT_EQ (rawtree::filesOnly (rawtree::snapshot (scene.root())), expected);

        // All that was written is listed, and nothing is named as not read.
        const auto listed = runPresets ({ "list" }, bound);
        // The list prints "skipped" for a file it will not show, as the next test checks, so its
        // absence means nothing written by the verb lies deeper than the list looks.
        EXPECT_EQ (listed.exitCode, 0) << listed.output;
        EXPECT_FALSE (listed.output.contains ("skipped")) << listed.output;
    }
}

// The files are planted directly rather than through the command: a/b and User/Sub are two folders
// down, Expansions/Pack/Inner three where Expansions allows two, and Pads/1/2/3 four.
TEST (SombrelHostOnlyListedPresets, ListAndBackupNamePresetsLyingDeeperAndTheBackupStillSucceeds)
{
    UserScene scene;
    const auto root = scene.root();

    for (const auto* path : { "a/b/x.xml", "User/Sub/x.xml", "Expansions/Pack/Inner/z.xml", "Pads/1/2/3/d.xml" })
        writeText (root.getChildFile (path), presetText ("deep"));

    // A .txt file at the same depth must not be named at all: only .xml files are reported as
    // skipped.
    writeText (root.getChildFile ("User/Sub/notes.txt"), "no preset, not named");

    const auto named = juce::StringArray { "a/b/x.xml", "User/Sub/x.xml", "Expansions/Pack/Inner/z.xml", "Pads/1/2/3/d.xml" };

    const auto listed = runPresets ({ "list" }, bound);
    EXPECT_EQ (listed.exitCode, 0) << listed.output;

    for (const auto& path : named)
        expectPrinted (listed, { "skipped " + path + ": lies deeper than the list looks" });

    EXPECT_FALSE (listed.output.contains ("notes.txt")) << listed.output;
    // None of the planted "deep" presets may appear as a listed line with its tab.
    EXPECT_FALSE (listed.output.contains ("\tdeep")) << listed.output;

    // The user never saw them in the plug-in, and no restore would put them back: a backup
    // names them, and is whole without them.
    const auto zip = scene.downloads().getChildFile ("presets_backup.zip");
    const auto backup = runPresets ({ "backup", zip.getFullPathName() }, bound);
    EXPECT_FALSE (backup.timedOut);
    // The backup succeeds even though it leaves out files the list does not show.
    EXPECT_EQ (backup.exitCode, 0) << backup.output;

    for (const auto& path : named)
        expectPrinted (backup, { "note: " + path + ": not in the backup: it lies deeper than the list looks" });

    // Leaving out the deep files must not make the backup call itself incomplete.
    EXPECT_FALSE (backup.output.contains ("incomplete")) << backup.output;
}

TEST (SombrelHostOnlyListedPresets, ASingleFileImportTakesOnlyAPreset)
{
    struct Case
    {
        const char* fileName;
        juce::MemoryBlock data;
        int exitCode;
        const char* printed;
    };

    // Takes just the string's UTF-8 bytes, without a terminator, so the file holds exactly that
    // text.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    // .wav and .txt are refused by their name whatever they hold; .xml files are judged by their
    // content, and Upper.XML shows the extension is matched regardless of case. For big.xml only
    // the prefix of the reason is checked.
    const Case cases[] = {
        { "in.wav", randomBytes (5000), 1, "only a .xml preset or a .zip of presets is imported" },
        { "notes.txt", text ("plain text"), 1, "only a .xml preset or a .zip of presets is imported" },
        { "junk.xml", randomBytes (5000), 1, "it is no preset: not an XML document" },
        { "empty.xml", {}, 1, "it is no preset: not an XML document" },
        { "plain.xml", text ("plain text"), 1, "it is no preset: not an XML document" },
        { "other.xml", text ("<SomethingElse/>"), 1, "it is no preset: its root element is <SomethingElse>, not a preset's <VXPreset>" },
        { "big.xml", text ("<VXPreset a=\"" + juce::String::repeatedString ("x", 1100 * 1024) + "\"/>"), 1, "it is no preset: " },
        { "Fine.xml", text (presetText ("Fine")), 0, "imported " },
        { "Upper.XML", text (presetText ("Upper")), 0, "imported " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        UserScene scene;
        const auto source = scene.downloads().getChildFile (c.fileName);
        // For empty data the first check is waived, and the next line makes sure an empty file
        // exists to import.
        ASSERT_TRUE (source.replaceWithData (c.data.getData(), c.data.getSize()) || c.data.isEmpty());
        ASSERT_TRUE (source.existsAsFile() || source.create().wasOk());

        auto expected = rawtree::filesOnly (rawtree::snapshot (scene.root()));
        const auto run = runPresets ({ "import", source.getFullPathName() }, bound);

        EXPECT_FALSE (run.timedOut);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectPrinted (run, { c.printed });

        if (c.exitCode == 0)
            expected["User/" + std::string (c.fileName)] = "file:" + c.data.toString().toStdString();

        // A refused import must leave the tree exactly as it was.
        EXPECT_EQ (rawtree::filesOnly (rawtree::snapshot (scene.root())), expected);
    }
}

TEST (SombrelHostOnlyListedPresets, ListNamesFilesInTheTreeThatAreNoPresetAndListsThemNot)
{
    UserScene scene;
    const auto root = scene.root();
    const auto junk = randomBytes (5000);
    ASSERT_TRUE (root.getChildFile ("User/junk.xml").replaceWithData (junk.getData(), junk.getSize()));
    ASSERT_TRUE (root.getChildFile ("User/empty.xml").create().wasOk());
    writeText (root.getChildFile ("User/other.xml"), "<SomethingElse/>");

    const auto listed = runPresets ({ "list" }, bound);
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    // "User\tMine" shows that the presets already in the scene are still listed next to the
    // skipped files.
    expectPrinted (listed, { "skipped User/junk.xml: not an XML document", "skipped User/empty.xml: not an XML document",
                             "skipped User/other.xml: its root element is <SomethingElse>", "User\tMine" });

    // A folder, a tab and a name is how the list shows a preset, so none of the three files may
    // appear in that form.
    for (const auto* name : { "User\tjunk", "User\tempty", "User\tother" })
        EXPECT_FALSE (listed.output.contains (name)) << name << " in\n" << listed.output;
}
