#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The animated backdrop behind the strings page. It reads nothing from the engine and
    repaints itself 60 times a second. */
class ResonanceBackground : public juce::Component,
                            private juce::Timer
{
public:
    ResonanceBackground();
    ~ResonanceBackground() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    double startSeconds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceBackground)
};
