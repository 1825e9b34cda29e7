// The editor around its views: loading texture samples by chooser and drop, the loop
// markers, the curve editor's edits and GEN, and what the 30 Hz timer feeds them.
#include "support/CraftedSampleFiles.h"
#include "support/EditorHarness.h"
#include "support/ModalAlerts.h"
#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"
#include "support/SkinTestSupport.h"
#include "support/TestAudioFiles.h"
#include "support/TurkishLocale.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

using namespace testfiles;

namespace
{
using testsupport::closeAlerts;
using testsupport::EditorHarness;
using testsupport::modalAlert;

// A mono, 16-bit, 48 kHz WAV of a 100 Hz sine at half scale. Its length is frames / 48000 seconds:
// the default 48000 frames gives 1 s, and 24000 gives the 0.5 s the thumbnail checks expect.
Bytes toneWav (int frames)
{
    return riff ({ wavFormat (1, 48000, 16), wavData (frames, 1, 16, sine (100.0, 48000.0, 0.5)) });
}

// An editor on a loaded preset, so a change shows as " *" after the preset's name.
struct SombrelEditorViews : ::testing::Test
{
    // Loads the first preset into name, then replaces the editor's chooser launch. Each launch is
    // recorded, and its handler is kept so tests can call it with any file instead of showing a
    // dialog.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (h.loadFirstPreset (name));
        h.editor->launchSampleChooser = [this] (juce::FileChooser& chooser, std::function<void (const juce::File&)> handler)
        {
            launchedChoosers.push_back (&chooser);
            chooserHandler = std::move (handler);
        };
    }

    // Any alert box a test left open is closed, so it does not reach the next test.
    void TearDown() override { closeAlerts(); }

    void clean()
    {
        // Clears both the manager's flag and the bar's mark, so marked() afterwards reflects only
        // what follows.
        h.processor.getPresetManager().isDirty = false;
        h.editor->getPresetBar().setDirty (false);
    }

    juce::String barText() { return h.editor->getPresetBar().presetCombo.getText(); }
    bool dirty() { return h.processor.getPresetManager().isDirty; }
    // True only when the flag is set and the bar also shows the name with " *".
    bool marked() { return dirty() && barText() == name + " *"; }
    juce::String label() { return h.get<juce::Label> ("txrName").getText(); }
    SombrelTexWaveformView& wave() { return *h.editor->getWaveformView(); }
    TextureSample& sample() { return h.processor.getTextureEngine().getSample(); }

    juce::File tone (const char* fileName, int frames = 48000) { return write (tmp.dir, fileName, toneWav (frames)); }

    // Declared before h, so the editor is destroyed before the folder holding its samples.
    TempFolder tmp;
    EditorHarness h;
    juce::String name;
    std::vector<juce::FileChooser*> launchedChoosers;
    std::function<void (const juce::File&)> chooserHandler;
};
} // namespace

TEST_F (SombrelEditorViews, ALoadedSampleShowsItsNameAndWaveformAndMarksThePreset)
{
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("Bell Tone.wav")));

    EXPECT_EQ (label(), "Bell Tone.wav");
    EXPECT_NEAR (wave().getThumbnail().getTotalLength(), 1.0, 0.02);
    EXPECT_TRUE (marked());
    EXPECT_EQ (modalAlert(), nullptr);

    // Not during a preset load.
    clean();
    // During a preset load a sample load still shows its name, but it leaves no mark.
    h.editor->onBeforePresetLoad();
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("Other.wav")));
    EXPECT_EQ (label(), "Other.wav");
    EXPECT_FALSE (dirty());
    testsupport::pumpMessages (20);
}

