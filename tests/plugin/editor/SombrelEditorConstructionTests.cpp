// Sombrel's editor as built: every control attached to its parameter, styled by the right
// look-and-feel, with the texts and tooltips the user sees.
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using testsupport::EditorHarness;

// Chooses how the first test drives a control: a knob through its slider value, a combo through
// its selected id, a button through its toggle state.
enum class Kind { knob, combo, button };

// One row of the table: the layout key the harness finds the component by, the id of the parameter
// it is attached to, and the kind that picks the branch.
struct Attached
{
    const char* key;
    const char* parameterId;
    Kind kind;
};

// 56 rows, split into 43 knobs, 9 combos and 4 buttons. The first test checks both the total and
// each split, so a row added here means raising those counts as well.
const Attached attachedControls[] = {
    { "syfDecay", "decay", Kind::knob }, { "syfDryWet", "dryWet", Kind::knob }, { "syfDensity", "density", Kind::knob },
    { "syfWidth", "width", Kind::knob }, { "syfRoot", "rootNote", Kind::knob }, { "syfDamping", "damping", Kind::knob },
    { "syfDisp", "dispersion", Kind::knob }, { "syfWarmth", "warmth", Kind::knob }, { "syfSpread", "spreadOct", Kind::knob },
    { "syfDetune", "detuneCents", Kind::knob }, { "syfGlide", "retuneGlide", Kind::knob }, { "syfOutGain", "outGain", Kind::knob },
    { "syfTrack", "noteFollow", Kind::knob }, { "syfMorph", "morph", Kind::knob }, { "syfShDrive", "driveIn", Kind::knob },
    { "syfShTilt", "exciteTilt", Kind::knob }, { "syfShTrans", "transientEmph", Kind::knob }, { "syfShExHP", "exciteHP", Kind::knob },
    { "syfShExLP", "exciteLP", Kind::knob }, { "syfShBloom", "bloom", Kind::knob },
    { "syfSpRevMix", "reverbMix", Kind::knob }, { "syfSpRevSize", "reverbSize", Kind::knob },
    { "syfSpRevDecay", "reverbDecay", Kind::knob }, { "syfSpRevDamp", "reverbDamping", Kind::knob },
    { "syfSpDlyTime", "delayTime", Kind::knob }, { "syfSpDlyFb", "delayFeedback", Kind::knob },
    { "syfSpDlyMix", "delayMix", Kind::knob }, { "syfModAmt", "modAmount", Kind::knob }, { "syfModRate", "modRateHz", Kind::knob },
    { "txrK0", "texDryWet", Kind::knob }, { "txrK1", "texAttack", Kind::knob }, { "txrK2", "texHold", Kind::knob },
    { "txrK3", "texDecay", Kind::knob }, { "txrK4", "texGate", Kind::knob }, { "txrK5", "texCutoff", Kind::knob },
    { "txrK6", "texReso", Kind::knob }, { "txrK7", "texTune", Kind::knob }, { "txrK8", "texPan", Kind::knob },
    { "txrK9", "texVariation", Kind::knob }, { "txrK10", "texToneFollow", Kind::knob }, { "txrK11", "texPitchFollow", Kind::knob },
    { "txrK12", "texSens", Kind::knob }, { "txrK13", "texShape", Kind::knob },
    { "syfScaleCombo", "tuningSet", Kind::combo }, { "syfMaterialCombo", "material", Kind::combo },
    { "syfExciteSrcCombo", "exciteSrc", Kind::combo }, { "syfModDest", "modDest", Kind::combo }, { "syfModSync", "modSync", Kind::combo },
    { "syfModDiv", "modDiv", Kind::combo }, { "syfModDir", "modDir", Kind::combo }, { "txrMode", "texMode", Kind::combo },
    { "txrLoop", "texLoopMode", Kind::combo },
    { "txrOnStrings", "stringsOn", Kind::button }, { "txrOnTexture", "textureOn", Kind::button },
    { "syfShStereo", "stereoInput", Kind::button }, { "syfSpFreeze", "reverbFreeze", Kind::button },
};

// The value the parameter takes at this normalised position, after its own snapping.
float snapped (juce::RangedAudioParameter& parameter, float normalised)
{
    // The first conversion gives the plain value for the position. The round trip back to 0..1 and
    // out again passes it through the parameter's own conversion both ways, so the expected value
    // is one the parameter itself produces rather than the raw position.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
}
} // namespace

