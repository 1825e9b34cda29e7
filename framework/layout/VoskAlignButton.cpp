/*
 * Draws an alignment button: a rounded background that darkens while pressed, and an accent
 * outline that brightens when highlighted. A pictogram is chosen by mode: a guide line with two
 * bars for the align and centre modes, or three bars for the distribute modes.
 */
#include "framework/layout/VoskAlignButton.h"

namespace vosk
{
namespace
{
const juce::Colour accent (0xff35e0c0);
const juce::Colour barColour (0xffd5dcde);
} // namespace

VoskAlignButton::VoskAlignButton() : juce::Button ({}) {}

VoskAlignButton::~VoskAlignButton() = default;

void VoskAlignButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (down ? 0xff2c3a44 : 0xff1e2a30));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (accent.withAlpha (highlighted ? 1.0f : 0.65f));
    // The outline is inset by half a pixel so its 1-pixel stroke stays inside the bounds; jmax
    // keeps the size non-negative on tiny buttons.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                            juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 3.0f, 1.0f);

    // Only the pictogram fades while there is nothing to align.
    const float opacity = isEnabled() ? 1.0f : 0.4f;

    // The pictogram sits 5 pixels inside the edges: a 30×30 button gives W = H = 20, so the
    // left-aligned bars are 15.6 and 9 pixels long.
    const float L = bounds.getX() + 5.0f, T = bounds.getY() + 5.0f;
    const float W = juce::jmax (0.0f, bounds.getWidth() - 10.0f);
    const float H = juce::jmax (0.0f, bounds.getHeight() - 10.0f);
    const float cx = L + W / 2.0f, cy = T + H / 2.0f, R = L + W, B = T + H;

    const auto guide = [&] (float x1, float y1, float x2, float y2)
    {
        g.setColour (accent.withMultipliedAlpha (opacity));
        g.drawLine (x1, y1, x2, y2, 1.5f);
    };

    const auto bar = [&] (float x, float y, float w, float h)
    {
        g.setColour (barColour.withMultipliedAlpha (opacity));
        g.fillRect (x, y, w, h);
    };

    switch (mode)
    {
        case alignLeft:
            guide (L, T, L, B);
            bar (L, T + 0.12f * H, 0.78f * W, 0.24f * H);
            bar (L, T + 0.55f * H, 0.45f * W, 0.24f * H);
            break;
        case centreHorizontally:
            guide (cx, T, cx, B);
            // The offsets are half of each bar's length (0.39 of 0.78, 0.225 of 0.45), so both
            // bars are centred on cx.
            bar (cx - 0.39f * W, T + 0.12f * H, 0.78f * W, 0.24f * H);
            bar (cx - 0.225f * W, T + 0.55f * H, 0.45f * W, 0.24f * H);
            break;
        case alignRight:
            guide (R, T, R, B);
            bar (R - 0.78f * W, T + 0.12f * H, 0.78f * W, 0.24f * H);
            bar (R - 0.45f * W, T + 0.55f * H, 0.45f * W, 0.24f * H);
            break;
        case alignTop:
            guide (L, T, R, T);
            bar (L + 0.12f * W, T, 0.24f * W, 0.78f * H);
            bar (L + 0.55f * W, T, 0.24f * W, 0.45f * H);
            break;
        case centreVertically:
            guide (L, cy, R, cy);
            bar (L + 0.12f * W, cy - 0.39f * H, 0.24f * W, 0.78f * H);
            bar (L + 0.55f * W, cy - 0.225f * H, 0.24f * W, 0.45f * H);
            break;
        case alignBottom:
            guide (L, B, R, B);
            bar (L + 0.12f * W, B - 0.78f * H, 0.24f * W, 0.78f * H);
            bar (L + 0.55f * W, B - 0.45f * H, 0.24f * W, 0.45f * H);
            break;
        case distributeHorizontally:
            // Three bars 0.16 W wide: one flush left, one centred (cx minus half its width), one
            // flush right.
            for (auto x : { L, cx - 0.08f * W, R - 0.16f * W })
                bar (x, T + 0.1f * H, 0.16f * W, 0.8f * H);
            break;
        case distributeVertically:
            for (auto y : { T, cy - 0.08f * H, B - 0.16f * H })
                bar (L + 0.1f * W, y, 0.8f * W, 0.16f * H);
            break;
        // Any other mode draws only the background and outline.
        default:
            break;
    }
}
} // namespace vosk
