/*
 * Sizes button text to 60% of the button's height, capped at 16, and leaves lettering unpainted on
 * buttons that have a skin image.
 */
#include "editor/SombrelToggleFilmstripLnF.h"

juce::Font SombrelToggleFilmstripLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 20-pixel-high button gets a 12-high font; from about 27 pixels up it stays at 16.
    return juce::Font (juce::jmin (16.0f, 0.6f * (float) buttonHeight));
}

void SombrelToggleFilmstripLnF::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                bool highlighted, bool down)
{
    // A strip carries its own lettering.
    if (! hasSkinImage (button))
        juce::LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
}
