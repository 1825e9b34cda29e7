// What the editor does while open: pages and overlays, the 30 Hz timer with its dimming,
// and marking the current preset as changed unless a load is under way.
#include "editor/SombrelEditor.h"

#include "framework/VoskScreenPresence.h"

// Each call appends to the groups and to dimmedControls, so a second call would list every control
// twice.
void SombrelEditor::buildGroups()
{
    const auto knobAndCaption = [] (std::vector<juce::Component*>& group, Knob& knob)
    {
        group.push_back (&knob.slider);
        group.push_back (&knob.caption);
    };

    for (auto& knob : mainKnobs) knobAndCaption (mainPageGroup, knob);
    for (auto& knob : shapeKnobs) knobAndCaption (mainPageGroup, knob);
    // modCanvas, modulatorCaption and generateButton are in both this group and modulatorGroup.
    // setMainPageVisible shows them, and updateOverlays then decides their visibility again from
    // modulatorOpen.
    mainPageGroup.insert (mainPageGroup.end(), { &stereoButton, &stringField, &shapeGroupCaption, &modCanvas,
                                                 &modulatorCaption, &generateButton });

    for (auto index : { scaleCombo, materialCombo, exciteSrcCombo, modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
        mainPageGroup.insert (mainPageGroup.end(), { &combos[(size_t) index].box, &combos[(size_t) index].caption });

    // The modulator knobs likewise belong to both the main page and the modulator overlay.
    for (auto& knob : modKnobs)
    {
        knobAndCaption (mainPageGroup, knob);
        knobAndCaption (modulatorGroup, knob);
    }

    modulatorGroup.insert (modulatorGroup.end(), { &modCanvas, &modulatorCaption, &modulatorCloseButton, &generateButton });

    for (auto index : { modDestCombo, modSyncCombo, modDivCombo, modDirCombo })
        modulatorGroup.insert (modulatorGroup.end(), { &combos[(size_t) index].box, &combos[(size_t) index].caption });

    for (auto& knob : spaceKnobs) knobAndCaption (fxGroup, knob);
    fxGroup.insert (fxGroup.end(), { &reverbGroupCaption, &delayGroupCaption, &freezeButton });

    // Controls in this group are shown only while neither overlay is open.
    for (auto index : { scaleCombo, materialCombo, exciteSrcCombo })
        hiddenUnderEitherOverlay.insert (hiddenUnderEitherOverlay.end(), { &combos[(size_t) index].box, &combos[(size_t) index].caption });
    knobAndCaption (hiddenUnderEitherOverlay, mainKnobs[trackKnob]);
    knobAndCaption (hiddenUnderEitherOverlay, mainKnobs[morphKnob]);

    // The tab buttons are included here, so opening the modulator hides the page tabs and its own
    // tab.
    for (auto index : { driveKnob, tiltKnob, transientKnob })
        knobAndCaption (hiddenUnderModulator, mainKnobs[(size_t) index]);
    for (auto& knob : shapeKnobs)
        knobAndCaption (hiddenUnderModulator, knob);
    hiddenUnderModulator.insert (hiddenUnderModulator.end(), { &stereoButton, &shapeGroupCaption, &mainTabButton, &textureTabButton,
                                                               &fxTabButton, &stringsOnButton, &modulatorTabButton });

    for (auto& knob : textureKnobs) knobAndCaption (texturePageGroup, knob);
    // waveformView.get() may be null. setGroupVisible skips null entries.
    texturePageGroup.insert (texturePageGroup.end(), { &textureCloseButton, &textureOnButton, waveformView.get(), &loadSampleButton,
                                                       &sampleNameLabel, &combos[texModeCombo].box, &combos[texModeCombo].caption,
                                                       &combos[texLoopCombo].box, &combos[texLoopCombo].caption });

    // Controls dim while the section they belong to is silent.
    const auto dim = [this] (Condition condition, std::initializer_list<juce::Component*> components)
    {
        for (auto* c : components)
            dimmedControls.emplace_back (c, condition);
    };

    // Drive, tilt and transient dim with the strings, like the other string knobs.
    for (auto index : { decayKnob, dryWetKnob, densityKnob, widthKnob, rootKnob, dampingKnob, dispersionKnob, warmthKnob,
                        spreadKnob, detuneKnob, glideKnob, trackKnob, driveKnob, tiltKnob, transientKnob })
        dim (Condition::strings, { &mainKnobs[(size_t) index].slider, &mainKnobs[(size_t) index].caption });
    for (auto& knob : shapeKnobs)
        dim (Condition::strings, { &knob.slider, &knob.caption });
    dim (Condition::strings, { &stereoButton, &combos[scaleCombo].box, &combos[materialCombo].box,
                               &combos[exciteSrcCombo].box, &stringField });

    // Morph dims only when both strings and texture are off.
    dim (Condition::either, { &mainKnobs[morphKnob].slider, &mainKnobs[morphKnob].caption });

    // Reverb mix is not in the list, because it is the value the reverb condition reads, so it is
    // never dimmed.
    for (auto index : { reverbSizeKnob, reverbDecayKnob, reverbDampKnob })
        dim (Condition::reverb, { &spaceKnobs[(size_t) index].slider, &spaceKnobs[(size_t) index].caption });
    dim (Condition::reverb, { &freezeButton });

    // Delay mix is left out for the same reason.
    for (auto index : { delayTimeKnob, delayFeedbackKnob })
        dim (Condition::delay, { &spaceKnobs[(size_t) index].slider, &spaceKnobs[(size_t) index].caption });

    for (auto& knob : textureKnobs)
        dim (Condition::texture, { &knob.slider, &knob.caption });
    dim (Condition::texture, { &combos[texModeCombo].box, &combos[texLoopCombo].box });

    dim (Condition::modulation, { &modKnobs[modAmountKnob].slider, &modKnobs[modAmountKnob].caption,
                                  &combos[modDestCombo].box, &combos[modSyncCombo].box, &combos[modDirCombo].box,
                                  &modCanvas, &generateButton });
    // The rate knob counts only in free mode and the division box only in sync mode, so exactly
    // one of the two dims while modulation is active.
    dim (Condition::modulationFree, { &modKnobs[modRateKnob].slider, &modKnobs[modRateKnob].caption });
    dim (Condition::modulationSync, { &combos[modDivCombo].box });
}

void SombrelEditor::setGroupVisible (const std::vector<juce::Component*>& group, bool shown)
{
    for (auto* component : group)
        if (component != nullptr)
            component->setVisible (shown);
}

//==============================================================================
void SombrelEditor::showPage (int page)
{
    // Out-of-range pages are clamped, so 5 becomes 1 and -2 becomes 0.
    page = juce::jlimit (0, 1, page);
    currentPage = page;
    const bool texture = page == 1;

    if (texture)
    {
        // Moving to the texture page closes both overlays before the main page is hidden.
        modulatorOpen = false;
        fxOverlayOpen = false;
        modulatorTabButton.setToggleState (false, juce::dontSendNotification);
        fxTabButton.setToggleState (false, juce::dontSendNotification);
        setFxControlsVisible (false);
    }

    setMainPageVisible (! texture);

    // The tabs are hidden directly here. When the main page returns, updateOverlays shows them
    // again through hiddenUnderModulator.
    if (texture)
    {
        modulatorTabButton.setVisible (false);
        modulatorCloseButton.setVisible (false);
        fxTabButton.setVisible (false);
    }

    spaceOpenButton.setVisible (false);
    shapeOpenButton.setVisible (false);

    setGroupVisible (texturePageGroup, texture);
    stringsOnButton.setVisible (! texture);

    mainTabButton.setToggleState (! texture, juce::dontSendNotification);
    textureTabButton.setToggleState (texture, juce::dontSendNotification);

    // The new visibility is laid out again. layoutFxPanels and the group captions depend on the
    // current state.
    resized();
}

void SombrelEditor::setMainPageVisible (bool shown)
{
    setGroupVisible (mainPageGroup, shown);

    for (auto* widget : getAnimWidgets())
        widget->setVisible (shown);

    // Overlay groups are reapplied only when the page is shown. Running them while hiding would
    // show overlay controls over the texture page.
    if (shown)
        updateOverlays();
}

void SombrelEditor::updateOverlays()
{
    // With the modulator open, its group shows while both hidden groups go away. With the effects
    // overlay open, only hiddenUnderEitherOverlay goes away.
    setGroupVisible (modulatorGroup, modulatorOpen);
    setFxControlsVisible (fxOverlayOpen);
    setGroupVisible (hiddenUnderEitherOverlay, ! (modulatorOpen || fxOverlayOpen));
    setGroupVisible (hiddenUnderModulator, ! modulatorOpen);
    modulatorTabButton.setToggleState (modulatorOpen, juce::dontSendNotification);
    fxTabButton.setToggleState (fxOverlayOpen, juce::dontSendNotification);
}

void SombrelEditor::setFxControlsVisible (bool shown)
{
    setGroupVisible (fxGroup, shown);
}

// The argument is ignored, and any panel is closed.
void SombrelEditor::closeFxPanel (int)
{
    openFxPanel = -1;
    setMainPageVisible (true);
    resized();
}

void SombrelEditor::onModulatorTabClicked()
{
    // The two tabs exclude each other. Opening one clears the other's flag and toggle without
    // sending a notification.
    modulatorOpen = modulatorTabButton.getToggleState();

    if (modulatorOpen)
    {
        fxOverlayOpen = false;
        fxTabButton.setToggleState (false, juce::dontSendNotification);
    }

    updateOverlays();
}

void SombrelEditor::onModulatorClosed()
{
    modulatorOpen = false;
    updateOverlays();
}

void SombrelEditor::onFxTabClicked()
{
    fxOverlayOpen = fxTabButton.getToggleState();

    if (fxOverlayOpen)
    {
        modulatorOpen = false;
        modulatorTabButton.setToggleState (false, juce::dontSendNotification);
    }

    updateOverlays();
}

//==============================================================================
void SombrelEditor::timerCallback()
{
    // Changes are gathered here rather than posted per change: automation would flood the
    // queue, and posting allocates on the thread that automates.
    if (changePending.exchange (false) && ! isLoading.load())
        markPresetChanged();

    // The target level is the mean of the two peaks. For example, peaks of 0.4 and 0.2 give 0.3.
    stringField.levelTarget = (sombrelProcessor.outputPeakLeft.load() + sombrelProcessor.outputPeakRight.load()) * 0.5f;
    // The step is one timer period in seconds.
    stringField.update (1.0f / (float) timerHz);

    const auto position = sombrelProcessor.modDisplayPosition.load();

    // The canvas is repainted only when the position moved by more than 0.0001.
    if (std::abs (position - modCanvas.phase) > 0.0001f)
    {
        modCanvas.phase = position;
        modCanvas.repaint();
    }

    if (waveformView != nullptr)
        waveformView->setPlayPosition (sombrelProcessor.texturePlayPosition.load());

    // A replaced sample's memory goes once no render can still be reading it.
    sombrelProcessor.getTextureEngine().releaseRetiredSamples();

    updateModCanvasColours();
    updateDimming();

    // Hidden, minimised or closed: the ticks stop until a paint shows the editor is seen again.
    if (vosk::isOutOfSight (*this))
    {
        // Both the timer and the tooltip window stop while the editor is out of sight.
        stopTimer();
        showTooltips (false);
        return;
    }

    // Tips are only wanted under the pointer: away from it (and with several instances open it
    // is over one at most) the tooltip window's 8 Hz timer would run for nothing.
    showTooltips (isUnderPointer());
}

bool SombrelEditor::isUnderPointer() const
{
    // Where the pointer was last seen, from its own events: no call to the display.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // This is true when the pointer is over the editor or any component inside it.
    return under != nullptr && (under == this || isParentOf (under));
}

void SombrelEditor::showTooltips (bool shown)
{
    // reset destroys the tooltip window. emplace creates one only if none exists, so repeated
    // ticks keep a single window, which shows tips after 500 ms.
    if (! shown)
        tooltipWindow.reset();
    else if (! tooltipWindow.has_value())
        tooltipWindow.emplace (this, 500);
}

void SombrelEditor::updateModCanvasColours()
{
    // Read on every tick: names made once, not thirty times a second.
    static const juce::Identifier entryKey ("syfModCanvas"), textColour ("textColour"), bgColour ("bgColour");
    // These stay empty when the store has no entry, which selects the defaults below.
    juce::String accentText, backgroundText;

    if (auto* entry = store.getEntry (entryKey))
    {
        accentText = entry->getProperty (textColour).toString();
        backgroundText = entry->getProperty (bgColour).toString();
    }

    const auto accent = accentText.isNotEmpty() ? juce::Colour::fromString (accentText) : juce::Colour (0xff35e0c0);
    const auto background = backgroundText.isNotEmpty() ? juce::Colour::fromString (backgroundText) : juce::Colours::transparentBlack;

    // The canvas is repainted only when a colour actually changed.
    if (accent != modCanvas.accentColour || background != modCanvas.backgroundColour)
    {
        modCanvas.accentColour = accent;
        modCanvas.backgroundColour = background;
        modCanvas.repaint();
    }
}

bool SombrelEditor::conditionHolds (Condition condition) const
{
    // Each on/off parameter counts as on above 0.5.
    const bool strings = stringsOnValue->load() > 0.5f;
    const bool texture = textureOnValue->load() > 0.5f;
    const bool either = strings || texture;
    const auto destination = (int) modDestValue->load();
    const bool sync = (int) modSyncValue->load() != 0;

    bool modulation = false;

    // Destination 0 means no modulation. Destinations 3, 4, 6 and 12 count when either source is
    // on, 13 to 16 need texture, and all others need strings. For example, destination 14 with
    // texture off gives false.
    if (destination != 0)
    {
        if (destination == 3 || destination == 4 || destination == 6 || destination == 12)
            modulation = either;
        else if (destination >= 13 && destination <= 16)
            modulation = texture;
        else
            modulation = strings;
    }

    switch (condition)
    {
        case Condition::strings:        return strings;
        case Condition::either:         return either;
        // The effect counts only when its mix is above 0.001 and at least one source is on.
        case Condition::reverb:         return reverbMixValue->load() > 0.001f && either;
        case Condition::delay:          return delayMixValue->load() > 0.001f && either;
        case Condition::texture:        return texture;
        case Condition::modulation:     return modulation;
        case Condition::modulationFree: return modulation && ! sync;
        case Condition::modulationSync: return modulation && sync;
    }

    // This is reached only for a value outside the listed enumerators.
    return true;
}

void SombrelEditor::updateDimming()
{
    for (const auto& [component, condition] : dimmedControls)
    {
        const auto alpha = conditionHolds (condition) ? 1.0f : dimmedAlpha;

        // The component keeps its alpha in 8 bits.
        if (std::abs (component->getAlpha() - alpha) > 0.5f / 255.0f)
            component->setAlpha (alpha);
    }
}

//==============================================================================
void SombrelEditor::parameterChanged (const juce::String&, float)
{
    // Any thread, the audio thread under automation: only a flag, nothing that locks or allocates.
    if (! isLoading.load() && ! sombrelProcessor.isLoadingState.load())
        changePending.store (true);
}

void SombrelEditor::markPresetChanged()
{
    // Automation asks on every tick it moves something; once marked everywhere, another
    // mark would only search the bar's list and repaint it.
    auto& manager = sombrelProcessor.getPresetManager();

    // If all three are already marked, the method returns before touching any of them.
    if (manager.isDirty && presetBar.isDirty() && presetBrowser.isDirty())
        return;

    manager.isDirty = true;
    presetBar.setDirty (true);
    presetBrowser.setDirty (true);
}

void SombrelEditor::onSampleRangeChanged()
{
    // Range changes made by a load do not mark the preset.
    if (isLoading.load() || sombrelProcessor.isLoadingState.load())
        return;

    markPresetChanged();
}

void SombrelEditor::onModCurveEdited (const vosk::CurveData& curve)
{
    sombrelProcessor.setModCurve (curve);
    markPresetChanged();
}

void SombrelEditor::onGenerateCurve()
{
    vosk::CurveData curve;
    // The curve is generated, shown on the canvas, then handed to the canvas's own callback, if
    // one is set, just as a drawn edit would be.
    ModCanvas::generateRandomCurve (curve, juce::Random::getSystemRandom());
    modCanvas.curve = curve;
    modCanvas.repaint();

    if (modCanvas.onCurveChanged)
        modCanvas.onCurveChanged (curve);
}

void SombrelEditor::onBeforePresetLoad()
{
    // The flag blocks parameterChanged during the load. It is cleared by a message queued behind
    // the load's own messages. The SafePointer skips the clear if the editor was deleted before
    // the message ran.
    isLoading = true;
    changePending = false;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<SombrelEditor> (this)]
                                     {
                                         if (safeThis == nullptr)
                                             return;

                                         safeThis->isLoading = false;
                                         safeThis->updateSampleNameLabel();
                                     });
}

