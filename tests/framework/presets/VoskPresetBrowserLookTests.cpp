/*
 * Checks the preset browser's look: where each child component sits at 900 wide and at double
 * size, which theme colour each component takes, and what is painted for the bars, the divider,
 * the list rows and the buttons. The fixture adds helpers that fetch a theme colour by role index
 * and paint either the whole browser or one list row into an image. The free helpers then count
 * exact colour matches or measure how far two colours differ. Painted-pixel checks compare against
 * the colours the browser itself reports, so they hold under whichever theme is set.
 */
#include "framework/presets/PresetBrowserFixture.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Role = int;

namespace role
{
// Indexes passed to getThemeColour, named after where the tests expect each colour to appear.
constexpr Role body = 0, listBackground = 1, bar = 2, line = 3, text = 4, caption = 5, selection = 6,
               selectedText = 7, button = 8, buttonText = 9, accent = 10, specialRow = 11;
}

struct PresetBrowserLookTest : testsupport::PresetBrowserFixture
{
    // Checks compare against this rather than fixed values, so they hold under any theme.
    juce::Colour c (Role role) const { return browser.getThemeColour (role); }

    juce::Image renderBrowser()
    {
        browser.setVisible (true);
        return testsupport::render (browser);
    }

    // Paints one folder row straight through the list model into a cleared ARGB image, so any
    // pixel the row leaves unpainted reads as transparent black. The 442 × 28 default matches the
    // folder list's width and row height at 900 wide.
    juce::Image folderRowImage (int row, bool selected, int width = 442, int height = 28)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        browser.folderModel->paintListBoxItem (row, g, width, height, selected);
        return image;
    }

    // Same as folderRowImage, but painted through the preset list's model.
    juce::Image presetRowImage (int row, bool selected, int width = 442, int height = 28)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        browser.presetModel->paintListBoxItem (row, g, width, height, selected);
        return image;
    }
};

// A pixel only counts when all four channels match. Edges that blend into the background do not
// match, so a non-zero count shows that some solid area was drawn in that colour.
int countExactly (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;

    return count;
}

// Sums the absolute red, green and blue differences and ignores alpha, e.g. (10,20,30) against
// (13,18,30) gives 3 + 2 + 0 = 5.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

