/*
 * Tests how the processor saves and restores itself, both as host state and through presets. Host
 * state is a wrapped XML document with a PARAMS root: attributes for editor size, the current
 * preset and the texture sample, PARAM children, and a final MODCURVE child holding 256
 * comma-separated points with three decimals. Presets saved by the preset manager carry the
 * parameters, the curve and the sample, but none of the host-only attributes. Helpers move between
 * the processor and its XML, read and set raw parameter values, and scramble every parameter.
 * Sample tests write a short WAV, load it, and follow its path, loop points and missing-sample
 * record through restores and preset loads. Most tests end with runMessageLoop so that the calls a
 * restore posts to the message thread run while the processor is still alive.
 */
#include "processor/SombrelProcessor.h"
#include "support/UnreadablePaths.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
// Each test builds its processors as a host does, under its own empty home folder.
struct StateFixture
{
    // Declared before processor, so the temporary home exists when the processor is built and
    // outlives it when the fixture is destroyed.
    TemporaryHome home;
    SombrelProcessor processor;
};

// Counts change broadcasts. A foreign state is expected to send exactly one, and unreadable bytes
// none.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Runs the message loop for up to 30 ms so that posted messages are delivered, such as change
// broadcasts and the call that lowers isLoadingState. Checks on those come after this call.
void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Point j is j / (N - 1), which runs from exactly 0 to exactly 1. With the 256 points that are
// saved, point 51 is 51 / 255 = 0.2, a value the tests check as "0.200".
vosk::CurveData rampCurve()
{
    vosk::CurveData curve;

    for (int j = 0; j < vosk::CurveData::kNumPoints; ++j)
        curve.points[(size_t) j] = (float) j / (vosk::CurveData::kNumPoints - 1);

    return curve;
}

