/*
 * Builds and wires the plugin's editor window. The constructor styles every knob, combo box,
 * toggle, caption and panel, binds each control to its parameter through attachments, hooks up the
 * preset bar and browser, loads the embedded skin images and layout, then sizes the window, shows
 * the first page and starts the timer. The spec tables below are read by array index, so their
 * order ties each control to its parameter ID and caption. Paint takes its background from the
 * layout store when it names one, else from an embedded image, else a flat colour. It also
 * restarts the timer when the editor is seen again. The colour and image pickers write into that
 * same store and repaint, so paint picks up their choice.
 */
#include "editor/SombrelEditor.h"

#include "framework/VoskScreenPresence.h"
#include "framework/files/VoskUserPaths.h"

#include <AssetData.h>

namespace
{
// Teal used for group captions, the modulator caption and the combo look-and-feel's accent; the
// toggle's on fill and the panels' outline use the same RGB with alpha 0x99.
const juce::Colour accentColour { 0xff35e0c0 };
// The same fill styleToggleButton gives a button in its off state, here used for close and
// generate buttons.
const juce::Colour closeButtonColour { 0x33101020 };

// Pairs the parameter ID an attachment binds to with the caption shown under the control; both
// point at string literals.
struct KnobSpec
{
    const char* parameterId;
    const char* caption;
};

// In the order of the editor's knob arrays.
const KnobSpec mainKnobSpecs[] = {
    { "decay", "DECAY" }, { "dryWet", "DRY/WET" }, { "density", "DENSITY" }, { "width", "WIDTH" },
    { "rootNote", "ROOT" }, { "damping", "DAMP" }, { "dispersion", "DISP" }, { "warmth", "WARM" },
    { "spreadOct", "SPREAD" }, { "detuneCents", "DETUNE" }, { "retuneGlide", "GLIDE" },
    { "driveIn", "DRIVE" }, { "exciteTilt", "TILT" }, { "transientEmph", "TRANS" },
    { "outGain", "MASTER" }, { "noteFollow", "TRACK" }, { "morph", "MORPH" },
};

// Reverb knobs first, then delay; two captions read MIX, so only the index tells the knobs apart.
const KnobSpec spaceKnobSpecs[] = {
    { "reverbMix", "MIX" }, { "reverbSize", "SIZE" }, { "reverbDecay", "DECAY" }, { "reverbDamping", "DAMP" },
    { "delayTime", "TIME" }, { "delayFeedback", "FDBK" }, { "delayMix", "MIX" },
};

// Read by index against shapeKnobs, in the order the shape panel's knobs are attached.
const KnobSpec shapeKnobSpecs[] = { { "exciteHP", "EXC HP" }, { "exciteLP", "EXC LP" }, { "bloom", "BLOOM" } };

// Read by index against modKnobs: amount first, then rate.
const KnobSpec modKnobSpecs[] = { { "modAmount", "AMOUNT" }, { "modRateHz", "RATE" } };

// Read by index against textureKnobs, both when attaching and when captioning.
const KnobSpec textureKnobSpecs[] = {
    { "texDryWet", "DRY/WET" }, { "texAttack", "ATTACK" }, { "texHold", "HOLD" }, { "texDecay", "DECAY" },
    { "texGate", "GATE" }, { "texCutoff", "CUTOFF" }, { "texReso", "RESO" }, { "texTune", "TUNE" },
    { "texPan", "PAN" }, { "texVariation", "VARIATION" }, { "texToneFollow", "TONE FLW" },
    { "texPitchFollow", "PITCH FLW" }, { "texSens", "SENS" }, { "texShape", "SHAPE" },
};

struct ComboSpec
{
    const char* parameterId;
    const char* caption;
    // Item IDs start at 1 in fillCombo, whichever source the items come from.
    juce::StringArray items; // empty: the parameter's own choices
};

// fillCombo finds a combo's spec by its position in combos, so this list must follow the combos
// array and the combo index constants. ComboBoxAttachment maps a choice parameter's index i to
// item ID i + 1, so each listed item stands at the index of the choice it selects.
const ComboSpec comboSpecs[] = {
    { "tuningSet", "SCALE", {} },
    { "material", "VOICE", { "Plain", "Nylon", "Gut", "Steel", "Bronze", "Crystal", "Felt" } },
    { "exciteSrc", "EXCITE", { "Input", "Texture", "Mix" } },
    { "modDest", "DEST", { "Off", "Width", "Damping", "Dry/Wet", "Out Gain", "Pitch", "Reverb Mix", "Root", "Drive",
                           "Exc HP", "Exc LP", "Tilt", "Delay Time", "Tex Cutoff", "Tex Tune", "Tex Pan", "Tex Layer" } },
    { "modSync", "SYNC", { "Free", "Sync" } },
    { "modDiv", "DIV", { "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4.", "1/8.", "1/4T", "1/8T" } },
    { "modDir", "DIR", { "Forward", "Reverse", "Ping-Pong" } },
    { "texMode", "MODE", { "Trigger", "Flow" } },
    { "texLoopMode", "LOOP", { "Forward", "Reverse", "Ping-Pong" } },
};

// The embedded resource whose source file had this name, or null.
const char* embeddedAsset (const char* fileName, int& size)
{
    // Linear search by the asset's source file name with a case-sensitive strcmp; the first match
    // wins, and getNamedResource fills size.
    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
        if (std::strcmp (AssetData::originalFilenames[i], fileName) == 0)
            return AssetData::getNamedResource (AssetData::namedResourceList[i], size);

    // On no match the size is zeroed, so a caller never reads a stale length alongside the null
    // pointer.
    size = 0;
    return nullptr;
}

juce::Image embeddedImage (const char* fileName)
{
    int size = 0;

    // ImageCache keys the decoded image on the data's address, so asking again for the same asset
    // reuses the decoded copy.
    if (const auto* data = embeddedAsset (fileName, size))
        return juce::ImageCache::getFromMemory (data, size);

    // A missing asset gives a null Image; paint tests isValid before drawing it.
    return {};
}
} // namespace

