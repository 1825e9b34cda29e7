/*
 * Tests SombrelTexWaveformView's mapping between sample indices and x positions inside 2-pixel
 * side margins, its hit-testing and dragging of loop markers, its drawing of the waveform from the
 * engine's decoded sample, the hint it shows for a mismatched file, and its play line. The
 * Waveform fixture points the view at a TextureEngine's sample, writes a WAV into a temp folder,
 * loads it into the engine, and only then hands the same file to the view. Marker drags write loop
 * points back into the engine's sample and fire onChange, which the fixture counts. Renders pump
 * messages first so the thumbnail's change message is handled.
 */
#include "editor/SombrelTexWaveformView.h"
#include "engine/texture/TextureEngine.h"
#include "support/MouseEvents.h"
#include "support/MessagePump.h"
#include "support/RepaintCounter.h"
#include "support/SkinTestSupport.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

using namespace testfiles;

namespace
{
// One second at 48 kHz.
constexpr int sampleLength = 48000;

Bytes sineWav (int channels = 1, int frames = sampleLength)
{
    // A 16-bit 48 kHz WAV holding a 100 Hz sine at half scale.
    return riff ({ wavFormat (channels, 48000, 16), wavData (frames, channels, 16, sine (100.0, 48000.0, 0.5)) });
}

// A view 404 px wide (400 px between the 2-pixel margins) on a loaded one-second sample.
struct Waveform
{
    explicit Waveform (int width = 404, bool load = true)
    {
        formats.registerBasicFormats();
        view.setSize (width, 100);
        // The view reads and writes loop points through this pointer into the engine's sample.
        view.sample = &engine.getSample();
        view.onChange = [this] { ++changes; };

        if (load)
            loadFile (sineWav());
    }

    void loadFile (const Bytes& bytes, const char* name = "tone.wav")
    {
        file = write (tmp.dir, name, bytes);
        // The engine must hold the sample before the view is given the file, because the view
        // shows a waveform only for the loaded sample.
        ASSERT_TRUE (engine.loadSample (file).wasOk());
        view.setSampleFile (file);
    }

    void setLoop (int start, int end) { engine.getSample().setLoopPoints (start, end); }
    int loopStart() const { return engine.getSample().loopStart.load(); }
    int loopEnd() const { return engine.getSample().loopEnd.load(); }

    // A full press, drag and release, driving the view's mouse handlers directly.
    void dragFrom (int x0, int x1)
    {
        view.mouseDown (testsupport::mouseAt (view, (float) x0, 50.0f));
        view.mouseDrag (testsupport::mouseAt (view, { (float) x1, 50.0f }, { (float) x0, 50.0f }, true));
        view.mouseUp (testsupport::mouseAt (view, (float) x1, 50.0f));
    }

    juce::Image render()
    {
        testsupport::pumpMessages (10); // the thumbnail's change message
        return testsupport::render (view);
    }

    TempFolder tmp;
    juce::AudioFormatManager formats;
    TextureEngine engine;
    SombrelTexWaveformView view { formats };
    juce::File file;
    int changes = 0;
};

bool isWaveColour (juce::Colour c, juce::Colour wave)
{
    // A colour matches when it is nearly opaque and each channel is within 30 of the reference.
    return c.getAlpha() > 200 && std::abs (c.getRed() - wave.getRed()) < 30 && std::abs (c.getGreen() - wave.getGreen()) < 30
        && std::abs (c.getBlue() - wave.getBlue()) < 30;
}

int countColumnsWith (const juce::Image& image, int y, juce::Colour colour)
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += isWaveColour (image.getPixelAt (x, y), colour) ? 1 : 0;
    return n;
}
} // namespace

