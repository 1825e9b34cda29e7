/*
 * Draws the generated image resources in code: a two-state button, a large background, a 65-frame
 * fill strip and a 6-frame power button strip, plus helpers that encode an image as PNG or JPEG
 * bytes. Each strip stacks its frames vertically in one image, frame i at y = i × frame height,
 * from empty or off at the top to full or on at the bottom. The anonymous namespace holds shared
 * drawing helpers: vertical gradients, halos, the power glyph and icon paths. Grain is a
 * fixed-seed generator, so the background's noise comes out the same on every run.
 */
#include "ImageArt.h"

namespace
{
    const juce::Colour kAccent (0xff35e0c0);
    const juce::Colour kPanelTop (0xff1a232a);
    const juce::Colour kPanelBottom (0xff0b1013);

    // Deterministic grain: the same image on every build.
    struct Grain
    {
        // The state must start nonzero, because a xorshift state of zero stays zero forever.
        juce::uint32 state = 0x9e3779b9u;

        float next()
        {
            // A 32-bit xorshift step with shifts 13, 17 and 5. next keeps the low 24 bits and
            // divides by their maximum, giving a value from 0 to 1 inclusive.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) (state & 0xffffffu) / (float) 0xffffffu;
        }
    };

    void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float corner)
    {
        // The gradient runs from the top to the bottom of r itself, so the shading follows the
        // shape rather than the image.
        g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
    }

    // Soft halo: concentric rounded rectangles of falling alpha.
    void glow (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float corner, float spread, int steps)
    {
        // Draws from the outermost ring inward, and the layers stack. With steps 8, the outer ring
        // (t = 1) is expanded by the full spread at alpha 0.02, while the innermost (t = 1/8) gets
        // alpha 0.10 × 7/8 + 0.02 = 0.1075. The centre is covered by every layer, so it ends up
        // the most opaque.
        for (int i = steps; i >= 1; --i)
        {
            const float t = (float) i / (float) steps;
            g.setColour (colour.withMultipliedAlpha (0.10f * (1.0f - t) + 0.02f));
            g.fillRoundedRectangle (r.expanded (spread * t), corner + spread * t);
        }
    }

    void drawPowerGlyph (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float thickness)
    {
        juce::Path arc;
        const float gap = 0.55f;
        // The arc runs from gap to 2π − gap radians. In JUCE, angle 0 is 12 o'clock, so this
        // leaves a 1.1-radian opening at the top. The line below rises through that opening from
        // 0.2 to 1.25 radii above the centre.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.drawLine (centre.x, centre.y - radius * 1.25f, centre.x, centre.y - radius * 0.2f, thickness);
    }

    // A floppy disk for "SAVE", a folder for "BROWSE", filled so they survive being drawn
    // a sixth of their size; empty for anything else.
    juce::Path iconFor (const juce::String& lettering, juce::Rectangle<float> area)
    {
        juce::Path icon;
        // The icon is drawn on a 60-unit grid inside the largest centred square. A 108-pixel
        // button body reduced by 24 gives a 60-pixel area, so u = 1.
        const auto side = juce::jmin (area.getWidth(), area.getHeight());
        const auto box = area.withSizeKeepingCentre (side, side);
        const auto x = box.getX(), y = box.getY(), u = side / 60.0f;

        if (lettering == "SAVE")
        {
            // Even-odd filling turns nested shapes into alternate fill and hole. The outline is
            // filled, the shutter inside it is a hole, the slot inside the shutter is filled
            // again, and the label is a hole.
            icon.setUsingNonZeroWinding (false);
            icon.startNewSubPath (x, y + 4 * u);
            icon.quadraticTo (x, y, x + 4 * u, y);
            icon.lineTo (x + 46 * u, y);
            icon.lineTo (x + 60 * u, y + 14 * u);
            icon.lineTo (x + 60 * u, y + 56 * u);
            icon.quadraticTo (x + 60 * u, y + 60 * u, x + 56 * u, y + 60 * u);
            icon.lineTo (x + 4 * u, y + 60 * u);
            icon.quadraticTo (x, y + 60 * u, x, y + 56 * u);
            icon.closeSubPath();
            icon.addRectangle (x + 14 * u, y + 7 * u, 26 * u, 15 * u);  // shutter
            icon.addRectangle (x + 31 * u, y + 10 * u, 6 * u, 9 * u);   // its slot, filled again
            icon.addRoundedRectangle (x + 10 * u, y + 32 * u, 40 * u, 21 * u, 3 * u); // label
        }
        else if (lettering == "BROWSE")
        {
            // The flap strip from 20 to 24 units spans the full 60-unit width, where the outline
            // runs edge to edge. Under even-odd filling, it cuts a clear line across the folder.
            icon.setUsingNonZeroWinding (false);
            icon.startNewSubPath (x, y + 10 * u);
            icon.quadraticTo (x, y + 6 * u, x + 4 * u, y + 6 * u);
            icon.lineTo (x + 20 * u, y + 6 * u);
            icon.lineTo (x + 26 * u, y + 12 * u);
            icon.lineTo (x + 56 * u, y + 12 * u);
            icon.quadraticTo (x + 60 * u, y + 12 * u, x + 60 * u, y + 16 * u);
            icon.lineTo (x + 60 * u, y + 52 * u);
            icon.quadraticTo (x + 60 * u, y + 56 * u, x + 56 * u, y + 56 * u);
            icon.lineTo (x + 4 * u, y + 56 * u);
            icon.quadraticTo (x, y + 56 * u, x, y + 52 * u);
            icon.closeSubPath();
            icon.addRectangle (x, y + 20 * u, 60 * u, 4 * u); // the front flap's edge
        }

        // Any other lettering returns an empty path, which tells presetBarButton to draw text
        // instead.
        return icon;
    }
}

