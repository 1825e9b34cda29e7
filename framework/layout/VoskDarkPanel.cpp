/*
 * Draws the frame shared by the edit-mode panels and splits rows into four equal columns for their
 * button groups.
 */
#include "framework/layout/VoskDarkPanel.h"

namespace vosk::darkpanel
{
void paintFrame (juce::Graphics& g, const juce::Component& panel, const juce::String& title, int titleRightMargin)
{
    const auto bounds = panel.getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xf60b0e11));
    g.fillRoundedRectangle (bounds, 6.0f);

    g.setColour (accent.withAlpha (0.7f));
    // Insets the outline by half a pixel so the 1-pixel stroke stays inside the bounds; jmax keeps
    // its width and height from going negative on tiny panels.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                            juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 6.0f, 1.0f);

    g.setColour (juce::Colour (0xff141c20));
    g.fillRect (0, 0, panel.getWidth(), titleStripHeight);

    g.setColour (accent);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (8, 0, panel.getWidth() - 8 - titleRightMargin, titleStripHeight),
                juce::Justification::centredLeft, true);
}

void placeFour (juce::Rectangle<int> row, juce::Component& a, juce::Component& b, juce::Component& c, juce::Component& d)
{
    // The three 3-pixel gaps come off before dividing: a 240-wide row gives columns of 57, and the
    // last gets the 60 that is left.
    const int column = (row.getWidth() - 9) / 4;

    for (auto* target : { &a, &b, &c })
    {
        target->setBounds (row.removeFromLeft (column));
        row.removeFromLeft (3);
    }

    d.setBounds (row);
}
} // namespace vosk::darkpanel