TEST (SombrelEditorConstruction, EveryControlFollowsItsParameterAndMovesIt)
{
    EditorHarness h;
    // Checking the table's size first keeps a dropped or duplicated row from hiding behind the
    // per-kind counts at the end.
    ASSERT_EQ (std::size (attachedControls), 56u);

    int knobs = 0, combos = 0, buttons = 0;

    for (const auto& c : attachedControls)
    {
        // Every failure inside this iteration is reported with the control's key.
        SCOPED_TRACE (c.key);
        auto& parameter = h.parameter (c.parameterId);
        // Stops at a key that has no component, before h.get below would reach for it.
        ASSERT_NE (h.find (c.key), nullptr);

        switch (c.kind)
        {
            case Kind::knob:
            {
                ++knobs;
                auto& knob = h.get<juce::Slider> (c.key);
                // A tenth of a percent of the slider's own range: a knob running from 0 to 10
                // allows 0.01, and one from 20 to 20000 allows 19.98.
                const auto tolerance = 1.0e-3 * (knob.getMaximum() - knob.getMinimum());

                // Parameter to control: the check follows with no message pumping, so the knob
                // must already show the new value when h.set returns.
                h.set (c.parameterId, snapped (parameter, 0.3f));
                EXPECT_NEAR (knob.getValue(), h.raw (c.parameterId), tolerance);

                // Control to parameter: with sendNotificationSync, the slider's listeners, the
                // attachment among them, run inside setValue, so the parameter can be read on the
                // next line.
                knob.setValue (snapped (parameter, 0.8f), juce::sendNotificationSync);
                EXPECT_NEAR (h.raw (c.parameterId), snapped (parameter, 0.8f), tolerance);
                break;
            }
            case Kind::combo:
            {
                ++combos;
                auto& box = h.get<juce::ComboBox> (c.key);
                // Items are numbered from id 1 (the next test checks this), so parameter index
                // last should select id last + 1. For modDest, with 17 items, index 16 selects id
                // 17.
                const auto last = box.getNumItems() - 1;

                h.set (c.parameterId, (float) last);
                EXPECT_EQ (box.getSelectedId(), last + 1);

                // Id 1 is the first item, which stands for parameter index 0.
                box.setSelectedId (1, juce::sendNotificationSync);
                EXPECT_EQ ((int) h.raw (c.parameterId), 0);
                break;
            }
            case Kind::button:
            {
                ++buttons;
                auto& button = h.get<juce::Button> (c.key);

                // Both directions of the toggle are checked, from the parameter side.
                h.set (c.parameterId, 1.0f);
                EXPECT_TRUE (button.getToggleState());
                h.set (c.parameterId, 0.0f);
                EXPECT_FALSE (button.getToggleState());

                // The button's own click path to the parameter; a raw value above 0.5 counts as
                // on.
                button.setToggleState (true, juce::sendNotificationSync);
                EXPECT_GT (h.raw (c.parameterId), 0.5f);
                break;
            }
        }
    }

    // The per-kind counts must add up to the table's 56.
    EXPECT_EQ (knobs, 43);
    EXPECT_EQ (combos, 9);
    EXPECT_EQ (buttons, 4);
}

TEST (SombrelEditorConstruction, ComboItemsAndIds)
{
    EditorHarness h;

    // Each combo's expected item count, along with the texts of its first and last items.
    const struct
    {
        const char* key;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        { "syfMaterialCombo", 7, "Plain", "Felt" },
        { "syfExciteSrcCombo", 3, "Input", "Mix" },
        { "syfModDest", 17, "Off", "Tex Layer" },
        { "syfModSync", 2, "Free", "Sync" },
        { "syfModDiv", 13, "8/1", "1/8T" },
        { "syfModDir", 3, "Forward", "Ping-Pong" },
        { "txrMode", 2, "Trigger", "Flow" },
        { "txrLoop", 3, "Forward", "Ping-Pong" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& box = h.get<juce::ComboBox> (c.key);
        ASSERT_EQ (box.getNumItems(), c.count);
        EXPECT_EQ (box.getItemText (0), c.first);
        EXPECT_EQ (box.getItemText (c.count - 1), c.last);

        // Ids run from 1 to count in item order. This is the index + 1 mapping that the first test
        // relies on.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (box.getItemId (i), i + 1);
    }

    // Spot checks in the middle of the longer lists, where the first and last texts would not
    // catch an item out of place.
    auto& modDest = h.get<juce::ComboBox> ("syfModDest");
    EXPECT_EQ (modDest.getItemText (6), "Reverb Mix");
    EXPECT_EQ (modDest.getItemText (12), "Delay Time");
    EXPECT_EQ (h.get<juce::ComboBox> ("syfModDiv").getItemText (9), "1/4.");

    // The scale list is the parameter's own.
    auto* tuningSet = dynamic_cast<juce::AudioParameterChoice*> (&h.parameter ("tuningSet"));
    // The scale combo is not listed in the cases above. Its 21 items must come from the
    // AudioParameterChoice itself, and a parameter of any other type stops the test here.
    ASSERT_NE (tuningSet, nullptr);
    auto& scale = h.get<juce::ComboBox> ("syfScaleCombo");
    ASSERT_EQ (tuningSet->choices.size(), 21);
    ASSERT_EQ (scale.getNumItems(), 21);

    // Text and id must agree with the parameter's choices at every index, not just the ends.
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (scale.getItemText (i), tuningSet->choices[i]);
        EXPECT_EQ (scale.getItemId (i), i + 1);
    }
}

