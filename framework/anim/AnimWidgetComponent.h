#pragma once

#include "framework/anim/GLBackground.h"

/** The animated background as a layout widget: clipped to a rounded rectangle, with an
    optional border in the first palette colour. */
class AnimWidgetComponent : public GLBackground
{
public:
    AnimWidgetComponent();

    void paint (juce::Graphics&) override;

    bool showBorder = true;
    float cornerRadius = 6.0f;
    float borderThickness = 1.5f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimWidgetComponent)
};
