/*
 * Draws the button entirely from one half of a two-frame image, leaving paintButton empty.
 * setFilmstrip decides the layout once from the image's shape, and paintOverChildren picks the
 * half from the toggle state, or from the press for a non-toggling button.
 */
#include "framework/skin/FilmstripButton.h"

void FilmstripButton::setFilmstrip (const juce::Image& image)
{
    filmstrip = image;
    const auto width = (float) image.getWidth();
    const auto height = (float) image.getHeight();
    // The 1.5 ratio decides the layout: a 200x60 image is side by side, 60x200 is stacked, and
    // 100x80 is neither, so it is never drawn.
    sideBySide = width > 1.5f * height;
    stacked = height > 1.5f * width;

    if (sideBySide || stacked)
    {
        setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    }

    repaint();
}

void FilmstripButton::paintOverChildren (juce::Graphics& g)
{
    if (! filmstrip.isValid() || ! (sideBySide || stacked))
        return;

    const bool on = getClickingTogglesState() ? getToggleState() : isDown();
    const int frameWidth = sideBySide ? filmstrip.getWidth() / 2 : filmstrip.getWidth();
    const int frameHeight = stacked ? filmstrip.getHeight() / 2 : filmstrip.getHeight();
    const int sourceX = sideBySide && on ? frameWidth : 0;
    const int sourceY = stacked && on ? frameHeight : 0;

    g.drawImage (filmstrip, 0, 0, getWidth(), getHeight(), sourceX, sourceY, frameWidth, frameHeight, false);
}
