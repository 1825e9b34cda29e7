/*
 * Draws buttons, toggles, combo boxes, labels and sliders with vector shapes. The constructor
 * makes the accentMarker colour the default for the slider fill and the combo outline and arrow.
 * drawButtonBackground compares a button's colour with that exact ARGB value to switch from a
 * filled style to an outlined one. Text sizes multiply the public scale by each component's font
 * scale, except in combo boxes, which size their own text. drawComboBoxBody is called without an
 * instance, and FilmstripLookAndFeel shares it as well.
 */
#include "framework/skin/VoskLookAndFeel.h"

#include "framework/skin/VoskSkin.h"

namespace
{
constexpr float buttonCorner = 4.0f;
constexpr float comboCorner = 3.0f;

bool isInvisible (juce::Colour colour)
{
    // A fully transparent colour skips all drawing, so a button or box given transparentBlack gets
    // nothing painted.
    return colour.isTransparent();
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
}
} // namespace

VoskLookAndFeel::VoskLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (accentMarker));
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (accentMarker));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (accentMarker));
}

juce::Rectangle<float> VoskLookAndFeel::insetButtonRect (const juce::Component& component)
{
    const auto bounds = component.getLocalBounds().toFloat();
    // The half-pixel inset centres the outline strokes on pixel rows so their edges are not
    // clipped. The size is clamped to 0 for an empty component.
    return { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
             juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 1.0f, 0.0f) };
}

void VoskLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& colour, bool highlighted, bool down)
{
    if (isInvisible (colour))
        return;

    const auto rect = insetButtonRect (button);
    const float disabledAlpha = button.isEnabled() ? 1.0f : 0.5f;

    // The comparison is made on the raw colour before the disabled alpha is applied. Any colour
    // that differs from accentMarker, even in alpha alone, takes the filled style.
    if (colour.getARGB() != accentMarker)
    {
        auto fill = colour.withMultipliedAlpha (disabledAlpha);

        // A press wins over a hover: a button that is both down and highlighted is darkened, not
        // brightened.
        if (down)
            fill = fill.darker (0.2f);
        else if (highlighted)
            fill = fill.brighter (0.1f);

        g.setColour (fill);
        g.fillRoundedRectangle (rect, buttonCorner);
        g.setColour (fill.brighter (0.2f));
        g.drawRoundedRectangle (rect, buttonCorner, 1.5f);
        return;
    }

    // The accent marker is drawn as an outline that glows when the button is in use.
    const bool focused = button.hasKeyboardFocus (true);
    // Keyboard focus raises the saturation, to 1.3 against 0.9 without focus.
    auto base = colour.withMultipliedSaturation (focused ? 1.3f : 0.9f).withMultipliedAlpha (disabledAlpha);

    if (down || highlighted)
    {
        base = base.brighter (0.3f);
        // The translucent fill appears only while the button is pressed (alpha 0.3) or hovered
        // (alpha 0.15).
        g.setColour (base.withAlpha (down ? 0.3f : 0.15f));
        g.fillRoundedRectangle (rect, buttonCorner);
    }

    g.setColour (base);
    g.drawRoundedRectangle (rect, buttonCorner, 2.0f);
}

void VoskLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();

    if (text.isEmpty())
        return;

    // The size is 14 times both scales: a scale of 1.2 with a font scale of 1 gives 16.8.
    g.setFont (juce::Font (14.0f * scale * vosk::getFontScale (button), juce::Font::plain));
    g.setColour (vosk::getTextColour (button, juce::Colours::white)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawText (text, button.getLocalBounds(), juce::Justification::centred, true);
}

void VoskLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // The toggle button reads TextButton's buttonColourId, so that colour id controls its style
    // too.
    const auto colour = button.findColour (juce::TextButton::buttonColourId);

    if (isInvisible (colour))
        return;

    const auto rect = insetButtonRect (button);

    // The on state returns early, so the hover fill below never stacks over the on fill.
    if (button.getToggleState())
    {
        g.setColour (colour.withAlpha (0.4f));
        g.fillRoundedRectangle (rect, buttonCorner);
        g.setColour (colour.brighter (0.3f));
        g.drawRoundedRectangle (rect, buttonCorner, 2.5f);
        return;
    }

    if (highlighted)
    {
        g.setColour (colour.withAlpha (0.15f));
        g.fillRoundedRectangle (rect, buttonCorner);
    }

    g.setColour (colour);
    g.drawRoundedRectangle (rect, buttonCorner, 2.0f);
}