TEST_F (SombrelEditorViews, AFailedLoadSaysSoAndKeepsTheSampleItsNameAndWaveform)
{
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("good.wav", 24000)));
    clean();
    const auto good = sample().getFilePath();
    // Nine bytes of text under a .wav name, so the load fails.
    const auto bad = write (tmp.dir, "notes.wav", Bytes { 'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't' });

    // loadTextureSample returns false. The alert is looked for only after the message pump.
    EXPECT_FALSE (h.editor->loadTextureSample (bad));
    testsupport::pumpMessages (20);

    auto* alert = modalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Sombrel");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (alert->getDescription().contains ("No se pudo cargar el sample:\n" + bad.getFullPathName()));
    EXPECT_EQ (alert->getNumButtons(), 1);
    // Dismisses the box; the pump that follows lets it go away.
    alert->exitModalState (0);
    testsupport::pumpMessages (20);
    EXPECT_EQ (modalAlert(), nullptr);

    // The sample, its path, its loaded flag, the label and the 0.5 s waveform from before are all
    // kept, and nothing is marked.
    EXPECT_EQ (sample().getFilePath(), good);
    EXPECT_TRUE (sample().loaded.load());
    EXPECT_EQ (label(), "good.wav");
    EXPECT_NEAR (wave().getThumbnail().getTotalLength(), 0.5, 0.02);
    EXPECT_FALSE (dirty());
}

TEST_F (SombrelEditorViews, AMissingSampleIsNamedWithItsPathAndWhy)
{
    // A project naming a sample on a drive that is not connected.
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("good.wav")));
    const auto missing = tmp.dir.getChildFile ("D/pad.wav");
    juce::MemoryBlock state;
    h.processor.getStateInformation (state);
    // The saved state is turned into XML, its texSamplePath is pointed at a file in a folder that
    // does not exist, and the state is packed back and restored.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("texSamplePath", missing.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    h.processor.setStateInformation (state.getData(), (int) state.getSize());
    testsupport::pumpMessages (20);

    EXPECT_EQ (label(), "pad.wav (missing)");
    EXPECT_EQ (wave().getThumbnail().getTotalLength(), 0.0);
    const auto lines = wave().getMissingSampleLines();
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "Missing sample: pad.wav");
    EXPECT_EQ (lines[1], missing.getFullPathName());
    EXPECT_EQ (lines[2], "Not loaded: No such file or directory");
    EXPECT_EQ (modalAlert(), nullptr); // a project opens without a box to dismiss

    // Drawn over more than the hint's one line.
    const auto image = testsupport::render (wave());
    const int w = image.getWidth(), mid = image.getHeight() / 2;
    // Pixels above the middle band show that the message spans more lines than the empty hint,
    // which leaves that region blank.
    EXPECT_GT (testsupport::countVisiblePixels (image, { 0, 0, w, mid - 12 }), 20);

    // Another sample loaded takes its place.
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("other.wav")));
    EXPECT_EQ (label(), "other.wav");
    // The missing-sample lines are cleared once a real sample loads.
    EXPECT_TRUE (wave().getMissingSampleLines().isEmpty());
}

TEST_F (SombrelEditorViews, WithoutASampleTheLabelAndViewSaySo)
{
    // The sample is cleared in the engine, then the label is refreshed by hand.
    h.processor.getTextureEngine().clearSample();
    h.editor->updateSampleNameLabel();
    EXPECT_EQ (label(), "(no sample)");
    EXPECT_EQ (wave().getThumbnail().getTotalLength(), 0.0);

    // Only the hint: text across the middle, nothing above or below it.
    const auto image = testsupport::render (wave());
    const int w = image.getWidth(), mid = image.getHeight() / 2;
    // A band across the middle half of the width, 16 pixels high, holds the hint.
    EXPECT_GT (testsupport::countVisiblePixels (image, { w / 4, mid - 8, w / 2, 16 }), 20);
    EXPECT_EQ (testsupport::countVisiblePixels (image, { 0, 0, w, mid - 12 }), 0);
    EXPECT_EQ (testsupport::countVisiblePixels (image, { 0, mid + 12, w, image.getHeight() - mid - 12 }), 0);
}

TEST_F (SombrelEditorViews, LoadSampleOpensTheChooserAndLoadsAnExistingChoice)
{
    h.click ("txrLoad");
    // Exactly one chooser is launched, and it is the editor's own.
    ASSERT_EQ (launchedChoosers.size(), 1u);
    ASSERT_EQ (launchedChoosers[0], h.editor->getSampleChooser());
    ASSERT_TRUE (chooserHandler != nullptr);

    // Cancelled, or a path that is gone: nothing happens, no alert.
    const auto before = sample().getFilePath();
    // An empty File and a path that no longer exists both leave the sample, the alerts and the
    // flag untouched.
    chooserHandler (juce::File());
    chooserHandler (tmp.dir.getChildFile ("vanished.wav"));
    testsupport::pumpMessages (20);
    EXPECT_EQ (sample().getFilePath(), before);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_FALSE (dirty());

    const auto chosen = tone ("chosen.aiff.wav");
    chooserHandler (chosen);
    EXPECT_EQ (sample().getFilePath(), chosen.getFullPathName());
    EXPECT_EQ (label(), "chosen.aiff.wav");
    EXPECT_TRUE (marked());

    // A handler outliving its editor does nothing.
    auto late = chooserHandler;
    h.editor.reset();
    late (tone ("late.wav"));
    EXPECT_EQ (sample().getFilePath(), chosen.getFullPathName());
}