TEST (SombrelTexWaveformView, MapsSamplesAndPixelsBothWays)
{
    Waveform w;
    struct Case { int sample, x; };
    // x = 2 + sample × 400 / 48000, so one pixel is 120 samples and sample 12000 maps to x 102.
    const Case cases[] = { { 0, 2 }, { sampleLength, 402 }, { sampleLength / 2, 202 }, { sampleLength / 4, 102 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (w.view.sampleToX (c.sample), c.x) << c.sample;
        EXPECT_EQ (w.view.xToSample (c.x), c.sample) << c.x;
    }

    // Pixels outside the drawing area clamp to its ends.
    EXPECT_EQ (w.view.xToSample (-30), 0);
    // x 1 lies in the left margin and 403 past the right end at 402, so both clamp.
    EXPECT_EQ (w.view.xToSample (1), 0);
    EXPECT_EQ (w.view.xToSample (403), sampleLength);
    EXPECT_EQ (w.view.xToSample (5000), sampleLength);
}

TEST (SombrelTexWaveformView, NarrowViewsAndMissingSamplesMapToTheStart)
{
    // Widths of 4 or less leave no drawing area, so every x maps to sample 0 and every sample maps
    // to x 2.
    for (int width : { 4, 3, 0 })
    {
        Waveform w (width);
        for (int x : { -5, 0, 2, 3, 50 })
            EXPECT_EQ (w.view.xToSample (x), 0) << width;
        for (int s : { 0, 100, sampleLength })
            EXPECT_EQ (w.view.sampleToX (s), 2) << width;
        EXPECT_EQ (w.view.hitTestMarker (2), SombrelTexWaveformView::loopStartMarker); // both at x 2
    }

    Waveform empty (404, false);
    // With no sample loaded, sampleToX returns 0 rather than the margin position 2, and no marker
    // can be hit.
    EXPECT_EQ (empty.view.sampleToX (1000), 0);
    EXPECT_EQ (empty.view.xToSample (200), 0);
    EXPECT_EQ (empty.view.hitTestMarker (2), SombrelTexWaveformView::noMarker);

    // A null sample pointer behaves the same as an unloaded sample.
    empty.view.sample = nullptr;
    EXPECT_EQ (empty.view.sampleToX (1000), 0);
    EXPECT_EQ (empty.view.xToSample (200), 0);
}

TEST (SombrelTexWaveformView, MarkerDragsStopShortOfEachOtherAndOfTheEnds)
{
    struct Case { const char* what; int fromX, toX; int start, end; };
    // Loop 12000..36000 sits at x 102..302; one pixel is 120 samples.
    const Case cases[] = {
        { "start past the end", 102, 380, 35999, 36000 },
        { "end below the start", 302, 20, 12000, 12001 },
        { "start beyond the left edge", 102, -40, 0, 36000 },
        { "end beyond the right edge", 302, 600, 12000, sampleLength },
        { "start to the middle", 100, 202, 24000, 36000 },
        { "end grabbed 10 px off", 312, 252, 12000, 30000 },
    };

    // A fresh view for each case, so changes counts only this case's drag.
    for (const auto& c : cases)
    {
        Waveform w;
        w.setLoop (12000, 36000);
        w.dragFrom (c.fromX, c.toX);

        EXPECT_EQ (w.loopStart(), c.start) << c.what;
        EXPECT_EQ (w.loopEnd(), c.end) << c.what;
        // One drag gives exactly one change notification, and release clears the dragged marker.
        EXPECT_EQ (w.changes, 1) << c.what;
        EXPECT_EQ (w.view.getDraggedMarker(), SombrelTexWaveformView::noMarker) << c.what;
    }
}

TEST (SombrelTexWaveformView, AClickAwayFromBothMarkersDragsNothing)
{
    Waveform w;
    w.setLoop (12000, 36000);

    // 113 and 291 are 11 pixels from the markers at 102 and 302, just outside the 10-pixel grab
    // range. 202, 0 and 403 are farther still.
    for (int x : { 113, 202, 291, 0, 403 })
    {
        w.dragFrom (x, x + 50);
        EXPECT_EQ (w.loopStart(), 12000) << x;
        EXPECT_EQ (w.loopEnd(), 36000) << x;
    }

    EXPECT_EQ (w.changes, 0);
}

TEST (SombrelTexWaveformView, MarkersCloserThanTenPixelsGiveTheStart)
{
    Waveform w;
    w.setLoop (12000, 12600); // x 102 and 107

    // Both markers are within 10 pixels of these points (even 107, which is on the end marker), so
    // the start marker is picked.
    for (int x : { 100, 104, 107, 112 })
        EXPECT_EQ (w.view.hitTestMarker (x), SombrelTexWaveformView::loopStartMarker) << x;
    // 113 is 11 pixels from the start marker and 6 from the end marker, so only the end marker is
    // hit. 118 is 11 pixels from both.
    EXPECT_EQ (w.view.hitTestMarker (113), SombrelTexWaveformView::loopEndMarker);
    EXPECT_EQ (w.view.hitTestMarker (118), SombrelTexWaveformView::noMarker);

    w.setLoop (12000, 12000); // an empty loop has no markers
    EXPECT_EQ (w.view.hitTestMarker (102), SombrelTexWaveformView::noMarker);
}

TEST (SombrelTexWaveformView, ShowsTheDecodedAudioWithItsLoop)
{
    Waveform w;
    w.setLoop (12000, 36000);
    const auto image = w.render();
    const juce::Colour wave (0xff6ed9e0), marker (0xffffb800);

    // A half-scale sine fills the middle half of the height; its peaks reach y = 26..74.
    EXPECT_GT (countColumnsWith (image, 50, wave), 50);
    // Row 10 is above the sine's peaks, so no wave colour may appear there.
    EXPECT_EQ (countColumnsWith (image, 10, wave), 0);

    // Loop lines at x 102 and 302, a faint fill between, nothing outside.
    EXPECT_TRUE (isWaveColour (image.getPixelAt (102, 5), marker));
    // The end line is drawn 0.35 brighter than the start line.
    EXPECT_TRUE (isWaveColour (image.getPixelAt (302, 5), marker.brighter (0.35f)));
    const auto fill = image.getPixelAt (200, 5);
    // The loop fill has alpha of about 0.13 × 255, roughly 33.
    EXPECT_NEAR (fill.getAlpha(), 0.13f * 255.0f, 2.0f);
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (350, 5).getAlpha(), 0);

    // The layout can recolour both.
    w.view.getProperties().set ("voskTextColour", "ffffffff");
    w.view.getProperties().set ("voskTextColour2", "ffa59090");
    const auto skinned = w.render();
    EXPECT_GT (countColumnsWith (skinned, 50, juce::Colours::white), 50);
    EXPECT_TRUE (isWaveColour (skinned.getPixelAt (102, 5), juce::Colour (0xffa59090)));
}

