/*
 * Declares the dark glass look's overrides of JUCE's button and combo box drawing, built on
 * vosk::VoskSkinnableLookAndFeel; it adds no state of its own and cannot be copied.
 */
#pragma once

#include "framework/skin/VoskSkinnableLookAndFeel.h"

/** The editor's dark glass look for combo boxes and buttons, lit in the accent colour. */
class SombrelWebLookAndFeel : public vosk::VoskSkinnableLookAndFeel
{
public:
    SombrelWebLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /* The implementation ignores the arrow button's position and pressed state; the chevron is
       placed from the width and height alone. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SombrelWebLookAndFeel)
};
