/*
 * Tests the preset manager's core paths with a test processor whose parameters have the ids gain,
 * cutoff and mode. The paths are: building the default tree, reading the location file, saving and
 * loading presets and their XML form, the save and load hooks, scanning the tree into ordered
 * lists, stepping through the list, and writes that fail. Each test makes a fresh PresetFixture,
 * writes files with writeText, and rescans so the manager's lists match the disk. Loads go through
 * loadPreset by name or applyPreset with a listed entry. Checks then compare parameter values and
 * the manager's current name, category, index and dirty flag.
 */
#include "framework/presets/VoskPresetManager.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/presets/VoskPresetNames.h"
#include "support/FileSizeCap.h"
#include "support/PresetTestProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::PresetFixture;
using testsupport::PresetTestProcessor;

// Creates parent folders first so nested paths can be written in one call. A failing ASSERT_TRUE
// returns only from this helper.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// Builds a full preset document in which only gain and author vary. Cutoff 500 and mode 2 are
// fixed, and the header carries a description and a date so a scan can be checked for reading
// them.
juce::String presetXml (float gain, const juce::String& author = {})
{
    return "<VXPreset presetName=\"x\" author=\"" + author + "\" description=\"d\" date=\"1 Jul 2026 19:42\">"
           "<PARAMS><PARAM id=\"gain\" value=\"" + juce::String (gain) + "\"/>"
           "<PARAM id=\"cutoff\" value=\"500\"/><PARAM id=\"mode\" value=\"2\"/></PARAMS></VXPreset>";
}

// Collects attribute names in document order, so a test can check their order as well as which
// names are present.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}
} // namespace

TEST (VoskPresetManager, FirstStartCreatesTreeAndLocationFileMovesRoot)
{
    PresetFixture f;
    const auto defaultRoot = f.root();

    // A first start must create the three top folders under the default root, which sits directly
    // inside the product folder.
    for (const auto* name : { "Factory", "User", "Expansions" })
        EXPECT_TRUE (defaultRoot.getChildFile (name).isDirectory()) << name;

    EXPECT_EQ (f.manager.getPresetsRoot(), defaultRoot);
    EXPECT_EQ (f.manager.getProductFolder(), defaultRoot.getParentDirectory());

    const auto moved = f.home.getFolder().getChildFile ("Elsewhere");
    ASSERT_TRUE (moved.createDirectory());

    struct Case
    {
        juce::String text;
        juce::File expected;
    };

    // Surrounding whitespace and a trailing newline are trimmed before the path is used. A missing
    // folder, an empty or blank text, and a relative name all fall back to the default root.
    const Case cases[] = {
        { moved.getFullPathName() + "\n", moved },
        { "  " + moved.getFullPathName() + "  ", moved },
        { f.home.getFolder().getChildFile ("Missing").getFullPathName(), defaultRoot },
        { "", defaultRoot },
        { "   \n", defaultRoot },
        { "Elsewhere", defaultRoot },
    };

    const auto locationFile = f.manager.getProductFolder().getChildFile ("preset_location.txt");

    // The same manager is asked again after each rewrite, so getPresetsRoot must follow the file's
    // current text on every call.
    for (const auto& c : cases)
    {
        writeText (locationFile, c.text);
        EXPECT_EQ (f.manager.getPresetsRoot(), c.expected) << "location text: '" << c.text << "'";
    }

    // A location file that is a folder is not read.
    locationFile.deleteFile();
    // A folder standing where the location file should be is ignored, and the default root is
    // used.
    ASSERT_TRUE (locationFile.createDirectory());
    EXPECT_EQ (f.manager.getPresetsRoot(), defaultRoot);
}