namespace ImageArt
{
// Returns a 128 × 256 image holding two 128-pixel frames: the normal button at y 0 and the pressed
// one at y 128.
juce::Image presetBarButton (const juce::String& lettering, const juce::Font& font)
{
    constexpr int frameSize = 128;
    juce::Image image (juce::Image::ARGB, frameSize, frameSize * 2, true);
    juce::Graphics g (image);

    for (int frame = 0; frame < 2; ++frame)
    {
        const bool pressed = frame == 1;
        const auto cell = juce::Rectangle<float> (0.0f, (float) (frame * frameSize), (float) frameSize, (float) frameSize);
        // The 10-pixel inset leaves room outside the body for the pressed glow (9 pixels) and the
        // dark outline at 1.5 pixels.
        const auto body = cell.reduced (10.0f);
        const float corner = 18.0f;

        if (pressed)
            glow (g, body, kAccent, corner, 9.0f, 8);

        // The pressed face blends translucent accent and panel colours, shading down to a dark
        // teal instead of the plain panel gradient.
        fillVertical (g, body, pressed ? kAccent.withAlpha (0.38f).overlaidWith (kPanelTop.withAlpha (0.55f)) : kPanelTop,
                      pressed ? juce::Colour (0xff0c1d1c) : kPanelBottom, corner);

        // Gloss over the upper half.
        auto gloss = body.reduced (3.0f).withHeight (body.getHeight() * 0.45f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (pressed ? 0.16f : 0.09f), gloss.getX(), gloss.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), gloss.getX(), gloss.getBottom(), false));
        // The gloss is inset 3 pixels, so its corner is 3 pixels smaller to follow the body's
        // curve.
        g.fillRoundedRectangle (gloss, corner - 3.0f);

