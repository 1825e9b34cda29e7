#pragma once

#include "framework/anim/VoskFramePacer.h"
#include "framework/graphics/VoskThinStrokePen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The animated backdrop behind the strings page: two glows, two families of turning,
    wobbling rings, a bright core and a vignette. It reads nothing from the engine and
    repaints itself 60 times a second while it can be seen, and not at all otherwise. Its
    frames are taken at the window's own refreshes, which JUCE wakes for in any case, so the
    animation adds no wake-ups of its own and each frame is drawn at the refresh that asks
    for it. What does not move (field, glows, core, vignette) is drawn once per size into one
    opaque picture. A frame copies it and draws the rings straight into the copy's pixels,
    each stretch of ring darkened by the vignette where it runs, which is what the layers
    would give. Where it can, it writes the window's own pixels, and it works a band of rows
    at a time so each band is finished while its pixels are in the cache. Every paint until
    the next frame shows the same moment.
*/
class ResonanceBackground : public juce::Component
{
public:
    ResonanceBackground();
    ~ResonanceBackground() override;

    void paint (juce::Graphics&) override;

    /** The picture as it stands the given number of seconds after the start. */
    void paintAt (juce::Graphics&, double seconds);

    /** Whether it takes frames: only while the background can be seen. */
    bool isAnimating() const noexcept { return animating; }

    /** The moment the picture shows, in seconds since the start. */
    double getShownSeconds() const noexcept { return tickSeconds; }

    /** The slow breath that scales the rings' wobble: 0.85..1 over 12.5 seconds. */
    static float breath (double seconds);

    /** Strokes rings 1..count - 1 of a family, fading outwards (the outermost is invisible),
        as paths: the reference the frames' own ring drawing is held to. */
    static void drawRings (juce::Graphics&, float centreX, float centreY, float radius, juce::Colour,
                           int count, float alpha, float thickness, int lobes, float wobble, float phase);

    /** The vignette's darkness (black's alpha) at a distance from the centre, as a fraction of
        its radius. */
    static float vignetteAlpha (float distanceFraction);

private:
    // One straight stretch of ring in device pixels, with its shaded colour.
    struct Stretch
    {
        juce::Point<float> start, end;
        float width, top, bottom; // the rows it can touch
        juce::Colour colour;
    };

    // Everything that stays put at one size, in device pixels, and the rings of one moment.
    struct Pictures
    {
        juce::Rectangle<int> size;
        float scale = 0.0f;
        juce::Image still, band;
        std::vector<Stretch> stretches;
        double stretchSeconds = -1.0;
        vosk::ThinStrokePens pens; // the rings' widths stay put at one size
    };

    struct RingFamily;
    void startFrames();
    void stopFrames();
    void refreshed();
    void updatePictures (float scale, juce::Image::PixelFormat);
    void placeRings (double seconds);
    void drawRingsOver (const juce::Image::BitmapData&, juce::Point<int> topLeft);
    void paintBands (juce::Graphics&);
    double secondsNow() const;

    double startSeconds;
    double tickSeconds = 0.0; // the time the picture shows until the next frame
    Pictures pictures;
    vosk::FramePacer pacer { 60.0 };
    juce::VBlankAttachment frames;
    bool animating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceBackground)
};
