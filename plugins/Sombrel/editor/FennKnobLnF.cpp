/*
 * Draws the rotary knob: a filmstrip when one applies, otherwise a vector disk with a track arc, a
 * value arc and a pointer dot.
 */
#include "editor/FennKnobLnF.h"

FennKnobLnF::FennKnobLnF()
{
    arcTrackColour = juce::Colour (0x28ffffff);
    pointerColour = juce::Colour (0xe6ffffff);
    knobBodyColour = juce::Colour (0xff101820);
}

void FennKnobLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float position, float startAngle, float endAngle, juce::Slider& slider)
{
    // A drawn filmstrip replaces the whole vector drawing.
    if (drawKnobFilmstrip (g, x, y, width, height, position, slider))
        return;

    const auto knob = knobGeometry (x, y, width, height, position, startAngle, endAngle, slider);

    if (knob.radius <= 0.0f)
        return;

    const auto body = juce::Rectangle<float> (1.56f * knob.radius, 1.56f * knob.radius).withCentre (knob.centre);
    g.setColour (knobBodyColour);
    g.fillEllipse (body);
    // This colour also strokes the full track arc below, so it must stay set until then.
    g.setColour (arcTrackColour);
    g.drawEllipse (body, 1.0f);

    strokeArc (g, knob, startAngle, endAngle, knob.thickness);

    // The value arc dims to 0.4 alpha on a disabled slider.
    g.setColour (accentColour.withAlpha (slider.isEnabled() ? 0.95f : 0.4f));
    strokeArc (g, knob, startAngle, knob.angle, knob.thickness);

    g.setColour (pointerColour);
    strokePointer (g, knob);

    g.setColour (accentColour.withAlpha (0.85f));
    g.fillEllipse (juce::Rectangle<float> (4.4f, 4.4f).withCentre (knob.pointOnArc()));
}
