#pragma once

#include "engine/CurveData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The modulator's drawable curve, with the modulation's current position on it. */
class ModCanvas : public juce::Component
{
public:
    ModCanvas();

    void paint (juce::Graphics&) override {}

    /** Called with the whole curve after every edit. */
    std::function<void (const vosk::CurveData&)> onCurveChanged;

    vosk::CurveData curve;

    /** Modulation position 0..1; below 0 hides it. */
    float phase = 0.0f;

    juce::Colour accentColour { 0xff35e0c0 };
    juce::Colour backgroundColour { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModCanvas)
};
