#pragma once

#include "engine/texture/TextureSample.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The texture page's picture of the loaded sample, with two draggable loop markers and
    the play position. The waveform is built from the audio the texture engine decoded, so
    it shows what plays; the loop points are the sample's own atomics, written directly.
*/
class SombrelTexWaveformView : public juce::Component,
                               private juce::ChangeListener
{
public:
    explicit SombrelTexWaveformView (juce::AudioFormatManager& formats);
    ~SombrelTexWaveformView() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Called when a loop marker drag ends. */
    std::function<void()> onChange;

    /** The sample whose audio and loop points the view shows; may be null. */
    TextureSample* sample = nullptr;

    /** Shows the waveform of the sample when it was loaded from this file; a missing file,
        or one that is not the loaded sample, clears it. */
    void setSampleFile (const juce::File& file);
    const juce::File& getSampleFile() const noexcept { return sampleFile; }

    /** A sample the project names that could not be loaded, and why: told in place of the
        waveform while none is shown. An empty path and reason show the usual hint. */
    void setMissingSample (const juce::String& path, const juce::String& whyNot);
    /** What the view says of the missing sample, a line each; empty when none is missing. */
    juce::StringArray getMissingSampleLines() const;
    /** The file name a stored path ends in, as the system that wrote it would split it. */
    static juce::String fileNameOf (const juce::String& path);

    /** 0..1 of the sample's length, below 0 for none; repaints only on a change. */
    void setPlayPosition (float position);
    float getPlayPosition() const noexcept { return playPosition; }

    enum Marker { noMarker = 0, loopStartMarker = 1, loopEndMarker = 2 };

    int sampleToX (int sampleIndex) const;
    int xToSample (int x) const;
    /** The marker within reach of an x; the start marker wins when both are. */
    int hitTestMarker (int x) const;
    int getDraggedMarker() const noexcept { return draggedMarker; }

    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }

    static constexpr int samplesPerThumbnailSample = 512;
    static constexpr int markerReach = 10; // pixels

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    int getInnerWidth() const noexcept { return juce::jmax (0, getWidth() - 4); }
    int getSampleLength() const noexcept;
    bool hasLoadedSample() const noexcept;

    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail;
    void paintMissingSample (juce::Graphics&, juce::Rectangle<int> bounds) const;

    juce::File sampleFile;
    juce::String missingPath, missingWhy;
    juce::uint32 shownGeneration = 0;
    int draggedMarker = noMarker;
    float playPosition = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelTexWaveformView)
};
