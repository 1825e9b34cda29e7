// The editor while open: which controls each page and overlay shows, what the timer dims,
// and when a change marks the current preset.
#include "support/AllocationCounter.h"
#include "support/EditorHarness.h"
#include "support/RepaintCounter.h"
#include "support/SkinTestSupport.h"

#include <AssetData.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using testsupport::EditorHarness;

// The keys whose visibility the table checks, in column order.
const char* const visibilityKeys[] = {
    "syfDecay", "syfOutGain", "syfStrings", "syfShDrive", "syfShExHP", "syfShStereo", "syfGrpShape", "syfTrack", "syfMorph",
    "syfScaleCombo", "syfScaleCap", "syfModCanvas", "syfModClose", "syfModGen", "syfModDest", "syfModDestL", "syfModRate",
    "syfSpRevMix", "syfGrpReverb", "syfSpFreeze", "txrTabStrings", "txrTabTexture", "txrTabFX", "syfModTab",
    "txrOnStrings", "txrOnTexture", "txrClose", "txrWave", "txrK0", "txrLoad", "txrName", "txrMode",
};

// One row of the visibility table: a name for SCOPED_TRACE, a step that brings a fresh harness
// into that state, and a string of '1' and '0' matched by position against visibilityKeys.
struct VisibilityCase
{
    const char* state;
    // Runs once on a new EditorHarness. Most rows click controls by key. The texture rows call
    // showPage (1) directly, as a dropped sample does, so the page is reached without its tab.
    std::function<void (EditorHarness&)> enter;
    // The quoted groups in the table join into one string whose lengths follow the column comment:
    // 9 keys from syfDecay to syfMorph, 2 scale, 6 modulator, 3 fx, 4 tabs, 2 switches, 5 texture
    // and txrMode, 32 in all.
    const char* shown; // one character per key: 1 shown, 0 hidden
};

// Controls that the main page shows, each overlay and the texture page.
const VisibilityCase visibilityCases[] = {
    //                                                        decay .. morph  scale  modulator    fx   tabs  switches texture
    { "main", [] (EditorHarness&) {},                         "111111111" "11" "000000" "000" "1111" "10" "00000" "0" },
    { "modulator", [] (EditorHarness& h) { h.click ("syfModTab"); },
                                                              "111000000" "00" "111111" "000" "0000" "00" "00000" "0" },
    { "fx", [] (EditorHarness& h) { h.click ("txrTabFX"); },
                                                              "111111100" "00" "000000" "111" "1111" "10" "00000" "0" },
    { "fx then modulator", [] (EditorHarness& h) { h.click ("txrTabFX"); h.click ("syfModTab"); },
                                                              "111000000" "00" "111111" "000" "0000" "00" "00000" "0" },
    { "fx clicked twice", [] (EditorHarness& h) { h.click ("txrTabFX"); h.click ("txrTabFX"); },
                                                              "111111111" "11" "000000" "000" "1111" "10" "00000" "0" },
    { "modulator closed", [] (EditorHarness& h) { h.click ("syfModTab"); h.click ("syfModClose"); },
                                                              "111111111" "11" "000000" "000" "1111" "10" "00000" "0" },
    { "texture", [] (EditorHarness& h) { h.click ("txrTabFX"); h.click ("txrTabTexture"); },
                                                              "000000000" "00" "000000" "000" "1100" "01" "11111" "1" },
    // A sample dropped with the modulator open: the tabs it hid stay hidden on the texture page.
    { "texture from the modulator", [] (EditorHarness& h) { h.click ("syfModTab"); h.editor->showPage (1); },
                                                              "000000000" "00" "000000" "000" "0000" "01" "11111" "1" },
    { "texture closed by its X", [] (EditorHarness& h) { h.click ("syfModTab"); h.editor->showPage (1); h.click ("txrClose"); },
                                                              "111111111" "11" "000000" "000" "1111" "10" "00000" "0" },
    { "texture left by MAIN", [] (EditorHarness& h) { h.click ("txrTabTexture"); h.click ("txrTabStrings"); },
                                                              "111111111" "11" "000000" "000" "1111" "10" "00000" "0" },
};