//==============================================================================
SombrelEditor::SombrelEditor (SombrelProcessor& p)
    : vosk::VoskLayoutEditableEditor (p, 1000, 600, 1000, 600, 2000, 1200),
      sombrelProcessor (p),
      stringField (p.getStringBank())
{
    // The parameter state every attachment and parameter listener below is registered with.
    auto& state = p.getParameterState();

    // Marked opaque so JUCE paints nothing behind the editor first; paint always draws a
    // background.
    setOpaque (true);
    addAndMakeVisible (resonanceBackground);
    // toBack makes the backdrop the first child, so children added afterwards paint over it.
    resonanceBackground.toBack();

    // Used by paint only when the layout store names no background of its own.
    backgroundImage = embeddedImage ("background2x.jpg");

    // The preset bar's four buttons take their filmstrips from embedded assets; a missing asset
    // passes a null Image.
    presetBar.prevButton.setFilmstrip (embeddedImage ("PREV.png"));
    presetBar.nextButton.setFilmstrip (embeddedImage ("NEXT.png"));
    presetBar.saveButton.setFilmstrip (embeddedImage ("BOTON_SAVE.png"));
    presetBar.browseButton.setFilmstrip (embeddedImage ("BOTON_LOAD.png"));

    presetBrowser.setPresetManager (&p.getPresetManager());
    presetBrowser.setTheme (4);
    // Bar and browser share the processor's preset manager, which outlives this editor.
    presetBar.setBrowser (&presetBrowser);
    presetBar.setPresetManager (&p.getPresetManager());

    // A change made while an earlier editor was open (or hidden, and then closed) still shows.
    if (p.getPresetManager().isDirty)
    {
        presetBar.setDirty (true);
        presetBrowser.setDirty (true);
    }

    // Frame, fill, button and arrow become transparent so only the white text shows over the bar's
    // skin.
    auto& barCombo = presetBar.presetCombo;
    for (auto id : { juce::ComboBox::outlineColourId, juce::ComboBox::backgroundColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        barCombo.setColour (id, juce::Colours::transparentBlack);
    barCombo.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    // These callbacks capture this; bar and browser are members, so they go with the editor.
    presetBar.onBeforeLoad = [this] { onBeforePresetLoad(); };
    presetBrowser.onLoaded = [this] (const VoskPresetManager::PresetInfo& info) { onPresetLoaded (info); };
    presetBrowser.onSaved = [this] { onPresetSaved(); };
    addAndMakeVisible (presetBar);
    addChildComponent (presetBrowser);

    // One listener per parameter that carries an ID; the destructor runs the same loop to remove
    // exactly these.
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            state.addParameterListener (withId->paramID, this);

    addAndMakeVisible (stringField);
    stringField.toBack();

    // The order here only sets the order of the setup calls; each index addresses its own knob.
    for (auto index : { decayKnob, dryWetKnob, densityKnob, widthKnob, rootKnob, dampingKnob, dispersionKnob,
                        warmthKnob, spreadKnob, detuneKnob, glideKnob, trackKnob, morphKnob, driveKnob, tiltKnob,
                        transientKnob, outGainKnob })
        setupKnob (mainKnobs[(size_t) index]);

    // The Space panel: never opened, kept so its knobs have a home.
    spacePanel.editor = this;
    // The layout-store entry FxPanel::paint reads bgImage and bgColour from.
    spacePanel.layoutKey = "syfSpacePanel";
    addChildComponent (spacePanel);
    // Panel index 2 is what a click passes to closeFxPanel; the shape tab passes 0.
    setupFxTabButton (spaceOpenButton, 2, "Space FX: delay + reverb on the strings only");
    // Added hidden; a click closes whichever panel is open by passing -1.
    setupCloseButton (spaceCloseButton);

    spaceTitle.setText ("SPACE", juce::dontSendNotification);
    spaceTitle.setColour (juce::Label::textColourId, juce::Colour (0xffcfe8ff));
    spaceReverbLabel.setText ("REVERB", juce::dontSendNotification);
    spaceDelayLabel.setText ("DELAY", juce::dontSendNotification);

    // The title keeps its light blue; the two section labels get half-white. All start hidden and
    // let clicks through.
    for (auto* label : { &spaceTitle, &spaceReverbLabel, &spaceDelayLabel })
    {
        if (label != &spaceTitle)
            label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.5f));

        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    // spaceKnobs and spaceKnobSpecs share an index. setupKnob adds the slider visible, while the
    // caption starts hidden.
    for (size_t i = 0; i < spaceKnobs.size(); ++i)
    {
        setupKnob (spaceKnobs[i]);
        styleCaption (spaceKnobs[i].caption, spaceKnobSpecs[i].caption, 0.5f);
        addChildComponent (spaceKnobs[i].caption);
    }

    // Bound to reverbFreeze further down, after the space knobs' attachments.
    styleToggleButton (freezeButton);
    freezeButton.setTooltip ("Freeze the reverb tail into an infinite pad");
    addChildComponent (freezeButton);

    shapePanel.editor = this;
    shapePanel.layoutKey = "syfShapePanel";
    addChildComponent (shapePanel);
    setupFxTabButton (shapeOpenButton, 0, "Shape what excites the strings (filter, bloom, stereo, bend)");
    setupCloseButton (shapeCloseButton);

    // Toggles itself on click before onModulatorTabClicked runs.
    styleToggleButton (modulatorTabButton);
    modulatorTabButton.setTooltip ("Show the modulator (hides the controls below)");
    modulatorTabButton.onClick = [this] { onModulatorTabClicked(); };
    addAndMakeVisible (modulatorTabButton);

    setupCloseButton (modulatorCloseButton);
    modulatorCloseButton.setTooltip ("Close the modulator");
    modulatorCloseButton.onClick = [this] { onModulatorClosed(); };

    // Styled like the close buttons but visible from the start.
    generateButton.setColour (juce::TextButton::buttonColourId, closeButtonColour);
    generateButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.7f));
    generateButton.setTooltip ("Generate a random modulation shape");
    generateButton.onClick = [this] { onGenerateCurve(); };
    addAndMakeVisible (generateButton);

    shapeTitle.setText ("SHAPE", juce::dontSendNotification);
    shapeTitle.setColour (juce::Label::textColourId, juce::Colour (0xffcfe8ff));
    shapeTitle.setInterceptsMouseClicks (false, false);
    addChildComponent (shapeTitle);

    // The shape knobs' attachments are made further down, once every panel's controls exist.
    for (auto& knob : shapeKnobs)
        setupKnob (knob);

    // onStereoToggled decides the label; the attachment made further down sets its toggle state.
    styleToggleButton (stereoButton);
    stereoButton.setTooltip ("STEREO: resonance follows the input's stereo image. MONO: input summed to mono, "
                             "full centered resonance.");
    stereoButton.onClick = [this] { onStereoToggled(); };
    addChildComponent (stereoButton);

    for (size_t i = 0; i < shapeKnobs.size(); ++i)
    {
        styleCaption (shapeKnobs[i].caption, shapeKnobSpecs[i].caption, 0.5f);
        addChildComponent (shapeKnobs[i].caption);
    }

    // fillCombo gives every combo this look-and-feel, so the popup colours apply to all of them.
    webLookAndFeel.accentColour = accentColour;
    webLookAndFeel.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd5dcde));
    webLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf20d1114));
    webLookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd5dcde));
    webLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff141c20));
    webLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffeff5f6));

    // The scale combo is attached straight after filling because ComboBoxAttachment selects the
    // parameter's current item as it is built, which needs the items already in the box. Material
    // and excite source are attached further down.
    for (auto index : { scaleCombo, materialCombo, exciteSrcCombo })
    {
        auto& combo = combos[(size_t) index];
        fillCombo (combo);
        addChildComponent (combo.box);

        if (index == scaleCombo)
            comboAttachments[scaleCombo] = std::make_unique<ComboBoxAttachment> (state, comboSpecs[scaleCombo].parameterId, combo.box);
    }

    // Only the order of the calls differs from the loop above; each index styles its own caption.
    for (auto index : { materialCombo, scaleCombo, exciteSrcCombo })
    {
        styleCaption (combos[(size_t) index].caption, comboSpecs[index].caption, 0.5f);
        addChildComponent (combos[(size_t) index].caption);
    }

    shapeGroupCaption.setText ("SHAPE", juce::dontSendNotification);
    reverbGroupCaption.setText ("REVERB", juce::dontSendNotification);
    delayGroupCaption.setText ("DELAY", juce::dontSendNotification);

    // Group captions share the accent colour, start hidden and let clicks through.
    for (auto* label : { &shapeGroupCaption, &reverbGroupCaption, &delayGroupCaption })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, accentColour);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    // Main captions are visible from the start, unlike the panel captions.
    for (size_t i = 0; i < mainKnobs.size(); ++i)
    {
        styleCaption (mainKnobs[i].caption, mainKnobSpecs[i].caption, 0.5f);
        addAndMakeVisible (mainKnobs[i].caption);
    }

    // Each SliderAttachment sets its slider's range and value from the parameter, then keeps the
    // two in step.
    for (size_t i = 0; i < mainKnobs.size(); ++i)
        mainKnobAttachments[i] = std::make_unique<SliderAttachment> (state, mainKnobSpecs[i].parameterId, mainKnobs[i].slider);

    for (auto index : { materialCombo, exciteSrcCombo })
        comboAttachments[(size_t) index] = std::make_unique<ComboBoxAttachment> (state, comboSpecs[index].parameterId,
                                                                                 combos[(size_t) index].box);

    // The canvas starts from a copy of the processor's active curve; each edit reaches
    // onModCurveEdited as a whole curve.
    modCanvas.curve = p.getModCurve().getActiveCurve();
    modCanvas.repaint();
    modCanvas.onCurveChanged = [this] (const vosk::CurveData& curve) { onModCurveEdited (curve); };
    addAndMakeVisible (modCanvas);

    // The modulator's combos are visible from the start; their attachments follow their captions.
    for (auto index : { modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
    {
        fillCombo (combos[(size_t) index]);
        addAndMakeVisible (combos[(size_t) index].box);
    }

    for (auto& knob : modKnobs)
        setupKnob (knob);

    modulatorCaption.setText ("MODULATOR", juce::dontSendNotification);
    modulatorCaption.setJustificationType (juce::Justification::centred);
    modulatorCaption.setColour (juce::Label::textColourId, accentColour);
    modulatorCaption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (modulatorCaption);

    for (size_t i = 0; i < modKnobs.size(); ++i)
    {
        styleCaption (modKnobs[i].caption, modKnobSpecs[i].caption, 0.5f);
        addAndMakeVisible (modKnobs[i].caption);
    }

    for (auto index : { modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
    {
        styleCaption (combos[(size_t) index].caption, comboSpecs[index].caption, 0.5f);
        addAndMakeVisible (combos[(size_t) index].caption);
    }

    // Attached after filling, for the same reason as the scale combo.
    for (auto index : { modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
        comboAttachments[(size_t) index] = std::make_unique<ComboBoxAttachment> (state, comboSpecs[index].parameterId,
                                                                                 combos[(size_t) index].box);

    for (size_t i = 0; i < modKnobs.size(); ++i)
        modKnobAttachments[i] = std::make_unique<SliderAttachment> (state, modKnobSpecs[i].parameterId, modKnobs[i].slider);

    for (size_t i = 0; i < spaceKnobs.size(); ++i)
        spaceKnobAttachments[i] = std::make_unique<SliderAttachment> (state, spaceKnobSpecs[i].parameterId, spaceKnobs[i].slider);

    // The parameter IDs here are literals and must match the processor's parameter layout.
    freezeAttachment = std::make_unique<ButtonAttachment> (state, "reverbFreeze", freezeButton);

    for (size_t i = 0; i < shapeKnobs.size(); ++i)
        shapeKnobAttachments[i] = std::make_unique<SliderAttachment> (state, shapeKnobSpecs[i].parameterId, shapeKnobs[i].slider);

    stereoAttachment = std::make_unique<ButtonAttachment> (state, "stereoInput", stereoButton);

    // onStereoToggled relabels the button only when this listener has set its started flag; the
    // destructor removes it from the same parameter.
    if (auto* stereoInput = state.getParameter ("stereoInput"))
        stereoInput->addListener (&stereoGestures);

    // A framework-wide hook: every skin image lookup goes through this function from now on.
    vosk::skinImageProvider() = skinImageFromResources;

    // The layout is build content; text that is no JSON object leaves every default in place.
    int layoutSize = 0;
    // The resource is given with its length, so the text is read without relying on a terminating
    // null.
    if (const auto* layoutText = embeddedAsset ("Sombrel.layout.json", layoutSize))
    {
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (layoutText, layoutSize));

        if (parsed.getDynamicObject() != nullptr)
            store.root = parsed;
    }

    // Runs once the constructor has returned; SafePointer skips it if the editor is deleted before
    // the message loop gets to it.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<SombrelEditor> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->rebuildAnimWidgets();
                                     });

    // Texture knobs are set up, attached and captioned in one pass, indexed like textureKnobSpecs.
    for (size_t i = 0; i < textureKnobs.size(); ++i)
    {
        auto& knob = textureKnobs[i];
        setupKnob (knob);
        textureKnobAttachments[i] = std::make_unique<SliderAttachment> (state, textureKnobSpecs[i].parameterId, knob.slider);
        styleCaption (knob.caption, textureKnobSpecs[i].caption, 0.55f);
        addAndMakeVisible (knob.caption);
    }

    styleToggleButton (stringsOnButton);
    stringsOnButton.setTooltip ("Strings engine on/off");
    addAndMakeVisible (stringsOnButton);
    // The ButtonAttachment sets the toggle from stringsOn as it is built.
    stringsOnAttachment = std::make_unique<ButtonAttachment> (state, "stringsOn", stringsOnButton);

    styleToggleButton (textureOnButton);
    textureOnButton.setTooltip ("Texture engine on/off");
    addAndMakeVisible (textureOnButton);
    textureOnAttachment = std::make_unique<ButtonAttachment> (state, "textureOn", textureOnButton);

    // Clicking toggles the tab itself and then shows page 0; texture shows page 1.
    styleToggleButton (mainTabButton);
    mainTabButton.setTooltip ("Main view");
    mainTabButton.onClick = [this] { showPage (0); };
    addAndMakeVisible (mainTabButton);

    styleToggleButton (textureTabButton);
    textureTabButton.setTooltip ("Texture engine view");
    textureTabButton.onClick = [this] { showPage (1); };
    addAndMakeVisible (textureTabButton);

    styleToggleButton (fxTabButton);
    fxTabButton.setTooltip ("FX: reverb + delay (oculta los controles de abajo)");
    fxTabButton.onClick = [this] { onFxTabClicked(); };
    addAndMakeVisible (fxTabButton);

    textureCloseButton.setColour (juce::TextButton::buttonColourId, closeButtonColour);
    textureCloseButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.7f));
    textureCloseButton.setTooltip ("Close Texture tab");
    textureCloseButton.onClick = [this] { showPage (0); };
    addAndMakeVisible (textureCloseButton);

    // Registers JUCE's basic audio formats so the waveform view can read sample files.
    formatManager.registerBasicFormats();
    waveformView = std::make_unique<TexWaveformView> (formatManager);
    // The view points at the engine's own sample object rather than a copy.
    waveformView->sample = &p.getTextureEngine().getSample();
    waveformView->repaint();
    waveformView->onChange = [this] { onSampleRangeChanged(); };
    addAndMakeVisible (*waveformView);

    styleToggleButton (loadSampleButton);
    // styleToggleButton made it toggle; it acts as a plain button that opens the chooser.
    loadSampleButton.setClickingTogglesState (false);
    loadSampleButton.setTooltip ("Load a sample (or drag it onto the plugin)");
    loadSampleButton.onClick = [this] { texOpenChooser(); };
    addAndMakeVisible (loadSampleButton);

    sampleNameLabel.setJustificationType (juce::Justification::centred);
    sampleNameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));
    sampleNameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sampleNameLabel);

    // Mode and loop combos start hidden, each filled before it is attached.
    for (auto index : { texModeCombo, texLoopCombo })
    {
        auto& combo = combos[(size_t) index];
        fillCombo (combo);
        addChildComponent (combo.box);
        comboAttachments[(size_t) index] = std::make_unique<ComboBoxAttachment> (state, comboSpecs[index].parameterId, combo.box);
        styleCaption (combo.caption, comboSpecs[index].caption, 0.5f);
        addChildComponent (combo.caption);
    }

    updateSampleNameLabel();

    // Raw atomic values for cheap reads; getRawParameterValue gives nullptr for an ID the state
    // does not hold.
    stringsOnValue = state.getRawParameterValue ("stringsOn");
    textureOnValue = state.getRawParameterValue ("textureOn");
    reverbMixValue = state.getRawParameterValue ("reverbMix");
    delayMixValue = state.getRawParameterValue ("delayMix");
    modDestValue = state.getRawParameterValue ("modDest");
    modSyncValue = state.getRawParameterValue ("modSync");

    // closeFxPanel(-1) is the same call the close buttons make, so no panel is open when the
    // window opens.
    buildGroups();
    closeFxPanel (-1);

    // Through the constrainer, like the base's own restore: a stored size beyond the limits
    // must not open the window beyond them.
    const auto size = constrainedSize (p.editorWidth, p.editorHeight);
    // setSize calls resized only when the size changes; the explicit call lays out the controls
    // even when it does not.
    setSize (size.getWidth(), size.getHeight());
    resized();

    // First page shown, then bufferStillControls, then the timer starts at timerHz.
    showPage (0);
    bufferStillControls();
    startTimerHz (timerHz);

    // Only for pictures of the framework's layout editor: nothing in the product sets this.
    if (juce::SystemStats::getEnvironmentVariable ("SOMBREL_LAYOUT_EDIT", {}) == "1")
    {
        // Both calls only happen when the variable is exactly "1".
        enableLayoutEditing();
        enterEditModeWhenShowing();
    }
}

