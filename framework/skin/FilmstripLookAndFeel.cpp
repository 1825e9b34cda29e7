/*
 * Draws buttons and sliders from a skin strip named in each component's properties, choosing one
 * frame from a 0..1 proportion. getSkinFilmstrip is the shared path: a button background maps its
 * toggle state to 0 or 1, a linear slider maps its thumb position within the track, and a knob
 * passes its position through. When no skin image loads, buttons and linear sliders fall back to
 * LookAndFeel_V4. Rotary sliders try the look-and-feel's own stacked strip next, then a vector
 * knob built from KnobGeometry. The font getters share the public font and scale fields, so these
 * must be current before painting.
 */
#include "framework/skin/FilmstripLookAndFeel.h"

#include "framework/skin/VoskLookAndFeel.h"
#include "framework/skin/VoskSkin.h"

namespace
{
const juce::Identifier skinImageProperty { "voskSkinImage" };
const juce::Identifier skinFramesProperty { "voskSkinFrames" };

juce::Image skinImageOf (const juce::Component& component)
{
    // The name is read from the component's properties on every call, with no cache here, so a
    // changed property shows at the next paint.
    return vosk::loadSkinImage (component.getProperties() [skinImageProperty].toString());
}

// Thumb position within the track, as the strip's proportion.
float linearProportion (int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle style)
{
    const bool vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
                       || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    float proportion = 0.0f;

    // A vertical proportion counts up from the bottom: with y 10, height 100 and sliderPos 35 it
    // is (110 - 35) / 100 = 0.75. A zero extent gives 0 instead of a division by zero.
    if (vertical)
        proportion = height != 0 ? ((float) (y + height) - sliderPos) / (float) height : 0.0f;
    else
        proportion = width != 0 ? (sliderPos - (float) x) / (float) width : 0.0f;

    return juce::jlimit (0.0f, 1.0f, proportion);
}
} // namespace

bool FilmstripLookAndFeel::hasSkinImage (const juce::Component& component)
{
    return skinImageOf (component).isValid();
}

bool FilmstripLookAndFeel::getSkinFilmstrip (juce::Graphics& g, juce::Component& component,
                                             juce::Rectangle<int> area, float proportion)
{
    const auto image = skinImageOf (component);

    if (! image.isValid())
        return false;

    const int width = image.getWidth();
    const int height = image.getHeight();
    // The strip runs along its longer side; a square image is taken as a horizontal row of frames.
    const bool vertical = width < height;

    int frames = (int) component.getProperties() [skinFramesProperty];

    // Without a count the frames are taken as square.
    if (frames <= 0)
        frames = juce::jmax (1, juce::jmax (width, height) / juce::jmax (1, juce::jmin (width, height)));

    const int last = frames - 1;
    // The clamped proportion is scaled by the last index and rounded: with 10 frames, 0.3 gives 9
    // * 0.3 = 2.7, which is frame 3. Frame 0 is reached at 0 and frame 9 at 1.
    const int index = juce::jlimit (0, last, juce::roundToInt ((float) last * juce::jlimit (0.0f, 1.0f, proportion)));

    const int frameWidth = vertical ? width : width / frames;
    const int frameHeight = vertical ? height / frames : height;

    // A count larger than the strip holds leaves empty frames: nothing to show.
    if (frameWidth <= 0 || frameHeight <= 0 || area.isEmpty())
        return true;

    const juce::Rectangle<int> source { vertical ? 0 : index * frameWidth, vertical ? index * frameHeight : 0,
                                        frameWidth, frameHeight };

    // The frame keeps its aspect ratio: a 64x64 frame in a 100x60 area becomes 60x60, placed 20
    // pixels in from the left.
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (source.toFloat().withZeroOrigin(), area.toFloat())
                            .toNearestInt();

    if (! placed.isEmpty())
        g.drawImage (image, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);

    return true;
}

void FilmstripLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& colour, bool highlighted, bool down)
{
    // Only the toggle state picks a frame, so the first and last frames are the only ones a button
    // shows. Highlight and press change nothing in the strip; they reach only the fallback.
    if (! getSkinFilmstrip (g, button, button.getLocalBounds(), button.getToggleState() ? 1.0f : 0.0f))
        juce::LookAndFeel_V4::drawButtonBackground (g, button, colour, highlighted, down);
}

juce::Font FilmstripLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return font;
}

void FilmstripLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();

    // A strip carries its own lettering.
    if (text.isEmpty() || hasSkinImage (button))
        return;

    g.setFont (juce::Font (14.0f * scale * vosk::getFontScale (button), juce::Font::bold));
    g.setColour (vosk::getTextColour (button, button.findColour (juce::TextButton::textColourOffId)));
    g.drawText (text, button.getLocalBounds(), juce::Justification::centred, true);
}

juce::Font FilmstripLookAndFeel::getPopupMenuFont()
{
    return font;
}

void FilmstripLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    // Shares VoskLookAndFeel's body drawing, with a 1-pixel outline instead of that class's 1.5.
    VoskLookAndFeel::drawComboBoxBody (g, width, height, box, 1.0f);
}

juce::Font FilmstripLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return font.withHeight (font.getHeight() * vosk::getFontScale (box));
}

juce::Label* FilmstripLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label();
    // The label does not take mouse clicks, so they reach the combo box underneath.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void FilmstripLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text sits 5 pixels in from each side and 1 pixel from the top and bottom.
    label.setBounds (5, 1, box.getWidth() - 10, box.getHeight() - 2);
    label.setFont (font);
    label.setJustificationType (justification);
}

juce::Font FilmstripLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font (15.0f * scale * vosk::getFontScale (label), juce::Font::bold);
}

void FilmstripLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The same proportion drives both the skin frame and nothing else; the fallback receives the
    // raw positions instead.
    const auto proportion = linearProportion (x, y, width, height, sliderPos, style);

    if (! getSkinFilmstrip (g, slider, { x, y, width, height }, proportion))
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
}

bool FilmstripLookAndFeel::drawOwnFilmstrip (juce::Graphics& g, int x, int y, int width, int height,
                                             float position, juce::Slider& slider)
{
    // A strip needs at least two frames to show any movement, so a count of 0 or 1 is treated as
    // having no strip.
    if (! filmstrip.isValid() || numFrames <= 1)
        return false;

    const int frameHeight = filmstrip.getHeight() / numFrames;

    // The text box height is removed so that the square frame is centred above the text instead of
    // over it.
    if (slider.getTextBoxPosition() == juce::Slider::TextBoxBelow)
        height -= slider.getTextBoxHeight();

    const int size = juce::jmin (width, height);
    // Truncation, not rounding: with 5 frames, position 0.99 gives (int) 3.96 = 3, so the last
    // frame appears only at exactly 1.
    const int frame = juce::jlimit (0, numFrames - 1, (int) ((float) (numFrames - 1) * position));

    if (size > 0 && frameHeight > 0)
        g.drawImage (filmstrip, x + (width - size) / 2, y + (height - size) / 2, size, size,
                     0, frame * frameHeight, filmstrip.getWidth(), frameHeight, false);

    return true;
}