TEST_F (PresetBrowserLookTest, LayoutAt900AndAtDoubleSize)
{
    writeTree();

    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // Expected bounds at scale 1, each given as x, y, width, height.
    const Case at900[] = { { &browser.titleLabel, { 10, 7, 110, 26 } },
                           { &browser.closeXButton, { 872, 8, 24, 24 } },
                           { &browser.themeButtons[0], { 139, 9, 22, 22 } },
                           { &browser.themeButtons[4], { 247, 9, 22, 22 } },
                           { &browser.closeButton, { 716, 562, 176, 30 } },
                           { &browser.openFolderButton, { 8, 562, 173, 30 } },
                           { &browser.folderList, { 4, 68, 442, 384 } },
                           { &browser.presetList, { 454, 68, 442, 448 } },
                           { &browser.foldersLabel, { 10, 44, 430, 18 } },
                           { &browser.addFolderButton, { 6, 456, 146, 28 } },
                           { &browser.installExpansionButton, { 6, 516, 438, 36 } },
                           { &browser.loadButton, { 456, 520, 87, 32 } } };

    // The streamed name and bounds show which component failed.
    for (const auto& c : at900)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName() << " " << c.bounds.toString();

    EXPECT_EQ (browser.folderList.getRowHeight(), 28);
    EXPECT_EQ (browser.presetList.getRowHeight(), 28);
    EXPECT_FLOAT_EQ (browser.titleLabel.getFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (browser.foldersLabel.getFont().getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (browser.presetsLabel.getFont().getHeight(), 11.0f);

    // Doubling both sides makes the UI scale 2. The close button's 872, 8, 24, 24 becomes 1744,
    // 16, 48, 48, and the folder list's top moves from 68 to 136.
    browser.setSize (1800, 1200);
    EXPECT_FLOAT_EQ (browser.getUiScale(), 2.0f);
    EXPECT_EQ (browser.closeXButton.getBounds(), juce::Rectangle<int> (1744, 16, 48, 48));
    EXPECT_EQ (browser.folderList.getY(), 80 + 52 + 4);
    // Rows double from 28 to 56.
    EXPECT_EQ (browser.folderList.getRowHeight(), 56);

    // Width and height are packed into one number, 46 × 100 + 46 = 4646, so a single check covers
    // both. At this scale the theme buttons are 46 square, not twice 22.
    for (auto& themeButton : browser.themeButtons)
        EXPECT_EQ (themeButton.getBounds().getWidth() * 100 + themeButton.getBounds().getHeight(), 46 * 100 + 46);

    // (80 − 46) / 2 = 17 centres the 46-pixel buttons in the 80-pixel top bar.
    EXPECT_EQ (browser.themeButtons[0].getY(), (80 - 46) / 2);
    EXPECT_FLOAT_EQ (browser.titleLabel.getFont().getHeight(), 32.0f);
    EXPECT_FLOAT_EQ (browser.foldersLabel.getFont().getHeight(), 22.0f);
}

TEST_F (PresetBrowserLookTest, ThemesRecolourEveryComponentButTheThemeButtons)
{
    // Theme 1 is the default.
    EXPECT_EQ (browser.getTheme(), 1);
    EXPECT_EQ (c (role::body), juce::Colour (0xff14101e));

    browser.setTheme (4);
    EXPECT_EQ (c (role::body), juce::Colour (0xff080c0f));
    EXPECT_EQ (browser.loadButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff7df0e0));
    EXPECT_EQ (browser.loadButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff090d10));

    // An unknown theme keeps the colours it had.
    browser.setTheme (7);
    EXPECT_EQ (c (role::body), juce::Colour (0xff080c0f));
    EXPECT_EQ (browser.loadButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff7df0e0));

    // Clicking a theme button has the same effect as setTheme with that button's index.
    browser.themeButtons[3].onClick();
    EXPECT_EQ (c (role::body), juce::Colour (0xfff2f5f0));
    EXPECT_EQ (browser.addFolderButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff2a5a2a));

    // The fixed colour of each theme button, checked under all five themes below.
    const juce::uint32 themeButtonColours[] = { 0xffc87832, 0xff8855dd, 0xff2a9aaa, 0xff2e8a3e, 0xff7df0e0 };

    // Under every theme, each component's colours must equal the role colours the browser reports,
    // and every button shares the browser's look-and-feel.
    for (int theme = 0; theme < 5; ++theme)
    {
        SCOPED_TRACE (theme);
        browser.themeButtons[(size_t) theme].onClick();
        EXPECT_EQ (browser.getTheme(), theme);

        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (browser.themeButtons[i].findColour (juce::TextButton::buttonColourId), juce::Colour (themeButtonColours[i]));
            EXPECT_EQ (browser.themeButtons[i].findColour (juce::TextButton::textColourOffId), juce::Colours::white);
            EXPECT_EQ (&browser.themeButtons[i].getLookAndFeel(), &browser.lookAndFeel);
        }

        EXPECT_EQ (browser.titleLabel.findColour (juce::Label::textColourId), c (role::text));
        EXPECT_EQ (browser.foldersLabel.findColour (juce::Label::textColourId), c (role::caption));
        EXPECT_EQ (browser.presetsLabel.findColour (juce::Label::textColourId), c (role::caption));
        EXPECT_EQ (browser.folderList.findColour (juce::ListBox::backgroundColourId), c (role::listBackground));
        EXPECT_EQ (browser.presetList.findColour (juce::ListBox::backgroundColourId), c (role::listBackground));
        EXPECT_EQ (browser.closeXButton.findColour (juce::TextButton::buttonColourId), c (role::bar));
        EXPECT_EQ (browser.closeXButton.findColour (juce::TextButton::textColourOffId), c (role::caption));
        EXPECT_EQ (browser.closeButton.findColour (juce::TextButton::buttonColourId), c (role::accent));
        EXPECT_EQ (browser.closeButton.findColour (juce::TextButton::textColourOffId), c (role::selectedText));
        // The load button's text takes the bar colour, unlike the plain buttons.
        EXPECT_EQ (browser.loadButton.findColour (juce::TextButton::textColourOffId), c (role::bar));

        // These fourteen buttons all take the button and button-text roles.
        for (auto* normal : { &browser.addFolderButton, &browser.renameFolderButton, &browser.deleteFolderButton,
                              &browser.exportButton, &browser.importButton, &browser.installExpansionButton,
                              &browser.saveButton, &browser.renamePresetButton, &browser.replaceButton,
                              &browser.deletePresetButton, &browser.openFolderButton, &browser.moveFolderButton,
                              &browser.backupButton, &browser.restoreButton })
        {
            EXPECT_EQ (normal->findColour (juce::TextButton::buttonColourId), c (role::button));
            EXPECT_EQ (normal->findColour (juce::TextButton::textColourOffId), c (role::buttonText));
            EXPECT_EQ (&normal->getLookAndFeel(), &browser.lookAndFeel);
        }
    }
}