SombrelEditor::~SombrelEditor()
{
    // The colour box may outlive the editor, so it must not keep calling back into it.
    if (colourSelector != nullptr)
        colourSelector->removeChangeListener (this);

    auto& state = sombrelProcessor.getParameterState();

    // Undoes the constructor's registration on the same parameter; the parameter outlives the
    // editor.
    if (auto* stereoInput = state.getParameter ("stereoInput"))
        stereoInput->removeListener (&stereoGestures);

    // Mirrors the constructor's loop, so exactly the listeners added there are removed.
    for (auto* parameter : sombrelProcessor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            state.removeParameterListener (withId->paramID, this);

    // The timer hands changes over to the preset manager, but it stops while the editor is
    // hidden: a change made since then must not close with the editor.
    if (changePending.exchange (false) && ! isLoading.load())
        sombrelProcessor.getPresetManager().isDirty = true;

    // Each component is detached from its look-and-feel before members are destroyed; a JUCE
    // LookAndFeel asserts if it dies while a component still refers to it.
    for (auto& knob : mainKnobs) knob.slider.setLookAndFeel (nullptr);
    for (auto& knob : spaceKnobs) knob.slider.setLookAndFeel (nullptr);
    for (auto& knob : shapeKnobs) knob.slider.setLookAndFeel (nullptr);
    for (auto& knob : modKnobs) knob.slider.setLookAndFeel (nullptr);
    for (auto& knob : textureKnobs) knob.slider.setLookAndFeel (nullptr);

    for (auto& combo : combos)
        combo.box.setLookAndFeel (nullptr);

    // toggleButtons holds every button styleToggleButton saw, tab and FX buttons included.
    for (auto* button : toggleButtons)
        button->setLookAndFeel (nullptr);

    stopTimer();
}

//==============================================================================
void SombrelEditor::setupKnob (Knob& knob)
{
    auto& slider = knob.slider;
    // Rotary knob with no text box; its value shows in a popup bubble instead.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The popup is parented to the editor and hides 2000 ms after the drag ends.
    slider.setPopupDisplayEnabled (true, true, this, 2000);
    // Each knob draws through its own look-and-feel, detached again in the destructor.
    slider.setLookAndFeel (&knob.lookAndFeel);
    addAndMakeVisible (slider);
}

// Only styles the label; callers choose whether to add it hidden or visible.
void SombrelEditor::styleCaption (juce::Label& label, const juce::String& text, float whiteAlpha)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (whiteAlpha));
    label.setInterceptsMouseClicks (false, false);
}