TEST_F (SombrelEditorViews, ADropLoadsTheFirstSupportedFileAndShowsTheTexturePage)
{
    const auto text = write (tmp.dir, "a.txt", Bytes { 'x' });
    const auto wav = tone ("B.WAV");
    const juce::StringArray both { text.getFullPathName(), wav.getFullPathName() };

    // A drag is wanted when at least one path is supported; only text, or no paths at all, is
    // refused.
    EXPECT_TRUE (h.editor->isInterestedInFileDrag (both));
    EXPECT_FALSE (h.editor->isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (h.editor->isInterestedInFileDrag ({}));

    struct Case { const char* path; bool supported; };
    // Extensions are matched without regard to case. mp3 is refused, and so is a name without a
    // dot or one whose last extension is not audio.
    for (const auto& c : { Case { "/x/y.aif", true }, Case { "/x/y.AIFF", true }, Case { "/x/y.flac", true },
                           Case { "/x/y.Ogg", true }, Case { "/x/y.mp3", false }, Case { "/x/wav", false }, Case { "/x/y.wav.txt", false } })
        EXPECT_EQ (SombrelEditor::isSupportedAudioFile (juce::File (c.path)), c.supported) << c.path;

    // The text file is skipped and B.WAV is loaded. The drop also switches to page 1 and marks the
    // preset.
    h.editor->filesDropped (both, 10, 10);
    EXPECT_EQ (sample().getFilePath(), wav.getFullPathName());
    EXPECT_EQ (h.editor->getCurrentPage(), 1);
    EXPECT_TRUE (marked());
}

TEST_F (SombrelEditorViews, AFailedLoadSaysWhyWhetherChosenOrDropped)
{
    const auto current = tone ("current.wav");
    ASSERT_TRUE (h.editor->loadTextureSample (current));
    h.click ("txrLoad");
    ASSERT_NE (chooserHandler, nullptr);

    struct Case { juce::File file; juce::String reason; };
    const Case cases[] = {
        { sparseWav (tmp.dir.getChildFile ("long drone.wav"), SampleFileDecoder::kMaxFrames + 48000LL * 60),
          "the sample is 24 min 19 s long; at most 23 min 18 s at 48000 Hz can be loaded (512 MiB)" },
        { write (tmp.dir, "notes.wav", Bytes (64, 'a')), "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
    };

    for (const auto& c : cases)
    {
        for (const bool dropped : { true, false })
        {
            SCOPED_TRACE (c.file.getFileName() + (dropped ? " dropped" : " chosen"));
            // Each attempt starts with no alert, so modalAlert() belongs to this attempt and not
            // the previous one.
            closeAlerts();

            if (dropped)
                h.editor->filesDropped ({ c.file.getFullPathName() }, 0, 0);
            else
                chooserHandler (c.file);

            testsupport::pumpMessages (20);
            EXPECT_EQ (sample().getFilePath(), current.getFullPathName());
            ASSERT_NE (modalAlert(), nullptr);
            // The alert ends with the shared first line, the file's full path, a blank line and
            // the reason.
            const auto message = "No se pudo cargar el sample:\n" + c.file.getFullPathName() + "\n\n" + c.reason;
            EXPECT_TRUE (modalAlert()->getDescription().endsWith (message)) << modalAlert()->getDescription();
        }
    }
}

TEST_F (SombrelEditorViews, AFailedDropStillShowsTheTexturePage)
{
    const auto broken = write (tmp.dir, "broken.wav", Bytes { 'R', 'I', 'F', 'F' });
    h.editor->filesDropped ({ broken.getFullPathName() }, 0, 0);
    testsupport::pumpMessages (20);

    // A drop that fails still leaves the texture page showing.
    EXPECT_EQ (h.editor->getCurrentPage(), 1);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_TRUE (modalAlert()->getDescription().contains (broken.getFullPathName()));
}

TEST_F (SombrelEditorViews, APathThatLeadsToNoAudioFileIsRefusedAtOnceByTheChooserAndTheDrop)
{
    const auto current = tone ("current.wav");
    ASSERT_TRUE (h.editor->loadTextureSample (current));
    h.click ("txrLoad");
    ASSERT_NE (chooserHandler, nullptr);

    // The pipe, the folder and the sparse file are named like audio; the others are refused by
    // their names alone, or are audio.
    constexpr int casesNamedLikeAudio = 3;
    int casesRun = 0;

    for (const auto& c : testsupport::makeSamplePathCases (tmp.dir.getChildFile ("paths")))
    {
        // Audio files and files that their names alone rule out are skipped; only paths named like
        // audio that lead to no audio are run.
        if (c.isAudio || ! SombrelEditor::isSupportedAudioFile (c.file))
            continue;

        ++casesRun;

        for (const bool dropped : { true, false })
        {
            SCOPED_TRACE (c.name + (dropped ? " dropped" : " chosen"));
            closeAlerts();
            // Each attempt is timed, so a pipe that blocks when read shows as a failure instead of
            // hanging the run.
            const auto seconds = testsupport::secondsTaken (c.name + (dropped ? " dropped" : " chosen"), [&]
            {
                if (dropped)
                    h.editor->filesDropped ({ c.file.getFullPathName() }, 0, 0);
                else
                    chooserHandler (c.file);
            });
            testsupport::pumpMessages (20);

            EXPECT_LT (seconds, 10.0); // for a hang: milliseconds are expected
            EXPECT_EQ (sample().getFilePath(), current.getFullPathName());

            // A chooser gives no folder; anything else it gives, and every drop, says it failed.
            if (dropped || ! c.file.isDirectory())
            {
                ASSERT_NE (modalAlert(), nullptr);
                EXPECT_TRUE (modalAlert()->getDescription().contains (c.file.getFullPathName()));
            }
        }
    }

    // Proves the filter above let through exactly the expected cases, and did not skip them all.
    EXPECT_EQ (casesRun, casesNamedLikeAudio);
}

TEST_F (SombrelEditorViews, ADropOverTheModulatorClosesBothOverlaysAndTheTexturesXBringsTheTabsBack)
{
    h.click ("syfModTab");
    ASSERT_TRUE (h.editor->isModulatorOpen());

    // Dropping with the modulator open closes both overlays and shows page 1, with the page tabs
    // hidden.
    h.editor->filesDropped ({ tone ("drop.wav").getFullPathName() }, 5, 5);
    EXPECT_EQ (h.editor->getCurrentPage(), 1);
    EXPECT_FALSE (h.editor->isModulatorOpen());
    EXPECT_FALSE (h.editor->isFxOverlayOpen());
    EXPECT_TRUE (h.find ("txrWave")->isVisible());
    EXPECT_FALSE (h.find ("txrTabStrings")->isVisible());
    EXPECT_FALSE (h.find ("txrTabTexture")->isVisible());

    // The texture page's X returns to page 0 and shows the page tabs again.
    h.click ("txrClose");
    EXPECT_EQ (h.editor->getCurrentPage(), 0);
    EXPECT_TRUE (h.find ("txrTabStrings")->isVisible());
    EXPECT_TRUE (h.find ("txrTabTexture")->isVisible());
}

TEST_F (SombrelEditorViews, AMarkerDragMovesTheProcessorsLoopAndMarksExceptDuringALoad)
{
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("loop.wav")));
    clean();
    sample().setLoopPoints (12000, 36000);

    auto& view = wave();
    // A drag at y = 10 from one x to another: down, one move, up.
    auto drag = [&view] (int fromX, int toX)
    {
        view.mouseDown (testsupport::mouseAt (view, (float) fromX, 10.0f));
        view.mouseDrag (testsupport::mouseAt (view, { (float) toX, 10.0f }, { (float) fromX, 10.0f }, true));
        view.mouseUp (testsupport::mouseAt (view, (float) toX, 10.0f));
    };

    const int startX = view.sampleToX (12000);
    drag (startX, view.sampleToX (6000));
    // Allowed error is one pixel's worth of frames: at a width of 480, 48000 / 480 + 1 = 101
    // frames.
    EXPECT_NEAR (sample().loopStart.load(), 6000, 48000 / view.getWidth() + 1);
    EXPECT_EQ (sample().loopEnd.load(), 36000);
    EXPECT_TRUE (marked());

    clean();
    // During a preset load a marker drag still moves the loop end, but it leaves no mark.
    h.editor->onBeforePresetLoad();
    drag (view.sampleToX (36000), view.sampleToX (40000));
    EXPECT_NEAR (sample().loopEnd.load(), 40000, 48000 / view.getWidth() + 1);
    EXPECT_FALSE (dirty());
    testsupport::pumpMessages (20);

    // A click between the markers marks nothing.
    drag ((view.sampleToX (6000) + view.sampleToX (40000)) / 2, 5);
    EXPECT_FALSE (dirty());
}

