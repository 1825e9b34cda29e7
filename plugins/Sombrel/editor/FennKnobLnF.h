#pragma once

#include "framework/skin/FilmstripLookAndFeel.h"

/** The look of every knob of the editor: its skin strip, or a lit vector knob when the
    layout gives it none.
*/
class FennKnobLnF : public FilmstripLookAndFeel
{
public:
    FennKnobLnF();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    juce::Colour accentColour { 0xffcfe8ff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FennKnobLnF)
};
