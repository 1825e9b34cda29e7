#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's vector look: rounded outlines and arcs drawn in code, with fonts and
    strokes following the editor's scale and each component's skin properties.
*/
class VoskLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Buttons and sliders of this colour take the accent treatment. */
    static constexpr juce::uint32 accentMarker = 0xff00ffff;

    VoskLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    /** Editor width / 1000, kept up to date by the editor on every resize. */
    float scale = 1.0f;
    bool boldComboFont = false;

    /** The combo-box look shared by the vector and film-strip families. */
    static void drawComboBoxBody (juce::Graphics&, int width, int height, juce::ComboBox&,
                                  float outlineThickness);

    /** Local bounds shrunk by half a pixel, so a one-pixel stroke lands on whole pixels. */
    static juce::Rectangle<float> insetButtonRect (const juce::Component&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskLookAndFeel)
};
