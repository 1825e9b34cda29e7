/*
 * Tests the factory content installer, which writes presets into a presets root and puts the
 * embedded samples and a version marker in the root's parent folder, and then checks that the
 * processor lists and plays what was installed. The fixture builds a moved presets tree under a
 * temporary home and runs the installer against the processor's default parameter state, keeping
 * the last report. Helpers parse preset files, fetch embedded asset bytes by their original file
 * name and snapshot modification times. The cases cover a first install, a top-up on the next
 * start, when the marker forces a full install, keeping edits, purging obsolete files, partial
 * failure and capped writes. The last two tests only construct the processor and inspect what that
 * construction installed.
 */
#include "content/FactoryContentInstaller.h"
#include "engine/texture/SampleLoopReader.h"
#include "processor/SombrelProcessor.h"
#include "support/FileSizeCap.h"
#include "support/TemporaryHome.h"

#include <AssetData.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace
{
// Expected file names of the 26 presets that are not built from the parameter table. With the 22
// table names they make up the 48 files a full install must leave. Order does not matter, because
// the tests sort before comparing.
const juce::StringArray kEmbeddedPresetNames {
    "Akebono Mist", "Black Tide", "Cathedral of Texture", "Cinder Veil", "Driftwood Knock", "Dub Cells", "Ember Birds",
    "Glacier Drift II", "Glacier Drift", "Glass Vermin", "Harp of Glass", "Hollow Sun", "Kurd Handpan Drone",
    "Lydian Bells", "Marble Tide", "Paper Wind Drone", "Pulse Garden", "Fenn Meridian", "River Glass", "Slow Machine",
    "Tarafs Mist", "Tectonic Sub", "Tomb Resonance", "Umber Bells", "Velvet Static", "Whole Tone Wraith",
};

// The 22 presets generated from table rows, whose parameter values TablePresetsCarryTheirRowValues
// checks field by field.
const juce::StringArray kTablePresetNames {
    "Sitar Tarafs", "Piano Pedal", "Crystal Drone", "Fifth Halo", "Vocal Shimmer", "Drum Tuner", "Dark Strings",
    "Glass Sympathies", "Deep Cathedral", "Koto Garden", "Tape Choir", "Aurora Veil", "Glowing Void", "Nylon Drift",
    "Koto Bloom", "Sitar Breath", "Harp Ascent", "Gut Meditation", "Slendro Field", "Pelog Shadows",
    "Harp Tracker", "Bass Tracker",
};

// The parameter state as the processor constructs it, every parameter at its default.
const juce::ValueTree& defaultState()
{
    // A function-local static, so the processor is built once, on the first call, and every later
    // test reuses the tree. The processor is constructed under its own TemporaryHome so that
    // whatever it writes at construction stays out of the fixture's folders. copyState gives a
    // tree that outlives the processor destroyed at the end of the lambda.
    static const juce::ValueTree state = []
    {
        TemporaryHome home;
        SombrelProcessor processor;
        return processor.getParameterState().copyState();
    }();
    // The reference stays valid for the whole run because it points at the static.
    return state;
}

// A preset tree moved away from the default location: its parent holds the marker and the samples.
class FactoryInstall : public ::testing::Test
{
protected:
    // Each call builds a new installer on the same root, so calling it twice models two starts of
    // the plugin. The report is copied out before the installer goes out of scope, so tests can
    // read it afterwards. The result is run()'s return value, which the tests expect to be false
    // whenever any file could not be written.
    bool install()
    {
        FactoryContentInstaller installer (root, defaultState());
        const auto complete = installer.run();
        lastReport = installer.getReport();
        return complete;
    }

    // Builds the path only; the file may not exist.
    juce::File factoryFile (const juce::String& name) const { return factory.getChildFile (name + ".xml"); }

    // Returns null for a missing or unparsable file, so callers assert non-null before
    // dereferencing.
    std::unique_ptr<juce::XmlElement> factoryXml (const juce::String& name) const
    {
        return juce::XmlDocument::parse (factoryFile (name));
    }

    // Sorted case-sensitively, the same way the expected list is sorted, so the two arrays compare
    // element by element.
    juce::StringArray factoryNames() const
    {
        juce::StringArray names;
        for (const auto& f : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
            names.add (f.getFileNameWithoutExtension());
        names.sort (false);
        return names;
    }

    // Writes a bare preset with four attributes and an empty PARAMS element, standing in for a
    // user's edit or a file left by an older release, depending on the version and description
    // passed. ASSERT_TRUE in a void helper returns only from the helper.
    static void writeXml (const juce::File& file, const juce::String& name, const juce::String& author,
                          const juce::String& description, const juce::String& version)
    {
        juce::XmlElement xml ("VXPreset");
        xml.setAttribute ("presetName", name);
        xml.setAttribute ("author", author);
        xml.setAttribute ("description", description);
        xml.setAttribute ("version", version);
        xml.createNewChildElement ("PARAMS");
        // Factory or Ambient may not exist yet when a test writes before the first install.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (xml.writeTo (file));
    }

    // Members are initialised in declaration order, so home must come first: every path below is
    // derived from its folder.
    TemporaryHome home;
    // The presets root sits under an extra "Moved" level, so its parent is not the product folder.
    // The tests expect the marker and samples in this parent, not inside root.
    juce::File parent = home.getFolder().getChildFile ("Moved");
    juce::File root = parent.getChildFile ("MyPresets");
    juce::File factory = root.getChildFile ("Factory");
    juce::File samples = parent.getChildFile ("Samples");
    juce::File marker = parent.getChildFile ("factory_version.txt");
    // Filled by install() so tests can check the failure text after a run.
    FactoryInstallReport lastReport;
};

// Linear search of PARAMS for the matching id. A missing parameter yields NaN, which never
// compares equal, so EXPECT_FLOAT_EQ fails instead of passing against a zero.
float paramValue (const juce::XmlElement& preset, const juce::String& id)
{
    if (const auto* params = preset.getChildByName ("PARAMS"))
        for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return (float) p->getDoubleAttribute ("value");
    return std::numeric_limits<float>::quiet_NaN();
}

// Matches on the asset's original file name, not its resource identifier. An unknown name gives an
// empty block, so a size comparison against a file that should not exist expects zero.
juce::MemoryBlock embeddedSample (const juce::String& fileName)
{
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
        if (fileName == AssetData::originalFilenames[i])
        {
            int size = 0;
            const auto* data = AssetData::getNamedResource (AssetData::namedResourceList[i], size);
            return { data, (size_t) size };
        }
    return {};
}

// Non-recursive and keyed by file name, so comparing two snapshots catches added, removed or
// rewritten files.
std::map<juce::String, juce::Time> modificationTimes (const juce::File& folder)
{
    std::map<juce::String, juce::Time> times;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        times[f.getFileName()] = f.getLastModificationTime();
    return times;
}
} // namespace

TEST_F (FactoryInstall, FirstStartWritesEveryPresetEverySampleAndTheMarker)
{
    ASSERT_TRUE (install());

    // The union of both name lists, sorted like factoryNames(), must equal the folder listing
    // exactly, so there are no extra and no missing presets.
    juce::StringArray expected (kTablePresetNames);
    expected.addArray (kEmbeddedPresetNames);
    expected.sort (false);
    EXPECT_EQ (expected.size(), 48);
    EXPECT_EQ (factoryNames(), expected);

    int sampleCount = 0;
    // Only .wav and .flac resources count as samples; every other embedded resource is skipped.
    // Each sample on disk must be byte-identical to its embedded copy.
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        const juce::String name (AssetData::originalFilenames[i]);
        if (! (name.endsWith (".wav") || name.endsWith (".flac")))
            continue;
        ++sampleCount;
        juce::MemoryBlock written;
        ASSERT_TRUE (samples.getChildFile (name).loadFileAsData (written)) << name;
        EXPECT_TRUE (written == embeddedSample (name)) << name;
    }
    EXPECT_EQ (sampleCount, 23);
    // Counting files and directories together also rules out any stray folder in Samples.
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 23);

    // Exactly the three characters, no line end.
    juce::MemoryBlock markerBytes;
    // Loaded as raw bytes, so a trailing newline would show up as a fourth byte.
    ASSERT_TRUE (marker.loadFileAsData (markerBytes));
    EXPECT_EQ (markerBytes.toString(), "8.1");
    EXPECT_EQ (markerBytes.getSize(), (size_t) 3);

    // With the presets root moved, marker and samples sit beside it, not inside.
    EXPECT_FALSE (root.getChildFile ("factory_version.txt").exists());
    EXPECT_FALSE (root.getChildFile ("Samples").exists());
}