TEST (VoskPresetManager, SaveThenLoadRoundTrip)
{
    PresetFixture f;
    f.processor.set ("gain", 0.25f);
    f.processor.set ("cutoff", 1234.5f);
    f.processor.set ("mode", 2.0f);
    // The dirty flag is set by hand so the save can be shown to clear it.
    f.manager.isDirty = true;

    // The arguments are name, folder, author and description. The name is trimmed and ":" and "?"
    // are dropped, so "  My:Preset? " becomes MyPreset for the file, the current name and
    // presetName.
    ASSERT_TRUE (f.manager.savePreset ("  My:Preset? ", "User", "User", ""));

    const auto file = f.root().getChildFile ("User/MyPreset.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (f.manager.currentPresetName, "MyPreset");
    EXPECT_EQ (f.manager.currentCategory, "User");
    EXPECT_FALSE (f.manager.isDirty);
    EXPECT_TRUE (f.manager.allPresetNames.contains ("MyPreset"));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VXPreset"));
    // Exactly five header attributes, in this order, and version is fixed at 3.0.
    EXPECT_EQ (attributeNames (*xml), (juce::StringArray { "presetName", "author", "description", "version", "date" }));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "MyPreset");
    EXPECT_EQ (xml->getStringAttribute ("author"), "User");
    EXPECT_EQ (xml->getStringAttribute ("version"), "3.0");

    // "1 Jul 2026 19:42": day without leading zero, English month, 24-hour clock, no seconds.
    const auto date = xml->getStringAttribute ("date");
    const auto expected = juce::Time::getCurrentTime();
    // The prefix is built from the current time: day number, short month name and year. A save
    // that runs across midnight could differ from this prefix.
    EXPECT_TRUE (date.startsWith (juce::String (expected.getDayOfMonth()) + " " + expected.getMonthName (true) + " "
                                  + juce::String (expected.getYear()) + " "))
        << date;
    EXPECT_TRUE (date.fromLastOccurrenceOf (" ", false, false).matchesWildcard ("*:??", false)) << date;
    EXPECT_EQ (date.fromLastOccurrenceOf (":", false, false).length(), 2) << date;
    ASSERT_NE (xml->getChildByName ("PARAMS"), nullptr);

    // The values are changed and the state marked dirty, so the load must restore every saved
    // value and clear the flag.
    f.processor.set ("gain", 0.9f);
    f.processor.set ("cutoff", 50.0f);
    f.processor.set ("mode", 0.0f);
    f.manager.markDirty();

    ASSERT_TRUE (f.manager.loadPreset ("MyPreset"));
    EXPECT_EQ (f.processor.get ("gain"), 0.25f);
    EXPECT_EQ (f.processor.get ("cutoff"), 1234.5f);
    EXPECT_EQ (f.processor.get ("mode"), 2.0f);
    EXPECT_FALSE (f.manager.isDirty);
    EXPECT_EQ (f.manager.currentCategory, "User");

    // Saving over the same name replaces the file in place and leaves nothing beside it.
    ASSERT_TRUE (f.manager.savePreset ("Aaa", "User", "User", ""));
    ASSERT_TRUE (f.manager.savePreset ("Zzz", "User", "User", ""));
    f.processor.set ("gain", 0.75f);
    ASSERT_TRUE (f.manager.savePreset ("MyPreset", "User", "User", ""));
    EXPECT_EQ (f.manager.allPresetNames, (juce::StringArray { "Aaa", "MyPreset", "Zzz" }));
    // Three visible entries in User means the overwrite added no second file beside MyPreset.xml.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                    | juce::File::ignoreHiddenFiles, "*"),
               3);
    // Loading another preset first means the second load must read the file again and see the new
    // gain of 0.75.
    ASSERT_TRUE (f.manager.loadPreset ("Zzz"));
    ASSERT_TRUE (f.manager.loadPreset ("MyPreset"));
    EXPECT_EQ (f.processor.get ("gain"), 0.75f);
    // No dot-named file may be left in User after the writes.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (VoskPresetManager, SaveChoosesFileAndFolder)
{
    struct Case
    {
        juce::String name, folder;
        bool saved;
        juce::String expectedPath; // relative to the presets root
    };

    const Case cases[] = {
        { "???", "User", true, "User/Untitled.xml" },
        { "   ", "User", true, "User/Untitled.xml" },
        { "", "User", false, {} },
        { "Mine", "Factory", true, "User/Mine.xml" },
        { "Typed", " Factory ", true, "User/Typed.xml" },
        { "Rooted", "", true, "Rooted.xml" },
        { "Fresh", "NewFolder", true, "NewFolder/Fresh.xml" },
        { "Escape", "../Outside", false, {} },
        { "~Pad", "User", true, "User/~Pad.xml" },   // not the home folder of a user "Pad.xml"
        { "~root", "", true, "~root.xml" },
    };

    for (const auto& c : cases)
    {
        PresetFixture f;
        EXPECT_EQ (f.manager.savePreset (c.name, c.folder, "", "").wasOk(), c.saved) << c.name << " in " << c.folder;

        if (c.saved)
        {
            // Built with vosk::childFile, the helper the tilde test below uses so that names
            // beginning with ~ stay plain names.
            const auto expected = vosk::childFile (f.root(), c.expectedPath);
            EXPECT_TRUE (expected.existsAsFile()) << c.expectedPath;
            EXPECT_EQ (f.manager.currentPresetName, expected.getFileNameWithoutExtension());
            // A save into an otherwise empty tree must leave exactly one listed entry, and that
            // entry must point at the expected file.
            ASSERT_EQ (f.manager.presets.size(), 1);
            EXPECT_EQ (f.manager.presets[0].file, expected);
        }
        else
        {
            EXPECT_TRUE (f.manager.presets.isEmpty());
            EXPECT_TRUE (f.manager.currentPresetName.isEmpty());
            // For the escaping case, nothing may appear beside the root.
            EXPECT_FALSE (f.root().getSiblingFile ("Outside").exists());
        }
    }
}