TEST (SombrelTexWaveformView, TheWaveformComesFromTheDecodedAudioNotTheFile)
{
    // No readers at all, and the file spoiled after the load: the picture is still built.
    TempFolder tmp;
    // No formats are registered, so nothing can read the file. Overwriting it after the load makes
    // sure the view uses the engine's decoded audio instead.
    juce::AudioFormatManager noFormats;
    TextureEngine engine;
    SombrelTexWaveformView view (noFormats);
    view.setSize (404, 100);
    view.sample = &engine.getSample();

    const auto file = write (tmp.dir, "stereo.wav", sineWav (2, 4800));
    ASSERT_TRUE (engine.loadSample (file).wasOk());
    file.replaceWithText ("not audio any more");
    view.setSampleFile (file);

    EXPECT_EQ (view.getThumbnail().getNumChannels(), 2);
    // 4800 frames are 0.1 s, and the length is allowed to be off by up to 512 samples.
    EXPECT_NEAR (view.getThumbnail().getTotalLength(), 0.1, 512.0 / 48000.0);
    testsupport::pumpMessages (10);
    // With two channels stacked, row 25 falls inside the upper channel's lane.
    EXPECT_GT (countColumnsWith (testsupport::render (view), 25, juce::Colour (0xff6ed9e0)), 50); // upper channel
}

TEST (SombrelTexWaveformView, AFileThatIsNotTheLoadedSampleOrIsMissingShowsTheHint)
{
    Waveform w;
    ASSERT_GT (w.view.getThumbnail().getTotalLength(), 0.0);

    const auto other = write (w.tmp.dir, "other.wav", sineWav());
    // Each case covers a file that is not the loaded sample: a different file with the same audio,
    // a file that does not exist, and a default juce::File.
    for (const auto& file : { other, w.tmp.dir.getChildFile ("gone.wav"), juce::File() })
    {
        // Showing the loaded file first makes each case start from a displayed waveform.
        w.view.setSampleFile (w.file);
        ASSERT_GT (w.view.getThumbnail().getTotalLength(), 0.0);

        w.view.setSampleFile (file);
        EXPECT_EQ (w.view.getThumbnail().getTotalLength(), 0.0) << file.getFullPathName();

        // Only the hint: white text in the middle, none of the waveform colour anywhere.
        const auto image = w.render();
        EXPECT_EQ (countColumnsWith (image, 50, juce::Colour (0xff6ed9e0)), 0);
        // The hint text sits in the middle band, and the top 30 rows, where markers and wave would
        // be, stay empty.
        EXPECT_GT (testsupport::countVisiblePixels (image, { 100, 40, 200, 20 }), 20);
        EXPECT_EQ (testsupport::countVisiblePixels (image, { 0, 0, 404, 30 }), 0);
    }
}

TEST (SombrelTexWaveformView, TheWaveformFollowsANewLoadOfTheSameFile)
{
    Waveform w;
    const double oneSecond = w.view.getThumbnail().getTotalLength();
    // The file path is the same, but the view must still pick up the new, 4800-frame load.
    w.loadFile (sineWav (1, 4800)); // same name, a tenth as long
    EXPECT_LT (w.view.getThumbnail().getTotalLength(), 0.5 * oneSecond);
}

TEST (SombrelTexWaveformView, ThePlayLineRepaintsOnlyWhenItMoves)
{
    Waveform w;
    {
        // Setting the same position again must not repaint, and -1 hides the line with a single
        // repaint.
        testsupport::RepaintCounter repaints (w.view);
        w.view.setPlayPosition (0.5f);
        w.view.setPlayPosition (0.5f);
        EXPECT_EQ (repaints.get(), 1);
        w.view.setPlayPosition (-1.0f);
        w.view.setPlayPosition (-1.0f);
        EXPECT_EQ (repaints.get(), 2);
    }

    auto lineAt = [&w] (float position)
    {
        w.view.setPlayPosition (position);
        const auto image = w.render();
        int whiteColumns = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, 5);
            if (c.getAlpha() > 150 && c.getRed() > 200 && c.getBlue() > 200)
                ++whiteColumns;
        }
        return whiteColumns > 0 ? whiteColumns : 0;
    };

    EXPECT_EQ (lineAt (-1.0f), 0);
    EXPECT_GT (lineAt (0.5f), 0);
    w.view.setPlayPosition (0.5f);
    // Position 0.5 puts the line at x 202, halfway across the 400-pixel area.
    EXPECT_GT (w.render().getPixelAt (202, 5).getRed(), 200);
    w.view.setPlayPosition (3.0f); // clamped to the end
    EXPECT_GT (w.render().getPixelAt (402, 5).getRed(), 200);
}