TEST_F (PresetBrowserLookTest, PaintsBarsLinesAndBody)
{
    writeTree();
    browser.setTheme (4);

    // At 900 wide the top bar covers y 0 to 39, its line is row 40 and the body starts at 41. Near
    // the bottom, y 554 is line and 558 is bar.
    auto image = renderBrowser();
    EXPECT_EQ (image.getPixelAt (300, 20), c (role::bar));
    EXPECT_EQ (image.getPixelAt (300, 39), c (role::bar));
    EXPECT_EQ (image.getPixelAt (300, 40), c (role::line));
    EXPECT_EQ (image.getPixelAt (300, 41), c (role::body));
    EXPECT_EQ (image.getPixelAt (450, 558), c (role::bar));
    EXPECT_EQ (image.getPixelAt (450, 554), c (role::line));

    // The column divider: a 1-pixel line between the two lists.
    for (int y : { 100, 300, 500 })
        EXPECT_LE (channelDistance (image.getPixelAt (450, y), c (role::line)), 12) << y;

    // Rounded outer corners: the very corner pixel is not the bar's colour.
    EXPECT_NE (image.getPixelAt (0, 0), c (role::bar));

    // At double size the top line sits at y 80 and the body is reached by y 82.
    browser.setSize (1800, 1200);
    image = renderBrowser();
    EXPECT_EQ (image.getPixelAt (600, 60), c (role::bar));
    EXPECT_EQ (image.getPixelAt (600, 80), c (role::line));
    EXPECT_EQ (image.getPixelAt (600, 82), c (role::body));
}

