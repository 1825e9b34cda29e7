// Where every control of the editor sits: a default rectangle in fractions of the window
// for each layout key, which the layout's own entry replaces when it has one.
#include "editor/SombrelEditor.h"

namespace
{
// Pairs the layout key of a control with the layout key of its caption. In comboKeys the knob
// field holds the key of the combo box itself.
struct KnobKeys
{
    const char* knob;
    const char* caption;
};

// In the order of the editor's knob arrays.
const KnobKeys mainKnobKeys[] = {
    { "syfDecay", "syfDecayLbl" }, { "syfDryWet", "syfDryWetLbl" }, { "syfDensity", "syfDensityLbl" },
    { "syfWidth", "syfWidthLbl" }, { "syfRoot", "syfRootLbl" }, { "syfDamping", "syfDampingLbl" },
    { "syfDisp", "syfDispLbl" }, { "syfWarmth", "syfWarmthLbl" }, { "syfSpread", "syfSpreadLbl" },
    { "syfDetune", "syfDetuneLbl" }, { "syfGlide", "syfGlideLbl" }, { "syfShDrive", "syfShDriveL" },
    { "syfShTilt", "syfShTiltL" }, { "syfShTrans", "syfShTransL" }, { "syfOutGain", "syfOutGainLbl" },
    { "syfTrack", "syfTrackLbl" }, { "syfMorph", "syfMorphLbl" },
};

// Indexed by the same enumerators as spaceKnobs. layoutFxPanels splits this table at delayTimeKnob
// into a reverb row and a delay row, so entries before that index count as reverb and the rest as
// delay.
const KnobKeys spaceKnobKeys[] = {
    { "syfSpRevMix", "syfSpRevMixL" }, { "syfSpRevSize", "syfSpRevSizeL" }, { "syfSpRevDecay", "syfSpRevDecayL" },
    { "syfSpRevDamp", "syfSpRevDampL" }, { "syfSpDlyTime", "syfSpDlyTimeL" }, { "syfSpDlyFb", "syfSpDlyFbL" },
    { "syfSpDlyMix", "syfSpDlyMixL" },
};

// Read together with shapeKnobs by the same index, both in the grid below and in layoutFxPanels.
const KnobKeys shapeKnobKeys[] = { { "syfShExHP", "syfShExHPL" }, { "syfShExLP", "syfShExLPL" }, { "syfShBloom", "syfShBloomL" } };

const KnobKeys modKnobKeys[] = { { "syfModAmt", "syfModAmtL" }, { "syfModRate", "syfModRateL" } };

// Indexed by the combo enumerators (scaleCombo, materialCombo and so on), the same way combos is
// indexed.
const KnobKeys comboKeys[] = {
    { "syfScaleCombo", "syfScaleCap" }, { "syfMaterialCombo", "syfMaterialCap" }, { "syfExciteSrcCombo", "syfExciteSrcCap" },
    { "syfModDest", "syfModDestL" }, { "syfModSync", "syfModSyncL" }, { "syfModDiv", "syfModDivL" },
    { "syfModDir", "syfModDirL" }, { "txrMode", "txrModeL" }, { "txrLoop", "txrLoopL" },
};

// Reads the font scale stored in the component's properties. When the property is absent the value
// is void and the factor is 1, so a caption with no stored scale keeps its base size.
float fontScaleOf (const juce::Component& component)
{
    const auto value = component.getProperties()[vosk::VoskLayoutEditableEditor::fontScaleProperty];
    return value.isVoid() ? 1.0f : (float) value;
}
} // namespace

