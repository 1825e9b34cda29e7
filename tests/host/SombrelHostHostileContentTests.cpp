// Hostile content as a user receives it: presets, packs and backups through the real
// `sombrel-host presets` command line, and project states through the VST3 bundle. Each case
// checks the exit code and the message, that nothing outside the preset root changed, and that
// every preset the user had is byte for byte as it was.
#include "framework/files/VoskRegularFile.h"
#include "host/HostStateFraming.h"
#include "host/HostedSombrel.h"
#include "support/HostileArchives.h"
#include "support/PresetsCommandHome.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sys/stat.h>

namespace
{
// The exit code of a restore that wrote some entries, or none, and refused others: it did not
// write everything, and says so.
constexpr int restoreExitWhenEntriesRefused = 1;

// Generous for a tool that reads a few KB: a parser expanding entities or reading /dev/zero
// runs into gigabytes, a scan of the deep or shared-block zips into tens of seconds. Under
// AddressSanitizer the same tool needs a few times the memory and time.
#if defined(__SANITIZE_ADDRESS__)
constexpr long maxResidentKiB = 800 * 1024;
constexpr double maxCpuSeconds = 20.0;
#else
// Both bounds are compared with a strict less-than in expectBounded, so a run that reaches exactly
// the limit fails.
constexpr long maxResidentKiB = 200 * 1024;
constexpr double maxCpuSeconds = 5.0;
#endif

using presetscommand::presetText;
using presetscommand::runPresets;
using presetscommand::ToolRun;
using presetscommand::UserScene;
using presetscommand::writeBytes;
using presetscommand::writeText;

// Checks a finished command-line run against the bounds above: it must not have been killed for
// time, and its CPU seconds and peak resident size must each stay under the limit. Every failure
// prints the tool's whole output, so the message that was cut short can be seen.
void expectBounded (const ToolRun& run)
{
    EXPECT_FALSE (run.timedOut) << run.output;
    EXPECT_LT (run.cpuSeconds, maxCpuSeconds) << run.output;
    EXPECT_LT (run.maxResidentKiB, maxResidentKiB) << run.output;
}

// The two forms that crashed or flooded JUCE's parser.
const juce::String recursiveEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]>\n"
                                     "<VXPreset author=\"&a;\"><PARAMS/></VXPreset>\n";
// The second form names an external document type instead of declaring the entity inline, so a
// parser that followed it would read an endless file; the attribute still refers to the entity a.
const juce::String systemDevZero = "<?xml version=\"1.0\"?>\n<!DOCTYPE VXPreset SYSTEM \"/dev/zero\">\n"
                                   "<VXPreset author=\"&a;\"><PARAMS/></VXPreset>\n";

// One row of the table below: prepare builds the input and the arguments, then the test compares
// the exit code, the printed substrings, the files the run added below the root and what a later
// list names as skipped.
struct HostileCase
{
    // Passed to SCOPED_TRACE, so a failure names its case.
    const char* label;
    // Writes the hostile input into Downloads and gives the command line that takes it.
    std::function<juce::StringArray (const UserScene&)> prepare;
    // The exact exit code the command must return.
    int exitCode;
    // Each string must appear somewhere in the output; these are substrings, not whole lines, so a
    // count such as " files written" can leave off a number that varies.
    juce::StringArray printed;
    // Files below the root the command adds (path -> exact text); nothing else may change.
    std::map<std::string, juce::String> added;
    // What `list` must name as skipped afterwards.
    juce::StringArray skipped;
};

// Builds the archive in memory, with the entries in the order given; each pair is an entry name
// and its text.
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    testzip::ArchiveBuilder builder;
    for (const auto& [name, text] : entries)
        builder.add (name, text);
    return builder.build();
}

// Returns a path nested the given number of folders deep: deepName (2000, 1) is 2000 copies of
// "d/" followed by "x1.xml", 4006 characters in all.
juce::String deepName (int folders, int i)
{
    return juce::String::repeatedString ("d/", folders) + "x" + juce::String (i) + ".xml";
}