void SombrelEditor::styleToggleButton (juce::Button& button)
{
    // Buttons toggle on click unless the caller switches it off afterwards, as the FX tabs and the
    // sample button do.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x33101020));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x9935e0c0));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.55f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    button.setLookAndFeel (&toggleLookAndFeel);
    // Registered so the destructor can detach the look-and-feel; a button styled twice appears
    // twice, which only repeats that detach.
    toggleButtons.push_back (&button);
}

void SombrelEditor::setupFxTabButton (juce::Button& button, int panelIndex, const juce::String& tooltip)
{
    styleToggleButton (button);
    // Undoes the toggling set just above, so clicks leave the button's state to closeFxPanel.
    button.setClickingTogglesState (false);
    button.setTooltip (tooltip);
    button.onClick = [this, panelIndex] { closeFxPanel (panelIndex); };
    addAndMakeVisible (button);
}

void SombrelEditor::setupCloseButton (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, closeButtonColour);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.7f));
    button.onClick = [this] { closeFxPanel (-1); };
    // Added hidden; closeFxPanel(-1) is the one thing it does.
    addChildComponent (button);
}

void SombrelEditor::fillCombo (Combo& combo)
{
    // The spec index is the combo's offset in combos, so combo must be an element of that array.
    const auto index = (size_t) std::distance (combos.data(), &combo);
    const auto& spec = comboSpecs[index];
    combo.box.setLookAndFeel (&webLookAndFeel);

    if (! spec.items.isEmpty())
    {
        // Item IDs start at 1, since ID 0 in a ComboBox means nothing is selected.
        combo.box.addItemList (spec.items, 1);
        return;
    }

    // The scale list is the parameter's own, so the two can never disagree.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (sombrelProcessor.getParameterState().getParameter (spec.parameterId)))
        combo.box.addItemList (choice->choices, 1);
}