TEST_F (FactoryInstall, TablePresetsCarryTheirRowValues)
{
    ASSERT_TRUE (install());

    struct Case { const char* preset; const char* id; float value; };
    // Spot checks of single values per preset. The Koto Bloom entries show the values shared by
    // generated rows and the defaults kept for parameters the table leaves out.
    const Case cases[] = {
        { "Sitar Tarafs", "tuningSet", 5 }, { "Sitar Tarafs", "rootNote", 50 }, { "Sitar Tarafs", "density", 13 },
        { "Sitar Tarafs", "retuneGlide", 120 }, { "Sitar Tarafs", "exciteLP", 20000 }, { "Sitar Tarafs", "reverbSize", 0.65f },
        { "Sitar Tarafs", "modDiv", 5 }, { "Sitar Tarafs", "stereoInput", 1 }, { "Sitar Tarafs", "dryWet", 100 },
        { "Deep Cathedral", "decay", 15 }, { "Deep Cathedral", "exciteTilt", -0.3f }, { "Deep Cathedral", "rootNote", 36 },
        { "Aurora Veil", "width", 0.95f }, { "Aurora Veil", "dispersion", 0.35f },
        { "Pelog Shadows", "tuningSet", 13 }, { "Pelog Shadows", "exciteLP", 5500 }, { "Pelog Shadows", "exciteTilt", -0.6f },
        { "Pelog Shadows", "material", 2 }, { "Pelog Shadows", "stereoInput", 0 }, { "Pelog Shadows", "modDest", 12 },
        { "Pelog Shadows", "modRateHz", 0.06f }, { "Pelog Shadows", "modSync", 0 }, { "Pelog Shadows", "modDiv", 3 },
        { "Nylon Drift", "delayTime", 1600 }, { "Nylon Drift", "modDir", 2 }, { "Nylon Drift", "outGain", -1 },
        { "Gut Meditation", "driveIn", -6 }, { "Gut Meditation", "tuningSet", 10 }, { "Gut Meditation", "bloom", 0.58f },
        { "Harp Tracker", "noteFollow", 70 }, { "Harp Tracker", "exciteLP", 11000 }, { "Harp Tracker", "delayMix", 0.15f },
        { "Bass Tracker", "noteFollow", 80 }, { "Bass Tracker", "material", 2 }, { "Bass Tracker", "rootNote", 36 },
        // Every generated preset plays the strings from the input at half morph.
        { "Koto Bloom", "stringsOn", 1 }, { "Koto Bloom", "textureOn", 0 }, { "Koto Bloom", "exciteSrc", 0 },
        { "Koto Bloom", "morph", 50 }, { "Koto Bloom", "noteFollow", 0 },
        // Parameters the table does not name keep their defaults.
        { "Koto Bloom", "texDryWet", 50 }, { "Koto Bloom", "reverbFreeze", 0 }, { "Koto Bloom", "scaleOct3", 0 },
    };

    // Every case parses its file again, so each check stands on its own.
    for (const auto& c : cases)
    {
        const auto xml = factoryXml (c.preset);
        ASSERT_NE (xml, nullptr) << c.preset;
        EXPECT_FLOAT_EQ (paramValue (*xml, c.id), c.value) << c.preset << " " << c.id;
    }

    // Whole rows, field by field, as the table gives them: one of the twelve rows with shared
    // values, two of the eight full rows, and a tracker with its note-following amount.
    const char* const rowIds[] = { "tuningSet", "rootNote", "spreadOct", "density", "detuneCents", "decay", "damping",
                                   "dispersion", "warmth", "driveIn", "exciteTilt", "transientEmph", "exciteHP", "exciteLP",
                                   "bloom", "material", "width", "dryWet", "outGain", "stereoInput", "retuneGlide",
                                   "reverbMix", "reverbSize", "reverbDecay", "reverbDamping", "delayMix", "delayTime",
                                   "delayFeedback", "modDest", "modAmount", "modRateHz", "modSync", "modDiv", "modDir",
                                   "noteFollow", "stringsOn", "textureOn", "exciteSrc", "morph" };
    // Sized by rowIds, giving one value per id (39 values). Aggregate initialisation zero-fills
    // any missing trailing values, so each row must list all 39 in rowIds order. In Bass Tracker,
    // for example, the last five values are noteFollow 80, stringsOn 1, textureOn 0, exciteSrc 0
    // and morph 50.
    struct Row { const char* preset; float values[std::size (rowIds)]; };
    const Row rows[] = {
        { "Drum Tuner", { 4, 45, 2, 8, 3, 2.5f, 0.4f, 0, 0.2f, 4, 0, 0.9f, 20, 20000, 0, 0, 0.65f, 100, 0, 1, 60,
                          0, 0.65f, 8, 0.15f, 0, 350, 0.35f, 0, 0, 1, 1, 5, 0, 0, 1, 0, 0, 50 } },
        { "Sitar Breath", { 5, 55, 2.2f, 20, 12, 5.8f, 0.42f, 0.28f, 0.14f, 2, 0.08f, 0.72f, 110, 9200, 0.38f, 3, 0.64f, 55, 0, 1, 280,
                            0.52f, 0.62f, 5.1f, 0.45f, 0.22f, 420, 0.28f, 5, 0.52f, 0.58f, 0, 3, 0, 0, 1, 0, 0, 50 } },
        { "Slendro Field", { 12, 52, 2.5f, 22, 8, 4.2f, 0.2f, 0.15f, 0.12f, 0, 0.2f, 0.08f, 150, 8000, 0.1f, 3, 0.85f, 72, -1, 1, 200,
                             0.35f, 0.65f, 4.8f, 0.4f, 0.22f, 620, 0.42f, 2, 0.45f, 0.12f, 0, 3, 2, 0, 1, 0, 0, 50 } },
        { "Bass Tracker", { 4, 36, 2.5f, 12, 6, 6, 0.4f, 0.1f, 0.2f, 2, -0.2f, 0.4f, 40, 7000, 0.3f, 2, 0.75f, 100, 0, 1, 150,
                            0.6f, 0.75f, 7, 0.5f, 0.25f, 600, 0.35f, 0, 0, 1, 1, 5, 0, 80, 1, 0, 0, 50 } },
    };
    // For each row, the k-th value is compared with the parameter named rowIds[k].
    for (const auto& row : rows)
    {
        const auto xml = factoryXml (row.preset);
        ASSERT_NE (xml, nullptr) << row.preset;
        for (size_t k = 0; k < std::size (rowIds); ++k)
            EXPECT_FLOAT_EQ (paramValue (*xml, rowIds[k]), row.values[k]) << row.preset << " " << rowIds[k];
    }

    // Checks the header layout: presetName comes first, there are exactly four attributes, and
    // PARAMS is the only child element.
    const auto sitar = factoryXml ("Sitar Tarafs");
    ASSERT_NE (sitar, nullptr);
    EXPECT_EQ (sitar->getAttributeName (0), "presetName");
    EXPECT_EQ (sitar->getStringAttribute ("author"), "Fenn Marrow");
    EXPECT_EQ (sitar->getStringAttribute ("description"), "Factory");
    EXPECT_EQ (sitar->getStringAttribute ("version"), "8.1");
    EXPECT_EQ (sitar->getNumAttributes(), 4);
    EXPECT_EQ (sitar->getNumChildElements(), 1);

    // Rows held back by their extra field never reach a file.
    for (const char* heldBack : { "Bronze Shimmer", "Bell Meditation", "Haunted Bronze", "Quarter-Tone Glass" })
        EXPECT_FALSE (factoryFile (heldBack).exists()) << heldBack;
}

