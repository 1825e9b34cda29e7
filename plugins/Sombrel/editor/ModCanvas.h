#pragma once

#include "engine/modulation/CurveData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The modulator's drawable curve, with the modulation's current position on it. The canvas
    keeps its own copy of the curve and hands every edit to its owner as a whole curve.
*/
class ModCanvas : public juce::Component
{
public:
    ModCanvas();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Writes the curve under a point in local coordinates, joining it to the stroke's
        previous point so fast strokes leave no gaps. */
    void editAt (juce::Point<float> position);

    /** Circular moving average over 2 radius + 1 points; the curve wraps around. */
    static void smoothCurve (vosk::CurveData& curve, int radius);

    /** Overwrites the curve with one of seven random shapes, normalised to 0..1 and smoothed. */
    static void generateRandomCurve (vosk::CurveData& curve, juce::Random& random);

    /** Stretches the curve to span 0..1 exactly; a flat curve becomes 0.5 throughout. */
    static void normaliseCurve (vosk::CurveData& curve);

    /** The value drawn at a phase: its fractional part, interpolated and wrapping. */
    static float valueAtPhase (const vosk::CurveData& curve, float phase);

    /** Called with the whole curve after every edit. */
    std::function<void (const vosk::CurveData&)> onCurveChanged;

    vosk::CurveData curve;

    /** Modulation position 0..1; below 0 hides it. */
    float phase = 0.0f;

    juce::Colour accentColour { 0xff35e0c0 };
    juce::Colour backgroundColour { 0x00000000 };

    static constexpr int inset = 8; // pixels between the bounds and the plot

private:
    juce::Rectangle<float> getPlotArea() const;
    bool canEdit() const;
    void curveEdited();

    int lastIndex = -1;      // the stroke's previous point, -1 outside a stroke
    float lastValue = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModCanvas)
};
