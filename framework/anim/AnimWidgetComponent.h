#pragma once

#include "framework/anim/GLBackground.h"

/** The animated background in the form a layout places: framed, with rounded corners. */
class AnimWidgetComponent : public GLBackground
{
public:
    AnimWidgetComponent();
    ~AnimWidgetComponent() override;

    bool showBorder = true;
    float cornerRadius = 6.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimWidgetComponent)
};