// Checks that a second run rewrites no preset file and restores only samples that are missing or
// the wrong size.
TEST_F (FactoryInstall, SecondStartOnlyTopsUpSamples)
{
    ASSERT_TRUE (install());

    // A fixed old timestamp on every preset file; any rewrite would replace it with the current
    // time.
    const juce::Time longAgo (2001, 0, 1, 12, 0);
    for (const auto& f : factory.findChildFiles (juce::File::findFiles, false))
        f.setLastModificationTime (longAgo);
    const auto factoryTimes = modificationTimes (factory);

    // Three probes: one sample deleted, one overwritten with a few bytes of text, and one left
    // intact but given the old timestamp.
    const auto deleted = samples.getChildFile ("P05_pulse_garden_drop_C4.wav");
    const auto truncated = samples.getChildFile ("SOMBREL EDIT (7).flac");
    const auto untouched = samples.getChildFile ("P16_kurd_handpan_C3.wav");
    ASSERT_TRUE (deleted.deleteFile());
    ASSERT_TRUE (truncated.replaceWithText ("short"));
    untouched.setLastModificationTime (longAgo);

    ASSERT_TRUE (install());

    // Equal maps mean the same file names with the same times, so no preset was written, removed
    // or added.
    EXPECT_EQ (modificationTimes (factory), factoryTimes);
    // Only sizes are compared here; the restored files must match the embedded length again.
    EXPECT_TRUE (embeddedSample (deleted.getFileName()).getSize() == (size_t) deleted.getSize());
    EXPECT_TRUE (embeddedSample (truncated.getFileName()).getSize() == (size_t) truncated.getSize());
    // The intact sample keeps its old time, so a sample that already matches is not rewritten.
    EXPECT_EQ (untouched.getLastModificationTime(), longAgo);
}