TEST_F (PresetBrowserLookTest, FactoryRowDrawsAPadlockWhereTheFontHasNoGlyph)
{
    writeTree();
    browser.setTheme (4);

    const int row = folderRow ("Factory");
    // The Factory row's text starts with the lock prefix; the pixel checks below show how it is
    // drawn.
    ASSERT_TRUE (browser.getFolderRowText (row).startsWith (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x94\x92"))));

    // The padlock's body is solid where a missing-glyph box would be hollow.
    const auto image = folderRowImage (row, false);
    // The sampled pixels lie just right of the row's indent, where the prefix is drawn, and must
    // be exactly the text colour.
    const int indent = browser.getFolderRowIndent (row);
    EXPECT_EQ (image.getPixelAt (indent + 4, 17), c (role::text));
    EXPECT_EQ (image.getPixelAt (indent + 5, 16), c (role::text));
}

TEST_F (PresetBrowserLookTest, RowsFillProtectedFoldersAndTheSelection)
{
    writeTree();
    browser.setTheme (4);

    struct Case
    {
        juce::String key;
        bool selected;
        juce::Colour fill;
    };

    // Factory and pack rows get the special fill, while root and ordinary folders stay unfilled.
    // Selection replaces the special fill.
    const Case cases[] = { { "Factory", false, c (role::specialRow) },
                           { "Expansions/Pack One", false, c (role::specialRow) },
                           { "", false, juce::Colours::transparentBlack },
                           { "User", false, juce::Colours::transparentBlack },
                           { "Keys", false, juce::Colours::transparentBlack },
                           { "User", true, c (role::selection) },
                           { "Factory", true, c (role::selection) } };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.key + (row.selected ? " selected" : ""));
        // folderRow maps a folder key to its row index.
        const auto image = folderRowImage (folderRow (row.key), row.selected);

        // Right of the text, which stops 6 pixels short of the edge.
        EXPECT_EQ (image.getPixelAt (439, 2), row.fill);
        // y 2 and y 25 lie near the top and bottom of the 28-pixel row, so the fill must cover its
        // full height.
        EXPECT_EQ (image.getPixelAt (439, 25), row.fill);
        // Text is drawn in the selected-text colour on a selected row and in the text colour
        // otherwise.
        EXPECT_GT (countExactly (image, row.selected ? c (role::selectedText) : c (role::text)), 0);
    }

    // Preset rows: no fill unless selected; factory and pack names in the button-text colour.
    select ("Factory");
    // Bell is a Factory preset, so its name uses the button-text colour.
    auto image = presetRowImage (presetRow ("Bell"), false);
    EXPECT_EQ (image.getPixelAt (439, 2), juce::Colours::transparentBlack);
    EXPECT_GT (countExactly (image, c (role::buttonText)), 0);

    // Once selected, the row fills with the selection colour and the name moves entirely to the
    // selected-text colour.
    image = presetRowImage (presetRow ("Bell"), true);
    EXPECT_EQ (image.getPixelAt (439, 2), c (role::selection));
    EXPECT_GT (countExactly (image, c (role::selectedText)), 0);
    EXPECT_EQ (countExactly (image, c (role::buttonText)), 0);

    select ("User");
    // A user preset's name uses the ordinary text colour.
    image = presetRowImage (presetRow ("Mine"), false);
    EXPECT_GT (countExactly (image, c (role::text)), 0);
    EXPECT_EQ (countExactly (image, c (role::buttonText)), 0);
}

TEST_F (PresetBrowserLookTest, PressedButtonsAreBrighterThanHoveredOnesThanResting)
{
    browser.setTheme (4);
    auto& lnf = browser.lookAndFeel;
    auto& target = browser.saveButton;

    // Draws only the button background for the given states and samples the top-centre pixel, at
    // width / 2 and y 3, away from the rounded corners.
    const auto centreOf = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, target.getWidth(), target.getHeight(), true);
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, target, c (role::button), highlighted, down);
        return image.getPixelAt (target.getWidth() / 2, 3);
    };

    const auto resting = centreOf (false, false);
    const auto highlighted = centreOf (true, false);
    const auto down = centreOf (true, true);

    // At rest the background is the button colour unchanged; hovering and then pressing must each
    // raise the perceived brightness.
    EXPECT_EQ (resting, c (role::button));
    EXPECT_GT (highlighted.getPerceivedBrightness(), resting.getPerceivedBrightness());
    EXPECT_GT (down.getPerceivedBrightness(), highlighted.getPerceivedBrightness());

    // Corners are rounded by 5 × scale: the corner pixel stays clear.
    juce::Image corner (juce::Image::ARGB, target.getWidth(), target.getHeight(), true);
    juce::Graphics g (corner);
    lnf.drawButtonBackground (g, target, c (role::button), false, false);
    EXPECT_EQ (corner.getPixelAt (0, 0).getAlpha(), 0);
}
