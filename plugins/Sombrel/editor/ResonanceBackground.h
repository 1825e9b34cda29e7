#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The animated backdrop behind the strings page: two glows, two families of turning,
    wobbling rings, a bright core and a vignette. It reads nothing from the engine and
    repaints itself 60 times a second. What does not move (field, glows, core, vignette) is
    drawn once per size into one opaque picture; each frame copies it and strokes the rings,
    each ring darkened by the vignette where it runs, which is what the layers would give.
*/
class ResonanceBackground : public juce::Component,
                            private juce::Timer
{
public:
    ResonanceBackground();
    ~ResonanceBackground() override;

    void paint (juce::Graphics&) override;

    /** The picture as it stands the given number of seconds after the start. */
    void paintAt (juce::Graphics&, double seconds);

    /** The slow breath that scales the rings' wobble: 0.85..1 over 12.5 seconds. */
    static float breath (double seconds);

    /** Strokes rings 1..count - 1 of a family, fading outwards (the outermost is invisible). */
    static void drawRings (juce::Graphics&, float centreX, float centreY, float radius, juce::Colour,
                           int count, float alpha, float thickness, int lobes, float wobble, float phase);

    /** The vignette's darkness (black's alpha) at a distance from the centre, as a fraction of
        its radius. */
    static float vignetteAlpha (float distanceFraction);

private:
    // Everything that stays put at one size, in device pixels.
    struct StillPicture
    {
        juce::Rectangle<int> size;
        float scale = 0.0f;
        juce::Image image;
    };

    static void strokeRings (juce::Graphics&, float centreX, float centreY, float radius, juce::Colour,
                             int count, float alpha, float thickness, int lobes, float wobble, float phase,
                             float vignetteRadius);
    void timerCallback() override;
    void updateStillPicture (float scale);

    double startSeconds;
    StillPicture still;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceBackground)
};