// Components keep their alpha in 8 bits.
float alphaOf (EditorHarness& h, const char* key)
{
    // 0.45 × 255 is 114.75, which is not a whole 8-bit level, so the alpha read back is only near
    // 0.45. A reading within one level (1/255) of it is snapped to exactly 0.45 so EXPECT_FLOAT_EQ
    // can compare it; 1.0 and other values pass through unchanged.
    const auto alpha = h.find (key)->getAlpha();
    return std::abs (alpha - 0.45f) < 1.0f / 255.0f ? 0.45f : alpha;
}

// Renders the whole editor, then keeps only the 300×60 region at its top left, which the
// background test compares.
juce::Image topStrip (SombrelEditor& editor)
{
    // Left of the preset bar, above the animated background.
    return testsupport::render (editor).getClippedImage ({ 0, 0, 300, 60 });
}
} // namespace

// Each row gets its own harness, so no page or overlay state carries over from the row before it.
TEST (SombrelEditorPages, VisibilityOfEveryStateAndOverlay)
{
    constexpr auto numKeys = std::size (visibilityKeys);

    for (const auto& c : visibilityCases)
    {
        SCOPED_TRACE (c.state);
        // Checked before indexing: a row with a missing or extra digit stops here instead of
        // reading past the string's end or skipping keys.
        ASSERT_EQ (std::strlen (c.shown), numKeys);
        EditorHarness h;
        c.enter (h);

        // Compares digit i with key i. The streamed key names the control that disagrees, and
        // SCOPED_TRACE names the row.
        for (size_t i = 0; i < numKeys; ++i)
            EXPECT_EQ (h.find (visibilityKeys[i])->isVisible(), c.shown[i] == '1') << visibilityKeys[i];

        // The two overlays never show at once, and the tab states follow the page.
        EXPECT_FALSE (h.editor->isModulatorOpen() && h.editor->isFxOverlayOpen());
        // For pages 0 and 1, exactly one of the two page tabs is toggled on. The modulator and FX
        // tabs mirror their overlay queries.
        EXPECT_EQ (h.get<juce::Button> ("txrTabStrings").getToggleState(), h.editor->getCurrentPage() == 0);
        EXPECT_EQ (h.get<juce::Button> ("txrTabTexture").getToggleState(), h.editor->getCurrentPage() == 1);
        EXPECT_EQ (h.get<juce::Button> ("syfModTab").getToggleState(), h.editor->isModulatorOpen());
        EXPECT_EQ (h.get<juce::Button> ("txrTabFX").getToggleState(), h.editor->isFxOverlayOpen());
    }
}