// juce::File reads a name that starts with '~' as a user's home folder; the tree takes it as
// the plain name it is on disk.
TEST (VoskPresetManager, NamesThatStartWithATildeStayWhereTheyAreNamed)
{
    PresetFixture f;
    const auto user = f.root().getChildFile ("User");
    // Every file is made with childFile, so each tilde name lands literally inside its parent.
    writeText (vosk::childFile (user, "~Listed.xml"), presetXml (0.25f));
    writeText (vosk::childFile (f.root(), "~root").getChildFile ("Inside.xml"), presetXml (0.5f));
    const auto source = f.home.getFolder().getChildFile ("in");
    writeText (vosk::childFile (source, "~Imported.xml"), presetXml (0.75f));

    ASSERT_TRUE (f.manager.importPresetFile (vosk::childFile (source, "~Imported.xml"), "User"));
    f.manager.scanPresets();

    // Relative paths are sorted before joining, so the check does not depend on scan order.
    juce::StringArray listed;
    for (const auto& preset : f.manager.presets)
        listed.add (preset.file.getRelativePathFrom (f.root()));

    listed.sort (true);
    EXPECT_EQ (listed.joinIntoString ("|"), "User/~Imported.xml|User/~Listed.xml|~root/Inside.xml");

    // The first listed entry lies in User, as the existence check after the rename confirms.
    auto renamed = f.manager.presets[0];
    ASSERT_TRUE (f.manager.renamePreset (renamed, "~Renamed"));
    EXPECT_TRUE (vosk::childFile (user, "~Renamed.xml").existsAsFile());

    const auto elsewhere = f.home.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    // The move must also copy tilde-named files and folders as literal names inside the new tree.
    ASSERT_TRUE (f.manager.movePresetsFolder (elsewhere));
    const auto moved = elsewhere.getChildFile ("Sombrel Presets");
    EXPECT_TRUE (vosk::childFile (moved.getChildFile ("User"), "~Listed.xml").existsAsFile());
    EXPECT_TRUE (vosk::childFile (moved, "~root").getChildFile ("Inside.xml").existsAsFile());
}

