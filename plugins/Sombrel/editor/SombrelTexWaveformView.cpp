/*
 * Draws the texture sample's waveform from the audio the TextureSample has already decoded, and
 * lets the mouse move that sample's loop start and end. setSampleFile rebuilds the
 * juce::AudioThumbnail only when the file or the sample's generation differs from what is shown,
 * and the thumbnail's change broadcasts repaint the view. mouseDown picks the marker under x
 * through hitTestMarker, mouseDrag writes the loopStart and loopEnd atomics directly, and mouseUp
 * calls onChange once per drag. While no waveform exists, paint shows the missing-sample lines or
 * a hint. sampleToX and xToSample map between sample index and the width inside a 2-pixel inset.
 */
#include "editor/SombrelTexWaveformView.h"

#include "framework/skin/VoskSkin.h"

SombrelTexWaveformView::SombrelTexWaveformView (juce::AudioFormatManager& formats)
    : thumbnail (samplesPerThumbnailSample, formats, thumbnailCache)
{
    thumbnail.addChangeListener (this);
}

SombrelTexWaveformView::~SombrelTexWaveformView()
{
    thumbnail.removeChangeListener (this);
}

void SombrelTexWaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void SombrelTexWaveformView::setSampleFile (const juce::File& file)
{
    // With no sample the generation counts as 0; comparing it as well as the path means the same
    // file still rebuilds the picture once the generation differs.
    const auto generation = sample != nullptr ? sample->getGeneration() : 0u;

    // The existsAsFile test keeps a vanished file from being skipped as unchanged, so it reaches
    // the clear below.
    if (file == sampleFile && generation == shownGeneration && file.existsAsFile())
        return;

    sampleFile = file;
    shownGeneration = generation;
    bool shown = false;

    // The picture comes from the decoded audio rather than from re-reading the file, so a
    // file that only the sample decoder can read safely never reaches the format readers.
    if (sample != nullptr && file.existsAsFile())
    {
        sample->readInstalled ([&] (const TextureSample::Data& data, const juce::String& path)
        {
            // Length is limited to the frames the buffer really holds and channels to two, so
            // addBlock never reads past the buffer.
            const int length = juce::jmin (data.length, data.audio.getNumSamples());
            const int channels = juce::jmin (2, data.audio.getNumChannels());

            // The installed audio must come from exactly this path; otherwise shown stays false
            // and the thumbnail is cleared.
            if (path != file.getFullPathName() || length <= 0 || channels <= 0)
                return;

            // A rate of 0 or less falls back to 44100 Hz; at that rate 88200 frames give a total
            // length of 2 seconds.
            thumbnail.reset (channels, data.fileSampleRate > 0.0 ? data.fileSampleRate : 44100.0, length);
            thumbnail.addBlock (0, data.audio, 0, length);
            shown = true;
        });
    }

    if (! shown)
        thumbnail.clear();

    repaint();
}

void SombrelTexWaveformView::setMissingSample (const juce::String& path, const juce::String& whyNot)
{
    if (path == missingPath && whyNot == missingWhy)
        return;

    missingPath = path;
    missingWhy = whyNot;
    repaint();
}

juce::StringArray SombrelTexWaveformView::getMissingSampleLines() const
{
    if (missingPath.isEmpty() && missingWhy.isEmpty())
        return {};

    const auto name = fileNameOf (missingPath);
    juce::StringArray lines;
    // For "C:\kits\snare.wav" and a reason, this gives four lines: "Missing sample: snare.wav",
    // the path, "Not loaded: " with the reason, and the hint; with an empty path there are three.
    lines.add (name.isEmpty() ? juce::String ("Missing sample") : "Missing sample: " + name);

    if (missingPath.isNotEmpty())
        lines.add (missingPath);

    lines.add ("Not loaded: " + missingWhy);
    lines.add ("The project keeps it until another sample is loaded: drag one here or click LOAD SAMPLE");
    return lines;
}