TEST_F (SombrelEditorViews, TheTimerFeedsThePlayPositionAndRepaintsOnlyOnAChange)
{
    ASSERT_TRUE (h.editor->loadTextureSample (tone ("play.wav")));
    auto& view = wave();
    // Starts from -1 and one tick, so the counter attached next sees only the changes below.
    h.processor.texturePlayPosition = -1.0f;
    h.editor->timerCallback();

    testsupport::RepaintCounter repaints (view);
    h.processor.texturePlayPosition = 0.25f;
    h.editor->timerCallback();
    EXPECT_EQ (view.getPlayPosition(), 0.25f);
    EXPECT_EQ (repaints.get(), 1);

    // The same position on the next tick causes no repaint.
    h.editor->timerCallback();
    EXPECT_EQ (repaints.get(), 1);

    h.processor.texturePlayPosition = -1.0f;
    h.editor->timerCallback();
    EXPECT_EQ (view.getPlayPosition(), -1.0f);
    EXPECT_EQ (repaints.get(), 2);
}

TEST_F (SombrelEditorViews, EveryStrokeEventAndGenHandTheProcessorTheCanvasCurveAndMark)
{
    auto& canvas = h.editor->getModCanvas();
    ASSERT_GT (canvas.getWidth(), 100);
    ASSERT_GT (canvas.getHeight(), 40);
    // Reads the processor's active curve, so it can be compared with the canvas after each event.
    const auto activeCurve = [this] { return h.processor.getModCurve().getActiveCurve().points; };

    const float y = (float) canvas.getHeight() * 0.5f;
    // Each stroke stage, press, two moves and release, is run alone, as is GEN. Each one must
    // change the canvas, hand the processor the same curve, and mark the preset.
    const std::function<void()> events[] = {
        [&] { canvas.mouseDown (testsupport::mouseAt (canvas, 20.0f, y)); },
        [&] { canvas.mouseDrag (testsupport::mouseAt (canvas, { 200.0f, 12.0f }, { 20.0f, y }, true)); },
        [&] { canvas.mouseDrag (testsupport::mouseAt (canvas, { 300.0f, (float) canvas.getHeight() }, { 20.0f, y }, true)); },
        [&] { canvas.mouseUp (testsupport::mouseAt (canvas, 300.0f, 80.0f)); },
        [&] { h.editor->onGenerateCurve(); },
    };

    for (size_t i = 0; i < std::size (events); ++i)
    {
        // Every event starts unmarked, so a mark can only come from that event.
        clean();
        const auto before = canvas.curve.points;
        events[i]();
        EXPECT_NE (canvas.curve.points, before) << "event " << i;
        EXPECT_EQ (activeCurve(), canvas.curve.points) << "event " << i;
        EXPECT_TRUE (marked()) << "event " << i;
    }

    // The GEN button itself, from a level curve: a ramp has only two forms, so GEN after GEN
    // can draw the same curve again, but every curve it draws spans the whole height.
    clean();
    // A level curve differs from any curve GEN draws, so the check that the curve changed holds
    // whatever form GEN picks.
    canvas.curve.points.fill (0.25f);
    const auto before = canvas.curve.points;
    h.click ("syfModGen");
    EXPECT_NE (canvas.curve.points, before);
    EXPECT_EQ (activeCurve(), canvas.curve.points);
    EXPECT_TRUE (marked());
}