TEST (VoskPresetManager, SaveLeavesSessionAttributesOut)
{
    PresetFixture f;
    const char* session[] = { "presetName", "currentPresetName", "isPresetDirty", "lastUIWidth", "lastUIHeight",
                              "editorWidth", "editorHeight", "currentPreset" };

    // Values are placed on the state tree under attribute names that a save must drop. An
    // unrelated attribute must keep its value in PARAMS.
    for (const auto* name : session)
        f.processor.state.state.setProperty (name, "left over", nullptr);

    f.processor.state.state.setProperty ("keptAttribute", 7, nullptr);

    ASSERT_TRUE (f.manager.savePreset ("Clean", "User", "", ""));
    const auto xml = juce::XmlDocument::parse (f.root().getChildFile ("User/Clean.xml"));
    ASSERT_NE (xml, nullptr);
    const auto* params = xml->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);

    for (const auto* name : session)
        EXPECT_FALSE (params->hasAttribute (name)) << name;

    EXPECT_EQ (params->getIntAttribute ("keptAttribute"), 7);
}

TEST (VoskPresetManager, HooksSeeTheRootAtTheRightMoment)
{
    PresetFixture f;
    int saveCalls = 0;
    int loadCalls = 0;
    float gainWhenLoadHookRan = -1.0f;

    // The save hook runs after PARAMS exists and may add attributes and children. Those land after
    // the five header attributes (index 5) and after PARAMS (child 1).
    f.manager.onSaveXml = [&] (juce::XmlElement& root)
    {
        ++saveCalls;
        EXPECT_NE (root.getChildByName ("PARAMS"), nullptr);
        root.setAttribute ("extra", "yes");
        root.createNewChildElement ("MODCURVE")->setAttribute ("v", "0.500");
    };
    // The load hook records gain at the moment it runs, to show when it runs relative to the state
    // being replaced.
    f.manager.onLoadXml = [&] (const juce::XmlElement& root)
    {
        ++loadCalls;
        EXPECT_EQ (root.getStringAttribute ("extra"), "yes");
        gainWhenLoadHookRan = f.processor.get ("gain");
    };

    f.processor.set ("gain", 0.125f);
    ASSERT_TRUE (f.manager.savePreset ("Hooked", "User", "", ""));
    EXPECT_EQ (saveCalls, 1);

    const auto xml = juce::XmlDocument::parse (f.root().getChildFile ("User/Hooked.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (attributeNames (*xml)[5], "extra");
    ASSERT_NE (xml->getChildElement (1), nullptr);
    EXPECT_TRUE (xml->getChildElement (1)->hasTagName ("MODCURVE"));

    f.processor.set ("gain", 0.5f);
    ASSERT_TRUE (f.manager.loadPreset ("Hooked"));
    EXPECT_EQ (loadCalls, 1);
    EXPECT_EQ (gainWhenLoadHookRan, 0.5f); // the hook runs before the state is replaced
    EXPECT_EQ (f.processor.get ("gain"), 0.125f);

    // A bare parameter state loads without the hook.
    writeText (f.root().getChildFile ("Bare.xml"), "<PARAMS><PARAM id=\"gain\" value=\"0.75\"/></PARAMS>");
    f.manager.scanPresets();
    ASSERT_TRUE (f.manager.loadPreset ("Bare"));
    EXPECT_EQ (loadCalls, 1);
    EXPECT_EQ (f.processor.get ("gain"), 0.75f);
}

TEST (VoskPresetManager, LoaderAcceptsOnlyAParameterState)
{
    PresetFixture f;

    struct Case
    {
        const char* name;
        juce::String xml;
        bool loads;
        float gain, cutoff, mode; // expected after a successful load
    };

    // Files with no PARAMS, a broken document and a foreign root tag must fail. Unknown ids are
    // ignored. Missing or non-finite values take defaults: for example, gain "nan" loads as 0.5,
    // and cutoff and mode become 1000 and 1.
    const Case cases[] = {
        { "CurveOnly", "<VXPreset><MODCURVE v=\"0.1\"/></VXPreset>", false, 0, 0, 0 },
        { "Empty", "<VXPreset/>", false, 0, 0, 0 },
        { "Broken", "<VXPreset><PARAMS>", false, 0, 0, 0 },
        { "OtherRoot", "<Something><PARAM id=\"gain\" value=\"0.1\"/></Something>", false, 0, 0, 0 },
        { "UnknownId", "<VXPreset><PARAMS><PARAM id=\"bendRange\" value=\"12\"/><PARAM id=\"gain\" value=\"0.2\"/>"
                       "<PARAM id=\"cutoff\" value=\"300\"/><PARAM id=\"mode\" value=\"0\"/></PARAMS></VXPreset>",
          true, 0.2f, 300.0f, 0.0f },
        // Missing parameters take their defaults, not the values they had before.
        { "Partial", "<VXPreset><PARAMS><PARAM id=\"gain\" value=\"0.3\"/></PARAMS></VXPreset>", true, 0.3f, 1000.0f, 1.0f },
        { "NonFinite", "<VXPreset><PARAMS><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"cutoff\" value=\"inf\"/>"
                       "<PARAM id=\"mode\" value=\"-inf\"/></PARAMS></VXPreset>",
          true, 0.5f, 1000.0f, 1.0f },
    };

    for (const auto& c : cases)
        writeText (f.root().getChildFile (juce::String ("User/") + c.name + ".xml"), c.xml);

    f.manager.scanPresets();

    // The hook (sample and curve in the plug-in) runs only for a file that will load.
    int hookCalls = 0;
    f.manager.onLoadXml = [&hookCalls] (const juce::XmlElement&) { ++hookCalls; };

    for (const auto& c : cases)
    {
        // Each pass moves the values away from their defaults and sets a current name and the
        // dirty flag. A failed load can then be seen to change nothing, and a successful one to
        // replace everything.
        const auto hookCallsBefore = hookCalls;
        f.processor.set ("gain", 0.9f);
        f.processor.set ("cutoff", 15000.0f);
        f.processor.set ("mode", 2.0f);
        const auto cutoffBefore = f.processor.get ("cutoff");
        f.manager.currentPresetName = "Before";
        f.manager.isDirty = true;

        EXPECT_EQ (f.manager.loadPreset (c.name), c.loads) << c.name;
        // The hook runs exactly once for each load that succeeds and never for one that fails.
        EXPECT_EQ (hookCalls, hookCallsBefore + (c.loads ? 1 : 0)) << c.name;

        if (c.loads)
        {
            EXPECT_EQ (f.processor.get ("gain"), c.gain) << c.name;
            EXPECT_EQ (f.processor.get ("cutoff"), c.cutoff) << c.name;
            EXPECT_EQ (f.processor.get ("mode"), c.mode) << c.name;
            EXPECT_EQ (f.manager.currentPresetName, c.name);
            EXPECT_FALSE (f.manager.isDirty);
        }
        else
        {
            EXPECT_EQ (f.processor.get ("gain"), 0.9f) << c.name;
            EXPECT_EQ (f.processor.get ("cutoff"), cutoffBefore) << c.name;
            EXPECT_EQ (f.manager.currentPresetName, "Before") << c.name;
            EXPECT_TRUE (f.manager.isDirty) << c.name;
        }
    }

    // A listed file that vanished fails the same way.
    const auto vanished = f.manager.presets.getFirst();
    ASSERT_TRUE (vanished.file.deleteFile());
    EXPECT_FALSE (f.manager.applyPreset (vanished));
    EXPECT_FALSE (f.manager.loadPreset ("NoSuchPreset"));
    EXPECT_FALSE (f.manager.loadPreset ("partial")); // names match case-sensitively
}

TEST (VoskPresetManager, ScanListsTheTreeInAStableOrder)
{
    PresetFixture f;
    const auto root = f.root();

    // The files include a non-XML file, a Factory preset, a loose file directly in Expansions, two
    // packs whose names differ in case, and a user folder with a deeper subfolder.
    writeText (root.getChildFile ("b.xml"), presetXml (0.1f, "Bee"));
    writeText (root.getChildFile ("A.xml"), presetXml (0.2f));
    writeText (root.getChildFile ("notes.txt"), "not a preset");
    writeText (root.getChildFile ("Factory/f.xml"), presetXml (0.3f));
    writeText (root.getChildFile ("User/u.xml"), "not xml at all");
    writeText (root.getChildFile ("Expansions/loose.xml"), presetXml (0.4f));
    writeText (root.getChildFile ("Expansions/PackB/p.xml"), presetXml (0.5f));
    writeText (root.getChildFile ("Expansions/packA/q.xml"), presetXml (0.6f));
    writeText (root.getChildFile ("mine/m.xml"), presetXml (0.7f));
    writeText (root.getChildFile ("mine/deeper/d.xml"), presetXml (0.8f));
    f.manager.scanPresets();

    // The root category "" comes first, then names sorted ignoring case, so packA precedes PackB
    // and mine precedes User. Expansions itself is no category, and loose.xml is neither listed
    // nor skipped.
    EXPECT_EQ (f.manager.categories,
               (juce::StringArray { "", "Expansions/packA", "Expansions/PackB", "Factory", "mine", "User" }));

    struct Expected
    {
        const char* name;
        const char* category;
        bool isFactory, isExpansion;
    };

    const Expected expected[] = {
        { "A", "", false, false },
        { "b", "", false, false },
        { "q", "Expansions/packA", false, true },
        { "p", "Expansions/PackB", false, true },
        { "f", "Factory", true, false },
        { "m", "mine", false, false },
    };

    ASSERT_EQ (f.manager.presets.size(), (int) std::size (expected));

    // Presets follow the category order, and within a category names are ignoring case, so A
    // precedes b. allPresetNames stays parallel to presets.
    for (int i = 0; i < f.manager.presets.size(); ++i)
    {
        const auto& info = f.manager.presets.getReference (i);
        EXPECT_EQ (info.name, expected[i].name) << i;
        EXPECT_EQ (info.category, expected[i].category) << i;
        EXPECT_EQ (info.isFactory, expected[i].isFactory) << i;
        EXPECT_EQ (info.isExpansion, expected[i].isExpansion) << i;
        EXPECT_EQ (f.manager.allPresetNames[i], info.name);
    }

    // Entry 1 is the root preset b, which shows that author, description and date are read from
    // its header.
    EXPECT_EQ (f.manager.presets[1].author, "Bee");
    EXPECT_EQ (f.manager.presets[1].description, "d");
    EXPECT_EQ (f.manager.presets[1].date, "1 Jul 2026 19:42");
    // No preset document, or deeper than the list looks: named, not listed.
    EXPECT_EQ (f.manager.skippedPresets, (juce::StringArray { "mine/deeper/d.xml: lies deeper than the list looks; " + vosk::deeperRefusal,
                                                              "User/u.xml: not an XML document" }));
    // Only presets at the root appear here.
    EXPECT_EQ (f.manager.rootPresetNames, (juce::StringArray { "A", "b" }));

    // The index counts root presets only.
    ASSERT_TRUE (f.manager.loadPreset ("b"));
    EXPECT_EQ (f.manager.currentIndex, 1);
    ASSERT_TRUE (f.manager.loadPreset ("f"));
    EXPECT_EQ (f.manager.currentIndex, -1);
    f.manager.setCurrentPresetName ("A");
    EXPECT_EQ (f.manager.currentIndex, 0);

    // No root: nothing listed.
    ASSERT_TRUE (root.deleteRecursively());
    f.manager.scanPresets();
    EXPECT_TRUE (f.manager.presets.isEmpty());
    EXPECT_TRUE (f.manager.categories.isEmpty());
    EXPECT_FALSE (f.manager.loadNextPreset());
}

TEST (VoskPresetManager, SteppingWrapsAndKeepsToTheChosenCopy)
{
    PresetFixture f;
    const auto root = f.root();

    // "Dup" exists twice, as after re-saving a factory preset under User.
    writeText (root.getChildFile ("Factory/Dup.xml"), presetXml (0.1f));
    writeText (root.getChildFile ("Factory/Zed.xml"), presetXml (0.2f));
    writeText (root.getChildFile ("User/Dup.xml"), presetXml (0.3f));
    writeText (root.getChildFile ("User/Last.xml"), presetXml (0.4f));
    f.manager.scanPresets();
    ASSERT_EQ (f.manager.allPresetNames, (juce::StringArray { "Dup", "Zed", "Dup", "Last" }));

    // Applying entry 2 makes the User copy of Dup current. Stepping must then move from that copy
    // and not from the first entry with the same name.
    ASSERT_TRUE (f.manager.applyPreset (f.manager.presets[2]));
    EXPECT_EQ (f.processor.get ("gain"), 0.3f);
    EXPECT_EQ (f.manager.currentCategory, "User");

    struct Step
    {
        bool forward;
        float gain;
        const char* category;
    };

    // From User/Dup: forward to Last, wrap to Factory/Dup, Zed, User/Dup; back again.
    const Step steps[] = {
        { true, 0.4f, "User" },  { true, 0.1f, "Factory" }, { true, 0.2f, "Factory" }, { true, 0.3f, "User" },
        { false, 0.2f, "Factory" }, { false, 0.1f, "Factory" }, { false, 0.4f, "User" }, { false, 0.3f, "User" },
    };

    // Each step must succeed and land on the entry with the expected gain and category.
    for (const auto& step : steps)
    {
        ASSERT_TRUE (step.forward ? f.manager.loadNextPreset() : f.manager.loadPreviousPreset());
        EXPECT_EQ (f.processor.get ("gain"), step.gain);
        EXPECT_EQ (f.manager.currentCategory, step.category);
    }

    // A current name not in the list: next loads the first, previous the last.
    f.manager.currentPresetName = "Gone";
    ASSERT_TRUE (f.manager.loadNextPreset());
    EXPECT_EQ (f.processor.get ("gain"), 0.1f);
    f.manager.currentPresetName = "Gone";
    ASSERT_TRUE (f.manager.loadPreviousPreset());
    EXPECT_EQ (f.processor.get ("gain"), 0.4f);
}

TEST (VoskPresetManager, SteppingPassesOverFilesThatDoNotLoad)
{
    PresetFixture f;
    const auto root = f.root();
    writeText (root.getChildFile ("a.xml"), presetXml (0.1f));
    writeText (root.getChildFile ("b.xml"), "<VXPreset><PARAMS>"); // cut short
    writeText (root.getChildFile ("c.xml"), "<layout/>");          // some other program's XML
    writeText (root.getChildFile ("d.xml"), presetXml (0.4f));
    f.manager.scanPresets();
    // Another program's XML is no preset: named, not listed. A cut-off preset is listed.
    ASSERT_EQ (f.manager.allPresetNames, (juce::StringArray { "a", "b", "d" }));
    EXPECT_EQ (f.manager.skippedPresets, juce::StringArray { "c.xml: its root element is <layout>, not a preset's <VXPreset>" });

    ASSERT_TRUE (f.manager.loadPreset ("a"));
    // From a, next passes over b, which fails to load, and lands on d.
    ASSERT_TRUE (f.manager.loadNextPreset());
    EXPECT_EQ (f.manager.currentPresetName, "d");
    EXPECT_EQ (f.processor.get ("gain"), 0.4f);
    ASSERT_TRUE (f.manager.loadPreviousPreset());
    EXPECT_EQ (f.manager.currentPresetName, "a");
    // From a, previous wraps around to d.
    ASSERT_TRUE (f.manager.loadPreviousPreset());
    EXPECT_EQ (f.manager.currentPresetName, "d");

    // Nothing loadable: false, and nothing changes.
    ASSERT_TRUE (root.getChildFile ("a.xml").deleteFile());
    ASSERT_TRUE (root.getChildFile ("d.xml").deleteFile());
    f.manager.scanPresets();
    f.manager.isDirty = true;
    EXPECT_FALSE (f.manager.loadNextPreset());
    EXPECT_FALSE (f.manager.loadPreviousPreset());
    EXPECT_EQ (f.manager.currentPresetName, "d");
    EXPECT_TRUE (f.manager.isDirty);
}

TEST (VoskPresetManager, FailedWritesReportFalse)
{
    PresetFixture f;

    // The target is a folder: nothing can replace it.
    const auto blocked = f.root().getChildFile ("User/Blocked.xml");
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").create());
    EXPECT_EQ (f.manager.writePresetFile (blocked, "Blocked", "", "").getErrorMessage(), "a folder, not a file");
    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile());

    // A save says which file and why.
    const auto saved = f.manager.savePreset ("Blocked", "User", "", "");
    EXPECT_TRUE (saved.getErrorMessage().endsWith ("Blocked.xml (a folder, not a file)")) << saved.getErrorMessage();

    // Its folder is missing.
    EXPECT_TRUE (f.manager.writePresetFile (f.root().getChildFile ("Nowhere/X.xml"), "X", "", "").failed());

    // "User" is a file, so a save there cannot create its folder; the current name stays.
    f.manager.currentPresetName = "Kept";
    // User is replaced by a plain file, so the save cannot make its folder. The save fails, the
    // file keeps its text and the current name stays.
    ASSERT_TRUE (f.root().getChildFile ("User").deleteRecursively());
    ASSERT_TRUE (f.root().getChildFile ("User").replaceWithText ("in the way"));
    EXPECT_FALSE (f.manager.savePreset ("New", "User", "", ""));
    EXPECT_EQ (f.manager.currentPresetName, "Kept");
    EXPECT_EQ (f.root().getChildFile ("User").loadFileAsString(), "in the way");

    // No temporary files are left behind.
    EXPECT_EQ (f.root().findChildFiles (juce::File::findFiles, true, "*.tmp*").size(), 0);
}

TEST (VoskPresetManager, AWriteThatComesUpShortKeepsTheOldFile)
{
    PresetFixture f;
    f.processor.set ("gain", 0.25f);
    ASSERT_TRUE (f.manager.savePreset ("Keep", "User", "", ""));
    const auto file = f.root().getChildFile ("User/Keep.xml");
    const auto before = file.loadFileAsString();
    // The first save must exceed 200 characters, so that a 100-byte cap cuts the next write short.
    ASSERT_GT (before.length(), 200);

    f.manager.currentPresetName = "Other";
    f.manager.isDirty = true;
    f.processor.set ("gain", 0.75f);

    bool saved = true;
    {
        // The cap lives only inside this block, so the save runs under it and the later load does
        // not.
        const testsupport::FileSizeCap cap (100);
        saved = f.manager.savePreset ("Keep", "User", "", "");
    }

    // The short write fails and leaves the old text in place. The current name and the dirty flag
    // are unchanged, and no temporary file remains.
    EXPECT_FALSE (saved);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (f.manager.currentPresetName, "Other");
    EXPECT_TRUE (f.manager.isDirty);
    EXPECT_EQ (f.root().findChildFiles (juce::File::findFiles, true, "*.tmp*").size(), 0);

    // Loading reads the old file and restores its gain of 0.25.
    ASSERT_TRUE (f.manager.loadPreset ("Keep"));
    EXPECT_EQ (f.processor.get ("gain"), 0.25f);
}