// Writes the bytes into the scene's Downloads folder under fileName and returns the verb, that
// file's full path and any further arguments. For example, "import", "pack.zip" and { "--folder",
// "Pads" } give import <path> --folder Pads.
juce::StringArray withFile (const UserScene& s, const juce::String& verb, const juce::String& fileName,
                            const juce::MemoryBlock& data, const juce::StringArray& more = {})
{
    const auto file = s.downloads().getChildFile (fileName);
    writeBytes (file, data);
    juce::StringArray arguments { verb, file.getFullPathName() };
    arguments.addArray (more);
    return arguments;
}

// The text's UTF-8 bytes; getNumBytesAsUTF8 does not count the terminating zero, so none is
// written.
juce::MemoryBlock textBytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The table of hostile inputs. Each prepare runs inside the case's own scene, so it may run the
// tool itself, as the flipped-bit case does.
std::vector<HostileCase> hostileCases()
{
    // The same three entries for each archive verb: both hostile documents and one plain preset,
    // all under the prefix the verb expects.
    const auto dtdEntries = [] (const juce::String& prefix)
    {
        return zipOf ({ { prefix + "rec.xml", recursiveEntity }, { prefix + "zero.xml", systemDevZero },
                        { prefix + "fine.xml", presetText ("fine") } });
    };

    // The two lines a later list must print after "skipped ": the archive verbs write both hostile
    // files, but reading them as presets refuses them.
    const auto skippedDtd = [] (const juce::String& folder)
    {
        return juce::StringArray { folder + "/rec.xml: holds a document type or entity declaration",
                                   folder + "/zero.xml: holds a document type or entity declaration" };
    };

    // The files the archive verbs are expected to add below the root: the hostile texts land byte
    // for byte, next to the plain preset.
    const auto dtdAdded = [] (const std::string& folder)
    {
        return std::map<std::string, juce::String> { { folder + "/rec.xml", recursiveEntity },
                                                     { folder + "/zero.xml", systemDevZero },
                                                     { folder + "/fine.xml", presetText ("fine") } };
    };

    // The part of the message that names the limit on one archive; the three shared-block cases
    // each expect it.
    const juce::String overBound = "256.0 MB one archive may write";

    return {
        { "both DTD forms in an expansion pack",
          [=] (const UserScene& s) { return withFile (s, "install-expansion", "Hostile.zip", dtdEntries ("")); },
          0, { "3 files written, 0 entries refused" }, dtdAdded ("Expansions/Hostile"), skippedDtd ("Expansions/Hostile") },
        { "both DTD forms in a backup",
          [=] (const UserScene& s) { return withFile (s, "restore", "backup.zip", dtdEntries ("User/")); },
          0, { "3 files written, 0 entries refused" }, dtdAdded ("User"), skippedDtd ("User") },
        { "both DTD forms in a factory pack",
          [=] (const UserScene& s) { return withFile (s, "import", "pack.zip", dtdEntries (""), { "--folder", "Pads" }); },
          0, { "3 files written, 0 entries refused" }, dtdAdded ("Pads"), skippedDtd ("Pads") },
        { "a single preset with a DTD",
          [=] (const UserScene& s) { return withFile (s, "import", "rec.xml", textBytes (recursiveEntity)); },
          1, { "could not import", "it is no preset: holds a document type or entity declaration" }, {}, {} },
        { "a flipped bit in the user's own backup",
          [] (const UserScene& s)
          {
              // The backup is made by a real run inside prepare, so it holds the scene's own
              // presets, factory ones included.
              const auto zip = s.downloads().getChildFile ("presets_backup.zip");
              const auto made = runPresets ({ "backup", zip.getFullPathName() });
              EXPECT_EQ (made.exitCode, 0) << made.output;
              juce::MemoryBlock data;
              zip.loadFileAsData (data);
              // Corrupts the stored data of the one entry; the check also fails if the entry was
              // not found.
              EXPECT_TRUE (testzip::flipDataBit (data, "User/Mine.xml"));
              // Written back under the same name, over the backup made just above.
              return withFile (s, "restore", "presets_backup.zip", data);
          },
          restoreExitWhenEntriesRefused,
          // The backup also holds the factory presets the first run installed.
          { "refused User/Mine.xml: damaged: its data does not match the archive's checksum", " files written, 1 entry refused",
            "incomplete: 1 entry of " },
          {}, {} },
        { "40 entries sharing one 16 MiB block",
          [=] (const UserScene& s)
          {
              // Forty entries all point at one 16 MiB block of spaces: 40 × 16 MiB = 640 MiB, the
              // "640.0 MB in all" the first message names, well over the limit, so every entry is
              // refused.
              return withFile (s, "restore", "shared.zip",
                               testzip::sharedDataZip ("User/x", 40, testzip::bytesOf (16 * 1024 * 1024, ' '), 16 * 1024 * 1024));
          },
          restoreExitWhenEntriesRefused, { "refused User/x0.xml: the archive would unpack to 640.0 MB in all", overBound,
                                           "0 files written, 40 entries refused" }, {}, {} },
        { "the same block as an expansion",
          [=] (const UserScene& s)
          {
              // The same archive through install-expansion; the expected output checks only the
              // limit and the totals, not a per-entry line.
              return withFile (s, "install-expansion", "Shared.zip",
                               testzip::sharedDataZip ("x", 40, testzip::bytesOf (16 * 1024 * 1024, ' '), 16 * 1024 * 1024));
          },
          1, { overBound, "0 files written, 40 entries refused" }, {}, {} },
        { "a small zip that inflates to 62.5 GiB",
          [=] (const UserScene& s)
          {
              // The entries again share one block, so the file stays small, but 4000 × 16 MiB =
              // 64000 MiB, the 62.5 GiB the message names.
              return withFile (s, "restore", "declared.zip",
                               testzip::sharedDataZip ("User/d", 4000, testzip::bytesOf (16 * 1024 * 1024, ' '), 16 * 1024 * 1024));
          },
          restoreExitWhenEntriesRefused, { "62.5 GB in all", overBound, "0 files written, 4000 entries refused" }, {}, {} },
        { "three entries 2000 folders deep",
          [] (const UserScene& s)
          {
              // Three entries 2000 folders deep and one shallow one; the deep ones are refused for
              // depth and only User/shallow.xml is written, hence "1 file written, 3 entries
              // refused".
              return withFile (s, "restore", "deep.zip",
                               zipOf ({ { deepName (2000, 0), "<VXPreset/>" }, { deepName (2000, 1), "<VXPreset/>" },
                                        { deepName (2000, 2), "<VXPreset/>" }, { "User/shallow.xml", presetText ("shallow") } }));
          },
          restoreExitWhenEntriesRefused, { "more than 6 levels deep", "1 file written, 3 entries refused" },
          { { "User/shallow.xml", presetText ("shallow") } }, {} },
        { "Root as a folder inside a backup",
          [] (const UserScene& s)
          {
              // Three names use the folder Root: two files and one directory entry, each refused.
              // Root/ok.xml is written as ok.xml at the top of the preset root, as the added map
              // expects, so a backup's top-level Root stands for the root itself.
              return withFile (s, "restore", "root.zip",
                               zipOf ({ { "Root/Root/Init.xml", presetText ("imposter") }, { "Expansions/Root/p.xml", presetText ("p") },
                                        { "Root/Root/", "" }, { "Root/ok.xml", presetText ("ok") } }));
          },
          restoreExitWhenEntriesRefused,
          { "refused Root/Root/Init.xml: a folder cannot be named Root", "refused Expansions/Root/p.xml", "refused Root/Root/:",
            "1 file written, 3 entries refused" },
          { { "ok.xml", presetText ("ok") } }, {} },
        { "import into the folder Root",
          [] (const UserScene& s) { return withFile (s, "import", "x.xml", textBytes (presetText ("x")), { "--folder", "Root" }); },
          1, { "could not import" }, {}, {} },
        { "a factory pack into the folder Root",
          [] (const UserScene& s) { return withFile (s, "import", "p.zip", zipOf ({ { "a.xml", presetText ("a") } }), { "--folder", "Root" }); },
          1, { "nothing imported from ", "a folder cannot be named Root" }, {}, {} },
        { "mkdir Root", [] (const UserScene&) { return juce::StringArray { "mkdir", "Root" }; }, 1, { "could not create" }, {}, {} },
        { "rename a folder to Root", [] (const UserScene&) { return juce::StringArray { "rename-folder", "Pads", "Root" }; },
          1, { "could not rename" }, {}, {} },
    };
}
} // namespace