TEST_F (SombrelEditorViews, TheTimerMovesThePhaseOnlyWhenItChangesEnough)
{
    auto& canvas = h.editor->getModCanvas();
    h.processor.modDisplayPosition = 0.3f;
    h.editor->timerCallback();
    ASSERT_EQ (canvas.phase, 0.3f);

    testsupport::RepaintCounter repaints (canvas);
    // A move of 0.00009 leaves the phase at 0.3 with no repaint; a move of 0.0002 is taken and
    // repaints once.
    h.processor.modDisplayPosition = 0.30009f;
    h.editor->timerCallback();
    EXPECT_EQ (canvas.phase, 0.3f);
    EXPECT_EQ (repaints.get(), 0);

    h.processor.modDisplayPosition = 0.3002f;
    h.editor->timerCallback();
    EXPECT_EQ (canvas.phase, 0.3002f);
    EXPECT_EQ (repaints.get(), 1);

    // -1 is taken as it is and repaints, whatever its distance from the last phase.
    h.processor.modDisplayPosition = -1.0f;
    h.editor->timerCallback();
    EXPECT_EQ (canvas.phase, -1.0f);
    EXPECT_EQ (repaints.get(), 2);
}

TEST_F (SombrelEditorViews, TheLayoutsTextColourDrawsTheCurve)
{
    auto& canvas = h.editor->getModCanvas();
    canvas.curve.points.fill (0.5f);
    // No phase is fed, so the tick inside lineColour leaves only the curve to draw.
    h.processor.modDisplayPosition = -1.0f;

    auto lineColour = [&]
    {
        h.editor->timerCallback();
        const auto image = testsupport::render (canvas);
        // The middle of the canvas's height once 8 pixels are taken off the top and the bottom,
        // where the flat 0.5 curve is drawn; the pixel is read at a third of the width.
        const int y = 8 + (canvas.getHeight() - 16) / 2;
        return image.getPixelAt (canvas.getWidth() / 3, y);
    };

    // Without the embedded layout's colour, the accent.
    h.editor->getLayoutStore().setProperty ("syfModCanvas", "textColour", "");
    const auto accent = lineColour();
    EXPECT_EQ (canvas.accentColour, juce::Colour (0xff35e0c0));
    EXPECT_LT (accent.getRed(), accent.getGreen());

    h.editor->getLayoutStore().setProperty ("syfModCanvas", "textColour", "ffffffff");
    const auto white = lineColour();
    EXPECT_EQ (canvas.accentColour, juce::Colours::white);
    EXPECT_GT (white.getRed(), 240);
    EXPECT_GT (white.getBlue(), 240);
    EXPECT_GT (white.getGreen(), 240);
}

