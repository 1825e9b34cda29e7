// The browser's colours, fonts and drawing.
#include "framework/presets/VoskPresetBrowser.h"

namespace
{
// body, list, bar, line, text, caption, selection, selected text, button, button text, accent, special row
constexpr juce::uint32 themeTable[5][12] = {
    { 0xff1a1410, 0xff221c14, 0xff0e0a08, 0xff5a3a18, 0xfff0e0c0, 0xff907050, 0xffc87832, 0xffffffff, 0xff2a1e0e, 0xffd4a060, 0xffc87832, 0xff100c08 },
    { 0xff14101e, 0xff1c1628, 0xff0e0a16, 0xff3a2858, 0xffe8e0f0, 0xff7060a0, 0xff5533aa, 0xffffffff, 0xff241c38, 0xffaa88ee, 0xff8855dd, 0xff0e0a16 },
    { 0xff0e1618, 0xff141e22, 0xff080e10, 0xff1e4048, 0xffd8eef0, 0xff508090, 0xff1e7888, 0xffffffff, 0xff102028, 0xff60c0d0, 0xff2a9aaa, 0xff080e10 },
    { 0xfff2f5f0, 0xffe6ece4, 0xffd4ddd2, 0xffaabba8, 0xff1c2a1c, 0xff587058, 0xff3a9a4a, 0xffffffff, 0xffdce8da, 0xff2a5a2a, 0xff2e8a3e, 0xffccd8ca },
    { 0xff080c0f, 0xff0d1114, 0xff090d10, 0xff263139, 0xffe8edee, 0xff849094, 0xff18383a, 0xffffffff, 0xff11181c, 0xff7df0e0, 0xff7df0e0, 0xff0a1215 },
};

// Each role names one column of themeTable and is used as an index into themeColours, so its order
// must match the table's column order.
enum Role
{
    body, listBackground, bar, line, text, caption, selection, selectedText, button, buttonText, accent, specialRow
};

// Corner radius in unscaled pixels; every use multiplies it by uiScale so the outline grows with
// the interface.
constexpr float cornerSize = 8.0f;
} // namespace

// The list rows read themeColours directly when they paint, so repainting both lists after
// applyTheme is enough to recolour them.
void VoskPresetBrowser::setTheme (int index)
{
    themeIndex = index;
    loadThemeColours();
    applyTheme();
    folderList.repaint();
    presetList.repaint();
    repaint();
}

void VoskPresetBrowser::loadThemeColours()
{
    // An index outside 0 to 4 keeps the previous colours, although themeIndex has already taken
    // the new value in setTheme.
    if (! juce::isPositiveAndBelow (themeIndex, 5))
        return;

    for (size_t role = 0; role < themeColours.size(); ++role)
        themeColours[role] = juce::Colour (themeTable[themeIndex][role]);
}

void VoskPresetBrowser::applyTheme()
{
    // Reads themeColours at call time, so applyTheme must run after loadThemeColours or it applies
    // the old theme.
    const auto c = [this] (Role role) { return themeColours[(size_t) role]; };

    titleLabel.setColour (juce::Label::textColourId, c (text));
    foldersLabel.setColour (juce::Label::textColourId, c (caption));
    presetsLabel.setColour (juce::Label::textColourId, c (caption));

    folderList.setColour (juce::ListBox::backgroundColourId, c (listBackground));
    presetList.setColour (juce::ListBox::backgroundColourId, c (listBackground));

    // Installs the browser's RoundedLnF and sets the two colour ids that its drawButtonBackground
    // and drawButtonText read back when the button paints.
    const auto paintButton = [this] (juce::TextButton& b, juce::Colour background, juce::Colour textColour)
    {
        b.setLookAndFeel (&lookAndFeel);
        b.setColour (juce::TextButton::buttonColourId, background);
        b.setColour (juce::TextButton::textColourOffId, textColour);
    };

    // The close cross takes the bar colour as its background, so it sits flush with the header
    // bar.
    paintButton (closeXButton, c (bar), c (caption));

    for (auto* b : { &addFolderButton, &renameFolderButton, &deleteFolderButton, &exportButton, &importButton,
                     &installExpansionButton, &saveButton, &renamePresetButton, &replaceButton, &deletePresetButton,
                     &openFolderButton, &moveFolderButton, &backupButton, &restoreButton })
        paintButton (*b, c (button), c (buttonText));

    // Load and close get the accent colour so they stand out from the ordinary buttons in the loop
    // above.
    paintButton (loadButton, c (accent), c (bar));
    paintButton (closeButton, c (accent), c (selectedText));

    // Labels need new fonts here; the buttons only repaint, because drawButtonText chooses its
    // font each time it draws.
    updateFonts();
}