FilmstripLookAndFeel::KnobGeometry FilmstripLookAndFeel::knobGeometry (int x, int y, int width, int height,
                                                                      float position, float startAngle,
                                                                      float endAngle, const juce::Slider& slider)
{
    // A 4-pixel margin on each side; jmax keeps a tiny area from going negative.
    const auto innerWidth = (float) juce::jmax (width - 8, 0);
    const auto innerHeight = (float) juce::jmax (height - 8, 0);

    KnobGeometry knob;
    knob.radius = juce::jmin (innerWidth, innerHeight) / 2.0f - 2.0f;

    // A radius of 4 or less is set to 0, which drawRotarySlider reads as nothing to draw.
    if (knob.radius <= 4.0f)
    {
        knob.radius = 0.0f;
        return knob;
    }

    knob.centre = { (float) x + 4.0f + innerWidth / 2.0f, (float) y + 4.0f + innerHeight / 2.0f };
    // The stroke is 12% of the radius, with a floor of 2: radius 30 gives 3.6, and radius 10 gives
    // 2.
    knob.thickness = juce::jmax (0.12f * knob.radius, 2.0f);
    knob.angle = startAngle + position * (endAngle - startAngle);
    // A disabled slider dims the value arc, the pointer and the dot, but not the body or the
    // track.
    knob.alpha = slider.isEnabled() ? 1.0f : 0.4f;
    return knob;
}

void FilmstripLookAndFeel::strokeArc (juce::Graphics& g, const KnobGeometry& knob, float from, float to, float thickness)
{
    juce::Path arc;
    // juce measures arc angles clockwise from 12 o'clock, the same convention strokePointer and
    // pointOnArc use with sin and -cos.
    arc.addCentredArc (knob.centre.x, knob.centre.y, knob.radius, knob.radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void FilmstripLookAndFeel::strokePointer (juce::Graphics& g, const KnobGeometry& knob)
{
    // An angle of 0 points straight up as (0, -1), and pi / 2 points right as (1, 0).
    const juce::Point<float> direction { std::sin (knob.angle), -std::cos (knob.angle) };
    juce::Path line;
    line.startNewSubPath (knob.centre + direction * (0.3f * knob.radius));
    line.lineTo (knob.centre + direction * (0.72f * knob.radius));
    g.strokePath (line, juce::PathStrokeType (juce::jmax (0.6f * knob.thickness, 1.6f), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

bool FilmstripLookAndFeel::drawKnobFilmstrip (juce::Graphics& g, int x, int y, int width, int height,
                                              float position, juce::Slider& slider)
{
    // The skin strip wins when it loads; the own strip is tried only when it does not, because of
    // the short-circuit.
    return getSkinFilmstrip (g, slider, { x, y, width, height }, position)
           || drawOwnFilmstrip (g, x, y, width, height, position, slider);
}

juce::Point<float> FilmstripLookAndFeel::KnobGeometry::pointOnArc() const
{
    return centre + juce::Point<float> { std::sin (angle), -std::cos (angle) } * radius;
}

void FilmstripLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float position, float startAngle, float endAngle, juce::Slider& slider)
{
    if (drawKnobFilmstrip (g, x, y, width, height, position, slider))
        return;

    const auto knob = knobGeometry (x, y, width, height, position, startAngle, endAngle, slider);

    if (knob.radius <= 0.0f)
        return;

    const auto r = knob.radius;

    g.setColour (knobBodyColour);
    // The body has a diameter of 1.56r, so its edge lies at 0.78r, inside the arc and past the tip
    // of the pointer at 0.72r.
    g.fillEllipse (juce::Rectangle<float> (1.56f * r, 1.56f * r).withCentre (knob.centre));

    g.setColour (arcTrackColour);
    // The full track is drawn first, so the value arc from startAngle to the current angle paints
    // over it.
    strokeArc (g, knob, startAngle, endAngle, knob.thickness);

    g.setColour (valueArcColour.withMultipliedAlpha (knob.alpha));
    strokeArc (g, knob, startAngle, knob.angle, knob.thickness);

    g.setColour (pointerColour.withMultipliedAlpha (knob.alpha));
    strokePointer (g, knob);

    g.setColour (valueArcColour.withMultipliedAlpha (0.85f * knob.alpha));
    // A small dot marks where the value arc ends, slightly more transparent than the arc.
    g.fillEllipse (juce::Rectangle<float> (4.4f, 4.4f).withCentre (knob.pointOnArc()));
}