juce::MemoryBlock saveState (SombrelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// getXmlFromBinary returns null when the block is not wrapped XML, so callers assert non-null
// before using the result.
std::unique_ptr<juce::XmlElement> stateXml (SombrelProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Wraps the XML in JUCE's binary form, so setStateInformation receives exactly what a host would
// pass.
void restoreXml (SombrelProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Reads the atomic raw value, which is in the parameter's own units rather than 0..1.
float rawValue (SombrelProcessor& processor, const juce::String& id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

// Converts plain units to 0..1 and sets the value through the same call host automation uses. The
// value snaps to the range's interval.
void setRaw (SombrelProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.getParameterState().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float defaultRaw (SombrelProcessor& processor, const juce::String& id)
{
    auto* p = processor.getParameterState().getParameter (id);
    return p->convertFrom0to1 (p->getDefaultValue());
}

// Moves every parameter away from its default, so a restore that forgets one shows.
void scrambleParameters (SombrelProcessor& processor, juce::Random& random)
{
    // Random values in 0..1 land anywhere in each parameter's range. The seed makes the scramble
    // the same on every run.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (random.nextFloat());
}
} // namespace

// Saves a scrambled state, checks the layout of its XML, and then restores it into a new instance
// that must match every parameter exactly and also the curve, editor size and preset name.
TEST (SombrelProcessorState, SavedStateRestoresIntoAFreshInstance)
{
    StateFixture f;
    juce::Random random (1234);
    scrambleParameters (f.processor, random);
    f.processor.setModCurve (rampCurve());
    f.processor.editorWidth = 1234;
    f.processor.editorHeight = 777;
    // Saving the preset makes "Mine" the current preset name, which the state then stores.
    ASSERT_TRUE (f.processor.getPresetManager().savePreset ("Mine", "User", "User", ""));

    const auto xml = stateXml (f.processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // The attribute order is checked by position: editorWidth, editorHeight and currentPreset come
    // first.
    EXPECT_EQ (xml->getAttributeName (0), "editorWidth");
    EXPECT_EQ (xml->getAttributeName (1), "editorHeight");
    EXPECT_EQ (xml->getAttributeName (2), "currentPreset");
    EXPECT_EQ (xml->getStringAttribute ("currentPreset"), "Mine");

    const auto* curve = xml->getChildByName ("MODCURVE");
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve, xml->getChildElement (xml->getNumChildElements() - 1)); // after every PARAM
    // Splits on commas with no quote characters, which gives one token per point.
    const auto points = juce::StringArray::fromTokens (curve->getStringAttribute ("v"), ",", "");
    ASSERT_EQ (points.size(), 256);
    // 0/255, 255/255 and 51/255 = 0.2 written with three decimals.
    EXPECT_EQ (points[0], "0.000");
    EXPECT_EQ (points[255], "1.000");
    EXPECT_EQ (points[51], "0.200");

    const auto state = saveState (f.processor);
    SombrelProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());

    // Exact equality: the restore must reproduce each raw value, not just come near it.
    for (auto* p : f.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        EXPECT_EQ (rawValue (fresh, id), rawValue (f.processor, id)) << id;
    }

    // The curve travels with three decimals: within half a thousandth.
    const auto* restoredCurve = fresh.getModCurve().getActiveHalf();
    const auto expectedCurve = rampCurve();

    // 0.0005 is half of the last stored decimal place.
    for (int j = 0; j < 256; ++j)
        EXPECT_NEAR (restoredCurve[j], expectedCurve.points[(size_t) j], 0.0005f) << j;

    EXPECT_EQ (fresh.editorWidth, 1234);
    EXPECT_EQ (fresh.editorHeight, 777);
    EXPECT_EQ (fresh.getPresetManager().currentPresetName, "Mine");
}

// Each case edits a freshly saved XML. The instance is then moved away from both its defaults and
// the stored values (a curve of ones, a 1500 × 900 editor, preset "Kept", decay 17, reverbMix
// 0.9), the XML is restored, and the case checks whether the stored value, a cleaned value, a
// default or the instance's own value won.
TEST (SombrelProcessorState, RestoreHandlesEachStoredValue)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> edit;
        std::function<void (SombrelProcessor&)> check;
    };

    auto curvePoint = [] (SombrelProcessor& p, int j) { return p.getModCurve().getActiveHalf()[j]; };
    auto setCurve = [] (juce::XmlElement& xml, const juce::String& v)
    { xml.getChildByName ("MODCURVE")->setAttribute ("v", v); };
    // Finds the PARAM child whose id attribute matches, and returns null when there is none.
    auto paramEntry = [] (juce::XmlElement& xml, const juce::String& id)
    {
        for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;

        return static_cast<juce::XmlElement*> (nullptr);
    };
    // A preset that appears on disk after the last scan, in the root of this test's tree.
    auto writeUnscannedPreset = []
    {
        // Puts a minimal preset with an empty PARAMS block into the preset tree under the
        // temporary documents folder. The manager learns of it only through a rescan.
        const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Fennmarrow/Sombrel/Presets/Unscanned.xml");
        ASSERT_TRUE (file.replaceWithText ("<VXPreset><PARAMS/></VXPreset>"));
    };

    const Case cases[] = {
        { "curve 0.2,0.8", [&] (auto& xml) { setCurve (xml, "0.2,0.8"); },
          [&] (auto& p)
          {
              // A two-point curve fills from index 0 and repeats its last value through point 255.
              EXPECT_FLOAT_EQ (curvePoint (p, 0), 0.2f);
              EXPECT_FLOAT_EQ (curvePoint (p, 1), 0.8f);
              EXPECT_FLOAT_EQ (curvePoint (p, 255), 0.8f);
          } },
        { "non-numeric, non-finite and out-of-range points",
          [&] (auto& xml) { setCurve (xml, "nan,inf,abc,,-1,2,0.4"); },
          [&] (auto& p)
          {
              // The tokens nan, inf, abc, the empty token and -1 all read as 0, 2 is clamped to 1,
              // and 0.4 is kept and repeated to the end.
              for (int j = 0; j < 5; ++j)
                  EXPECT_EQ (curvePoint (p, j), 0.0f) << j;
              EXPECT_EQ (curvePoint (p, 5), 1.0f);
              EXPECT_FLOAT_EQ (curvePoint (p, 6), 0.4f);
              EXPECT_FLOAT_EQ (curvePoint (p, 255), 0.4f);
          } },
        { "missing curve keeps the current one",
          [] (auto& xml) { xml.removeChildElement (xml.getChildByName ("MODCURVE"), true); },
          [&] (auto& p) { EXPECT_EQ (curvePoint (p, 255), 1.0f); } },
        { "empty curve keeps the current one", [&] (auto& xml) { setCurve (xml, ""); },
          [&] (auto& p) { EXPECT_EQ (curvePoint (p, 255), 1.0f); } },
        { "oversized editor", [] (auto& xml) { xml.setAttribute ("editorWidth", 5000); xml.setAttribute ("editorHeight", 10); },
          [] (auto& p)
          {
              // 5000 is lowered to 3840 and 10 is raised to 240.
              EXPECT_EQ (p.editorWidth, 3840);
              EXPECT_EQ (p.editorHeight, 240);
          } },
        { "missing editor size", [] (auto& xml) { xml.removeAttribute ("editorWidth"); xml.removeAttribute ("editorHeight"); },
          [] (auto& p)
          {
              // Missing sizes fall back to 1000 × 600, not to the instance's 1500 × 900.
              EXPECT_EQ (p.editorWidth, 1000);
              EXPECT_EQ (p.editorHeight, 600);
          } },
        { "empty preset name keeps the manager's and does not rescan",
          [&] (auto& xml)
          {
              xml.setAttribute ("currentPreset", "");
              writeUnscannedPreset();
          },
          [] (auto& p)
          {
              // No rescan happens, so the file written during the edit stays unknown to the
              // manager.
              EXPECT_EQ (p.getPresetManager().currentPresetName, "Kept");
              EXPECT_FALSE (p.getPresetManager().allPresetNames.contains ("Unscanned"));
          } },
        { "preset name rescans",
          [&] (auto& xml)
          {
              // A non-empty name triggers a rescan that finds the new file. Because the file sits
              // at the root of the tree, the current index points into rootPresetNames.
              xml.setAttribute ("currentPreset", "Unscanned");
              writeUnscannedPreset();
          },
          [] (auto& p)
          {
              auto& manager = p.getPresetManager();
              EXPECT_EQ (manager.currentPresetName, "Unscanned");
              EXPECT_TRUE (manager.allPresetNames.contains ("Unscanned"));
              EXPECT_EQ (manager.currentIndex, manager.rootPresetNames.indexOf ("Unscanned"));
              EXPECT_GE (manager.currentIndex, 0);
          } },
        { "non-finite parameter values take the default",
          [&] (auto& xml)
          {
              // These text values parse to NaN and infinity. The restore must give the defaults,
              // not the instance's 17 and 0.9 and not an edge of the range.
              paramEntry (xml, "decay")->setAttribute ("value", "nan");
              paramEntry (xml, "reverbMix")->setAttribute ("value", "inf");
          },
          [] (auto& p)
          {
              EXPECT_EQ (rawValue (p, "decay"), defaultRaw (p, "decay"));
              EXPECT_EQ (rawValue (p, "reverbMix"), defaultRaw (p, "reverbMix"));
          } },
        { "a missing parameter takes its default",
          [&] (auto& xml) { xml.removeChildElement (paramEntry (xml, "decay"), true); },
          [] (auto& p) { EXPECT_EQ (rawValue (p, "decay"), defaultRaw (p, "decay")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so neither files nor state carry over between cases.
        StateFixture f;
        // Saved before the instance is changed, so the XML holds the values from construction.
        auto xml = stateXml (f.processor);
        ASSERT_NE (xml, nullptr);
        c.edit (*xml);

        // What the instance holds before the restore, distinct from the stored state.
        vosk::CurveData ones;
        ones.points.fill (1.0f);
        f.processor.setModCurve (ones);
        f.processor.editorWidth = 1500;
        f.processor.editorHeight = 900;
        f.processor.getPresetManager().currentPresetName = "Kept";
        // 17 s and 0.9 lie away from the defaults of 4 s and 0, so a restore that keeps them is
        // visible.
        setRaw (f.processor, "decay", 17.0f);
        setRaw (f.processor, "reverbMix", 0.9f);

        restoreXml (f.processor, *xml);
        c.check (f.processor);
    }
}

TEST (SombrelProcessorState, ForeignOrBrokenStateChangesNothing)
{
    StateFixture f;
    ChangeCounter changes;
    // The counter must be removed before the test ends, because it is destroyed before f.
    f.processor.addChangeListener (&changes);
    setRaw (f.processor, "decay", 17.0f);
    f.processor.editorWidth = 1500;
    // The ramp's last point, 1.0, is the value expectUnchanged checks.
    f.processor.setModCurve (rampCurve());

    auto expectUnchanged = [&]
    {
        EXPECT_EQ (rawValue (f.processor, "decay"), 17.0f);
        EXPECT_EQ (f.processor.editorWidth, 1500);
        EXPECT_EQ (f.processor.getModCurve().getActiveHalf()[255], 1.0f);
        // The flag must also be down after rejected input once the message loop has run.
        EXPECT_FALSE (f.processor.isLoadingState.load());
    };

    // Another plug-in's state: nothing restored, but the editor is still told to refresh.
    juce::XmlElement foreign ("OTHER");
    // A plausible editor width and curve under an unknown root tag. Both must be ignored.
    foreign.setAttribute ("editorWidth", 400);
    foreign.createNewChildElement ("MODCURVE")->setAttribute ("v", "0");
    restoreXml (f.processor, foreign);
    runMessageLoop();
    expectUnchanged();
    // The foreign state sends exactly one change message.
    EXPECT_EQ (changes.count, 1);

    // Bytes that are not a wrapped XML document: nothing, not even the message.
    const char garbage[] = "VC2!\x10\x00\x00\x00not xml at all!";
    // Bytes that are not JUCE's wrapped XML, then a null pointer with size 0.
    f.processor.setStateInformation (garbage, (int) sizeof (garbage));
    f.processor.setStateInformation (nullptr, 0);
    juce::Random random (99);

    // 200 random blocks of 0 to 63 bytes, the empty block included, from a fixed seed.
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock block ((size_t) random.nextInt (64));
        random.fillBitsRandomly (block.getData(), block.getSize());
        f.processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    runMessageLoop();
    expectUnchanged();
    // Still one: none of the rejected inputs sent a message.
    EXPECT_EQ (changes.count, 1);
    f.processor.removeChangeListener (&changes);
}

TEST (SombrelProcessorState, LoadingFlagClearsAfterTheMessageLoop)
{
    StateFixture f;
    const auto state = saveState (f.processor);

    f.processor.setStateInformation (state.getData(), (int) state.getSize());
    // The flag goes up inside setStateInformation and only a posted message lowers it.
    EXPECT_TRUE (f.processor.isLoadingState.load());
    runMessageLoop();
    EXPECT_FALSE (f.processor.isLoadingState.load());

    // A preset load raises it through the extras hook and keeps it up while the state is replaced.
    auto& manager = f.processor.getPresetManager();
    ASSERT_TRUE (manager.savePreset ("Flagged", "User", "", ""));
    bool raisedDuringReplace = false;

    // valueTreeRedirected fires when the state tree is made to refer to a new tree, so the flag is
    // read at the moment of replacement.
    struct RedirectWatcher : juce::ValueTree::Listener
    {
        RedirectWatcher (SombrelProcessor& p, bool& seen) : processor (p), flag (seen) {}
        void valueTreeRedirected (juce::ValueTree&) override { flag = processor.isLoadingState.load(); }
        SombrelProcessor& processor;
        bool& flag;
    } watcher (f.processor, raisedDuringReplace);

    // Attached only around the load and removed before watcher leaves scope.
    f.processor.getParameterState().state.addListener (&watcher);
    ASSERT_TRUE (manager.loadPreset ("Flagged"));
    f.processor.getParameterState().state.removeListener (&watcher);
    EXPECT_TRUE (raisedDuringReplace);
    // The flag is still up after loadPreset returns. Only the message loop clears it.
    EXPECT_TRUE (f.processor.isLoadingState.load());
    runMessageLoop();
    EXPECT_FALSE (f.processor.isLoadingState.load());

    // The posted call finds no processor once it is gone.
    {
        // Destroyed before the message loop runs. The posted call must then leave it alone, and
        // the test passes if nothing fails.
        SombrelProcessor shortLived;
        shortLived.setStateInformation (state.getData(), (int) state.getSize());
    }
    runMessageLoop();
}

TEST (SombrelProcessorState, PresetsCarryTheCurveButNoHostLeftovers)
{
    StateFixture f;
    auto& manager = f.processor.getPresetManager();

    // A host restore leaves its attributes and curve on the state tree.
    auto xml = stateXml (f.processor);
    ASSERT_NE (xml, nullptr);
    // Attributes a host restore leaves on the state tree, which a preset must not pick up.
    xml->setAttribute ("texSamplePath", "/nowhere/gone.wav");
    xml->setAttribute ("texLoopStart", 10);
    xml->setAttribute ("texLoopEnd", 20);
    restoreXml (f.processor, *xml);
    runMessageLoop();

    f.processor.setModCurve (rampCurve());
    ASSERT_TRUE (manager.savePreset ("Curved", "User", "User", ""));

    // The preset file has its own root, with PARAMS and MODCURVE as siblings.
    const auto file = juce::XmlDocument::parse (manager.getUserPresetFile ("Curved"));
    ASSERT_NE (file, nullptr);
    const auto* params = file->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);

    // None of the host attributes may appear on the preset's PARAMS.
    for (const auto* name : { "editorWidth", "editorHeight", "currentPreset", "texSamplePath", "texLoopStart", "texLoopEnd" })
        EXPECT_FALSE (params->hasAttribute (name)) << name;

    EXPECT_EQ (params->getChildByName ("MODCURVE"), nullptr);
    ASSERT_NE (file->getChildByName ("MODCURVE"), nullptr);
    // MODCURVE is the root's second child, outside PARAMS.
    EXPECT_EQ (file->getChildElement (1), file->getChildByName ("MODCURVE"));

    vosk::CurveData flat;
    flat.points.fill (0.5f);
    // The instance is set flat at 0.5, so the ramp's 1.0 at 255 and 0.2 at 51 can only come from
    // the file.
    f.processor.setModCurve (flat);
    ASSERT_TRUE (manager.loadPreset ("Curved"));
    EXPECT_NEAR (f.processor.getModCurve().getActiveHalf()[255], 1.0f, 0.0005f);
    EXPECT_NEAR (f.processor.getModCurve().getActiveHalf()[51], 0.2f, 0.0005f);
    runMessageLoop();
}

TEST (SombrelProcessorState, PresetRoundTripRestoresEveryParameterAndTheCurve)
{
    StateFixture f;
    auto& manager = f.processor.getPresetManager();
    juce::Random random (77);

    scrambleParameters (f.processor, random);
    f.processor.setModCurve (rampCurve());
    // Raw values after the first scramble, which the preset must bring back exactly.
    std::map<juce::String, float> saved;

    for (auto* p : f.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        saved[id] = rawValue (f.processor, id);
    }

    ASSERT_TRUE (manager.savePreset ("Everything", "User", "User", ""));

    // The same Random continues, so the second scramble gives new values.
    scrambleParameters (f.processor, random);
    vosk::CurveData flat;
    flat.points.fill (0.5f);
    f.processor.setModCurve (flat);
    manager.markDirty();

    ASSERT_TRUE (manager.loadPreset ("Everything"));
    // A successful load clears the dirty flag.
    EXPECT_FALSE (manager.isDirty);

    for (const auto& [id, value] : saved)
        EXPECT_EQ (rawValue (f.processor, id), value) << id;

    // Three decimals in the file: within half a thousandth.
    const auto expectedCurve = rampCurve();

    for (int j = 0; j < 256; ++j)
        EXPECT_NEAR (f.processor.getModCurve().getActiveHalf()[j], expectedCurve.points[(size_t) j], 0.0005f) << j;

    runMessageLoop();

    // A file with a curve but no parameter state fails before its extras are read.
    const auto curveOnly = manager.getUserPresetFile ("CurveOnly");
    // The root has loop attributes and a curve but no PARAMS child.
    ASSERT_TRUE (curveOnly.replaceWithText ("<VXPreset texLoopStart=\"1\" texLoopEnd=\"2\"><MODCURVE v=\"0.1\"/></VXPreset>"));
    // A rescan, so the manager knows the new preset by name.
    manager.scanPresets();
    f.processor.setModCurve (flat);
    setRaw (f.processor, "decay", 17.0f);

    // The failed load changes nothing: the curve stays 0.5, decay stays 17, the current name is
    // unchanged and the flag stays down.
    EXPECT_FALSE (manager.loadPreset ("CurveOnly"));
    EXPECT_EQ (f.processor.getModCurve().getActiveHalf()[100], 0.5f);
    EXPECT_EQ (rawValue (f.processor, "decay"), 17.0f);
    EXPECT_EQ (manager.currentPresetName, "Everything");
    EXPECT_FALSE (f.processor.isLoadingState.load());
}

namespace
{
// 4800 samples is 0.1 s at 48 kHz. Loop points beyond the sample are clamped to this length.
constexpr int sampleFileLength = 4800;

// Writes a mono 16-bit 48 kHz WAV holding a sine of amplitude 0.5. The old file is deleted first
// because JUCE's FileOutputStream writes after any existing content.
juce::File writeSampleFile (const juce::File& file)
{
    juce::AudioBuffer<float> audio (1, sampleFileLength);

    for (int i = 0; i < sampleFileLength; ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
    // value.
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, sampleFileLength);

    return file;
}

bool hasSample (SombrelProcessor& processor)
{
    return processor.getTextureEngine().getSample().loaded.load();
}
} // namespace

// Checks that the sample path and loop points are written with the state, win on restore, are
// clamped to the sample, and clear the sample when the path is relative or missing.
TEST (SombrelProcessorState, SampleAndLoopPointsTravelWithTheState)
{
    StateFixture f;
    auto& sample = f.processor.getTextureEngine().getSample();

    // Before any sample: loop attributes 0 and 0, no path.
    auto xml = stateXml (f.processor);
    EXPECT_FALSE (xml->hasAttribute ("texSamplePath"));
    EXPECT_EQ (xml->getStringAttribute ("texLoopStart"), "0");
    EXPECT_EQ (xml->getStringAttribute ("texLoopEnd"), "0");

    const auto file = writeSampleFile (f.home.getFolder().getChildFile ("Samples/tone.wav"));
    ASSERT_TRUE (f.processor.getTextureEngine().loadSample (file).wasOk());
    // Loop points well inside the 4800 samples.
    sample.setLoopPoints (100, 2000);

    xml = stateXml (f.processor);
    // The sample attributes follow editorWidth, editorHeight and currentPreset at positions 0 to
    // 2.
    EXPECT_EQ (xml->getAttributeName (3), "texSamplePath");
    EXPECT_EQ (xml->getAttributeName (4), "texLoopStart");
    EXPECT_EQ (xml->getAttributeName (5), "texLoopEnd");
    EXPECT_EQ (xml->getStringAttribute ("texSamplePath"), file.getFullPathName());

    {
        // Scoped, so fresh is destroyed at the end of the block, after its posted calls have run.
        SombrelProcessor fresh;
        restoreXml (fresh, *xml);
        ASSERT_TRUE (hasSample (fresh));
        EXPECT_EQ (fresh.getTextureEngine().getSample().getFilePath(), file.getFullPathName());
        EXPECT_EQ (fresh.getTextureEngine().getSample().loopStart.load(), 100); // stored points win
        EXPECT_EQ (fresh.getTextureEngine().getSample().loopEnd.load(), 2000);
        runMessageLoop();
    }

    // Stored loop points beyond the sample are clamped to it.
    xml->setAttribute ("texLoopStart", -50);
    xml->setAttribute ("texLoopEnd", 999999);
    restoreXml (f.processor, *xml);
    EXPECT_EQ (sample.loopStart.load(), 0);
    EXPECT_EQ (sample.loopEnd.load(), sampleFileLength);

    // A relative or missing path clears the sample.
    for (const auto* path : { "tone.wav", "/no/such/folder/tone.wav" })
    {
        // The good file is reloaded each time, so a cleared sample shows in each pass.
        ASSERT_TRUE (f.processor.getTextureEngine().loadSample (file).wasOk());
        xml->setAttribute ("texSamplePath", path);
        restoreXml (f.processor, *xml);
        EXPECT_FALSE (hasSample (f.processor)) << path;
    }

    runMessageLoop();
}

TEST (SombrelProcessorState, ClearedSampleLeavesNoPathBehind)
{
    StateFixture f;
    const auto file = writeSampleFile (f.home.getFolder().getChildFile ("tone.wav"));
    ASSERT_TRUE (f.processor.getTextureEngine().loadSample (file).wasOk());
    const auto withSample = stateXml (f.processor);

    // The restored path stays on the state tree; once the user clears the sample it must
    // not come back with the next save.
    restoreXml (f.processor, *withSample);
    // The restore loads the sample from the stored path and leaves that path on the state tree.
    ASSERT_TRUE (hasSample (f.processor));
    // Clearing must also drop the path that the restore left behind.
    f.processor.getTextureEngine().clearSample();
    EXPECT_FALSE (stateXml (f.processor)->hasAttribute ("texSamplePath"));

    // A loaded sample whose file has gone keeps the path; the next restore finds it missing.
    restoreXml (f.processor, *withSample);
    ASSERT_TRUE (hasSample (f.processor));
    // The sample stays loaded in memory after its file is deleted, so the next save still writes
    // its path.
    ASSERT_TRUE (file.deleteFile());
    const auto afterDelete = stateXml (f.processor);
    EXPECT_EQ (afterDelete->getStringAttribute ("texSamplePath"), file.getFullPathName());
    restoreXml (f.processor, *afterDelete);
    // The restore cannot open the path, unloads the sample, and records it as missing under that
    // path.
    EXPECT_FALSE (hasSample (f.processor));
    ASSERT_TRUE (f.processor.getMissingSample().has_value());
    EXPECT_EQ (f.processor.getMissingSample()->path, file.getFullPathName());
    runMessageLoop();
}

// Checks that a preset saves the sample with its loop, restores both, clamps loop points to the
// sample, and clears the sample when the preset names none.
TEST (SombrelProcessorState, PresetsCarryTheSample)
{
    StateFixture f;
    auto& manager = f.processor.getPresetManager();
    auto& sample = f.processor.getTextureEngine().getSample();
    const auto file = writeSampleFile (f.home.getFolder().getChildFile ("tone.wav"));
    ASSERT_TRUE (f.processor.getTextureEngine().loadSample (file).wasOk());
    sample.setLoopPoints (300, 1200);

    ASSERT_TRUE (manager.savePreset ("Sampled", "User", "User", ""));
    const auto presetFile = manager.getUserPresetFile ("Sampled");
    auto xml = juce::XmlDocument::parse (presetFile);
    ASSERT_NE (xml, nullptr);
    // In a preset file the sample attributes sit at positions 5 to 7.
    EXPECT_EQ (xml->getAttributeName (5), "texSamplePath");
    EXPECT_EQ (xml->getAttributeName (6), "texLoopStart");
    EXPECT_EQ (xml->getAttributeName (7), "texLoopEnd");

    // Cleared first, so a loaded sample after the load can only come from the preset.
    f.processor.getTextureEngine().clearSample();
    ASSERT_TRUE (manager.loadPreset ("Sampled"));
    ASSERT_TRUE (hasSample (f.processor));
    EXPECT_EQ (sample.loopStart.load(), 300);
    EXPECT_EQ (sample.loopEnd.load(), 1200);

    // Points past the sample's end are clamped; a preset without a sample clears it.
    xml->setAttribute ("texLoopStart", 9000);
    xml->setAttribute ("texLoopEnd", 99999);
    ASSERT_TRUE (xml->writeTo (presetFile));
    ASSERT_TRUE (manager.loadPreset ("Sampled"));
    EXPECT_EQ (sample.loopStart.load(), sampleFileLength);
    EXPECT_EQ (sample.loopEnd.load(), sampleFileLength);

    xml->removeAttribute ("texSamplePath");
    ASSERT_TRUE (xml->writeTo (presetFile));
    ASSERT_TRUE (manager.loadPreset ("Sampled"));
    EXPECT_FALSE (hasSample (f.processor));
    runMessageLoop();
}

// For each path case from the support helper, a preset naming that path must load within the time
// limit, load audio only where the case is audio, record every other case as missing, save the
// path back unchanged, and leave what is at the path as it was.
TEST (SombrelProcessorState, APresetWhoseSamplePathLeadsToNoAudioFileLoadsAtOnce)
{
    StateFixture f;
    const testsupport::StandardInputOnAPipe standardInputOnAPipe;
    auto& manager = f.processor.getPresetManager();
    auto& engine = f.processor.getTextureEngine();
    const auto current = writeSampleFile (f.home.getFolder().getChildFile ("tone.wav"));

    ASSERT_TRUE (manager.savePreset ("Sampled", "User", "User", ""));
    const auto presetFile = manager.getUserPresetFile ("Sampled");
    auto xml = juce::XmlDocument::parse (presetFile);
    ASSERT_NE (xml, nullptr);

    for (const auto& c : testsupport::makeSamplePathCases (f.home.getFolder().getChildFile ("samples")))
    {
        SCOPED_TRACE (c.name);
        // Reloaded each pass, so the previous case's outcome does not carry into the next.
        ASSERT_TRUE (engine.loadSample (current).wasOk());
        xml->setAttribute ("texSamplePath", c.file.getFullPathName());
        ASSERT_TRUE (xml->writeTo (presetFile));
        const auto pathBefore = testsupport::describePath (c.file);

        bool loaded = false;
        // Times the whole load. Audio cases get 5 s and all others 0.5 s.
        const auto seconds = testsupport::secondsTaken ("loading a preset naming " + c.name,
                                                        [&] { loaded = manager.loadPreset ("Sampled"); });

        // What does not load, a regular file or not, leaves no sample playing and is kept as
        // the preset's missing sample.
        const auto expectedLength = c.isAudio ? testsupport::longSampleSeconds * 48000 : 0;
        EXPECT_TRUE (loaded);
        EXPECT_LT (seconds, c.isAudio ? 5.0 : 0.5);
        EXPECT_EQ (engine.getSample().getLength(), expectedLength);
        EXPECT_EQ (hasSample (f.processor), expectedLength > 0);
        EXPECT_EQ (f.processor.getMissingSample().has_value(), ! c.isAudio);
        // The named path is saved back whether or not it loaded.
        EXPECT_EQ (stateXml (f.processor)->getStringAttribute ("texSamplePath"), c.file.getFullPathName());
        // describePath before and after must match: loading the preset leaves the path itself
        // untouched.
        EXPECT_EQ (testsupport::describePath (c.file), pathBefore);
    }

    runMessageLoop();
}

TEST (SombrelProcessorState, AnUnloadableSampleIsKeptWithItsLoopAndNothingElsePlays)
{
    // The stored loop points belong to the stored sample; when that sample cannot be loaded,
    // neither a host restore nor a preset may move them onto another, nor leave the sample
    // loaded before playing under the new one's name.
    StateFixture f;
    auto& sample = f.processor.getTextureEngine().getSample();
    const auto good = writeSampleFile (f.home.getFolder().getChildFile ("tone.wav"));
    const auto broken = f.home.getFolder().getChildFile ("broken.wav");
    // A file whose text begins like a WAV header but is not valid audio.
    ASSERT_TRUE (broken.replaceWithText ("RIFF, but not really a sound"));

    struct Case { const char* name; std::function<void (const juce::XmlElement&)> restore; };
    // The same check through a host restore and through readPresetExtras called directly.
    const Case cases[] = {
        { "host state", [&] (const juce::XmlElement& xml) { restoreXml (f.processor, xml); } },
        { "preset extras", [&] (const juce::XmlElement& xml) { f.processor.readPresetExtras (xml); } },
    };

    for (const auto& c : cases)
    {
        // A good sample with other loop points before each case, so the broken restore has
        // something it must not keep playing or borrow from.
        ASSERT_TRUE (f.processor.getTextureEngine().loadSample (good).wasOk());
        sample.setLoopPoints (100, 2000);

        auto xml = stateXml (f.processor);
        xml->setAttribute ("texSamplePath", broken.getFullPathName());
        xml->setAttribute ("texLoopStart", 5);
        xml->setAttribute ("texLoopEnd", 50);
        c.restore (*xml);

        // The good sample must be unloaded, not left playing.
        EXPECT_FALSE (hasSample (f.processor)) << c.name;
        ASSERT_TRUE (f.processor.getMissingSample().has_value()) << c.name;
        EXPECT_EQ (f.processor.getMissingSample()->path, broken.getFullPathName()) << c.name;
        EXPECT_TRUE (f.processor.getMissingSample()->whyNot.isNotEmpty()) << c.name;

        const auto saved = stateXml (f.processor);
        EXPECT_EQ (saved->getStringAttribute ("texSamplePath"), broken.getFullPathName()) << c.name;
        // The stored 5..50 stays with the missing path and does not fall back to the old sample's
        // 100..2000.
        EXPECT_EQ (saved->getStringAttribute ("texLoopStart"), "5") << c.name;
        EXPECT_EQ (saved->getStringAttribute ("texLoopEnd"), "50") << c.name;

        // The same state with a loadable sample restores its stored points.
        xml->setAttribute ("texSamplePath", good.getFullPathName());
        // The same XML with a loadable path loads the sample, clears the missing record and
        // applies 5..50.
        c.restore (*xml);
        EXPECT_FALSE (f.processor.getMissingSample().has_value()) << c.name;
        EXPECT_EQ (sample.loopStart.load(), 5) << c.name;
        EXPECT_EQ (sample.loopEnd.load(), 50) << c.name;
    }

    runMessageLoop();
}

// Checks that a preset whose sample went missing, loaded and saved again twice, still stores the
// original path and loop, and brings both back once the file returns.
TEST (SombrelProcessorState, APresetSavedWhileItsSampleIsMissingGetsItBackWithItsLoop)
{
    StateFixture f;
    auto& manager = f.processor.getPresetManager();
    auto& sample = f.processor.getTextureEngine().getSample();
    const auto file = writeSampleFile (f.home.getFolder().getChildFile ("D/pad.wav"));
    ASSERT_TRUE (f.processor.getTextureEngine().loadSample (file).wasOk());
    sample.setLoopPoints (300, 1200);
    ASSERT_TRUE (manager.savePreset ("Pad", "User", "User", ""));

    // The drive goes away; the preset is loaded and saved again under another name, twice.
    const auto away = f.home.getFolder().getChildFile ("away.wav");
    // Moving the file away makes the stored path point to nothing.
    ASSERT_TRUE (file.moveFileTo (away));
    ASSERT_TRUE (manager.loadPreset ("Pad"));
    EXPECT_FALSE (hasSample (f.processor));
    // Saved while the sample is missing, so the path and loop come from the missing record.
    ASSERT_TRUE (manager.savePreset ("Pad again", "User", "User", ""));
    ASSERT_TRUE (manager.loadPreset ("Pad again"));
    ASSERT_TRUE (manager.savePreset ("Pad once more", "User", "User", ""));

    const auto saved = juce::XmlDocument::parse (manager.getUserPresetFile ("Pad once more"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("texSamplePath"), file.getFullPathName());
    EXPECT_EQ (saved->getStringAttribute ("texLoopStart"), "300");
    EXPECT_EQ (saved->getStringAttribute ("texLoopEnd"), "1200");

    // The file is back at its path, and the sample is cleared so that the load must bring it back.
    ASSERT_TRUE (away.moveFileTo (file));
    f.processor.getTextureEngine().clearSample();
    ASSERT_TRUE (manager.loadPreset ("Pad once more"));
    ASSERT_TRUE (hasSample (f.processor));
    EXPECT_EQ (sample.getFilePath(), file.getFullPathName());
    EXPECT_EQ (sample.loopStart.load(), 300);
    EXPECT_EQ (sample.loopEnd.load(), 1200);
    EXPECT_FALSE (f.processor.getMissingSample().has_value());
    runMessageLoop();
}

TEST (SombrelProcessorState, AStoredSamplePathIsKeptAsItWasWritten)
{
    // Paths from other systems and other versions: whatever the text, a save writes it back
    // unchanged, up to the longest path any system takes.
    StateFixture f;
    const auto longPath = "/" + juce::String::repeatedString ("long folder/", 370) + "pad.wav"; // 4,448 bytes
    // One character longer than maxKeptSamplePathLength.
    const auto tooLong = "/" + juce::String::repeatedString ("x", SombrelProcessor::maxKeptSamplePathLength);

    struct Case { const char* name; juce::String text; bool kept; };
    // None of these paths lead to a file, so each restore ends with a missing sample. kept says
    // whether the text survives.
    const Case cases[] = {
        { "a path longer than Linux takes", longPath, true },
        { "file:// text", "file:///media/D/pad.wav", true },
        { "a Windows path", "D:\\Samples\\pad.wav", true },
        { "a relative path", "Samples/pad.wav", true },
        { "odd characters", juce::String::fromUTF8 ("/media/D/\xc3\xbc ber  &<\"'>/pad.wav "), true },
        { "longer than any system's path", tooLong, false },
    };

    struct Restore { const char* name; std::function<void (const juce::XmlElement&)> restore; };
    const Restore restores[] = {
        { "host state", [&] (const juce::XmlElement& xml) { restoreXml (f.processor, xml); } },
        { "preset extras", [&] (const juce::XmlElement& xml) { f.processor.readPresetExtras (xml); } },
    };

    for (const auto& r : restores)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (r.name) + ", " + c.name);
            auto xml = stateXml (f.processor);
            xml->setAttribute ("texSamplePath", c.text);
            xml->setAttribute ("texLoopStart", 7);
            xml->setAttribute ("texLoopEnd", 70);
            r.restore (*xml);

            const auto missing = f.processor.getMissingSample();
            ASSERT_TRUE (missing.has_value());
            EXPECT_TRUE (missing->whyNot.isNotEmpty());
            // Kept text returns exactly as written. Text that is too long leaves an empty path,
            // but still a missing record with a reason.
            EXPECT_EQ (missing->path, c.kept ? c.text : juce::String());

            // Through the state's binary form, as a host stores it.
            const auto saved = stateXml (f.processor);
            // A dropped path leaves no attribute at all, while the loop points are stored either
            // way.
            EXPECT_EQ (saved->hasAttribute ("texSamplePath"), c.kept);
            EXPECT_TRUE (saved->getStringAttribute ("texSamplePath") == (c.kept ? c.text : juce::String()));
            EXPECT_EQ (saved->getStringAttribute ("texLoopStart"), "7");
            EXPECT_EQ (saved->getStringAttribute ("texLoopEnd"), "70");
        }
    }

    runMessageLoop();
}

TEST (SombrelProcessorState, LoadingOrClearingASampleForgetsTheMissingOne)
{
    StateFixture f;
    auto& engine = f.processor.getTextureEngine();
    const auto other = writeSampleFile (f.home.getFolder().getChildFile ("other.wav"));

    struct Case { const char* name; std::function<void()> act; juce::String pathAfter; };
    const Case cases[] = {
        { "another sample loaded", [&] { ASSERT_TRUE (engine.loadSample (other).wasOk()); }, other.getFullPathName() },
        { "the sample cleared", [&] { engine.clearSample(); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto xml = stateXml (f.processor);
        // A path with no file behind it, which creates a missing record with loop 7..70.
        xml->setAttribute ("texSamplePath", "/media/D/pad.wav");
        xml->setAttribute ("texLoopStart", 7);
        xml->setAttribute ("texLoopEnd", 70);
        restoreXml (f.processor, *xml);
        ASSERT_TRUE (f.processor.getMissingSample().has_value());

        // Either action forgets the missing record. A new sample saves its own full length, 4800,
        // as the loop end, and a cleared one saves 0.
        c.act();
        EXPECT_FALSE (f.processor.getMissingSample().has_value());
        const auto saved = stateXml (f.processor);
        EXPECT_EQ (saved->getStringAttribute ("texSamplePath"), c.pathAfter);
        EXPECT_EQ (saved->hasAttribute ("texSamplePath"), c.pathAfter.isNotEmpty());
        EXPECT_EQ (saved->getIntAttribute ("texLoopEnd"), c.pathAfter.isEmpty() ? 0 : sampleFileLength);
    }

    runMessageLoop();
}

// With no preset folder possible, the preset manager stays empty and refuses to save or step,
// while the host state still round-trips.
TEST (SombrelProcessorState, WithoutAPresetTreeTheHostStateStillWorks)
{
    TemporaryHome home;

    // Documents is a file, so no preset folder can be made under it.
    ASSERT_TRUE (home.getDocuments().replaceWithText ("in the way"));

    SombrelProcessor processor;
    auto& manager = processor.getPresetManager();
    // No presets or categories are found, saving and stepping fail, and no current name is set.
    EXPECT_TRUE (manager.presets.isEmpty());
    EXPECT_TRUE (manager.categories.isEmpty());
    EXPECT_FALSE (manager.savePreset ("Mine", "User", "User", ""));
    EXPECT_FALSE (manager.loadNextPreset());
    EXPECT_TRUE (manager.currentPresetName.isEmpty());
    // The file blocking the folder is left as it was.
    EXPECT_EQ (home.getDocuments().loadFileAsString(), "in the way");

    // 17 s, away from the default, shows that the host state carries the value across without the
    // preset tree.
    setRaw (processor, "decay", 17.0f);
    const auto state = saveState (processor);
    SombrelProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (rawValue (fresh, "decay"), 17.0f);
    runMessageLoop();
}