        g.setColour (kAccent.withAlpha (pressed ? 0.95f : 0.35f));
        g.drawRoundedRectangle (body, corner, pressed ? 3.0f : 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRoundedRectangle (body.expanded (1.5f), corner + 1.5f, 1.0f);

        // The bar draws SAVE and BROWSE at about 22 pixels square, where a word cannot be
        // read: those two carry a bold icon, the arrows their glyph.
        const auto ink = pressed ? juce::Colour (0xffeafffb) : juce::Colour (0xffc9d4d8);

        // When an icon exists, it gets a black copy 2 pixels lower as a shadow, then the ink fill
        // on top. continue skips the text for this frame.
        if (const auto icon = iconFor (lettering, body.reduced (24.0f)); ! icon.isEmpty())
        {
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillPath (icon, juce::AffineTransform::translation (0.0f, 2.0f));
            g.setColour (ink);
            g.fillPath (icon);
            continue;
        }

        // The text starts 64 pixels high and shrinks in proportion when it is wider than 108 − 24
        // = 84 pixels. A word 120 pixels wide at that height is redrawn at 64 × 84 / 120 = 44.8
        // pixels.
        auto textFont = font.withHeight (64.0f);
        constexpr float letteringMargin = 12.0f;
        const float roomForText = body.getWidth() - 2.0f * letteringMargin;
        if (const float textWidth = textFont.getStringWidthFloat (lettering); textWidth > roomForText)
            textFont = textFont.withHeight (textFont.getHeight() * roomForText / textWidth);
        g.setFont (textFont);
        // The text is raised 3 pixels to sit visually centred, and its shadow is drawn 2 pixels
        // below it.
        const auto textArea = body.toNearestInt().translated (0, -3);

        // Engraved shadow, then the lettering itself.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawText (lettering, textArea.translated (0, 2), juce::Justification::centred, false);
        g.setColour (ink);
        g.drawText (lettering, textArea, juce::Justification::centred, false);
    }

    return image;
}

juce::Image background()
{
    // RGB, because this image has no transparency. Every later step covers the whole frame.
    constexpr int width = 2000, height = 1200;
    juce::Image image (juce::Image::RGB, width, height, true);

    {
        // The Graphics context lives only inside this block, so all drawing is finished before the
        // direct pixel pass below.
        juce::Graphics g (image);
        // A radial gradient centred at (1000, 420) that reaches the bottom-left corner. The extra
        // stop at 0.55 sets the midtone.
        juce::ColourGradient base (juce::Colour (0xff121b20), width * 0.5f, height * 0.35f,
                                   juce::Colour (0xff040607), 0.0f, (float) height, true);
        base.addColour (0.55, juce::Colour (0xff0a1013));
        g.setGradientFill (base);
        g.fillAll();

        // Teal haze behind the strings area.
        juce::ColourGradient haze (kAccent.withAlpha (0.14f), width * 0.5f, height * 0.33f,
                                   kAccent.withAlpha (0.0f), width * 0.5f, height * 0.75f, true);
        g.setGradientFill (haze);
        g.fillRect (0, 0, width, height);

        // Faint resonating strings across the upper half.
        for (int i = 0; i < 20; ++i)
        {
            // Twenty strings spaced 0.022 × 1200 = 26.4 pixels apart, the first at 168 pixels from
            // the top.
            const float y = height * 0.14f + (float) i * height * 0.022f;
            juce::Path string;
            string.startNewSubPath (width * 0.08f, y);
            for (int s = 1; s <= 64; ++s)
            {
                // Each string has 64 segments from x 160 to 1840. The bow factor sin(π s / 64) is
                // zero at both ends, so the strings are pinned there, and the wobble reaches 3
                // pixels mid-span. Adding i to the phase makes each string ripple differently.
                const float x = width * (0.08f + 0.84f * (float) s / 64.0f);
                const float bow = std::sin ((float) s / 64.0f * juce::MathConstants<float>::pi);
                string.lineTo (x, y + bow * std::sin ((float) s * 0.6f + (float) i) * 3.0f);
            }
            g.setColour (kAccent.withAlpha (0.025f));
            g.strokePath (string, juce::PathStrokeType (6.0f));
            // (i × 7) % 5 runs through 0, 2, 4, 1, 3, giving neighbouring strings alphas from 0.05
            // to 0.09 in steps of 0.01.
            g.setColour (juce::Colour (0xff9fe8dc).withAlpha (0.05f + 0.04f * (float) ((i * 7) % 5) / 4.0f));
            g.strokePath (string, juce::PathStrokeType (1.6f));
        }

        // Header band and a hairline under it.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xee05080a), 0.0f, 0.0f, juce::Colour (0x0005080a), 0.0f, height * 0.11f, false));
        // The dark band fades from nearly opaque at the top to transparent over the first 132
        // pixels.
        g.fillRect (0.0f, 0.0f, (float) width, height * 0.11f);
        g.setColour (kAccent.withAlpha (0.18f));
        // A 2-pixel hairline at 122.4 pixels, across the middle 90 percent of the width.
        g.fillRect (width * 0.05f, height * 0.102f, width * 0.9f, 2.0f);

        // Lower control deck, a shade lighter, with a soft top edge.
        auto deck = juce::Rectangle<float> (width * 0.02f, height * 0.62f, width * 0.96f, height * 0.36f);
        // Both deck colours carry low alpha, so the lower backdrop shows through the deck.
        fillVertical (g, deck, juce::Colour (0x2a2a3a40), juce::Colour (0x10101518), 24.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.drawRoundedRectangle (deck, 24.0f, 2.0f);

        // Vignette.
        juce::ColourGradient vignette (juce::Colours::transparentBlack, width * 0.5f, height * 0.5f,
                                       juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f, true);
        // The vignette is clear at the centre and reaches 55 percent black at the corners,
        // darkening everything drawn above.
        g.setGradientFill (vignette);
        g.fillAll();
    }

    // Fine grain keeps the gradients from banding.
    Grain grain;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // n lies from −3 to 3. The int cast truncates toward zero, so 0.9 shifts by 0 × 6 …
            // more exactly, a grain of 0.9 gives 2.4 and a shift of 2. jlimit keeps each channel
            // inside 0 to 255.
            const float n = (grain.next() - 0.5f) * 6.0f;
            auto c = pixels.getPixelColour (x, y);
            auto shift = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + (int) n); };
            // The same shift goes to all three channels, so the grain lightens or darkens without
            // tinting. Pixels are visited row by row, so the fixed sequence from Grain always
            // gives the same pattern.
            pixels.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }

    return image;
}