// Dimming is read only after a direct timerCallback, so every change below is followed by a tick
// before any alpha is checked.
TEST (SombrelEditorPages, DimmingFollowsTheEnginesAndTheModulator)
{
    EditorHarness h;
    auto& editor = *h.editor;
    // One tick applies the dimming for the defaults before the first alphas are read.
    editor.timerCallback();

    // Defaults: strings on, texture off, no destination, synced.
    for (const auto* key : { "txrK0", "txrKL13", "txrMode", "syfModAmt", "syfModAmtL", "syfModDiv", "syfModRate", "syfModGen", "syfModCanvas" })
        EXPECT_FLOAT_EQ (alphaOf (h, key), 0.45f) << key;
    for (const auto* key : { "syfOutGain", "syfOutGainLbl", "syfModDestL", "syfModSyncL", "syfModDivL", "syfModDirL", "syfModCap",
                             "syfDecay", "syfMorph", "syfShStereo", "txrModeL", "txrName", "txrTabFX" })
        EXPECT_FLOAT_EQ (alphaOf (h, key), 1.0f) << key;

    // Two reverb mixes just either side of the point where the size and freeze knobs light: 0.001
    // keeps them at 0.45, 0.0011 brings them to 1.0. The mix knob itself stays lit in both cases.
    const struct
    {
        float reverbMix;
        float expected;
    } reverbCases[] = { { 0.001f, 0.45f }, { 0.0011f, 1.0f } };

    for (const auto& c : reverbCases)
    {
        // Stores into the raw atomic without notifying any listener, so only the timer's polling
        // on the next tick can pick the value up.
        h.processor.getParameterState().getRawParameterValue ("reverbMix")->store (c.reverbMix);
        editor.timerCallback();
        EXPECT_FLOAT_EQ (alphaOf (h, "syfSpRevSize"), c.expected) << c.reverbMix;
        EXPECT_FLOAT_EQ (alphaOf (h, "syfSpFreeze"), c.expected) << c.reverbMix;
        EXPECT_FLOAT_EQ (alphaOf (h, "syfSpRevMix"), 1.0f);
    }

    // A destination on the strings, free running: rate lit, division dimmed; synced, the reverse.
    h.set ("modDest", 2.0f);
    // Free running is modSync 0. The tick that follows shows the rate lit and the division dimmed;
    // modSync 1 swaps the two.
    h.set ("modSync", 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModAmt"), 1.0f);
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModRate"), 1.0f);
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModRateL"), 1.0f);
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModDiv"), 0.45f);
    h.set ("modSync", 1.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModRate"), 0.45f);
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModDiv"), 1.0f);

    // A texture destination follows the texture engine.
    h.set ("modDest", 13.0f);
    editor.timerCallback();
    // While textureOn is still at its default of off, a texture destination leaves the amount knob
    // dimmed. It lights only after textureOn is set to 1.
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModAmt"), 0.45f);
    h.set ("textureOn", 1.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (alphaOf (h, "syfModAmt"), 1.0f);
    EXPECT_FLOAT_EQ (alphaOf (h, "txrK5"), 1.0f);

    // Both engines off: everything but the master, the mix knobs and the captions goes dim.
    h.set ("stringsOn", 0.0f);
    h.set ("textureOn", 0.0f);
    // The delay mix is raised so that a dimmed delay-time knob below is caused by both engines
    // being off, not by a delay mix of zero.
    h.set ("delayMix", 0.5f);
    editor.timerCallback();
    for (const auto* key : { "syfDecay", "syfDecayLbl", "syfMorph", "syfMorphLbl", "syfSpRevSize", "syfSpDlyTime", "syfSpFreeze",
                             "txrK3", "syfModAmt", "syfStrings", "syfScaleCombo", "syfShStereo" })
        EXPECT_FLOAT_EQ (alphaOf (h, key), 0.45f) << key;
    for (const auto* key : { "syfOutGain", "syfSpRevMix", "syfSpDlyMix", "syfSpRevMixL", "syfScaleCap", "syfMaterialCap", "syfModCap",
                             "txrOnStrings", "txrOnTexture", "txrLoad", "txrWave" })
        EXPECT_FLOAT_EQ (alphaOf (h, key), 1.0f) << key;
}

//==============================================================================
struct SombrelEditorMarking : ::testing::Test
{
    void SetUp() override
    {
        // Loads the first preset and records its name in name. ASSERT_NO_FATAL_FAILURE ends SetUp
        // if the helper failed, and the bar must then show the name with no mark.
        ASSERT_NO_FATAL_FAILURE (h.loadFirstPreset (name));
        ASSERT_EQ (barText(), name);
    }

    // The mark is " *" after the preset's name in the combo's text.
    juce::String barText() { return h.editor->getPresetBar().presetCombo.getText(); }
    // Reads the preset manager's own flag, not the bar or the browser.
    bool dirty() { return h.processor.getPresetManager().isDirty; }

    void turnDecay()
    {
        auto& knob = h.get<juce::Slider> ("syfDecay");
        // Flips between 1 and 9, so every call is a real change whatever the value was: from a
        // value of 5 or less it goes to 9, and the next call goes back to 1. sendNotificationSync
        // runs the slider's listeners before setValue returns.
        knob.setValue (knob.getValue() > 5.0 ? 1.0 : 9.0, juce::sendNotificationSync);
    }

    EditorHarness h;
    juce::String name;
};

TEST_F (SombrelEditorMarking, AKnobChangeMarksOnTheNextTick)
{
    turnDecay();
    // The knob's change alone does not set the flag; the mark is handed over on the timer's next
    // tick.
    EXPECT_FALSE (dirty());
    h.editor->timerCallback();
    EXPECT_TRUE (dirty());
    EXPECT_EQ (barText(), name + " *");

    // A parameter no control shows marks too.
    h.processor.getPresetManager().isDirty = false;
    // The flag is cleared by hand first, so a set flag after the tick can only come from this
    // change to a parameter that no control shows.
    h.set ("scaleNote3", 4.0f);
    h.editor->timerCallback();
    EXPECT_TRUE (dirty());
}

TEST_F (SombrelEditorMarking, LoadsAndRestoresLeaveNoMark)
{
    // From the bar: its hook runs before the load.
    h.editor->getPresetBar().step (1);
    // The bar's step raises the loading flag at once, before its load has finished.
    EXPECT_TRUE (h.editor->isLoadingPreset());
    h.editor->timerCallback();
    // Queued messages run between the two ticks, so the load's own parameter changes are seen
    // while loading and are not taken for edits.
    testsupport::pumpMessages (60);
    h.editor->timerCallback();
    EXPECT_FALSE (h.editor->isLoadingPreset());
    EXPECT_FALSE (dirty());
    EXPECT_FALSE (barText().endsWith (" *"));

    // As the browser does it: the parameters change first, then it reports the load.
    auto& manager = h.processor.getPresetManager();
    // Here the parameters are changed by the manager first; onPresetLoaded is called only
    // afterwards, with the first preset's entry.
    ASSERT_TRUE (manager.loadPreset (name));
    h.editor->onPresetLoaded (manager.presets.getReference (0));
    h.editor->timerCallback();
    testsupport::pumpMessages (60);
    h.editor->timerCallback();
    EXPECT_FALSE (dirty());

    // A host restore.
    juce::MemoryBlock state;
    h.processor.getStateInformation (state);
    turnDecay();
    h.editor->timerCallback();
    ASSERT_TRUE (dirty());
    manager.isDirty = false;
    // The state saved before the knob turn is restored after the flag was cleared by hand. The
    // ticks and the message pump that follow must not mark again, and the bar's " *" must go.
    h.processor.setStateInformation (state.getData(), (int) state.getSize());
    h.editor->timerCallback();
    testsupport::pumpMessages (60);
    h.editor->timerCallback();
    EXPECT_FALSE (dirty());
    EXPECT_EQ (barText(), name);
}

TEST_F (SombrelEditorMarking, AutomationFromAnotherThreadAllocatesNothingAndMarksOnce)
{
    // Starts at -1, so a thread that never reaches its count leaves a value the EXPECT would
    // reject.
    long allocations = -1;
    // The name is built before the thread starts, so its construction is not counted.
    const juce::String decay ("decay");

    std::thread automation ([&]
                            {
                                // Counts only the allocations made on this thread while the object
                                // lives; 10000 calls are made inside it.
                                testsupport::ScopedAllocationCount count;

                                for (int i = 0; i < 10000; ++i)
                                    h.editor->parameterChanged (decay, (float) i);

                                allocations = count.count();
                            });
    automation.join();

    // Where the build cannot count allocations, only the marking is checked.
    if (testsupport::allocationCountingAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    h.editor->timerCallback();
    EXPECT_TRUE (dirty());
    EXPECT_EQ (barText(), name + " *");

    // With the flag cleared, a pump and one more tick must not mark again: the 10000 calls asked
    // for one mark, and the first tick consumed it.
    h.processor.getPresetManager().isDirty = false;
    testsupport::pumpMessages (60);
    h.editor->timerCallback();
    EXPECT_FALSE (dirty());
}

// Automation that goes on asks to mark on every tick; once the mark shows, the preset bar is
// left alone rather than searched and repainted thirty times a second.
TEST_F (SombrelEditorMarking, GoingOnChangingAMarkedPresetLeavesTheBarAlone)
{
    turnDecay();
    h.editor->timerCallback();
    ASSERT_EQ (barText(), name + " *");

    // Attached only after the mark shows, so it counts just the repaints caused by the 30 ticks
    // below.
    testsupport::RepaintCounter repaints (h.editor->getPresetBar().presetCombo);

    for (int tick = 0; tick < 30; ++tick)
    {
        turnDecay();
        h.editor->timerCallback();
    }

    EXPECT_EQ (repaints.get(), 0);
    EXPECT_TRUE (dirty());
    EXPECT_EQ (barText(), name + " *");
    // The browser's own flag stays set along with the manager's.
    EXPECT_TRUE (h.editor->getPresetBrowser().isDirty());
}

TEST_F (SombrelEditorMarking, EmptyNameChangesOnlyTheFlags)
{
    h.processor.getPresetManager().setCurrentPresetName ({});
    // Tells the editor the processor changed, so the bar picks up the empty name. shown records
    // whatever text the bar then has.
    h.editor->onProcessorChanged();
    testsupport::pumpMessages (60);
    const auto shown = barText();

    turnDecay();
    h.editor->timerCallback();
    EXPECT_TRUE (dirty());
    // With no name, the flag is still set but the bar's text is not touched: no " *" is appended
    // to whatever it shows.
    EXPECT_EQ (barText(), shown);
}

TEST_F (SombrelEditorMarking, SavedPresetMarkFollowsTheManager)
{
    turnDecay();
    h.editor->timerCallback();
    ASSERT_EQ (barText(), name + " *");

    // A replace that failed leaves the manager dirty, and the mark with it.
    h.editor->onPresetSaved();
    EXPECT_EQ (barText(), name + " *");

    h.processor.getPresetManager().isDirty = false;
    h.editor->onPresetSaved();
    EXPECT_EQ (barText(), name);
}

TEST_F (SombrelEditorMarking, CurveEditsMarkAndRestoresBringTheCurveBack)
{
    vosk::CurveData ramp;
    // A ramp rising one step of 1/255 per point; point 128 holds 128/255, the value checked after
    // the restore.
    for (int i = 0; i < vosk::CurveData::kNumPoints; ++i)
        ramp.points[(size_t) i] = (float) i / 255.0f;

    // Handing the canvas a curve reaches the processor and marks at once, with no tick in between.
    h.editor->getModCanvas().onCurveChanged (ramp);
    EXPECT_TRUE (dirty());
    EXPECT_EQ (h.processor.getModCurve().getActiveCurve().points, ramp.points);

    juce::MemoryBlock state;
    h.processor.getStateInformation (state);

    vosk::CurveData flat;
    flat.points.fill (0.25f);
    // Both the processor and the canvas are moved to a flat 0.25, so the restore has a different
    // curve to bring back.
    h.processor.setModCurve (flat);
    h.editor->onModCurveEdited (flat);

    h.processor.setStateInformation (state.getData(), (int) state.getSize());
    testsupport::pumpMessages (60);

    const auto restored = h.processor.getModCurve().getActiveCurve();
    EXPECT_NEAR (restored.points[128], 128.0f / 255.0f, 1.0e-3f);
    // The canvas shows the restored curve, and the restore leaves no mark.
    EXPECT_EQ (h.editor->getModCanvas().curve.points, restored.points);
    EXPECT_FALSE (barText().endsWith (" *"));
}

TEST (SombrelEditorBackground, TopStripShowsTheEmbeddedPictureUnlessTheLayoutGivesAColour)
{
    EditorHarness h;

    // The picture as it is drawn: stretched over the whole window.
    int size = 0;
    const char* data = nullptr;
    // Looks the picture up by its original file name. getNamedResource fills size and returns its
    // bytes; data stays null if the name is not listed.
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
        if (juce::String (AssetData::originalFilenames[i]) == "background2x.jpg")
            data = AssetData::getNamedResource (AssetData::namedResourceList[i], size);
    ASSERT_NE (data, nullptr);

    // The expected frame is the picture stretched to fit 1000×600, the window size used by the
    // harness. Only its top 300×60 is compared, with up to 2 levels of difference allowed per
    // channel.
    juce::Image expected (juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g (expected);
        g.drawImage (juce::ImageCache::getFromMemory (data, size), expected.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    const auto strip = topStrip (*h.editor);
    EXPECT_LE (testsupport::maxChannelDifference (strip, expected.getClippedImage ({ 0, 0, 300, 60 })), 2);

    // A layout colour replaces the picture: two pixels near opposite corners of the strip must
    // both be pure red.
    h.editor->getLayoutStore().setEntry ("bgColour", "ffff0000");
    const auto red = topStrip (*h.editor);
    EXPECT_EQ (red.getPixelAt (10, 10), juce::Colour (0xffff0000));
    EXPECT_EQ (red.getPixelAt (290, 50), juce::Colour (0xffff0000));
}

TEST (SombrelEditorBackground, AColourPickerOutlivingTheEditorCallsNothing)
{
    EditorHarness h;
    h.editor->pickBackgroundColour();
    testsupport::pumpMessages (50);

    juce::ColourSelector* selector = nullptr;
    // Searches the desktop's windows for the CallOutBox whose first child is a ColourSelector;
    // that is the picker opened above.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (auto* content = dynamic_cast<juce::ColourSelector*> (box->getChildComponent (0)))
                selector = content;
    ASSERT_NE (selector, nullptr);

    selector->setCurrentColour (juce::Colours::green);
    testsupport::pumpMessages (30);
    // While the editor lives, a picked colour reaches the layout's bgColour entry as the colour's
    // string.
    EXPECT_EQ (h.editor->getLayoutStore().root.getProperty ("bgColour", {}).toString(), juce::Colours::green.toString());

    // Tells whether the selector was deleted along with the editor, since the raw pointer cannot.
    juce::Component::SafePointer<juce::ColourSelector> alive (selector);
    h.editor.reset();
    // A colour change after the editor is gone: this test makes no assertion, and passes as long
    // as nothing is called on the destroyed editor.
    selector->setCurrentColour (juce::Colours::blue);
    testsupport::pumpMessages (30);

    // Dismisses the box if it still exists, so it does not stay on the desktop for later tests.
    if (alive != nullptr)
        if (auto* box = alive->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    testsupport::pumpMessages (30);
}

TEST_F (SombrelEditorMarking, EveryPresetLoadBringsItsCurveToTheCanvas)
{
    vosk::CurveData flat;
    flat.points.fill (0.5f);
    auto& manager = h.processor.getPresetManager();
    const auto& canvas = h.editor->getModCanvas();

    // The two load paths: a step forward and back through the bar, and the browser's order of
    // loading first and reporting afterwards.
    const struct
    {
        const char* path;
        std::function<void()> load;
    } paths[] = {
        { "bar step", [&] { h.editor->getPresetBar().step (1); h.editor->getPresetBar().step (-1); } },
        { "browser load", [&] { ASSERT_TRUE (manager.loadPreset (name)); h.editor->onPresetLoaded (manager.presets.getReference (0)); } },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.path);
        // The canvas is reset to flat before each path, and the processor must hold it too, so a
        // curve that changes afterwards can only come from the load.
        h.editor->getModCanvas().onCurveChanged (flat);
        ASSERT_EQ (h.processor.getModCurve().getActiveCurve().points, flat.points);

        path.load();
        testsupport::pumpMessages (60);

        // The first preset carries a curve of its own.
        EXPECT_NE (h.processor.getModCurve().getActiveCurve().points, flat.points);
        EXPECT_EQ (canvas.curve.points, h.processor.getModCurve().getActiveCurve().points);
    }
}