TEST (SombrelEditorConstruction, LookAndFeelsByKindOfControl)
{
    EditorHarness h;
    auto& editor = *h.editor;
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    // A set of distinct look pointers: a size of 43 against 43 knobs shows that each knob has its
    // own FennKnobLnF instance, not one shared instance.
    std::set<const FennKnobLnF*> knobLooks;
    int knobs = 0, combos = 0, styledButtons = 0, plainButtons = 0, labels = 0;

    // Only the editor's direct children are walked, so the counts below cover only controls placed
    // directly on the editor.
    for (auto* child : editor.getChildren())
    {
        auto& look = child->getLookAndFeel();

        if (dynamic_cast<CustomAnodeSlider*> (child) != nullptr)
        {
            ++knobs;
            auto* knobLook = dynamic_cast<FennKnobLnF*> (&look);
            ASSERT_NE (knobLook, nullptr);
            knobLooks.insert (knobLook);
        }
        else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
        {
            ++combos;
            EXPECT_EQ (&look, &editor.getWebLookAndFeel());
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // A text button either carries the editor's toggle look or falls back to the default
            // one; any third look fails the check below.
            if (&look == &editor.getToggleLookAndFeel())
                ++styledButtons;
            else
            {
                ++plainButtons;
                // Streaming the button text into the failure names which button had the unexpected
                // look.
                EXPECT_EQ (&look, &defaultLookAndFeel) << button->getButtonText();
            }
        }
        else if (dynamic_cast<juce::Label*> (child) != nullptr)
        {
            ++labels;
            EXPECT_EQ (&look, &defaultLookAndFeel);
        }
    }

    EXPECT_EQ (knobs, 43);
    EXPECT_EQ (knobLooks.size(), 43u);
    EXPECT_EQ (combos, 9);
    EXPECT_EQ (styledButtons, 11);
    EXPECT_EQ (plainButtons, 5); // the texture, modulator and two panel "X" buttons, and "GEN"
    EXPECT_GT (labels, 0);
}