TEST (SombrelEditorBackdrop, TheResonanceBackgroundSitsBehindEverythingBelowTheTopStrip)
{
    for (auto size : { juce::Point<int> (1000, 600), { 2000, 1200 } })
    {
        EditorHarness h (size.x, size.y);
        auto& background = h.editor->getResonanceBackground();
        EXPECT_EQ (h.editor->getChildComponent (0), &background);
        // The background starts a tenth of the height down and fills the rest: at 1000×600 that is
        // y 60 and a height of 540.
        EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, size.y / 10, size.x, size.y - size.y / 10));
        EXPECT_TRUE (background.isOpaque());

        // The strings draw over it.
        EXPECT_GT (h.editor->getIndexOfChildComponent (&h.editor->getStringField()), 0);
    }
}

namespace
{
// Returns the first TooltipWindow among the editor's direct children, or null if there is none.
juce::TooltipWindow* tooltipWindowOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* tooltips = dynamic_cast<juce::TooltipWindow*> (child))
            return tooltips;

    return nullptr;
}

// Depth first: a showing button with a non-empty tip is returned before any of its siblings'
// children are searched.
juce::Button* firstShowingButtonWithTip (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isShowing() && button->getTooltip().isNotEmpty())
            return button;

        if (auto* inner = firstShowingButtonWithTip (*child))
            return inner;
    }

    return nullptr;
}