void SombrelEditor::resized()
{
    // Floats, so every fraction in frac is multiplied in single precision before it is truncated.
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // Fractions of the window, each product in single precision and truncated, so a layout
    // reads the same on every machine.
    const auto frac = [W, H] (float x, float y, float w, float h)
    {
        // Each product is truncated, not rounded. For example, x = 0.309 with W = 900 gives 278.1,
        // which becomes 278.
        return juce::Rectangle<int> ((int) (x * W), (int) (y * H), (int) (w * W), (int) (h * H));
    };

    // The processor receives the current editor size on every layout pass.
    processor->editorWidth = getWidth();
    processor->editorHeight = getHeight();
    // Only the width decides the scale. A window twice baseWidth wide gives 2, and every
    // look-and-feel and caption font below is multiplied by that.
    scale = W / (float) baseWidth;

    // The background starts below the top tenth of the window. jmax keeps its height at zero or
    // more even for a window of zero height.
    const auto topStrip = (int) (0.1f * H);
    resonanceBackground.setBounds (0, topStrip, getWidth(), juce::jmax (0, getHeight() - topStrip));

    applyLayoutEntry (presetBar, "syfPresetBar", frac (0.309f, 0.0267f, 0.463f, 0.05f));
    presetBar.lookAndFeel.scale = scale;
    presetBar.sendLookAndFeelChange();
    // The browser always spans the whole editor and takes no layout entry.
    presetBrowser.setBounds (getLocalBounds());

    applyLayoutEntry (stringField, "syfStrings", frac (0.05f, 0.12f, 0.9f, 0.345f));

    const std::pair<MainKnob, float> topRow[] = { { decayKnob, 0.12f }, { densityKnob, 0.27f }, { widthKnob, 0.42f },
                                                  { rootKnob, 0.57f }, { dryWetKnob, 0.72f } };

    // index is a MainKnob enumerator that indexes both mainKnobs and mainKnobKeys, so the order of
    // the key table must follow the enum.
    for (const auto& [index, x] : topRow)
    {
        applyLayoutEntry (mainKnobs[(size_t) index].slider, mainKnobKeys[index].knob, frac (x, 0.68f, 0.10f, 0.19f));
        // The knob ends at 0.68 + 0.19 = 0.87 of the height, and its caption starts just below, at
        // 0.88.
        applyLayoutEntry (mainKnobs[(size_t) index].caption, mainKnobKeys[index].caption, frac (x, 0.88f, 0.10f, 0.045f));
    }

    const MainKnob secondRow[] = { dampingKnob, dispersionKnob, warmthKnob, spreadKnob, detuneKnob, glideKnob,
                                   outGainKnob, trackKnob, morphKnob };

    // The bound 9 is the number of entries in secondRow.
    for (int i = 0; i < 9; ++i)
    {
        const auto index = secondRow[i];
        // The columns are 0.0775 apart and each is 0.07 wide. The last one, i = 8, starts at 0.655
        // and ends at 0.725.
        const auto x = 0.035f + 0.0775f * (float) i;
        applyLayoutEntry (mainKnobs[(size_t) index].slider, mainKnobKeys[index].knob, frac (x, 0.495f, 0.07f, 0.115f));
        // The caption is 0.01 wider than its knob and moved 0.005 to the left, so it stays centred
        // under the knob.
        applyLayoutEntry (mainKnobs[(size_t) index].caption, mainKnobKeys[index].caption, frac (x - 0.005f, 0.612f, 0.08f, 0.033f));
    }

    // These two buttons are hidden again on every layout pass, and showPage hides them as well.
    spaceOpenButton.setVisible (false);
    shapeOpenButton.setVisible (false);

    auto& scaleBox = combos[scaleCombo].box;
    applyLayoutEntry (modulatorTabButton, "syfModTab", frac (0.045f, 0.905f, 0.11f, 0.045f));
    applyLayoutEntry (modulatorCloseButton, "syfModClose", frac (0.94f, 0.135f, 0.03f, 0.035f));
    // The scale box must be placed before its caption, because the caption's default rectangle is
    // built from the box's bounds after the box's own entry has been applied.
    applyLayoutEntry (scaleBox, comboKeys[scaleCombo].knob, frac (0.752f, 0.76f, 0.15f, 0.042f));
    // The caption sits 0.4% of the height below the box and is 3% of the height tall. At H = 600
    // that is a gap of 2 pixels and a height of 18.
    applyLayoutEntry (combos[scaleCombo].caption, comboKeys[scaleCombo].caption,
                      { scaleBox.getX(), scaleBox.getBottom() + (int) (0.004f * H), scaleBox.getWidth(), (int) (0.03f * H) });
    applyLayoutEntry (combos[materialCombo].caption, comboKeys[materialCombo].caption, frac (0.752f, 0.676f, 0.15f, 0.03f));
    applyLayoutEntry (combos[materialCombo].box, comboKeys[materialCombo].knob, frac (0.752f, 0.706f, 0.15f, 0.042f));
    applyLayoutEntry (combos[exciteSrcCombo].caption, comboKeys[exciteSrcCombo].caption, frac (0.582f, 0.676f, 0.15f, 0.03f));
    applyLayoutEntry (combos[exciteSrcCombo].box, comboKeys[exciteSrcCombo].knob, frac (0.582f, 0.706f, 0.15f, 0.042f));
    applyLayoutEntry (modulatorCaption, "syfModCap", frac (0.045f, 0.108f, 0.2f, 0.028f));
    applyLayoutEntry (modCanvas, "syfModCanvas", frac (0.045f, 0.14f, 0.42f, 0.19f));
    applyLayoutEntry (combos[modDestCombo].box, comboKeys[modDestCombo].knob, frac (0.045f, 0.34f, 0.13f, 0.04f));
    applyLayoutEntry (modKnobs[modAmountKnob].slider, modKnobKeys[modAmountKnob].knob, frac (0.19f, 0.332f, 0.06f, 0.085f));
    applyLayoutEntry (modKnobs[modAmountKnob].caption, modKnobKeys[modAmountKnob].caption, frac (0.185f, 0.42f, 0.07f, 0.028f));
    applyLayoutEntry (combos[modSyncCombo].box, comboKeys[modSyncCombo].knob, frac (0.26f, 0.34f, 0.09f, 0.04f));
    applyLayoutEntry (combos[modDivCombo].box, comboKeys[modDivCombo].knob, frac (0.36f, 0.34f, 0.1f, 0.04f));
    applyLayoutEntry (modKnobs[modRateKnob].slider, modKnobKeys[modRateKnob].knob, frac (0.19f, 0.42f, 0.06f, 0.085f));
    applyLayoutEntry (modKnobs[modRateKnob].caption, modKnobKeys[modRateKnob].caption, frac (0.185f, 0.508f, 0.07f, 0.028f));
    applyLayoutEntry (combos[modDirCombo].box, comboKeys[modDirCombo].knob, frac (0.36f, 0.42f, 0.1f, 0.04f));
    applyLayoutEntry (generateButton, "syfModGen", frac (0.38f, 0.105f, 0.085f, 0.032f));
    applyLayoutEntry (combos[modDestCombo].caption, comboKeys[modDestCombo].caption, frac (0.392f, 0.9215f, 0.07f, 0.0316f));
    applyLayoutEntry (combos[modSyncCombo].caption, comboKeys[modSyncCombo].caption, frac (0.246f, 0.9215f, 0.07f, 0.0316f));
    applyLayoutEntry (combos[modDivCombo].caption, comboKeys[modDivCombo].caption, frac (0.539f, 0.9215f, 0.07f, 0.0316f));
    applyLayoutEntry (combos[modDirCombo].caption, comboKeys[modDirCombo].caption, frac (0.685f, 0.9215f, 0.07f, 0.0316f));

    // The shape knobs, then the reverb and delay knobs, on one grid of seven columns.
    std::array<std::pair<Knob*, KnobKeys>, 13> grid {{
        { &mainKnobs[driveKnob], mainKnobKeys[driveKnob] }, { &mainKnobs[tiltKnob], mainKnobKeys[tiltKnob] },
        { &mainKnobs[transientKnob], mainKnobKeys[transientKnob] },
        { &shapeKnobs[exciteHpKnob], shapeKnobKeys[exciteHpKnob] }, { &shapeKnobs[exciteLpKnob], shapeKnobKeys[exciteLpKnob] },
        { &shapeKnobs[bloomKnob], shapeKnobKeys[bloomKnob] },
        { &spaceKnobs[reverbMixKnob], spaceKnobKeys[reverbMixKnob] }, { &spaceKnobs[reverbSizeKnob], spaceKnobKeys[reverbSizeKnob] },
        { &spaceKnobs[reverbDecayKnob], spaceKnobKeys[reverbDecayKnob] }, { &spaceKnobs[reverbDampKnob], spaceKnobKeys[reverbDampKnob] },
        { &spaceKnobs[delayTimeKnob], spaceKnobKeys[delayTimeKnob] }, { &spaceKnobs[delayFeedbackKnob], spaceKnobKeys[delayFeedbackKnob] },
        { &spaceKnobs[delayMixKnob], spaceKnobKeys[delayMixKnob] },
    }};

    for (int i = 0; i < (int) grid.size(); ++i)
    {
        // i % 7 picks the column and i / 7 picks the row. For i = 9 that is column 2, row 1, so x
        // = 0.315 and y = 0.3.
        const auto x = 0.045f + 0.135f * (float) (i % 7);
        const auto y = 0.135f + 0.165f * (float) (i / 7);
        // A reference into grid, so knob is the stored pointer and keys is the stored pair of
        // keys.
        auto& [knob, keys] = grid[(size_t) i];
        applyLayoutEntry (knob->slider, keys.knob, frac (x, y, 0.095f, 0.09f));
        applyLayoutEntry (knob->caption, keys.caption, frac (x - 0.005f, y + 0.092f, 0.105f, 0.035f));
    }

    // These are the default places. When an effects panel is open, layoutFxPanels runs next and
    // places these controls again inside the panel.
    applyLayoutEntry (stereoButton, "syfShStereo", frac (0.045f, 0.455f, 0.12f, 0.05f));
    applyLayoutEntry (freezeButton, "syfSpFreeze", frac (0.185f, 0.455f, 0.12f, 0.05f));

    // This runs after the grid, so the panel positions replace the grid positions of every control
    // that layoutFxPanels places.
    layoutFxPanels();

    for (size_t i = 0; i < mainKnobs.size(); ++i)
    {
        // mainKnobKeys lists decay, dryWet, density, width and root first, which are the five
        // top-row knobs. Every index up to rootKnob therefore gets the larger top-row caption
        // font.
        const bool topRowCaption = i <= (size_t) rootKnob;
        setCaptionFont (mainKnobs[i].caption, topRowCaption ? 12.0f : 10.0f, false);
    }

    // Caption fonts are set after scale has been updated above, since setCaptionFont multiplies by
    // it.
    setCaptionFont (spaceTitle, 15.0f, true);
    setCaptionFont (shapeTitle, 15.0f, true);
    setCaptionFont (spaceReverbLabel, 11.0f, false);
    setCaptionFont (spaceDelayLabel, 11.0f, false);

    for (auto& knob : spaceKnobs)
        setCaptionFont (knob.caption, 10.0f, false);

    for (auto& knob : shapeKnobs)
        setCaptionFont (knob.caption, 10.0f, false);

    for (auto index : { scaleCombo, materialCombo, exciteSrcCombo, modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
        setCaptionFont (combos[(size_t) index].caption, 10.0f, false);

    for (auto* label : { &shapeGroupCaption, &reverbGroupCaption, &delayGroupCaption, &modulatorCaption })
        setCaptionFont (*label, 11.0f, true);

    for (auto& knob : modKnobs)
        setCaptionFont (knob.caption, 10.0f, false);

    // The new scale takes effect through the sendLookAndFeelChange call at the end of this method.
    for (auto& knob : mainKnobs) knob.lookAndFeel.scale = scale;
    for (auto& knob : spaceKnobs) knob.lookAndFeel.scale = scale;
    for (auto& knob : shapeKnobs) knob.lookAndFeel.scale = scale;
    for (auto& knob : modKnobs) knob.lookAndFeel.scale = scale;

    vectorLookAndFeel.scale = scale;
    webLookAndFeel.scale = scale;
    toggleLookAndFeel.scale = scale;

    applyLayoutEntry (mainTabButton, "txrTabStrings", frac (0.02f, 0.03f, 0.1f, 0.042f));
    applyLayoutEntry (textureTabButton, "txrTabTexture", frac (0.125f, 0.03f, 0.1f, 0.042f));
    applyLayoutEntry (fxTabButton, "txrTabFX", frac (0.23f, 0.03f, 0.1f, 0.042f));
    applyLayoutEntry (stringsOnButton, "txrOnStrings", frac (0.02f, 0.085f, 0.15f, 0.04f));
    // This button shares its default rectangle with stringsOnButton. showPage shows only one of
    // the two at a time, because this one belongs to texturePageGroup.
    applyLayoutEntry (textureOnButton, "txrOnTexture", frac (0.02f, 0.085f, 0.15f, 0.04f));
    applyLayoutEntry (textureCloseButton, "txrClose", frac (0.915f, 0.085f, 0.045f, 0.038f));

    // The waveform view may be absent, in which case it is skipped.
    if (waveformView != nullptr)
        applyLayoutEntry (*waveformView, "txrWave", frac (0.05f, 0.12f, 0.9f, 0.22f));

    applyLayoutEntry (loadSampleButton, "txrLoad", frac (0.21f, 0.375f, 0.16f, 0.045f));
    applyLayoutEntry (sampleNameLabel, "txrName", frac (0.39f, 0.375f, 0.56f, 0.045f));
    applyLayoutEntry (combos[texModeCombo].caption, comboKeys[texModeCombo].caption, frac (0.045f, 0.345f, 0.13f, 0.028f));
    applyLayoutEntry (combos[texModeCombo].box, comboKeys[texModeCombo].knob, frac (0.045f, 0.375f, 0.13f, 0.045f));
    applyLayoutEntry (combos[texLoopCombo].caption, comboKeys[texLoopCombo].caption, frac (0.045f, 0.435f, 0.13f, 0.028f));
    applyLayoutEntry (combos[texLoopCombo].box, comboKeys[texLoopCombo].knob, frac (0.045f, 0.465f, 0.13f, 0.045f));

    for (int k = 0; k < numTextureKnobs; ++k)
    {
        // There are six columns. For k = 7 that is column 1, row 1, so x = 0.197 and y = 0.62.
        const auto x = 0.04f + 0.157f * (float) (k % 6);
        const auto y = 0.45f + 0.17f * (float) (k / 6);
        auto& knob = textureKnobs[(size_t) k];
        // The keys are built from the knob's index, so knob 3 uses "txrK3" and its caption uses
        // "txrKL3".
        applyLayoutEntry (knob.slider, "txrK" + juce::String (k), frac (x, y, 0.12f, 0.13f));
        applyLayoutEntry (knob.caption, "txrKL" + juce::String (k), frac (x, y + 0.135f, 0.12f, 0.038f));
        knob.lookAndFeel.scale = scale;
    }

    setCaptionFont (sampleNameLabel, 11.0f, false);
    setCaptionFont (combos[texModeCombo].caption, 10.0f, false);
    setCaptionFont (combos[texLoopCombo].caption, 10.0f, false);

    for (auto& knob : textureKnobs)
        setCaptionFont (knob.caption, 10.0f, false);

    // Each animated widget is keyed by its own component ID. Its default is a square at the centre
    // of the window, from 0.4 to 0.6 on both axes.
    for (auto* widget : getAnimWidgets())
        applyLayoutEntry (*widget, widget->getComponentID(), frac (0.4f, 0.4f, 0.2f, 0.2f));

    // Group captions sit just above the knobs they name, wherever the layout put those.
    const auto groupCaption = [this, H] (juce::Label& caption, const juce::String& key,
                                         std::initializer_list<const Knob*> knobs)
    {
        // The rectangle starts empty, and each union grows it to cover every listed knob's current
        // bounds. This must run after the grid and after layoutFxPanels, so the caption follows
        // wherever those knobs ended up.
        juce::Rectangle<int> u;

        for (const auto* knob : knobs)
            u = u.getUnion (knob->slider.getBounds());

        // The caption starts 3.4% of the height above the top of the knobs and is 2.8% tall, which
        // leaves a gap of 0.6%.
        applyLayoutEntry (caption, key, { u.getX(), u.getY() - (int) (0.034f * H), u.getWidth(), (int) (0.028f * H) });
    };

    groupCaption (shapeGroupCaption, "syfGrpShape", { &mainKnobs[driveKnob], &mainKnobs[tiltKnob], &mainKnobs[transientKnob],
                                                      &shapeKnobs[exciteHpKnob], &shapeKnobs[exciteLpKnob], &shapeKnobs[bloomKnob] });
    groupCaption (reverbGroupCaption, "syfGrpReverb", { &spaceKnobs[reverbDampKnob], &spaceKnobs[reverbDecayKnob],
                                                        &spaceKnobs[reverbSizeKnob], &spaceKnobs[reverbMixKnob] });
    groupCaption (delayGroupCaption, "syfGrpDelay", { &spaceKnobs[delayTimeKnob], &spaceKnobs[delayFeedbackKnob],
                                                      &spaceKnobs[delayMixKnob] });

    // This pushes the scales set above to every child so they repaint at the new size.
    sendLookAndFeelChange();
    // Sent to the back after all entries are applied, so the background stays behind every
    // control.
    resonanceBackground.toBack();

    // Entries brought to the front above would otherwise cover an open browser.
    if (presetBrowser.isVisible())
        presetBrowser.toFront (false);
}

void SombrelEditor::setCaptionFont (juce::Label& label, float size, bool bold)
{
    // The size is the window scale times the base size times the component's own factor. With
    // scale 1.5, base 10 and no factor, the font is 15.
    label.setFont (juce::Font (scale * size * fontScaleOf (label), bold ? juce::Font::bold : juce::Font::plain));
}

void SombrelEditor::layoutFxPanels()
{
    // -1 means no panel is open, which is the value closeFxPanel sets. Only values 0 and 2 lay
    // anything out.
    if (openFxPanel < 0)
        return;

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto frac = [W, H] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> ((int) (x * W), (int) (y * H), (int) (w * W), (int) (h * H));
    };

    // Places a child in fractions of the panel's current bounds, so the panel itself must be
    // applied first.
    const auto placeIn = [this] (juce::Component& panel, juce::Component& child, const juce::String& key,
                                 float a, float b, float c, float d)
    {
        const auto p = panel.getBounds();
        const auto pw = (float) p.getWidth();
        const auto ph = (float) p.getHeight();
        // For a panel of 500 by 300 at (100, 50), a = 0.1 gives x = 150.
        applyLayoutEntry (child, key, { p.getX() + (int) (a * pw), p.getY() + (int) (b * ph), (int) (c * pw), (int) (d * ph) });
    };

    if (openFxPanel == 2)
    {
        applyLayoutEntry (spacePanel, "syfSpacePanel", frac (0.19f, 0.14f, 0.62f, 0.56f));
        placeIn (spacePanel, spaceTitle, "syfSpTitle", 0.06f, 0.04f, 0.34f, 0.1f);
        // This overrides the freeze button position that resized set from its grid defaults.
        placeIn (spacePanel, freezeButton, "syfSpFreeze", 0.56f, 0.045f, 0.26f, 0.085f);
        placeIn (spacePanel, spaceCloseButton, "syfSpClose", 0.9f, 0.05f, 0.06f, 0.1f);
        placeIn (spacePanel, spaceReverbLabel, "syfSpRevLbl", 0.06f, 0.135f, 0.3f, 0.07f);
        placeIn (spacePanel, spaceDelayLabel, "syfSpDlyLbl", 0.06f, 0.555f, 0.3f, 0.07f);

        for (int i = 0; i < numSpaceKnobs; ++i)
        {
            const bool reverb = i < delayTimeKnob;
            // Each row restarts at 0.1 with a step of 0.22. For example, the first delay knob
            // starts at 0.1 and the next one at 0.32.
            const auto a = 0.1f + 0.22f * (float) (reverb ? i : i - delayTimeKnob);
            const auto b = reverb ? 0.215f : 0.635f;
            // Reverb captions sit at 0.475, below knobs that span 0.215 to 0.475. Delay captions
            // sit at 0.895, below knobs that span 0.635 to 0.895.
            const auto captionY = reverb ? 0.475f : 0.895f;
            placeIn (spacePanel, spaceKnobs[(size_t) i].slider, spaceKnobKeys[i].knob, a, b, 0.14f, 0.26f);
            placeIn (spacePanel, spaceKnobs[(size_t) i].caption, spaceKnobKeys[i].caption, a - 0.01f, captionY, 0.16f, 0.06f);
        }
    }
    else if (openFxPanel == 0)
    {
        applyLayoutEntry (shapePanel, "syfShapePanel", frac (0.18f, 0.16f, 0.64f, 0.56f));
        placeIn (shapePanel, shapeTitle, "syfShTitle", 0.05f, 0.04f, 0.5f, 0.1f);
        placeIn (shapePanel, shapeCloseButton, "syfShClose", 0.92f, 0.045f, 0.05f, 0.1f);

        const std::pair<Knob*, KnobKeys> upper[] = { { &mainKnobs[driveKnob], mainKnobKeys[driveKnob] },
                                                     { &mainKnobs[tiltKnob], mainKnobKeys[tiltKnob] },
                                                     { &mainKnobs[transientKnob], mainKnobKeys[transientKnob] } };
        const float upperX[] = { 0.16f, 0.4f, 0.64f };
        const float lowerX[] = { 0.1f, 0.4f, 0.7f };

        for (int i = 0; i < 3; ++i)
        {
            // The upper row holds drive, tilt and transient from mainKnobs. The lower row holds
            // the shape knobs at the same index i, on its own x positions.
            placeIn (shapePanel, upper[i].first->slider, upper[i].second.knob, upperX[i], 0.17f, 0.16f, 0.22f);
            placeIn (shapePanel, upper[i].first->caption, upper[i].second.caption, upperX[i] - 0.01f, 0.4f, 0.18f, 0.06f);
            placeIn (shapePanel, shapeKnobs[(size_t) i].slider, shapeKnobKeys[i].knob, lowerX[i], 0.49f, 0.16f, 0.22f);
            placeIn (shapePanel, shapeKnobs[(size_t) i].caption, shapeKnobKeys[i].caption, lowerX[i] - 0.01f, 0.72f, 0.18f, 0.06f);
        }

        placeIn (shapePanel, stereoButton, "syfShStereo", 0.35f, 0.84f, 0.3f, 0.1f);
    }
}
