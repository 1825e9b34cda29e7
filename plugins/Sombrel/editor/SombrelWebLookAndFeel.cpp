/*
 * Paints buttons and combo boxes dark, with every length multiplied by scale and lit in
 * accentColour, both read from the inherited look. A button takes one of three looks: a background
 * colour equal to accentColour gives a solid accent fill, a toggled-on button a gradient with an
 * inner glow, and any other button a near-black fill with a faint outline. drawButtonText picks
 * its text colour by the same two tests, in the same order. Combo boxes get a translucent
 * gradient, a thin outline and a drawn chevron, and their label is placed to keep clear of that
 * chevron.
 */
#include "editor/SombrelWebLookAndFeel.h"

#include "framework/skin/VoskSkin.h"

void SombrelWebLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& colour, bool highlighted, bool down)
{
    const auto s = scale;
    const auto bounds = button.getLocalBounds().toFloat();
    // Insetting by half a stroke keeps an outline of width s inside the button; at s = 2, a 100×30
    // button gives a rectangle at 1,1 of 98×28.
    const juce::Rectangle<float> rect { bounds.getX() + s / 2.0f, bounds.getY() + s / 2.0f,
                                        juce::jmax (bounds.getWidth() - s, 0.0f),
                                        juce::jmax (bounds.getHeight() - s, 0.0f) };
    const auto corner = 10.0f * s;

    // Only an exact match with accentColour takes this look; any tinted variant falls through to
    // the tests below.
    if (colour == accentColour)
    {
        auto fill = accentColour;

        if (highlighted)
            fill = fill.brighter (0.1f);

        // Hovered and pressed can both apply, so the fill is brightened first and then darkened.
        if (down)
            fill = fill.darker (0.12f);

        g.setColour (fill);
        g.fillRoundedRectangle (rect, corner);
        g.setColour (accentColour);
        g.drawRoundedRectangle (rect, corner, s);
        return;
    }

    if (button.getToggleState())
    {
        juce::ColourGradient gradient (accentColour.withAlpha (0.34f), rect.getCentreX(), rect.getY(),
                                       juce::Colour (0xff0e171b), rect.getCentreX(), rect.getBottom(), false);
        gradient.addColour (0.55, accentColour.withAlpha (0.12f));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (rect, corner);

        // Inner glow: three fading rings just inside the outline.
        for (int i = 1; i <= 3; ++i)
        {
            g.setColour (accentColour.withAlpha (0.42f / (float) i));
            // Ring i shrinks by 1.2·i·s and its corner by 0.72·i·s; at s = 1, ring 3 sits 3.6
            // pixels inside with a corner of 7.84 at alpha 0.14.
            g.drawRoundedRectangle (rect.reduced (1.2f * (float) i * s), corner - 0.72f * (float) i * s, s);
        }

        g.setColour (accentColour.withAlpha (highlighted ? 1.0f : 0.9f));
        g.drawRoundedRectangle (rect, corner, 1.6f * s);
        return;
    }

    g.setColour (juce::Colour (down ? 0xff0a0f12 : highlighted ? 0xff141c20 : 0xff0d1114));
    g.fillRoundedRectangle (rect, corner);
    g.setColour (accentColour.withAlpha (highlighted ? 0.45f : 0.1f));
    g.drawRoundedRectangle (rect, corner, s);
}

void SombrelWebLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Near-black text sits on the accent fill, near-white on a toggled-on button and light grey
    // elsewhere; the skin's text colour may replace each.
    const auto colour = button.findColour (juce::TextButton::buttonColourId) == accentColour ? juce::Colour (0xff07100e)
                      : button.getToggleState()                                                ? juce::Colour (0xffeafdf8)
                                                                                               : juce::Colour (0xffd5dcde);

    g.setColour (vosk::getTextColour (button, colour));
    // The size is 11 times scale times the component's own font scale.
    g.setFont (juce::Font (11.0f * scale * vosk::getFontScale (button), juce::Font::plain));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void SombrelWebLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox&)
{
    const auto s = scale;
    const auto w = (float) width, h = (float) height;
    const juce::Rectangle<float> rect { s / 2.0f, s / 2.0f, w - s, h - s };

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xa6141c20), 0.0f, rect.getY(),
                                             juce::Colour (0xa60a0f12), 0.0f, rect.getBottom(), false));
    g.fillRect (rect);
    g.setColour (accentColour.withAlpha (0.18f));
    g.drawRect (rect, s);

    juce::Path chevron;
    // The chevron is about 8·s wide and ends 10·s from the right edge, vertically centred.
    chevron.startNewSubPath (w - 18.0f * s, h / 2.0f - 2.0f * s);
    chevron.lineTo (w - 14.0f * s, h / 2.0f + 2.0f * s);
    chevron.lineTo (w - 10.0f * s, h / 2.0f - 2.0f * s);
    g.setColour (juce::Colour (0xff8a9498));
    g.strokePath (chevron, juce::PathStrokeType (1.3f * s));
}

juce::Font SombrelWebLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (13.0f * scale * vosk::getFontScale (box), juce::Font::plain);
}

void SombrelWebLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto s = scale;
    // The label starts 11·s in and stops 23·s short of the right edge, leaving room for the
    // chevron; at s = 1 on a 120-wide box it spans x 11 to 97.
    label.setBounds (juce::roundToInt (11.0f * s), juce::roundToInt (s),
                     box.getWidth() - juce::roundToInt (34.0f * s), box.getHeight() - 2 * juce::roundToInt (s));
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

void SombrelWebLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                 juce::Label& label)
{
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.55f));
    g.setFont (getComboBoxFont (box));
    // The placeholder is drawn in the label's area less its border, at 55% of the text colour's
    // alpha.
    g.drawText (box.getTextWhenNothingSelected(), label.getBorderSize().subtractedFrom (label.getBounds()),
                juce::Justification::centredLeft, true);
}