juce::Font VoskPresetBrowser::makeFont (float size, int styleFlags) const
{
    // A custom typeface ignores styleFlags and only takes the scaled height; for example, 16 at
    // uiScale 1.5 gives a 24 pixel font.
    if (customTypeface != nullptr)
        return juce::Font (customTypeface).withHeight (size * uiScale);

    return juce::Font ("Courier New", size * uiScale, styleFlags);
}

void VoskPresetBrowser::updateFonts()
{
    titleLabel.setFont (makeFont (16.0f, juce::Font::bold));
    foldersLabel.setFont (makeFont (11.0f, juce::Font::bold));
    presetsLabel.setFont (makeFont (11.0f, juce::Font::bold));

    for (auto* b : { &addFolderButton, &renameFolderButton, &deleteFolderButton, &exportButton, &importButton,
                     &installExpansionButton, &loadButton, &saveButton, &renamePresetButton, &replaceButton,
                     &deletePresetButton, &openFolderButton, &moveFolderButton, &backupButton, &restoreButton, &closeButton })
        b->repaint();
}

void VoskPresetBrowser::setCustomTypeface (juce::Typeface::Ptr typeface)
{
    // The list rows and buttons build their fonts while painting, so after updating the labels a
    // repaint is all they need.
    customTypeface = std::move (typeface);
    updateFonts();
    folderList.repaint();
    presetList.repaint();
    repaint();
}

void VoskPresetBrowser::paint (juce::Graphics& g)
{
    // The layout has a header 40*s tall and a footer 46*s tall over a rounded body; for example,
    // at s = 1 and h = 500 the footer spans 454 to 500.
    const auto s = uiScale;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto c = [this] (Role role) { return themeColours[(size_t) role]; };

    g.setColour (c (body));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize * s);

    g.setColour (c (bar));
    juce::Path header;
    // Only the top two corners are rounded, so the header follows the body's outline without
    // covering its rounded corners.
    header.addRoundedRectangle (0.0f, 0.0f, w, 40.0f * s, cornerSize * s, cornerSize * s, true, true, false, false);
    g.fillPath (header);

    juce::Path footer;
    // Only the bottom two corners are rounded, which mirrors the header.
    footer.addRoundedRectangle (0.0f, h - 46.0f * s, w, 46.0f * s, cornerSize * s, cornerSize * s, false, false, true, true);
    g.fillPath (footer);

    g.setColour (c (line));
    g.drawHorizontalLine (juce::roundToInt (40.0f * s), 0.0f, w);
    g.drawHorizontalLine (juce::roundToInt (h - 46.0f * s), 0.0f, w);
    // The divider runs at half width from one pixel below the header line to one pixel above the
    // footer line, 41 to 453 in the example above.
    g.drawVerticalLine (getWidth() / 2, 40.0f * s + 1.0f, h - 46.0f * s - 1.0f);

    // The outline is inset half a pixel so the 1 pixel stroke lies inside the bounds; jmax keeps
    // the size from going negative on a tiny component.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), cornerSize * s, 1.0f);
}

namespace
{
    // A small padlock: a filled body under an open-bottomed shackle.
    void drawPadlock (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // The body takes the lower 55 percent while the shackle spans the top 60 percent; the 5
        // percent overlap makes the shackle's legs meet the body.
        const auto body = area.withTrimmedTop (area.getHeight() * 0.45f);
        g.fillRoundedRectangle (body, body.getHeight() * 0.15f);

        // The shackle is narrowed by 18 percent of the width on each side, so it stays inside the
        // body's edges.
        const auto shackle = area.withHeight (area.getHeight() * 0.6f).reduced (area.getWidth() * 0.18f, 0.0f);
        juce::Path arc;
        arc.startNewSubPath (shackle.getX(), shackle.getBottom());
        arc.lineTo (shackle.getX(), shackle.getY() + shackle.getWidth() * 0.5f);
        // In JUCE, angles run clockwise from twelve o'clock, so the span from minus half pi to
        // half pi is the upper semicircle, joining the left leg to the right one.
        arc.addArc (shackle.getX(), shackle.getY(), shackle.getWidth(), shackle.getWidth(),
                    -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, false);
        arc.lineTo (shackle.getRight(), shackle.getBottom());
        // The stroke is 16 percent of the width, never thinner than 1 pixel.
        g.strokePath (arc, juce::PathStrokeType (juce::jmax (1.0f, area.getWidth() * 0.16f)));
    }
}

