/*
 * Renders every GLBackground animation type into one grid image with a caption under each cell.
 * The options are checked first, and out-of-range values return an invalid image before anything
 * is allocated. Each type gets a fresh GLBackground whose timer is stopped, so the frames are
 * stepped by hand. Each frame is painted into a scratch image, which is then drawn into the type's
 * cell with a caption strip below it. sheetCellBounds is the one layout rule: the renderer uses it
 * to place cells, and the tests use it to find them again.
 */
#include "AnimationSheet.h"

#include "framework/anim/GLBackground.h"

namespace sombrel::animations
{
namespace
{
// These limits match the ranges the command line accepts. They bound the sheet's size and the
// render time before any image is created.
constexpr int maxCellSide = 2000;
constexpr int maxFrames = 100000;
const juce::Colour sheetColour (0xff101216);

// Ceiling division, so a part-filled last row still counts: 69 types in 10 columns give (69 + 9) /
// 10 = 7 rows.
int rowsFor (const SheetOptions& options)
{
    return (GLBackground::numAnimTypes + options.columns - 1) / options.columns;
}
} // namespace

juce::Rectangle<int> sheetCellBounds (const SheetOptions& options, int animType)
{
    // Types are laid out row-major. With 10 columns, type 23 lands in column 3, row 2, at y = 2 ×
    // (cellHeight + captionHeight). The returned rectangle covers the cell only, and the caption
    // lies directly below it.
    const int col = animType % options.columns, row = animType / options.columns;
    return { col * options.cellWidth, row * (options.cellHeight + captionHeight), options.cellWidth, options.cellHeight };
}

juce::Image renderAnimationSheet (const SheetOptions& options)
{
    // Every option is validated here, so the later divisions and the image sizes only ever see a
    // column count from 1 to numAnimTypes and sides from 1 to 2000.
    if (options.cellWidth < 1 || options.cellHeight < 1 || options.cellWidth > maxCellSide
        || options.cellHeight > maxCellSide || options.frames < 0 || options.frames > maxFrames
        || options.columns < 1 || options.columns > GLBackground::numAnimTypes)
        return {};

    juce::Image sheet (juce::Image::ARGB, options.columns * options.cellWidth,
                       rowsFor (options) * (options.cellHeight + captionHeight), true);
    juce::Graphics g (sheet);
    g.fillAll (sheetColour);
    g.setFont (juce::Font (12.0f));

    // A single scratch image is reused for every type and frame instead of drawing straight onto
    // the sheet.
    juce::Image cell (juce::Image::ARGB, options.cellWidth, options.cellHeight, true);

    for (int type = 0; type < GLBackground::numAnimTypes; ++type)
    {
        GLBackground animation;
        animation.stopTimer(); // frames are stepped here, not by the message loop
        animation.setSize (options.cellWidth, options.cellHeight);
        animation.animType = type;

        // With no frames asked for, the cell shows the very first paint.
        for (int frame = 0; frame < std::max (1, options.frames); ++frame)
        {
            // The loop always runs at least once. With frames 0 it paints once without ticking.
            // With frames 90 it runs 90 tick-and-paint rounds, and only the last paint is kept in
            // the cell.
            if (options.frames > 0)
                animation.timerCallback();

            // The cell is cleared before each paint so that transparent areas of a frame do not
            // keep pixels from the previous frame or the previous type.
            cell.clear (cell.getBounds());
            juce::Graphics cg (cell);
            animation.paint (cg);
        }

        const auto bounds = sheetCellBounds (options, type);
        g.drawImageAt (cell, bounds.getX(), bounds.getY());
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        // The caption sits in the captionHeight strip starting at the cell's bottom edge, inset 4
        // pixels on each side. The last argument shortens a name that is too long with an
        // ellipsis.
        g.drawText (juce::String (type) + " " + animTypeNames[(size_t) type],
                    bounds.getX() + 4, bounds.getBottom(), bounds.getWidth() - 8, captionHeight,
                    juce::Justification::centredLeft, true);
    }

    return sheet;
}
} // namespace sombrel::animations