TEST_F (FactoryInstall, MarkerAndFactoryFolderDecideOnAFullInstall)
{
    // markerText is the marker's exact content (null means no marker), emptyFactory clears all
    // preset files, and fullInstall is whether the presets get written again. The text is trimmed
    // before comparing, so a newline or surrounding spaces still match the current version. It is
    // compared as text, not as a number: "8.10" equals 8.1 numerically but still forces a full
    // install. An empty factory folder forces one even when the marker is current.
    struct Case { const char* markerText; bool emptyFactory; bool fullInstall; };
    const Case cases[] = {
        { "8.1", false, false },
        { "8.1\n", false, false },
        { "  8.1\r\n", false, false },
        { "8.1", true, true },
        { "7.0", false, true },
        { "8.10", false, true },
        { nullptr, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.markerText == nullptr ? "no marker" : c.markerText);
        // No marker exists at the start of each iteration (the first run is fresh, and later ones
        // follow the cleanup below), so this run is always a full install that resets the tree.
        ASSERT_TRUE (install());

        // A factory preset gone missing shows whether the presets were written again.
        ASSERT_TRUE (factoryFile ("Dub Cells").deleteFile());
        if (c.emptyFactory)
            for (const auto& f : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
                f.deleteFile();
        if (c.markerText == nullptr)
            marker.deleteFile();
        else
            marker.replaceWithText (c.markerText, false, false, nullptr);

        ASSERT_TRUE (install());
        EXPECT_EQ (factoryFile ("Dub Cells").existsAsFile(), c.fullInstall);
        if (c.fullInstall)
        {
            // A full install restores all 48 presets and rewrites the marker as exactly the
            // current version with no line end.
            EXPECT_EQ (factoryNames().size(), 48);
            EXPECT_EQ (marker.loadFileAsString(), "8.1");
        }
        // Removing the probe and the marker means the next case's first install is again a full
        // one.
        factoryFile ("Dub Cells").deleteFile();
        marker.deleteFile();
    }
}

TEST_F (FactoryInstall, CurrentVersionEditsSurviveAndOlderFilesAreReplaced)
{
    ASSERT_TRUE (install());

    // The user's own edits, saved as current content, of a table and an embedded preset.
    writeXml (factoryFile ("Sitar Tarafs"), "Sitar Tarafs", "Fenn Marrow", "my edit", "8.1");
    writeXml (factoryFile ("Black Tide"), "Black Tide", "Fenn Marrow", "my edit", "8.1");
    // Files left by an older release.
    writeXml (factoryFile ("Piano Pedal"), "Piano Pedal", "Fenn Marrow", "Factory", "7.0");
    writeXml (factoryFile ("Dub Cells"), "Dub Cells", "Fenn Marrow", "Ambient", "7.0");
    marker.deleteFile();

    ASSERT_TRUE (install());

    EXPECT_EQ (factoryXml ("Sitar Tarafs")->getStringAttribute ("description"), "my edit");
    EXPECT_EQ (factoryXml ("Black Tide")->getStringAttribute ("description"), "my edit");
    EXPECT_EQ (factoryXml ("Piano Pedal")->getStringAttribute ("version"), "8.1");
    // The stub written above had an empty PARAMS element, so density would read as NaN. 24 shows
    // the file was regenerated from the table row.
    EXPECT_FLOAT_EQ (paramValue (*factoryXml ("Piano Pedal"), "density"), 24.0f);
    EXPECT_EQ (factoryXml ("Dub Cells")->getStringAttribute ("version"), "8.1");
    // The stub had no MODCURVE child, so finding one shows the shipped copy replaced it.
    EXPECT_NE (factoryXml ("Dub Cells")->getChildByName ("MODCURVE"), nullptr);
}

TEST_F (FactoryInstall, EmbeddedPresetsPointAtTheInstalledSamples)
{
    ASSERT_TRUE (install());

    // The sample names include spaces, "#", parentheses and both audio formats, to check that the
    // paths survive being written into XML.
    struct Case { const char* preset; const char* sample; };
    const Case cases[] = {
        { "Black Tide", "P19_black_tide_drone_LOOP.wav" },
        { "Fenn Meridian", "P13_glass_C5 - Marker #2.wav" },
        { "Cinder Veil", "SOMBREL EDIT (58).flac" },
        { "Hollow Sun", "New Sample 33_2LOOP.wav" },
    };
    for (const auto& c : cases)
    {
        const auto xml = factoryXml (c.preset);
        ASSERT_NE (xml, nullptr) << c.preset;
        // An absolute path into the Samples folder beside the moved root, not a path inside the
        // shipped data.
        const auto expected = samples.getChildFile (c.sample).getFullPathName();
        EXPECT_EQ (xml->getStringAttribute ("texSamplePath"), expected) << c.preset;
        EXPECT_TRUE (juce::File (xml->getStringAttribute ("texSamplePath")).existsAsFile()) << c.preset;
        // Not every shipped preset stores the path on PARAMS; where it does, that copy must be
        // rewritten too.
        if (const auto* params = xml->getChildByName ("PARAMS"); params->hasAttribute ("texSamplePath"))
        {
            EXPECT_EQ (params->getStringAttribute ("texSamplePath"), expected) << c.preset;
        }

        EXPECT_EQ (xml->getStringAttribute ("author"), "Fenn Marrow");
        EXPECT_EQ (xml->getStringAttribute ("description"), "Factory");
        EXPECT_EQ (xml->getStringAttribute ("version"), "8.1");
        EXPECT_EQ (xml->getAttributeName (0), "presetName");
    }

    // A state element left with a path by an earlier host session follows the root.
    EXPECT_TRUE (factoryXml ("Cinder Veil")->getChildByName ("PARAMS")->hasAttribute ("texSamplePath"));

    // A preset saved without a sample keeps none, also on its state element.
    const auto glacier = factoryXml ("Glacier Drift II");
    // Glacier Drift II was saved without a sample. getStringAttribute returns empty for both a
    // missing and an empty attribute, so the next check accepts either.
    ASSERT_NE (glacier, nullptr);
    EXPECT_TRUE (glacier->getStringAttribute ("texSamplePath").isEmpty());
    EXPECT_FALSE (glacier->getChildByName ("PARAMS")->hasAttribute ("texSamplePath"));
    EXPECT_FALSE (factoryXml ("Tomb Resonance")->hasAttribute ("texSamplePath"));

    // The user saves keep their own loop points and date.
    const auto paper = factoryXml ("Paper Wind Drone");
    // The installer keeps the date and loop points from the user saves instead of dropping or
    // recomputing them.
    EXPECT_TRUE (paper->hasAttribute ("date"));
    EXPECT_GT (paper->getIntAttribute ("texLoopEnd"), paper->getIntAttribute ("texLoopStart"));
}

TEST_F (FactoryInstall, InstalledLoopSamplesHandTheirLoopToTheSampler)
{
    ASSERT_TRUE (install());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Filled for every installed sample and read later by file name for the presets' loop checks.
    std::map<juce::String, SampleLoopPoints> loops;
    for (const auto& file : samples.findChildFiles (juce::File::findFiles, false))
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        // Loop points come from the file itself, bounded by the length the audio reader reports.
        const auto loop = readSampleLoopPoints (file, (int) reader->lengthInSamples);
        loops[file.getFileName()] = loop;

        // The "_LOOP" files loop inside the sample, after a lead-in; the others have no loop.
        EXPECT_EQ (loop.isValid(), file.getFileName().contains ("LOOP"));
        if (loop.isValid())
        {
            EXPECT_GT (loop.start, 0);
            EXPECT_LE (loop.end, (int) reader->lengthInSamples);
        }
    }

    // A user save made with a looping sample kept the sample's own loop.
    for (const char* preset : { "Hollow Sun", "Paper Wind Drone" })
    {
        const auto xml = factoryXml (preset);
        ASSERT_NE (xml, nullptr) << preset;
        // Looks up the loop of the sample the preset points at, by its file name.
        const auto& loop = loops[juce::File (xml->getStringAttribute ("texSamplePath")).getFileName()];
        ASSERT_TRUE (loop.isValid()) << preset;
        EXPECT_EQ (xml->getIntAttribute ("texLoopStart"), loop.start) << preset;
        EXPECT_EQ (xml->getIntAttribute ("texLoopEnd"), loop.end) << preset;
    }
}