void SombrelEditor::onPresetLoaded (const VoskPresetManager::PresetInfo&)
{
    // The flag is set again here because the load finished while changes may still be queued. The
    // async clear lets the queued messages run first.
    isLoading = true;
    // Changes raised while the browser replaced the parameters belong to the load.
    changePending = false;

    presetBar.sync();

    // Only the bar is cleared here. The browser keeps its own mark.
    presetBar.setDirty (false);
    updateSampleNameLabel();

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<SombrelEditor> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->isLoading = false;
                                     });
}

void SombrelEditor::onPresetSaved()
{
    presetBar.sync();

    // A failed replace, or a change to another preset, leaves the manager's own flag as it is;
    // the mark follows it.
    presetBar.setDirty (sombrelProcessor.getPresetManager().isDirty);
    presetBrowser.setDirty (sombrelProcessor.getPresetManager().isDirty);
}

void SombrelEditor::onProcessorChanged()
{
    isLoading = true;
    changePending = false;

    // The editor's copies of the curve, sample name and marks are replaced from the processor's
    // state, with changes blocked until the queued clear runs.
    modCanvas.curve = sombrelProcessor.getModCurve().getActiveCurve();
    modCanvas.repaint();
    updateSampleNameLabel();

    presetBar.sync();

    presetBar.setDirty (false);
    presetBrowser.setDirty (false);

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<SombrelEditor> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->isLoading = false;
                                     });
}

void SombrelEditor::updateSampleNameLabel()
{
    const auto path = sombrelProcessor.getTextureEngine().getSample().getFilePath();
    // A relative or empty path gives a default File. That does not exist as a file, so the label
    // falls through to the missing-sample or no-sample text.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    const auto missing = sombrelProcessor.getMissingSample();
    juce::String text ("(no sample)");

    if (file.existsAsFile())
        text = file.getFileName();
    else if (missing.has_value())
    {
        const auto name = TexWaveformView::fileNameOf (missing->path);
        // An empty name gives "(sample missing)". Otherwise the text is the name followed by "
        // (missing)".
        text = name.isEmpty() ? juce::String ("(sample missing)") : name + " (missing)";
    }

    sampleNameLabel.setText (text, juce::dontSendNotification);

    if (waveformView != nullptr)
    {
        waveformView->setSampleFile (file);
        // Both strings are empty when no sample is missing.
        waveformView->setMissingSample (missing.has_value() ? missing->path : juce::String(),
                                        missing.has_value() ? missing->whyNot : juce::String());
    }
}