TEST (SombrelEditorConstruction, ButtonTextsTooltipsAndToggling)
{
    EditorHarness h;

    const struct
    {
        const char* key;
        const char* text;
        const char* tooltip;
        bool toggles;
    } cases[] = {
        { "txrTabStrings", "MAIN", "Main view", true },
        { "txrTabTexture", "TEXTURE", "Texture engine view", true },
        { "txrTabFX", "FX", "FX: reverb + delay (oculta los controles de abajo)", true },
        { "txrClose", "X", "Close Texture tab", false },
        { "txrOnStrings", "STRINGS ON", "Strings engine on/off", true },
        { "txrOnTexture", "TEXTURE ON", "Texture engine on/off", true },
        { "txrLoad", "LOAD SAMPLE", "Load a sample (or drag it onto the plugin)", false },
        { "syfShStereo", "STEREO", "STEREO: resonance follows the input's stereo image. MONO: input summed to mono, full centered resonance.", true },
        { "syfSpFreeze", "FREEZE", "Freeze the reverb tail into an infinite pad", true },
        { "syfModTab", "MODULATOR", "Show the modulator (hides the controls below)", true },
        { "syfModClose", "X", "Close the modulator", false },
        { "syfModGen", "GEN", "Generate a random modulation shape", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& button = h.get<juce::Button> (c.key);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getTooltip(), c.tooltip);
        // Whether a click flips the toggle state by itself: the tabs, power switches, STEREO,
        // FREEZE and MODULATOR do, while the X buttons, LOAD SAMPLE and GEN act on a click without
        // keeping a state.
        EXPECT_EQ (button.getClickingTogglesState(), c.toggles);
    }

    const struct
    {
        const char* key;
        const char* text;
    } captions[] = {
        { "syfDecayLbl", "DECAY" }, { "syfOutGainLbl", "MASTER" }, { "syfTrackLbl", "TRACK" }, { "syfShExHPL", "EXC HP" },
        { "syfSpDlyFbL", "FDBK" }, { "syfModAmtL", "AMOUNT" }, { "syfModDivL", "DIV" }, { "syfScaleCap", "SCALE" },
        { "syfMaterialCap", "VOICE" }, { "syfGrpShape", "SHAPE" }, { "syfGrpReverb", "REVERB" }, { "syfModCap", "MODULATOR" },
        { "txrKL10", "TONE FLW" }, { "txrKL11", "PITCH FLW" }, { "txrModeL", "MODE" }, { "txrName", "(no sample)" },
    };

    // Each caption label's text is checked, with its key added to the failure message.
    for (const auto& c : captions)
        EXPECT_EQ (h.get<juce::Label> (c.key).getText(), c.text) << c.key;
}

TEST (SombrelEditorConstruction, StereoButtonTextChangesOnlyOnItsClick)
{
    EditorHarness h;
    auto& stereo = h.get<juce::Button> ("syfShStereo");
    // Starts with the input in stereo, which is why the first click below shows MONO.
    ASSERT_TRUE (stereo.getToggleState());

    // A click switches the text to MONO and carries the state through to the parameter.
    h.click ("syfShStereo");
    EXPECT_FALSE (stereo.getToggleState());
    EXPECT_EQ (stereo.getButtonText(), "MONO");
    EXPECT_LT (h.raw ("stereoInput"), 0.5f);

    h.click ("syfShStereo");
    EXPECT_EQ (stereo.getButtonText(), "STEREO");

    // A host restore with the input summed moves only the toggle state.
    h.set ("stereoInput", 0.0f);
    juce::MemoryBlock state;
    h.processor.getStateInformation (state);
    h.set ("stereoInput", 1.0f);
    h.processor.setStateInformation (state.getData(), (int) state.getSize());
    // Lets updates that arrive through the message queue reach the button before it is checked.
    testsupport::pumpMessages (50);

    EXPECT_FALSE (stereo.getToggleState());
    EXPECT_EQ (stereo.getButtonText(), "STEREO");
}

TEST (SombrelEditorConstruction, ClosingWithPostedCallsQueuedTouchesNothing)
{
    EditorHarness h;
    // Queues calls and a change message while the editor exists. The editor is then destroyed
    // before the pump runs them, so the test passes only if they run without touching the
    // destroyed editor.
    h.editor->onBeforePresetLoad();
    h.editor->onProcessorChanged();
    h.processor.sendChangeMessage();
    h.editor.reset();
    testsupport::pumpMessages (50);

    // A fresh editor must not inherit the loading flag that onBeforePresetLoad raised on the old
    // one.
    h.open();
    EXPECT_FALSE (h.editor->isLoadingPreset());
}

TEST (SombrelEditorConstruction, StoredSizeOpensWithinTheLimits)
{
    // Each case gives a stored size and the size the editor must open at: sizes inside 1000 x 600
    // to 2000 x 1200 are kept, and sizes beyond either end are clamped to it.
    const struct
    {
        int storedWidth, storedHeight, width, height;
    } cases[] = {
        { 1500, 900, 1500, 900 },
        { 3840, 2160, 2000, 1200 },
        { 400, 240, 1000, 600 },
    };

    for (const auto& c : cases)
    {
        EditorHarness h (c.storedWidth, c.storedHeight);
        EXPECT_EQ (h.editor->getWidth(), c.width) << c.storedWidth;
        EXPECT_EQ (h.editor->getHeight(), c.height) << c.storedWidth;
        // The processor's stored width follows the clamped size, not the stored one.
        EXPECT_EQ (h.processor.editorWidth, c.width);
        // Scale is width over 1000: 1.5 at 1500, and 2 after 3840 is clamped to 2000.
        EXPECT_FLOAT_EQ (h.editor->scale, (float) c.width / 1000.0f);
    }
}