TEST_F (FactoryInstall, PurgeRemovesOnlyObsoleteFactoryFiles)
{
    // Written before any install, so the purge meets them in a Factory folder that already exists.
    // Old Pad carries the factory author and Old Keys only the "Factory" description; both are
    // older versions and both must go.
    writeXml (factoryFile ("Old Pad"), "Old Pad", "Fenn Marrow", "Ambient", "7.0");
    writeXml (factoryFile ("Old Keys"), "Old Keys", "Someone", "Factory", "6.0");
    writeXml (factoryFile ("Mine"), "Mine", "Me", "my sound", "3.0");
    // Not XML, but the text contains the factory author attribute. Keeping it shows the purge
    // decides on parsed content, not on raw text.
    ASSERT_TRUE (factoryFile ("broken").replaceWithText ("author=\"Fenn Marrow\" but no XML"));
    // Same name as an installed preset in another letter case: not the same preset.
    writeXml (factoryFile ("dub cells old"), "dub cells", "Fenn Marrow", "Factory", "7.0");

    ASSERT_TRUE (install());

    EXPECT_FALSE (factoryFile ("Old Pad").exists());
    EXPECT_FALSE (factoryFile ("Old Keys").exists());
    EXPECT_FALSE (factoryFile ("dub cells old").exists());
    EXPECT_TRUE (factoryFile ("Mine").existsAsFile());
    EXPECT_TRUE (factoryFile ("broken").existsAsFile());
}

