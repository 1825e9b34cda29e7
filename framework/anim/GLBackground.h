#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The animated background. For now it holds only the settings that a layout writes into it;
    it draws nothing yet. */
class GLBackground : public juce::Component
{
public:
    GLBackground();
    ~GLBackground() override;

    /** Rebuilds the state of every animation; run after changing any setting. */
    void initState();

    float speed = 1.0f;
    float size = 1.0f;
    float reactivity = 1.0f;
    float brightness = 1.0f;
    int animType = 0;
    juce::Colour bg { 0xff050810 };
    juce::Colour colour1 { 0xff0096ff };
    juce::Colour colour2 { 0xff7700ff };
    juce::Colour colour3 { 0xff00e5cc };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GLBackground)
};