void VoskLookAndFeel::drawComboBoxBody (juce::Graphics& g, int width, int height, juce::ComboBox& box,
                                        float outlineThickness)
{
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);

    if (! isInvisible (background))
    {
        g.setColour (background);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, comboCorner);
    }

    const auto outline = box.findColour (juce::ComboBox::outlineColourId);

    if (! isInvisible (outline))
    {
        g.setColour (outline);
        // The same half-pixel inset as the buttons; the clamps keep a zero-sized box from getting
        // a negative rectangle.
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f),
                                juce::jmax ((float) height - 1.0f, 0.0f), comboCorner, outlineThickness);
    }
}

void VoskLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    drawComboBoxBody (g, width, height, box, 1.5f);
}

juce::Font VoskLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The height is 60% of the box, clamped to 12..36 before the font scale: a 30-pixel box gives
    // 18, an 80-pixel box stops at 36, and a 15-pixel box rises to 12.
    const auto height = juce::jlimit (12.0f, 36.0f, 0.6f * (float) box.getHeight()) * vosk::getFontScale (box);
    return juce::Font (height, boldComboFont ? juce::Font::bold : juce::Font::plain);
}

void VoskLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (5, 1, box.getWidth() - 10, box.getHeight() - 2);
    // The label takes the same font getComboBoxFont returns, so the box's text and its measured
    // size agree.
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
}

void VoskLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    if (! label.isBeingEdited())
    {
        auto font = getLabelFont (label);

        // A combo box sizes its own text; every other label follows the editor's scale.
        if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) == nullptr)
            font.setHeight (font.getHeight() * scale * vosk::getFontScale (label));

        g.setColour (vosk::getTextColour (label, label.findColour (juce::Label::textColourId))
                         .withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The border uses the colour last set above, which is the outline colour in both set branches.
    g.drawRect (label.getLocalBounds());
}

juce::Font VoskLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (15.0f * scale, juce::Font::plain);
}

void VoskLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the four plain linear styles are drawn here; two- and three-value styles fall back to
    // LookAndFeel_V4.
    const bool horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar;
    const bool vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;

    if (! horizontal && ! vertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    constexpr float trackThickness = 3.0f;
    constexpr float trackCorner = 1.5f;
    constexpr float thumbSize = 10.0f;

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    juce::Rectangle<float> track, value;
    juce::Point<float> thumbCentre;

    if (horizontal)
    {
        track = { fx, fy + (fh - trackThickness) / 2.0f, fw, trackThickness };
        // The horizontal value fill runs from the left end of the track to the thumb.
        value = track.withRight (sliderPos);
        thumbCentre = { sliderPos, track.getCentreY() };
    }
    else
    {
        track = { fx + (fw - trackThickness) / 2.0f, fy, trackThickness, fh };
        // withTop keeps the bottom, so the vertical value fill runs from the thumb down to the
        // bottom end.
        value = track.withTop (sliderPos);
        thumbCentre = { track.getCentreX(), sliderPos };
    }

    g.setColour (juce::Colour (0x40ffffff));
    g.fillRoundedRectangle (track, trackCorner);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.fillRoundedRectangle (value, trackCorner);
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumbCentre));
}

void VoskLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float position, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    // Taking 7.5 off leaves room for the 9-pixel glow stroke and the 10-pixel dot, which reach 5
    // pixels past the radius. A 60x60 area gives a radius of 22.5.
    const auto radius = (float) juce::jmin (width, height) / 2.0f - 7.5f;
    const auto cx = bounds.getCentreX(), cy = bounds.getCentreY();
    const auto angle = startAngle + position * (endAngle - startAngle);

    if (radius <= 0.0f)
        return;

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The dark track is always drawn; the value arcs are drawn only when the slider is enabled,
    // while the dot is drawn either way.
    strokeArc (g, cx, cy, radius, startAngle, endAngle, 5.0f);

    if (slider.isEnabled())
    {
        const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
        g.setColour (fill.withAlpha (0.3f));
        // A wide translucent stroke under a narrow opaque one gives the value arc its glow.
        strokeArc (g, cx, cy, radius, startAngle, angle, 9.0f);
        g.setColour (fill);
        strokeArc (g, cx, cy, radius, startAngle, angle, 5.0f);
    }

    // Angles run clockwise from 12 o'clock.
    const juce::Point<float> dot { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (dot));
}