TEST_F (FactoryInstall, AmbientFolderKeepsTheUsersOwnFiles)
{
    // The Ambient folder under the root holds a mix of factory and user files.
    const auto ambient = root.getChildFile ("Ambient");
    writeXml (ambient.getChildFile ("Black Tide.xml"), "Black Tide", "Fenn Marrow", "Ambient", "7.0");
    writeXml (ambient.getChildFile ("My Drone.xml"), "My Drone", "Me", "", "3.0");
    ASSERT_TRUE (ambient.getChildFile ("notes.txt").replaceWithText ("keep"));

    ASSERT_TRUE (install());
    // The factory copy goes; the user's preset and a non-preset file stay, so the folder stays
    // too.
    EXPECT_FALSE (ambient.getChildFile ("Black Tide.xml").exists());
    EXPECT_TRUE (ambient.getChildFile ("My Drone.xml").existsAsFile());
    EXPECT_TRUE (ambient.getChildFile ("notes.txt").existsAsFile());

    // With only factory files in it, the old folder goes.
    ASSERT_TRUE (ambient.deleteRecursively());
    writeXml (ambient.getChildFile ("Tomb Resonance.xml"), "Tomb Resonance", "Fenn Marrow", "Ambient", "7.0");
    // Deleting the marker makes the next run a full install, which cleans up again. The folder,
    // now holding only a factory file, is removed entirely.
    marker.deleteFile();
    ASSERT_TRUE (install());
    EXPECT_FALSE (ambient.exists());

    // A link in its place is the user's, even when its folder holds nothing else.
    const auto linked = root.getSiblingFile ("Linked Ambient");
    writeXml (linked.getChildFile ("Tomb Resonance.xml"), "Tomb Resonance", "Fenn Marrow", "Ambient", "7.0");
    // Puts a symbolic link at the Ambient path pointing to Linked Ambient. Both the link and its
    // target must survive, even though the target holds only a factory file.
    ASSERT_TRUE (linked.createSymbolicLink (ambient, false));
    marker.deleteFile();
    ASSERT_TRUE (install());
    EXPECT_TRUE (ambient.isSymbolicLink());
    EXPECT_TRUE (linked.isDirectory());
}