// Each case runs in a fresh scene: the root's files before the run, plus the files the case says
// it adds, must equal the root's files after it, so any other write, deletion or change below the
// root fails.
TEST (SombrelHostHostileContent, HostileInputsChangeNothingButWhatTheyMayAndEveryScanSurvives)
{
    for (const auto& c : hostileCases())
    {
        SCOPED_TRACE (c.label);
        UserScene scene;
        const auto arguments = c.prepare (scene);
        // Taken after prepare, so the input written into Downloads belongs to the baseline and
        // only the run's own changes count.
        const auto outsideBefore = scene.outside();
        auto expectedRoot = rawtree::filesOnly (rawtree::snapshot (scene.root()));

        const auto run = runPresets (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        // The command itself must stay within the time and memory bounds, whatever the outcome.
        expectBounded (run);

        for (const auto& text : c.printed)
            EXPECT_TRUE (run.output.contains (text)) << "missing \"" << text << "\" in\n" << run.output;

        // Nothing outside the root may change, not even the input file in Downloads.
        EXPECT_EQ (scene.outside(), outsideBefore);

        for (const auto& [path, text] : c.added)
            expectedRoot[path] = "file:" + text.toStdString();

        EXPECT_EQ (rawtree::filesOnly (rawtree::snapshot (scene.root())), expectedRoot);
        // Even where a command refused a name, no folder called Root may have been made, neither
        // at the top nor inside Expansions.
        EXPECT_FALSE (scene.root().getChildFile ("Root").exists());
        EXPECT_FALSE (scene.root().getChildFile ("Expansions/Root").exists());

        // Every later scan lists the user's presets and names what it would not read.
        const auto listed = runPresets ({ "list" });
        // The scan must succeed and stay bounded even with the hostile files the case left in the
        // tree.
        EXPECT_EQ (listed.exitCode, 0) << listed.output;
        expectBounded (listed);

        // The presets every scene starts with, as folder, a tab and name; "(root)" stands for the
        // top of the tree.
        for (const auto* own : { "(root)\tInit", "User\tMine", "Pads\tPad" })
            EXPECT_TRUE (listed.output.contains (own)) << own << " not in\n" << listed.output;

        for (const auto& skipped : c.skipped)
            EXPECT_TRUE (listed.output.contains ("skipped " + skipped)) << skipped << " not in\n" << listed.output;

        // A case that expects nothing skipped requires the word to be absent from the whole
        // listing.
        if (c.skipped.isEmpty())
            EXPECT_FALSE (listed.output.contains ("skipped")) << listed.output;
    }
}

//==============================================================================
namespace
{
// Used both to load the plug-in and to render through it, so the two agree.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// CPU time of the calling thread only: the plug-in loads and reads state in this process, and
// unlike wall time this leaves out time spent waiting.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Maps each PARAM element's id to its value in the plug-in's saved state; an empty map if the
// state could not be read. Comparing two maps detects a change to any parameter.
std::map<juce::String, juce::String> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, juce::String> values;
    const auto xml = hosttest::pluginXml (plugin);

    if (xml != nullptr)
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

    return values;
}
} // namespace