juce::String SombrelTexWaveformView::fileNameOf (const juce::String& path)
{
    // Both '/' and '\' are split on whatever system runs this, and a path without either comes
    // back whole, so "D:\a/b\c.wav" gives "c.wav" while a path ending in a separator gives an
    // empty name.
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

void SombrelTexWaveformView::paintMissingSample (juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    const auto lines = getMissingSampleLines();

    // Sized with the view, which grows with the editor; a line too long for it ends in an ellipsis.
    const float fontHeight = juce::jlimit (12.0f, 32.0f, (float) getHeight() * 0.065f);
    const int lineHeight = juce::roundToInt (fontHeight * 1.5f);
    // The text block is as wide as the bounds less one font height on each side and as tall as all
    // the lines, centred in the view.
    auto area = bounds.reduced (juce::roundToInt (fontHeight)).withSizeKeepingCentre (bounds.getWidth() - 2 * juce::roundToInt (fontHeight),
                                                                                      lineHeight * lines.size());

    for (int i = 0; i < lines.size(); ++i)
    {
        // The last line is the hint, drawn dimmest at 0.4 alpha.
        const bool heading = i == 0, hint = i == lines.size() - 1;
        // The heading in amber, as a warning.
        g.setColour (heading ? juce::Colour (0xffffb800) : juce::Colours::white.withAlpha (hint ? 0.4f : 0.75f));
        g.setFont (juce::Font (heading ? fontHeight * 1.15f : fontHeight, heading ? juce::Font::bold : juce::Font::plain));
        g.drawText (lines[i], area.removeFromTop (lineHeight), juce::Justification::centred, true);
    }
}

void SombrelTexWaveformView::setPlayPosition (float position)
{
    if (position == playPosition)
        return;

    playPosition = position;
    repaint();
}

int SombrelTexWaveformView::getSampleLength() const noexcept
{
    // A negative length from the sample counts as 0.
    return sample != nullptr ? juce::jmax (0, sample->getLength()) : 0;
}

bool SombrelTexWaveformView::hasLoadedSample() const noexcept
{
    // Markers are shown and dragged only while this holds: the sample is flagged loaded and has at
    // least one frame.
    return sample != nullptr && sample->loaded.load() && getSampleLength() > 0;
}

int SombrelTexWaveformView::sampleToX (int sampleIndex) const
{
    const int length = getSampleLength();

    if (length <= 0)
        return 0;

    // The +2 matches the reduced(2) bounds the waveform is drawn in; with width 400 (inner 396)
    // and length 1000, frame 500 lands at x 200.
    return (int) ((double) sampleIndex / (double) length * (double) getInnerWidth()) + 2;
}

int SombrelTexWaveformView::xToSample (int x) const
{
    const int length = getSampleLength();
    const int innerWidth = getInnerWidth();

    if (length <= 0 || innerWidth <= 0)
        return 0;

    const int clampedX = juce::jlimit (2, innerWidth + 2, x);
    // x is clamped to the inner span, so points off either side give frame 0 or the full length;
    // with width 400, x 200 gives (198 / 396) × 1000 = 500.
    return (int) ((double) (clampedX - 2) / (double) innerWidth * (double) length);
}

int SombrelTexWaveformView::hitTestMarker (int x) const
{
    if (! hasLoadedSample())
        return noMarker;

    const int start = sample->loopStart.load(), end = sample->loopEnd.load();

    // An empty or inverted loop shows no markers and none can be grabbed.
    if (start >= end)
        return noMarker;

    // The start marker is tested first, so when both are within 10 pixels the start wins.
    if (std::abs (x - sampleToX (start)) <= markerReach)
        return loopStartMarker;

    if (std::abs (x - sampleToX (end)) <= markerReach)
        return loopEndMarker;

    return noMarker;
}

void SombrelTexWaveformView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitTestMarker (e.x) != noMarker ? juce::MouseCursor::LeftRightResizeCursor
                                                    : juce::MouseCursor::NormalCursor);
}

void SombrelTexWaveformView::mouseDown (const juce::MouseEvent& e)
{
    draggedMarker = hitTestMarker (e.x);
}

void SombrelTexWaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedMarker == noMarker || ! hasLoadedSample())
        return;

    const int length = getSampleLength();
    const int s = xToSample (e.x);
    int start = sample->loopStart.load(), end = sample->loopEnd.load();

    // Markers never cross: at least one sample of loop stays between them.
    if (draggedMarker == loopStartMarker)
        start = juce::jmax (0, juce::jmin (s, end - 1));
    else
        end = juce::jmin (length, juce::jmax (s, start + 1));

    // This second pass keeps both inside 0..length, and the end at or after the start, even when
    // the stored values were already out of range.
    start = juce::jlimit (0, length, start);
    end = juce::jmax (start, juce::jmin (end, length));
    sample->loopStart.store (start);
    sample->loopEnd.store (end);
    repaint();
}

void SombrelTexWaveformView::mouseUp (const juce::MouseEvent&)
{
    const bool wasDragging = draggedMarker != noMarker;
    draggedMarker = noMarker;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // onChange fires once at release, including for a click on a marker with no movement.
    if (wasDragging && onChange)
        onChange();
}

void SombrelTexWaveformView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    // The missing-sample text replaces only an absent waveform; a shown waveform always wins.
    if (thumbnail.getTotalLength() <= 0.0 && ! getMissingSampleLines().isEmpty())
    {
        paintMissingSample (g, bounds);
        return;
    }

    if (thumbnail.getTotalLength() <= 0.0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.setFont (14.0f);
        g.drawText ("Drag a sample here or click LOAD SAMPLE", bounds, juce::Justification::centred, true);
        return;
    }

    g.setColour (vosk::getTextColour (*this, juce::Colour (0xff6ed9e0)));
    // The waveform fills the same 2-pixel inset that sampleToX and xToSample assume.
    thumbnail.drawChannels (g, bounds.reduced (2), 0.0, thumbnail.getTotalLength(), 1.0f);

    if (! hasLoadedSample())
        return;

    const float height = (float) getHeight();
    const int length = getSampleLength();
    const int start = sample->loopStart.load(), end = sample->loopEnd.load();

    if (start < end)
    {
        const auto markerColour = vosk::getTextColour2 (*this, juce::Colour (0xffffb800));
        const float startX = (float) sampleToX (start), endX = (float) sampleToX (end);

        g.setColour (markerColour.withAlpha (0.13f));
        g.fillRect (juce::Rectangle<float> (startX, 0.0f, endX - startX, height));
        g.setColour (markerColour);
        g.drawLine (startX, 0.0f, startX, height, 2.0f);
        g.setColour (markerColour.brighter (0.35f));
        g.drawLine (endX, 0.0f, endX, height, 2.0f);
    }

    if (playPosition >= 0.0f)
    {
        // The position is clamped to 0..1 before it becomes a frame, and a negative position draws
        // no line at all.
        const float x = (float) sampleToX ((int) (juce::jlimit (0.0f, 1.0f, playPosition) * (float) length));
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawLine (x, 0.0f, x, height, 1.5f);
    }
}
