#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/graphics/VoskInkRuns.h"

namespace vosk
{
/** A component's picture kept between paints, like JUCE's own buffering, that draws back only
    the pixels holding ink (see InkRuns). Controls over an animated background are repainted
    with it every frame and are mostly clear space around their text and marks. Where the
    pixels cannot be written directly (a scaled or non-rectangular context) it draws the
    picture as JUCE's buffering would. */
class InkOnlyCachedImage : public juce::CachedComponentImage
{
public:
    explicit InkOnlyCachedImage (juce::Component& owner) noexcept;

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override;

private:
    void refresh (float scale);

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    InkRuns ink;
    bool inkFound = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InkOnlyCachedImage)
};
} // namespace vosk
