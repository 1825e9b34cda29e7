#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button drawn entirely from a two-frame image: frame 0 at rest, frame 1 when on (or,
    for a button that does not toggle, while held). The frames lie side by side or
    stacked; the image carries the background and the lettering.
*/
class FilmstripButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** A roughly square image fits neither layout and is never drawn. */
    void setFilmstrip (const juce::Image& image);

    void paintButton (juce::Graphics&, bool, bool) override {}
    void paintOverChildren (juce::Graphics&) override;

private:
    juce::Image filmstrip;
    bool sideBySide = false;
    bool stacked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmstripButton)
};