int countTextEditors (juce::Component& parent)
{
    // Counts the component itself when it is a TextEditor, and then every descendant.
    int count = dynamic_cast<juce::TextEditor*> (&parent) != nullptr ? 1 : 0;

    for (auto* child : parent.getChildren())
        count += countTextEditors (*child);

    return count;
}

// The editor in a window of its own on the screen, animating.
void showOnDesktop (SombrelEditor& editor)
{
    // An ASSERT in this void helper only returns from it, so callers wrap the helper in
    // ASSERT_NO_FATAL_FAILURE.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor.getResonanceBackground().isAnimating() && editor.isTicking(); }));
    // Waits until the background has shown more than 0.1 s, so its clock is running before any
    // test reads it.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor.getResonanceBackground().getShownSeconds() > 0.1; }));
}

void movePointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition.toFloat());
}
} // namespace

// Nobody sees a hidden editor: its 30 Hz timer stops, the background takes no more frames, and
// both come back when it shows, the background's first frame showing the present moment.
TEST (SombrelEditorIdle, TimersStopWhileTheEditorIsHiddenAndComeBackCurrent)
{
    EditorHarness h;
    auto& editor = *h.editor;
    auto& background = editor.getResonanceBackground();
    ASSERT_NO_FATAL_FAILURE (showOnDesktop (editor));

    editor.setVisible (false);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! background.isAnimating() && ! editor.isTicking(); }, 500));
    // The shown time is recorded once both have stopped, and it must not move during the long
    // pump.
    const auto hiddenAt = background.getShownSeconds();
    testsupport::pumpMessages (1200);
    EXPECT_FALSE (background.isAnimating());
    EXPECT_FALSE (editor.isTicking());
    EXPECT_EQ (background.getShownSeconds(), hiddenAt);

    editor.setVisible (true);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return background.isAnimating() && editor.isTicking(); }));
    // The first frame after showing again must be more than 1.1 s past hiddenAt, so the clock kept
    // pace with real time instead of resuming from where it stopped.
    EXPECT_GT (background.getShownSeconds(), hiddenAt + 1.1);
    editor.removeFromDesktop();
}

// The background's frames come with the window's refreshes (100 a second on a screen that
// gives no rate, as here) and keep to 60 a second.
TEST (SombrelEditorIdle, TheBackgroundAsksForSixtyFramesASecond)
{
    EditorHarness h;
    auto& editor = *h.editor;
    auto& background = editor.getResonanceBackground();
    ASSERT_NO_FATAL_FAILURE (showOnDesktop (editor));

    testsupport::RepaintCounter frames (background);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testsupport::pumpMessages (2000);
    // Repaints are divided by the measured time, not by the pump's argument, and must fall between
    // 50 and 62 a second.
    const auto perSecond = frames.get() / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    EXPECT_GT (perSecond, 50.0);
    EXPECT_LT (perSecond, 62.0);
    editor.removeFromDesktop();
}

TEST (SombrelEditorIdle, TipsShowUnderThePointerAndTheirWindowGoesWhenItLeaves)
{
    EditorHarness h;
    auto& editor = *h.editor;
    ASSERT_NO_FATAL_FAILURE (showOnDesktop (editor));

    // JUCE shows tips only for the application that has the focus.
    editor.getPeer()->grabFocus();
    ASSERT_TRUE (testsupport::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 2000));

    // A point 200 pixels beyond the editor's bottom-right corner, off every button.
    const auto away = editor.getScreenBounds().getBottomRight() + juce::Point<int> (200, 200);
    movePointerTo (away);
    testsupport::pumpMessages (300);
    EXPECT_EQ (tooltipWindowOf (editor), nullptr);

    // Resting on a button with a tip: the tip shows after its delay.
    auto* button = firstShowingButtonWithTip (editor);
    ASSERT_NE (button, nullptr);
    movePointerTo (button->getScreenBounds().getCentre());
    EXPECT_TRUE (testsupport::pumpUntil ([&]
    {
        auto* tips = tooltipWindowOf (editor);
        return tips != nullptr && tips->isVisible();
    }, 3000));

    // The bounds leave room for a machine busy with other tests: JUCE's tip window looks at
    // the pointer on a timer.
    movePointerTo (away);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return tooltipWindowOf (editor) == nullptr; }, 3000));

    // Hidden with the pointer over it: no window either.
    movePointerTo (button->getScreenBounds().getCentre());
    // The tip window is shown again before hiding, so the check below sees hiding remove an
    // existing window.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return tooltipWindowOf (editor) != nullptr; }, 3000));
    editor.setVisible (false);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return tooltipWindowOf (editor) == nullptr; }, 3000));
    editor.removeFromDesktop();
}

