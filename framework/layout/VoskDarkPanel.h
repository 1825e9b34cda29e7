#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vosk::darkpanel
{
// The edit-mode panels (tool panel, animation inspector) float over the plug-in's own
// colours, so they share one dark look that reads on any skin.
inline const juce::Colour accent { 0xff35e0c0 };

// The strip along the top that carries the title and drags the panel.
constexpr int titleStripHeight = 20;

/** Fills the panel's rounded body, its accent outline and the title strip, and writes
    the title in the strip, leaving titleRightMargin pixels free at its right end. */
void paintFrame (juce::Graphics& g, const juce::Component& panel, const juce::String& title, int titleRightMargin);

/** Cuts a row into four columns with 3 pixels between them; the last takes what is left. */
void placeFour (juce::Rectangle<int> row, juce::Component& a, juce::Component& b, juce::Component& c, juce::Component& d);
} // namespace vosk::darkpanel
