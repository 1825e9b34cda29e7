#pragma once

#include "content/EmbeddedAssets.h"
#include "processor/SombrelProcessor.h"
#include "editor/CustomAnodeSlider.h"
#include "editor/FennKnobLnF.h"
#include "editor/ModCanvas.h"
#include "editor/ResonanceBackground.h"
#include "editor/SombrelTexWaveformView.h"
#include "editor/SombrelToggleFilmstripLnF.h"
#include "editor/SombrelWebLookAndFeel.h"
#include "editor/StringFieldWidget.h"
#include "framework/presets/VoskPresetBrowser.h"
#include "framework/layout/VoskLayoutEditableEditor.h"
#include "framework/presets/VoskPresetBar.h"
#include "framework/skin/VoskLookAndFeel.h"
#include "framework/skin/VoskSkin.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** The plug-in's editor window: the strings page with its modulator and FX overlays, the
    texture page, the preset bar, every control attached to its parameter and placed by its
    layout key, and a 30 Hz timer that feeds the views and dims inactive sections. */
class SombrelEditor : public vosk::VoskLayoutEditableEditor,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer,
                      private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** The look of the editor's combo boxes and some of its buttons. */
    using WebLookAndFeel = SombrelWebLookAndFeel;
    /** The look of the editor's tab and on/off buttons. */
    using ToggleFilmstripLnF = SombrelToggleFilmstripLnF;
    using TexWaveformView = SombrelTexWaveformView;

    /** A floating panel; the plug-in builds two and never opens them. */
    class FxPanel : public juce::Component
    {
    public:
        void mouseDown (const juce::MouseEvent&) override {}
        void paint (juce::Graphics&) override;

        SombrelEditor* editor = nullptr;
        juce::String layoutKey;
    };

    explicit SombrelEditor (SombrelProcessor&);
    ~SombrelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void onProcessorChanged() override;
    juce::Rectangle<float> getLayoutArea() override;
    void reapplyLayout() override;
    void pickBackgroundColour() override;
    void pickBackgroundImage() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Resolves a skin image's file name against the embedded images. It captures nothing,
        so it stays valid as the process-wide skin provider after any editor has closed.
    */
    static juce::Image skinImageFromResources (const juce::String& fileName)
    {
        return EmbeddedAssets::imageForFileName (fileName);
    }

    //==============================================================================
    // Pages and overlays.
    void showPage (int page);
    void setMainPageVisible (bool shown);
    void updateOverlays();
    void setFxControlsVisible (bool shown);
    void closeFxPanel (int);
    void onModulatorTabClicked();
    void onModulatorClosed();
    void onFxTabClicked();

    int getCurrentPage() const noexcept { return currentPage; }
    bool isModulatorOpen() const noexcept { return modulatorOpen; }
    bool isFxOverlayOpen() const noexcept { return fxOverlayOpen; }

    //==============================================================================
    // Change marking, loads and refreshes.
    void timerCallback() override;
    /** Whether the 30 Hz timer runs: only while the editor can be seen. */
    bool isTicking() const noexcept { return isTimerRunning(); }
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void onSampleRangeChanged();
    void onModCurveEdited (const vosk::CurveData&);
    void onBeforePresetLoad();
    void onPresetLoaded (const VoskPresetManager::PresetInfo&);
    void onPresetSaved();
    void updateSampleNameLabel();

    void onGenerateCurve();

    //==============================================================================
    // The texture sample: LOAD SAMPLE, files dropped on the editor, and failed loads.
    static bool isSupportedAudioFile (const juce::File&);
    void texOpenChooser();
    /** Loads through the texture engine; a failure is shown in an alert and keeps the old sample. */
    bool loadTextureSample (const juce::File&);
    /** Where the chooser's result goes: an existing file is loaded, anything else ignored. */
    void onSampleChosen (const juce::File&);
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Shows the chooser and hands its result to the given handler. It launches the native
        dialog unless replaced, as a test does where no dialog may open. */
    std::function<void (juce::FileChooser&, std::function<void (const juce::File&)>)> launchSampleChooser { launchNativeSampleChooser };
    static void launchNativeSampleChooser (juce::FileChooser&, std::function<void (const juce::File&)>);
    juce::FileChooser* getSampleChooser() const noexcept { return sampleChooser.get(); }

    bool isLoadingPreset() const noexcept { return isLoading.load(); }
    vosk::VoskPresetBar& getPresetBar() noexcept { return presetBar; }
    VoskPresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }
    ModCanvas& getModCanvas() noexcept { return modCanvas; }
    StringFieldWidget& getStringField() noexcept { return stringField; }
    ResonanceBackground& getResonanceBackground() noexcept { return resonanceBackground; }
    TexWaveformView* getWaveformView() noexcept { return waveformView.get(); }

    /** The editor's own look-and-feels, whose scale follows the window width. */
    VoskLookAndFeel& getVectorLookAndFeel() noexcept { return vectorLookAndFeel; }
    WebLookAndFeel& getWebLookAndFeel() noexcept { return webLookAndFeel; }
    ToggleFilmstripLnF& getToggleLookAndFeel() noexcept { return toggleLookAndFeel; }

    /** The edit overlay's selected key when exactly one element is selected, else empty. */
    juce::String getSelectedElementId() const;

    /** Fills the area from the root's "bgImage" or "bgColour"; false when neither applies. */
    static bool drawElementBackground (juce::Graphics&, juce::Rectangle<float> area,
                                       const juce::var& root, float cornerSize);

    static constexpr int timerHz = 30;
    static constexpr float dimmedAlpha = 0.45f;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    /** A knob with its own look-and-feel and its caption; the look-and-feel goes last. */
    struct Knob
    {
        FennKnobLnF lookAndFeel;
        CustomAnodeSlider slider;
        juce::Label caption;
    };

    struct Combo
    {
        juce::ComboBox box;
        juce::Label caption;
    };

    // Indexes into mainKnobs, in the order they are declared and set up.
    enum MainKnob { decayKnob, dryWetKnob, densityKnob, widthKnob, rootKnob,
                    dampingKnob, dispersionKnob, warmthKnob, spreadKnob, detuneKnob, glideKnob,
                    driveKnob, tiltKnob, transientKnob, outGainKnob, trackKnob, morphKnob,
                    numMainKnobs };
    enum SpaceKnob { reverbMixKnob, reverbSizeKnob, reverbDecayKnob, reverbDampKnob,
                     delayTimeKnob, delayFeedbackKnob, delayMixKnob, numSpaceKnobs };
    enum ShapeKnob { exciteHpKnob, exciteLpKnob, bloomKnob, numShapeKnobs };
    enum ModKnob { modAmountKnob, modRateKnob, numModKnobs };
    enum ComboIndex { scaleCombo, materialCombo, exciteSrcCombo,
                      modDestCombo, modSyncCombo, modDivCombo, modDirCombo,
                      texModeCombo, texLoopCombo, numCombos };
    static constexpr int numTextureKnobs = 14;

    enum class Condition { strings, either, reverb, delay, texture, modulation, modulationFree, modulationSync };

    // A user's click on STEREO sets its parameter inside a gesture; loads, restores and
    // automation set it without one, and must leave the button's text alone.
    struct GestureWatcher : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { if (starting) started = true; }
        std::atomic<bool> started { false };
    };

    void bufferStillControls();
    void setupKnob (Knob&);
    void styleCaption (juce::Label&, const juce::String& text, float whiteAlpha);
    void styleToggleButton (juce::Button&);
    void setupFxTabButton (juce::Button&, int panelIndex, const juce::String& tooltip);
    void setupCloseButton (juce::Button&);
    void fillCombo (Combo&);
    void onStereoToggled();
    void layoutFxPanels();
    void setCaptionFont (juce::Label&, float size, bool bold);
    void buildGroups();
    void updateDimming();
    void updateModCanvasColours();
    void markPresetChanged();
    void setGroupVisible (const std::vector<juce::Component*>&, bool shown);
    bool conditionHolds (Condition) const;

    // Only while the pointer is over the editor: the tooltip window polls the mouse as long as it exists.
    std::optional<juce::TooltipWindow> tooltipWindow;
    void showTooltips (bool);
    bool isUnderPointer() const;
    int currentPage = 0;

    juce::TextButton mainTabButton { "MAIN" }, textureTabButton { "TEXTURE" }, fxTabButton { "FX" },
        textureCloseButton { "X" }, stringsOnButton { "STRINGS ON" }, textureOnButton { "TEXTURE ON" };
    std::unique_ptr<ButtonAttachment> stringsOnAttachment, textureOnAttachment;

    std::array<Knob, numTextureKnobs> textureKnobs;
    std::array<std::unique_ptr<SliderAttachment>, numTextureKnobs> textureKnobAttachments;

    juce::AudioFormatManager formatManager;
    std::unique_ptr<TexWaveformView> waveformView;
    juce::TextButton loadSampleButton { "LOAD SAMPLE" };
    juce::Label sampleNameLabel;
    std::unique_ptr<juce::FileChooser> sampleChooser;

    SombrelProcessor& sombrelProcessor;
    juce::Image backgroundImage;

    vosk::VoskPresetBar presetBar;
    VoskPresetBrowser presetBrowser;

    VoskLookAndFeel vectorLookAndFeel;
    WebLookAndFeel webLookAndFeel;
    ToggleFilmstripLnF toggleLookAndFeel;
    std::vector<juce::Button*> toggleButtons;

    ResonanceBackground resonanceBackground;
    StringFieldWidget stringField;

    std::array<Knob, numMainKnobs> mainKnobs;

    FxPanel spacePanel;
    juce::TextButton spaceOpenButton { "SPACE" }, spaceCloseButton { "X" };
    juce::Label spaceTitle, spaceReverbLabel, spaceDelayLabel;
    std::array<Knob, numSpaceKnobs> spaceKnobs;
    juce::TextButton freezeButton { "FREEZE" };

    FxPanel shapePanel;
    juce::TextButton shapeOpenButton { "SHAPE" }, shapeCloseButton { "X" };
    juce::Label shapeTitle;
    std::array<Knob, numShapeKnobs> shapeKnobs;
    juce::TextButton stereoButton { "STEREO" };

    std::array<std::unique_ptr<SliderAttachment>, numShapeKnobs> shapeKnobAttachments;
    std::unique_ptr<ButtonAttachment> stereoAttachment, freezeAttachment;
    GestureWatcher stereoGestures;

    std::array<Combo, numCombos> combos;
    std::array<std::unique_ptr<ComboBoxAttachment>, numCombos> comboAttachments;
    juce::Label shapeGroupCaption, reverbGroupCaption, delayGroupCaption;

    ModCanvas modCanvas;
    juce::Label modulatorCaption;
    std::array<Knob, numModKnobs> modKnobs;
    juce::TextButton modulatorTabButton { "MODULATOR" }, modulatorCloseButton { "X" }, generateButton { "GEN" };
    std::array<std::unique_ptr<SliderAttachment>, numModKnobs> modKnobAttachments;

    int openFxPanel = -1;
    bool modulatorOpen = false;
    bool fxOverlayOpen = false;

    std::array<std::unique_ptr<SliderAttachment>, numMainKnobs> mainKnobAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numSpaceKnobs> spaceKnobAttachments;

    // Message thread writes; parameterChanged reads it on whichever thread automates.
    std::atomic<bool> isLoading { false };
    // Raised by parameterChanged on any thread; the timer marks the preset and lowers it.
    std::atomic<bool> changePending { false };

    // Raw values the dimming reads each tick.
    std::atomic<float>* stringsOnValue = nullptr;
    std::atomic<float>* textureOnValue = nullptr;
    std::atomic<float>* reverbMixValue = nullptr;
    std::atomic<float>* delayMixValue = nullptr;
    std::atomic<float>* modDestValue = nullptr;
    std::atomic<float>* modSyncValue = nullptr;

    std::vector<juce::Component*> mainPageGroup, modulatorGroup, fxGroup,
        hiddenUnderEitherOverlay, hiddenUnderModulator, texturePageGroup;
    std::vector<std::pair<juce::Component*, Condition>> dimmedControls;

    // The open colour picker, whose call-out box may outlive this editor.
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelEditor)
};