void VoskPresetBrowser::FolderModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Nothing is drawn for a row outside folderKeys.
    if (! juce::isPositiveAndBelow (row, browser.folderKeys.size()))
        return;

    const auto& key = browser.folderKeys[row];
    const auto c = [this] (Role role) { return browser.themeColours[(size_t) role]; };

    // Selection wins over the special-row tint that marks Factory and Expansions folders.
    if (selected)
        g.fillAll (c (selection));
    else if (key == "Factory" || key.startsWith ("Expansions"))
        g.fillAll (c (specialRow));

    g.setColour (selected ? c (selectedText) : c (text));
    g.setFont (browser.makeFont (14.0f, juce::Font::bold));

    auto indent = browser.getFolderRowIndent (row);
    auto text = browser.getFolderRowText (row);

    // The bundled typeface has no padlock glyph, and JUCE would draw its empty box:
    // draw the padlock as a picture in its place.
    const juce::String padlock (juce::CharPointer_UTF8 ("\xf0\x9f\x94\x92"));
    if (text.startsWith (padlock))
    {
        // Example: a height of 30 gives side 12.6, top 8.7 and a 10.08 pixel wide padlock; the
        // indent then grows by round(14.49), which is 14.
        const auto side = (float) height * 0.42f;
        const auto top = ((float) height - side) * 0.5f;
        drawPadlock (g, { (float) indent, top, side * 0.8f, side });
        indent += juce::roundToInt (side * 0.8f + side * 0.35f);
        // Drops the glyph and the spaces after it, so the text starts just past the drawn padlock.
        text = text.substring (padlock.length()).trimStart();
    }

    // The width keeps a 6 pixel right margin, and the final true puts an ellipsis on text that
    // does not fit.
    g.drawText (text, indent, 0, width - indent - 6, height, juce::Justification::centredLeft, true);
}

void VoskPresetBrowser::PresetModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Nothing is drawn for a row outside folderPresets.
    if (! juce::isPositiveAndBelow (row, browser.folderPresets.size()))
        return;

    const auto& preset = browser.folderPresets.getReference (row);
    const auto c = [this] (Role role) { return browser.themeColours[(size_t) role]; };

    if (selected)
    {
        g.fillAll (c (selection));
        g.setColour (c (selectedText));
    }
    else
    {
        // Factory and expansion presets use the button text colour, which sets them apart from the
        // user's own presets.
        g.setColour (preset.isFactory || preset.isExpansion ? c (buttonText) : c (text));
    }

    g.setFont (browser.makeFont (14.0f, juce::Font::bold));

    const auto s = browser.uiScale;
    // The text starts 12*s in and is 16*s narrower than the row, which leaves a 4*s right margin.
    g.drawText (preset.name, juce::roundToInt (12.0f * s), 0, width - juce::roundToInt (16.0f * s), height,
                juce::Justification::centredLeft, true);
}

void VoskPresetBrowser::RoundedLnF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                                                          bool highlighted, bool down)
{
    auto colour = backgroundColour;

    // A pressed button brightens more than a hovered one, by 0.15 against 0.08.
    if (down)
        colour = colour.brighter (0.15f);
    else if (highlighted)
        colour = colour.brighter (0.08f);

    const auto bounds = b.getLocalBounds().toFloat();
    g.setColour (colour);
    // The fill is inset half a pixel like the browser outline; the radius is 5 scaled by the
    // owner's uiScale, or by 1 when no owner is set.
    g.fillRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                            juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f),
                            5.0f * (owner != nullptr ? owner->uiScale : 1.0f));
}

void VoskPresetBrowser::RoundedLnF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // The text-off colour is used in every state, since the two ignored flags never change it.
    g.setColour (b.findColour (juce::TextButton::textColourOffId));

    // Without an owner the font is a plain unscaled 12; otherwise it follows makeFont's choice of
    // typeface, but always at size 12 and plain.
    if (owner == nullptr)
        g.setFont (juce::Font (12.0f));
    else if (owner->customTypeface != nullptr)
        g.setFont (juce::Font (owner->customTypeface).withHeight (12.0f * owner->uiScale));
    else
        g.setFont (juce::Font ("Courier New", 12.0f * owner->uiScale, juce::Font::plain));

    const auto area = b.getLocalBounds();
    // Leaves 3 pixels at each side and 1 at top and bottom, and allows at most one line, so a long
    // label is squeezed or shortened to fit.
    g.drawFittedText (b.getButtonText(),
                      area.getX() + 3, area.getY() + 1,
                      juce::jmax (0, area.getWidth() - 6), juce::jmax (0, area.getHeight() - 2),
                      juce::Justification::centred, 1);
}