TEST_F (FactoryInstall, HalfFailedInstallWritesNoMarkerAndIsRepairedNextStart)
{
    // Something in the way of one preset and of one sample (folders that are not empty).
    ASSERT_TRUE (factoryFile ("Koto Garden").getChildFile ("x").create());
    ASSERT_TRUE (samples.getChildFile ("P08_slow_machine_woodblock.wav").getChildFile ("x").create());

    // One failure is enough for run() to return false and for no marker to be written, so the next
    // start retries.
    EXPECT_FALSE (install());
    EXPECT_FALSE (marker.exists());

    // Named with the reason, each once.
    EXPECT_EQ (lastReport.describe(), "Sombrel could not install 2 factory files (a folder, not a file):\n"
                                      "  Factory/Koto Garden.xml\n"
                                      "  Samples/P08_slow_machine_woodblock.wav\n"
                                      "The next start will finish the install, once these files can be written.");
    // The rest of the install still went through around the two failures.
    EXPECT_TRUE (factoryFile ("Sitar Tarafs").existsAsFile());
    EXPECT_TRUE (factoryFile ("Whole Tone Wraith").existsAsFile());

    ASSERT_TRUE (factoryFile ("Koto Garden").deleteRecursively());
    ASSERT_TRUE (samples.getChildFile ("P08_slow_machine_woodblock.wav").deleteRecursively());

    // With the obstacles gone, the next run writes the two missing files and the marker, and the
    // report turns empty.
    EXPECT_TRUE (install());
    EXPECT_TRUE (lastReport.isComplete());
    EXPECT_EQ (lastReport.describe(), "");
    EXPECT_TRUE (factoryFile ("Koto Garden").existsAsFile());
    EXPECT_TRUE (samples.getChildFile ("P08_slow_machine_woodblock.wav").existsAsFile());
    EXPECT_EQ (marker.loadFileAsString(), "8.1");
}

TEST_F (FactoryInstall, FullDiskLeavesNoTruncatedFileAndNoMarker)
{
    // Every write past 4 kB comes up short, as on a full disk: larger presets and every
    // sample fail, and none of them may be left behind cut off.
    {
        // The cap applies only inside these braces; its destructor lifts it before the checks and
        // the uncapped install below.
        const testsupport::FileSizeCap cap (4096);
        EXPECT_FALSE (install());
    }

    EXPECT_FALSE (marker.exists());

    // Every preset left behind must parse, so a write cut short leaves no file rather than a
    // partial one.
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.xml"))
        EXPECT_NE (juce::XmlDocument::parse (file), nullptr) << file.getFullPathName();

    for (const auto& file : samples.findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (file.getSize(), embeddedSample (file.getFileName()).getSize()) << file.getFileName();

    // Recursive under root, so no dot-named leftover files from the failed writes remain.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, true, ".*").size(), 0);

    // Without the cap, the retry finishes and writes all 48 presets and the marker.
    EXPECT_TRUE (install());
    EXPECT_EQ (marker.loadFileAsString(), "8.1");
    EXPECT_EQ (factoryNames().size(), 48);
}

TEST (SombrelProcessorFactoryContent, FirstConstructionListsAndLoadsEveryFactoryPreset)
{
    TemporaryHome home;
    // Constructing the processor alone is expected to install the content into the product folder
    // under the temporary documents folder.
    SombrelProcessor processor;
    auto& manager = processor.getPresetManager();

    const auto product = home.getDocuments().getChildFile ("Fennmarrow").getChildFile ("Sombrel");
    EXPECT_EQ (product.getChildFile ("factory_version.txt").loadFileAsString(), "8.1");
    EXPECT_EQ (product.getChildFile ("Samples").getNumberOfChildFiles (juce::File::findFiles), 23);
    for (const auto* name : { "Factory", "User", "Expansions" })
        EXPECT_TRUE (product.getChildFile ("Presets").getChildFile (name).isDirectory()) << name;
    // Expansions exists as a folder, but the manager lists only these three category entries.
    EXPECT_EQ (manager.categories, (juce::StringArray { "", "Factory", "User" }));

    // Three noise plucks over a quiet 220 Hz tone, for the strings, the note follower and the
    // texture trigger to answer.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> input (2, (int) (0.9 * rate));
    juce::Random random (7);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const int sinceOnset = i % (int) (0.3 * rate);
        const float burst = sinceOnset < 400 ? (random.nextFloat() * 2.0f - 1.0f) * 0.7f * (1.0f - (float) sinceOnset / 400.0f) : 0.0f;
        const float tone = 0.1f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate);
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, tone + burst);
    }

    int factoryPresets = 0;
    // Only factory presets are rendered. Each one is applied and then played from a fresh
    // prepareToPlay, so no state carries over from the previous preset.
    for (const auto& preset : manager.presets)
    {
        if (! preset.isFactory)
            continue;
        ++factoryPresets;
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_EQ (preset.author, "Fenn Marrow");
        ASSERT_TRUE (manager.applyPreset (preset));

        // A preset with a sample brings it along from the installed samples.
        const auto xml = juce::XmlDocument::parse (preset.file);
        ASSERT_NE (xml, nullptr);
        // The loaded sample's path must equal the preset's texSamplePath exactly, so a preset
        // without one must leave the engine with no path.
        EXPECT_EQ (processor.getTextureEngine().getSample().getFilePath(), xml->getStringAttribute ("texSamplePath"));

        // Rendered from a fresh start, the preset gives finite output above -50 dBFS.
        processor.prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;
        bool finite = true;
        float peak = 0.0f;
        // 43200 / 256 gives 168 full blocks and a final block of 192 samples, which the min
        // handles.
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (block.getSample (ch, i));
            // getMagnitude covers both channels, so the peak is the loudest sample anywhere in the
            // block.
            peak = std::max (peak, block.getMagnitude (0, n));
        }
        processor.releaseResources();
        EXPECT_TRUE (finite);
        // -50 dBFS is about 0.0032 in linear gain, so a preset that stays nearly silent on this
        // input fails.
        EXPECT_GT (juce::Decibels::gainToDecibels (peak), -50.0f);
    }
    EXPECT_EQ (factoryPresets, 48);

    // A tracker preset sets the note follower through the preset manager.
    ASSERT_TRUE (manager.loadPreset ("Bass Tracker"));
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue ("noteFollow")->load(), 80.0f);
    ASSERT_TRUE (manager.loadPreset ("Harp Tracker"));
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue ("noteFollow")->load(), 70.0f);
}