juce::Image ribbonStrip (juce::Colour tint)
{
    // 65 frames of 280 × 60 pixels. Frame i shows level i / 64, from 0 to 1.
    constexpr int frameWidth = 280, frameHeight = 60, frames = 65;
    juce::Image image (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        const float level = (float) i / (float) (frames - 1);
        const float top = (float) (i * frameHeight);
        const auto track = juce::Rectangle<float> (12.0f, top + 18.0f, frameWidth - 24.0f, 24.0f);
        const float corner = 12.0f;

        // Recessed track.
        fillVertical (g, track, juce::Colour (0xff06090b), juce::Colour (0xff1b2329), corner);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (track.reduced (0.5f), corner, 1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (track.expanded (1.0f).translated (0.0f, 1.0f), corner + 1.0f, 1.0f);

        // Scale ticks under the track.
        for (int t = 0; t <= 10; ++t)
        {
            // Eleven tick dots spread between the track's rounded ends. A dot is lit when t / 10 ≤
            // level, with 1e-4 slack for rounding: frame 32 (level 0.5) lights ticks 0 to 5, and
            // frame 0 lights none.
            const float x = track.getX() + corner + (track.getWidth() - 2.0f * corner) * (float) t / 10.0f;
            const bool lit = (float) t / 10.0f <= level + 1.0e-4f && i > 0;
            g.setColour (lit ? tint.withAlpha (0.75f) : juce::Colours::white.withAlpha (0.16f));
            g.fillEllipse (x - 1.5f, top + 48.0f, 3.0f, 3.0f);
        }

        // Frame 0 is the empty track, with unlit ticks and no fill.
        if (i == 0)
            continue;

        // The fill is at least 6 pixels wide, so low levels still show: at level 1/64 the fill
        // would be 4 pixels. reduced keeps it 2 pixels inside the track.
        const auto fill = track.withWidth (juce::jmax (6.0f, track.getWidth() * level)).reduced (2.0f);
        // The corner is capped at half the fill's width so a narrow fill still rounds cleanly.
        const float fillCorner = juce::jmin (corner - 2.0f, fill.getWidth() * 0.5f);

        // The halo spread grows with the level, from just over 2.8 pixels to 7.
        glow (g, fill, tint, fillCorner, 7.0f * (0.4f + 0.6f * level), 6);

        // The gradient spans the whole track rather than the fill. A short fill therefore shows
        // only the dark start, and a given x has the same colour in every frame.
        juce::ColourGradient body (tint.darker (0.9f).withAlpha (0.85f), track.getX(), fill.getCentreY(),
                                   tint.brighter (0.15f), track.getRight(), fill.getCentreY(), false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (fill, fillCorner);

        // Gloss on the upper half of the lit part.
        const auto gloss = fill.withHeight (fill.getHeight() * 0.5f).reduced (3.0f, 1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), gloss.getX(), gloss.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), gloss.getX(), gloss.getBottom(), false));
        g.fillRoundedRectangle (gloss, juce::jmin (6.0f, gloss.getWidth() * 0.5f));

        // Bright head at the value.
        const float headX = juce::jmax (fill.getX() + 2.0f, fill.getRight() - 5.0f);
        g.setColour (tint.brighter (0.6f).withAlpha (0.35f));
        g.fillEllipse (headX - 9.0f, fill.getCentreY() - 13.0f, 18.0f, 26.0f);
        g.setColour (juce::Colours::white.withAlpha (0.92f));
        g.fillRoundedRectangle (headX - 2.0f, fill.getY() + 2.0f, 4.0f, fill.getHeight() - 4.0f, 2.0f);
    }

    return image;
}

