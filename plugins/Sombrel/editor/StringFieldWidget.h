#pragma once

#include "engine/StringResonatorBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The strings page's picture of the resonator: one line per string, placed by its
    frequency, moving with the levels the strings bank publishes. */
class StringFieldWidget : public juce::Component
{
public:
    explicit StringFieldWidget (StringResonatorBank& bank);

    /** One animation step of dt seconds (1/30 s when not positive), then a repaint. */
    void update (float dt);

    void paint (juce::Graphics&) override {}

    /** Output level the editor hands over each tick: the mean of the two output peaks. */
    float levelTarget = 0.0f;

private:
    StringResonatorBank& bank;
    double time = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringFieldWidget)
};