TEST (SombrelProcessorFactoryContent, MovedPresetsRootHoldsTheContentTheManagerLists)
{
    TemporaryHome home;
    const auto parent = home.getFolder().getChildFile ("Moved");
    const auto root = parent.getChildFile ("MyPresets");
    ASSERT_TRUE (root.createDirectory());
    const auto product = home.getDocuments().getChildFile ("Fennmarrow").getChildFile ("Sombrel");
    ASSERT_TRUE (product.createDirectory());
    // Points the product at a presets root outside it; the trailing newline must be tolerated when
    // the path is read back.
    ASSERT_TRUE (product.getChildFile ("preset_location.txt").replaceWithText (root.getFullPathName() + "\n"));

    SombrelProcessor processor;
    auto& manager = processor.getPresetManager();

    // The manager's tree follows the moved root; the installer's marker and samples stay in the
    // product folder, and nothing is put beside the tree in the user's own folder.
    EXPECT_EQ (manager.getPresetsRoot(), root);
    for (const auto* name : { "Factory", "User", "Expansions" })
        EXPECT_TRUE (root.getChildFile (name).isDirectory()) << name;
    EXPECT_EQ (product.getChildFile ("factory_version.txt").loadFileAsString(), "8.1");
    EXPECT_EQ (product.getChildFile ("Samples").getNumberOfChildFiles (juce::File::findFiles), 23);
    EXPECT_FALSE (product.getChildFile ("Presets").exists());
    EXPECT_FALSE (parent.getChildFile ("Samples").exists());
    EXPECT_FALSE (parent.getChildFile ("factory_version.txt").exists());

    // Every factory file is listed under the name it carries.
    int factoryPresets = 0;
    for (const auto& preset : manager.presets)
    {
        // Counts by category and expects isFactory on each one. Names come from the presetName
        // attribute, not from the file name.
        if (preset.category != "Factory")
            continue;
        ++factoryPresets;
        EXPECT_TRUE (preset.isFactory);
        EXPECT_EQ (preset.file.getParentDirectory(), root.getChildFile ("Factory"));
        const auto xml = juce::XmlDocument::parse (preset.file);
        ASSERT_NE (xml, nullptr) << preset.name;
        EXPECT_EQ (preset.name, xml->getStringAttribute ("presetName"));
    }
    EXPECT_EQ (factoryPresets, 48);

    // An embedded preset brings its installed sample back through the load hook; one without a sample clears it.
    auto& sample = processor.getTextureEngine().getSample();
    ASSERT_TRUE (manager.loadPreset ("Black Tide"));
    EXPECT_TRUE (sample.loaded.load());
    EXPECT_EQ (sample.getFilePath(), product.getChildFile ("Samples/P19_black_tide_drone_LOOP.wav").getFullPathName());
    ASSERT_TRUE (manager.loadPreset ("Tomb Resonance"));
    // Loading a preset without a sample clears the previously loaded one.
    EXPECT_FALSE (sample.loaded.load());
    // Runs the message loop for 30 ms so anything posted to it during the loads is handled while
    // the processor still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