TEST (SombrelHostHostileContent, HostileProjectStatesLeaveThePluginAsItWas)
{
    // Gives the plug-in its own home, so its files are made in a throwaway tree.
    TemporaryHome home;
    auto plugin = hosttest::loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    // Two states of its own that differ in one parameter: the hostile forms of the second
    // must leave the first in place.
    auto* moved = plugin->getParameters()[0];
    // The first parameter at 0.75 gives the state named changed; at 0.25 it gives valid, which is
    // also where the plug-in stays, so before matches valid.
    moved->setValueNotifyingHost (0.75f);
    const auto changed = hosttest::pluginXml (*plugin);
    ASSERT_NE (changed, nullptr);
    moved->setValueNotifyingHost (0.25f);
    const auto valid = hosttest::pluginXml (*plugin);
    ASSERT_NE (valid, nullptr);
    const auto before = parameterValues (*plugin);
    ASSERT_FALSE (before.empty());

    // The changed state without its XML header, so a prologue with a document type can go in front
    // of it.
    const auto body = changed->toString (juce::XmlElement::TextFormat().withoutHeader());
    auto stateWith = [&body] (const juce::String& prologue) { return prologue + body; };

    struct Case
    {
        const char* label;
        juce::String text;
    };

    // Every hostile text is built from the changed state: if any were taken in, the moved
    // parameter would read 0.75 and the comparison with before would fail. The nesting case opens
    // 100000 elements that never close; the size case adds a 2 << 20, that is 2097152, character
    // attribute.
    const Case cases[] = {
        { "recursive entity", stateWith ("<!DOCTYPE PARAMS [<!ENTITY a \"&a;\">]>\n").replace ("<PARAMS ", "<PARAMS x=\"&a;\" ") },
        { "document type read from /dev/zero", stateWith ("<!DOCTYPE PARAMS SYSTEM \"/dev/zero\">\n") },
        { "elements nested a hundred thousand deep", stateWith ({}).replace ("<MODCURVE", juce::String::repeatedString ("<a>", 100000) + "<MODCURVE") },
        { "a binary value whose length lies", stateWith ({}).replace ("<PARAM ", "<PARAM base64:x=\"-498.ABCD\" ") },
        { "a state of two megabytes", stateWith ({}).replace ("<MODCURVE", "<PAD v=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/><MODCURVE") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto started = threadCpuSeconds();
        // Wraps the text in the framing a host hands back and loads it through the same entry
        // point a host uses.
        sombrel::host::loadState (*plugin, hosttest::hostStateFor (hosttest::framedText (c.text)));
        // Each hostile state must be dealt with in under two CPU seconds on this thread.
        EXPECT_LT (threadCpuSeconds() - started, 2.0);
        EXPECT_EQ (parameterValues (*plugin), before);
    }

    // Still restores, saves and plays.
    juce::AudioBuffer<float> input (2, 1024);
    input.clear();
    input.setSample (0, 0, 1.0f);
    const auto output = sombrel::host::renderThrough (*plugin, input, sampleRate, blockSize);
    EXPECT_EQ (output.getNumSamples(), 1024);
    // Loading the changed state must move the parameters and loading valid must bring them back,
    // so the refusals above left the state path working.
    hosttest::loadPluginXml (*plugin, *changed);
    EXPECT_NE (parameterValues (*plugin), before);
    hosttest::loadPluginXml (*plugin, *valid);
    EXPECT_EQ (parameterValues (*plugin), before);
}

TEST (SombrelHostHostileContent, UnreadableSettingsFilesCountAsAbsentAndTheDefaultsApply)
{
    struct Kind
    {
        const char* label;
        std::function<bool (const juce::File&)> make;
    };

    // Each kind makes a settings file that cannot be read normally: a pipe with no writer, a link
    // to an endless device, and a file of 300 << 20 bytes made by truncate. Each returns false if
    // it could not be made.
    const Kind kinds[] = {
        { "a named pipe", [] (const juce::File& f) { return mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "a link to /dev/zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
        { "a 300 MB file", [] (const juce::File& f) { return f.create() && truncate (f.getFullPathName().toRawUTF8(), 300 << 20) == 0; } },
    };

    // The marker text expected once the factory content has been installed.
    const juce::String factoryVersion { "8.1" };

    // Each settings file meets each kind, six combinations, each in its own home.
    for (const juce::String settingsName : { "preset_location.txt", "factory_version.txt" })
    {
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (settingsName + " as " + kind.label);
            TemporaryHome home;
            const auto product = home.getDocuments().getChildFile ("Fennmarrow/Sombrel");
            const auto defaultRoot = product.getChildFile ("Presets");
            const auto settings = product.getChildFile (settingsName);
            // The marker is rewritten by whoever installs the factory content; the location file
            // is only ever read here.
            const bool isMarker = settingsName == "factory_version.txt";
            ASSERT_TRUE (product.createDirectory());

            // The plug-in, as a host loads it, then the command line, each meeting the file.
            ASSERT_TRUE (kind.make (settings));
            // The file's description before any load, compared later to show the location file was
            // left as the user made it.
            const auto settingsBefore = testsupport::describePath (settings);
            std::unique_ptr<juce::AudioPluginInstance> plugin;
            const auto seconds = testsupport::secondsTaken (settingsName + " as " + kind.label + ": loading the plug-in",
                                                            [&] { plugin = hosttest::loadSombrel (sampleRate, blockSize); });
            ASSERT_NE (plugin, nullptr);
            // Loading must finish within ten seconds despite the file.
            EXPECT_LT (seconds, 10.0);
            EXPECT_NE (hosttest::pluginXml (*plugin), nullptr);
            // The plug-in is unloaded before the command line runs.
            plugin.reset();

            // The plug-in itself went on with the defaults, before the command line could make up
            // for it: its factory content in the default tree and the marker written, the
            // location file left as the user made it. The command line then meets the marker
            // made again.
            EXPECT_GT (defaultRoot.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 40);
            // The plug-in replaced the unreadable marker with the version text, which a later
            // install would read.
            EXPECT_EQ (vosk::readSettingsText (product.getChildFile ("factory_version.txt")), factoryVersion);

            if (isMarker)
            {
                // The marker is made hostile again, so the command line meets it too.
                ASSERT_TRUE (settings.deleteFile());
                ASSERT_TRUE (kind.make (settings));
            }
            else
            {
                EXPECT_EQ (testsupport::describePath (settings), settingsBefore);
            }

            const auto run = runPresets ({ "list" });
            expectBounded (run);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            // The listing names the default root, so the unreadable location file was treated as
            // absent.
            EXPECT_TRUE (run.output.contains (defaultRoot.getFullPathName())) << run.output;
            EXPECT_TRUE (run.output.contains ("Factory")) << run.output;

            // The factory content is in the default tree. A marker that could not be read was
            // replaced by the full install; the location file is left as the user made it.
            EXPECT_GT (defaultRoot.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 40);

            if (isMarker)
                EXPECT_EQ (vosk::readSettingsText (settings), factoryVersion);
            else
                EXPECT_EQ (testsupport::describePath (settings), settingsBefore);
        }
    }
}

TEST (SombrelHostHostileContent, APresetTreeWithHostileFilesStillLoadsThePlugin)
{
    TemporaryHome home;
    // The User folder of the default preset tree, under the product folder in Documents.
    const auto user = home.getDocuments().getChildFile ("Fennmarrow/Sombrel/Presets/User");
    writeText (user.getChildFile ("rec.xml"), recursiveEntity);
    writeText (user.getChildFile ("zero.xml"), systemDevZero);
    // 100000 opened elements that never close.
    writeText (user.getChildFile ("deep.xml"), juce::String::repeatedString ("<a>", 100000));
    // The link and the pipe carry the .xml extension, so a scan of the tree takes them for
    // presets.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (user.getChildFile ("devzero.xml"), true));
    ASSERT_EQ (mkfifo (user.getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    writeText (user.getChildFile ("Mine.xml"), presetText ("Mine"));

    // The plug-in scans the tree as it starts, and again when a state names a preset.
    const auto started = threadCpuSeconds();
    auto plugin = hosttest::loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    auto xml = hosttest::pluginXml (*plugin);
    ASSERT_NE (xml, nullptr);
    // Names the recursive-entity file, so loading the state makes the plug-in look for that
    // preset.
    xml->setAttribute ("currentPreset", "rec");
    hosttest::loadPluginXml (*plugin, *xml);
    // Both scans together must finish within 20 CPU seconds.
    EXPECT_LT (threadCpuSeconds() - started, 20.0);

    const auto after = hosttest::pluginXml (*plugin);
    ASSERT_NE (after, nullptr);
    // The state keeps the preset name it was given.
    EXPECT_EQ (after->getStringAttribute ("currentPreset"), "rec");
    // The hostile file itself is left byte for byte as written.
    EXPECT_EQ (user.getChildFile ("rec.xml").loadFileAsString(), recursiveEntity);
}
