#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The animated backdrop behind the strings page: two glows, two families of turning,
    wobbling rings, a bright core and a vignette. It reads nothing from the engine and
    repaints itself 60 times a second; what does not move is drawn once per size.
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

private:
    // Everything that stays put at one size, in device pixels.
    struct StillLayers
    {
        juce::Rectangle<int> size;
        float scale = 0.0f;
        juce::Image base;       // field and first glow, opaque
        juce::Image glow;       // second glow, over the first ring family
        juce::Rectangle<float> glowArea;
        juce::Image vignette;   // over everything
    };

    void timerCallback() override;
    void updateStillLayers (float scale);
    void drawLayer (juce::Graphics&, const juce::Image&, juce::Rectangle<float> area) const;

    double startSeconds;
    StillLayers still;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceBackground)
};