void SombrelEditor::onStereoToggled()
{
    // exchange(false) both tests and clears the flag, so each flagged change relabels once; a
    // toggle without it leaves the text as it was.
    if (! stereoGestures.started.exchange (false))
        return;

    // A toggle that ends on reads STEREO, off reads MONO.
    stereoButton.setButtonText (stereoButton.getToggleState() ? "STEREO" : "MONO");
}

//==============================================================================
juce::Rectangle<float> SombrelEditor::getLayoutArea()
{
    // The whole editor in local coordinates, as floats.
    return getLocalBounds().toFloat();
}

void SombrelEditor::reapplyLayout()
{
    // A layout change rebuilds the animated widgets against the new store contents.
    rebuildAnimWidgets();
}

bool SombrelEditor::drawElementBackground (juce::Graphics& g, juce::Rectangle<float> area,
                                           const juce::var& root, float cornerSize)
{
    // An image only counts when its path is absolute and it loads; otherwise the colour is tried.
    const auto imagePath = root.getProperty ("bgImage", {}).toString();

    if (imagePath.isNotEmpty() && juce::File::isAbsolutePath (imagePath))
    {
        const auto image = vosk::loadImageFile (juce::File (imagePath));

        if (image.isValid())
        {
            // Stretched to the area regardless of its aspect ratio.
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
            return true;
        }
    }

    const auto colour = root.getProperty ("bgColour", {}).toString();

    if (colour.isNotEmpty())
    {
        // Colour::fromString reads the hex text that Colour::toString writes, which is how the
        // colour picker stores it.
        g.setColour (juce::Colour::fromString (colour));
        g.fillRoundedRectangle (area, cornerSize);
        return true;
    }

    // Nothing in the store: the caller draws its own background.
    return false;
}

