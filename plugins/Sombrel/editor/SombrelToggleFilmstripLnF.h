#pragma once

#include "framework/skin/FilmstripLookAndFeel.h"

/** The editor's tab and on/off buttons: their skin strip when the layout gives one,
    otherwise JUCE's plain button text over the film-strip family's background.
*/
class SombrelToggleFilmstripLnF : public FilmstripLookAndFeel
{
public:
    SombrelToggleFilmstripLnF() = default;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelToggleFilmstripLnF)
};