TEST (SombrelEditorIdle, NoTextFieldLivesWhileNothingIsTyped)
{
    // JUCE has each text field poll the pointer's position ten times a second, shown or not,
    // for as long as it lives: the layout editor's fields (never used in the product) must
    // not be made with the editor.
    EditorHarness h;
    // Checked on the editor and its edit overlay, counting every descendant.
    EXPECT_EQ (countTextEditors (*h.editor), 0);
    EXPECT_EQ (countTextEditors (h.editor->getEditOverlay()), 0);
}

// The timer that hands changes over to the preset manager stops while the editor is hidden. A
// change made meanwhile (automation, say) must still be there when the editor closes hidden:
// the next editor shows the preset changed. One with nothing changed, or with the host's state
// restored since, shows it clean.
TEST_F (SombrelEditorViews, AChangeWhileHiddenStillShowsInTheNextEditor)
{
    // Changes decay through the parameter, not the slider, as host automation would, flipping
    // between 1 and 9.
    const auto turnDecay = [] (EditorHarness& e) { e.set ("decay", e.raw ("decay") > 5.0f ? 1.0f : 9.0f); };
    // Saving the state and restoring it at once acts as a host restore with no real change.
    const auto restore = [] (EditorHarness& e)
    {
        juce::MemoryBlock state;
        e.processor.getStateInformation (state);
        e.processor.setStateInformation (state.getData(), (int) state.getSize());
    };

    const struct
    {
        const char* what;
        std::function<void (EditorHarness&)> whileHidden, whileClosed;
        bool marked;
    } cases[] = {
        { "changed while hidden", turnDecay, [] (EditorHarness&) {}, true },
        { "nothing changed", [] (EditorHarness&) {}, [] (EditorHarness&) {}, false },
        { "changed, then restored by the host while hidden", [&] (EditorHarness& e) { turnDecay (e); restore (e); }, [] (EditorHarness&) {}, false },
        { "changed, then restored by the host while closed", turnDecay, restore, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same fixture serves each case: marks are cleared, the editor is shown, then hidden
        // until its timer has stopped.
        clean();
        ASSERT_NO_FATAL_FAILURE (showOnDesktop (*h.editor));
        h.editor->setVisible (false);
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! h.editor->isTicking(); }, 1000));

        c.whileHidden (h);
        testsupport::pumpMessages (100);
        // The editor is destroyed while hidden. whileClosed runs with no editor, and h.open()
        // builds the next one.
        h.editor.reset();
        c.whileClosed (h);
        testsupport::pumpMessages (100);
        h.open();

        EXPECT_EQ (dirty(), c.marked);
        EXPECT_EQ (barText(), c.marked ? name + " *" : name);
        EXPECT_EQ (h.editor->getPresetBrowser().isDirty(), c.marked);
    }
}

TEST (SombrelEditorSampleFiles, NamesInCapitalsAreSamplesInATurkishLocale)
{
    // There ".AIF" lower-cases to ".aıf"; such a file could not be dropped.
    const testsupport::ScopedTurkishLocale turkish;
    // Skips when the locale cannot be set on this machine, giving the reason.
    if (! turkish.isSet())
        GTEST_SKIP() << turkish.whyNot;

    for (const auto* name : { "PAD.AIF", "Pad.AIFF", "bell.WAV", "Drone.Flac", "AIR.OGG" })
        EXPECT_TRUE (SombrelEditor::isSupportedAudioFile (juce::File ("/samples").getChildFile (name))) << name;

    // AIFC, and a name that is only "aif" with no dot, are still refused.
    for (const auto* name : { "notes.txt", "PAD.AIFC", "aif" })
        EXPECT_FALSE (SombrelEditor::isSupportedAudioFile (juce::File ("/samples").getChildFile (name))) << name;
}