void SombrelEditor::paint (juce::Graphics& g)
{
    // A paint while the ticks are stopped means the editor is being seen again: tick at once,
    // so what it shows is current, and go on ticking.
    if (! isTimerRunning() && ! vosk::isOutOfSight (*this))
    {
        startTimerHz (timerHz);
        // The tick is posted rather than called, so timerCallback does not run inside paint;
        // SafePointer covers an editor deleted before it runs.
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<SombrelEditor> (this)]
        {
            if (editor != nullptr)
                editor->timerCallback();
        });
    }

    const auto bounds = getLocalBounds().toFloat();

    // A background named in the layout store wins over the embedded image.
    if (drawElementBackground (g, bounds, store.root, 0.0f))
        return;

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, bounds, juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colour (0xff0a0a14));
}

void SombrelEditor::FxPanel::paint (juce::Graphics& g)
{
    // Panel sizes follow the editor's scale, or 1 when it has no editor.
    const auto s = editor != nullptr ? editor->scale : 1.0f;
    auto r = getLocalBounds().toFloat().reduced (10.0f * s);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    const auto corner = 14.0f * s;

    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    // The shadow, 16 * s wide and 4 * s down, goes first so the fill covers it inside the shape.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::roundToInt (16.0f * s),
                      { 0, juce::roundToInt (4.0f * s) })
        .drawForPath (g, shape);

    bool filled = false;

    if (editor != nullptr && layoutKey.isNotEmpty())
    {
        juce::var entry;

        // With no entry, entry stays a void var whose getProperty gives the empty default, so the
        // default fill is used.
        if (auto* object = editor->getLayoutStore().getEntry (layoutKey))
            entry = juce::var (object);

        const auto imagePath = entry.getProperty ("bgImage", {}).toString();
        const auto colour = entry.getProperty ("bgColour", {}).toString();

        // An image path wins even when it does not load: then the colour is not tried, and the
        // default fill is drawn.
        if (imagePath.isNotEmpty())
        {
            // A relative path becomes an empty File, so nothing loads.
            const juce::File file (juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File());
            const auto image = vosk::loadImageFile (file);

            if (image.isValid())
            {
                // The saved state restores the clip after the image, so the outline below is not
                // clipped to the shape.
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (shape);
                // fillDestination covers the whole rectangle and crops whatever overflows.
                g.drawImage (image, r, juce::RectanglePlacement::fillDestination);
                filled = true;
            }
        }
        else if (colour.isNotEmpty())
        {
            g.setColour (juce::Colour::fromString (colour));
            g.fillPath (shape);
            filled = true;
        }
    }

    if (! filled)
    {
        g.setColour (juce::Colour (0xf20b0f1a));
        g.fillPath (shape);
    }

    g.setColour (juce::Colour (0x9935e0c0));
    // The outline stays at least one pixel wide at small scales.
    g.strokePath (shape, juce::PathStrokeType (juce::jmax (1.0f, 1.5f * s)));
}