juce::Image powerButtonStrip()
{
    // Six frames with on = 0, 0.2, 0.4 and so on up to 1.
    constexpr int frameSize = 100, frames = 6;
    juce::Image image (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        const float on = (float) i / (float) (frames - 1);
        const juce::Point<float> centre (frameSize * 0.5f, (float) (i * frameSize) + frameSize * 0.5f);
        const float radius = 36.0f;
        const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

        if (on > 0.0f)
        {
            // Halo rings run outermost first. Ring r has alpha 0.035 × on × (9 − r), so at full on
            // the outer ring (r = 8) gets 0.035 and the inner ring (r = 1) gets 0.28.
            for (int r = 8; r >= 1; --r)
            {
                g.setColour (kAccent.withAlpha (0.035f * on * (float) (9 - r)));
                g.fillEllipse (disc.expanded ((float) r * 1.4f));
            }
        }

        // Machined bezel and a domed cap.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a464e), centre.x, disc.getY(),
                                                 juce::Colour (0xff07090b), centre.x, disc.getBottom(), false));
        g.fillEllipse (disc);
        const auto cap = disc.reduced (6.0f);
        // The cap's upper colour moves from grey toward teal as on rises, so the off and on frames
        // differ in more than the glow.
        juce::ColourGradient dome (juce::Colour (0xff26323a).interpolatedWith (juce::Colour (0xff123b36), on), centre.x, cap.getY() + 8.0f,
                                   juce::Colour (0xff0b0f12), centre.x, cap.getBottom(), true);
        g.setGradientFill (dome);
        g.fillEllipse (cap);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), centre.x, cap.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), centre.x, centre.y, false));
        g.fillEllipse (cap.reduced (4.0f).withHeight (cap.getHeight() * 0.5f));
        g.setColour (kAccent.withAlpha (0.15f + 0.75f * on));
        g.drawEllipse (cap, 1.5f + on);

        const auto glyphColour = juce::Colour (0xff5d6870).interpolatedWith (juce::Colour (0xffc8fff4), on);
        // When on, a wide, faint stroke under the glyph acts as its glow. The thin glyph on top
        // shifts from grey to pale teal.
        if (on > 0.0f)
            drawPowerGlyph (g, centre, 14.0f, kAccent.withAlpha (0.35f * on), 9.0f);
        drawPowerGlyph (g, centre, 14.0f, glyphColour, 4.5f);
    }

    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality)
{
    juce::JPEGImageFormat format;
    // setQuality takes the given value unchanged. Each call encodes into a fresh stream and
    // returns its bytes.
    format.setQuality (quality);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}
}
