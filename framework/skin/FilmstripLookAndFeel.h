#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws buttons and sliders from frames of the skin strip that a component's layout entry
    names ("voskSkinImage", "voskSkinFrames"), falling back on vector drawing when the
    component has no usable strip.
*/
class FilmstripLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FilmstripLookAndFeel() = default;

    /** Draws the frame of the component's skin strip that matches the proportion (0..1),
        fitted and centred in the area. False when the component has no usable skin image.
    */
    static bool getSkinFilmstrip (juce::Graphics&, juce::Component&, juce::Rectangle<int> area, float proportion);

    /** Whether the component's "voskSkinImage" names an image that loads. */
    static bool hasSkinImage (const juce::Component&);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    /** A strip of its own for rotary sliders without a skin (vertical, frames stacked). */
    juce::Image filmstrip;
    int numFrames = 0;

    /** Editor width / 1000, kept up to date by the editor on every resize. */
    float scale = 1.0f;
    juce::Font font { 15.0f, juce::Font::plain };
    juce::Justification justification { juce::Justification::centred };

    juce::Colour knobBodyColour { 0xff141a21 };
    juce::Colour arcTrackColour { 0x33ffffff };
    juce::Colour valueArcColour { 0xffd7e1ec };
    juce::Colour pointerColour { 0xf0ffffff };

protected:
    /** Draws a frame of the look-and-feel's own strip; false when it has none to draw. */
    bool drawOwnFilmstrip (juce::Graphics&, int x, int y, int width, int height, float position, juce::Slider&);

    /** Draws a rotary slider from its skin strip, else from the look-and-feel's own strip;
        false when neither applies and the knob is left to be drawn as a vector. */
    bool drawKnobFilmstrip (juce::Graphics&, int x, int y, int width, int height, float position, juce::Slider&);

    /** Geometry shared by the vector knobs of this family. */
    struct KnobGeometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        float thickness = 0.0f;
        float angle = 0.0f;
        float alpha = 1.0f;

        /** Where the value's angle meets the arc. */
        juce::Point<float> pointOnArc() const;
    };

    /** Nothing to draw (too small) gives a geometry of radius 0. */
    static KnobGeometry knobGeometry (int x, int y, int width, int height, float position,
                                      float startAngle, float endAngle, const juce::Slider&);
    static void strokeArc (juce::Graphics&, const KnobGeometry&, float from, float to, float thickness);
    /** The pointer from 0.3 to 0.72 of the radius along the value's angle. */
    static void strokePointer (juce::Graphics&, const KnobGeometry&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmstripLookAndFeel)
};