//==============================================================================
juce::String SombrelEditor::getSelectedElementId() const
{
    const auto keys = overlay.selectedKeys();
    // Only a single selection with one key names an element; anything else gives an empty string,
    // which the pickers take to mean the editor itself.
    return overlay.getSelection().size() == 1 && keys.size() == 1 ? keys[0] : juce::String();
}

void SombrelEditor::pickBackgroundColour()
{
    const auto key = getSelectedElementId();
    int options = juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders | juce::ColourSelector::showColourAtTop;

    if (key.isNotEmpty())
        options |= juce::ColourSelector::showAlphaChannel;

    auto selector = std::make_unique<juce::ColourSelector> (options, 4, 7);

    juce::String current;
    if (key.isNotEmpty())
    {
        if (auto* entry = store.getEntry (key))
            current = entry->getProperty ("bgColour").toString();
    }
    else
    {
        current = store.root.getProperty ("bgColour", {}).toString();
    }

    // With no stored colour the box starts at the same dark blue paint falls back to.
    selector->setCurrentColour (current.isNotEmpty() ? juce::Colour::fromString (current) : juce::Colour (0xff0a0a14));
    selector->addChangeListener (this);
    selector->setSize (280, 360);

    // The box may outlive the editor; the destructor stops listening to it.
    if (colourSelector != nullptr)
        colourSelector->removeChangeListener (this);

    // Only the newest box is listened to; the CallOutBox owns it, so this is a plain pointer to
    // it.
    colourSelector = selector.get();

    const auto centre = getScreenBounds().getCentre();
    // The box points at a 1x1 area at the editor's screen centre; a null parent puts it on the
    // desktop.
    juce::CallOutBox::launchAsynchronously (std::move (selector), { centre.x, centre.y, 1, 1 }, nullptr);
}

void SombrelEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
    {
        // The selection is read at each change, not at launch, so the colour goes to whatever is
        // selected then.
        const auto key = getSelectedElementId();
        const auto text = selector->getCurrentColour().toString();

        if (key.isNotEmpty())
        {
            store.setProperty (key, "bgColour", text);
            // The image is blanked because drawElementBackground tries an image before the colour.
            store.setProperty (key, "bgImage", juce::String());
        }
        else
        {
            store.setEntry ("bgColour", text);
            // The root's image entry is removed so the stored colour is what paint draws.
            store.removeEntry ("bgImage");
        }

        repaint();
        return;
    }

    // Any other broadcaster goes to the base editor's handling.
    VoskResizableEditor::changeListenerCallback (source);
}

void SombrelEditor::pickBackgroundImage()
{
    // Held as a member so the chooser stays alive while its async dialog is open.
    chooser = std::make_unique<juce::FileChooser> ("Imagen de fondo (PNG/JPG)",
                                                   vosk::getUserPicturesFolder(),
                                                   "*.png;*.jpg;*.jpeg", true);

    // Cancelling gives a non-existent File, and the callback then changes nothing.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = juce::Component::SafePointer<SombrelEditor> (this)] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();

                              if (safeThis == nullptr || ! file.existsAsFile())
                                  return;

                              // The full path is stored because drawElementBackground only accepts
                              // absolute paths.
                              safeThis->store.setEntry ("bgImage", file.getFullPathName());
                              safeThis->store.removeEntry ("bgColour");
                              safeThis->repaint();
                          });
}
