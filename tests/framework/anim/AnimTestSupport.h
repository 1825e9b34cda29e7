/*
 * Harness for painting animated backgrounds in tests. CheckingGraphicsContext wraps JUCE's
 * software renderer: every call is forwarded, and along the way it counts primitives, records the
 * colour of each full fill and the point count of each path, and logs faults for non-finite values
 * or points outside an allowed rectangle. paintChecked sizes that rectangle from the component,
 * paints through the checking context into a fresh transparent image and copies the tallies into a
 * FrameReport. paintFrame, runFrame and runFrames imitate the message loop by calling the timer
 * callback and paint directly. sameImage, countPixelsDifferentFrom and imageHash compare the
 * resulting images, and builtTypes lists every animation type index.
 */
#pragma once

// Frame harness for the animated backgrounds: a graphics context that checks every primitive
// before the software renderer draws it, and helpers that run timer ticks and paints the way
// the message loop would.

#include "framework/anim/AnimWidgetComponent.h"
#include "framework/anim/GLBackground.h"
#include "support/Fnv1aHash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace animtest
{
/** Forwards to the software renderer and records what arrives: the number of primitives,
    the full fills with their colours, and any non-finite value or coordinate far outside
    the allowed area. Lines and strokes reach it as fillPath. */
class CheckingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    // juce::Image is a shared handle, so the renderer draws into the caller's pixels; paintChecked
    // reads the result from its own report.image.
    CheckingGraphicsContext (const juce::Image& target, juce::Rectangle<float> allowedArea)
        : renderer (target), allowed (allowedArea)
    {
    }

    // One per drawing call, except fillRectList, which adds one per rectangle.
    int primitives = 0;
    // The fill colour of each fillAll; a gradient or image fill is logged as the default Colour,
    // which is transparent black.
    std::vector<juce::Colour> fullFills;
    std::vector<int> pathPointCounts; // points of each filled path, in order
    // At most 20 entries, since fault() stops adding beyond that.
    std::vector<std::string> faults;

    bool isVectorDevice() const override { return false; }
    // The origin is forwarded without a check; only the coordinates drawn after it are judged.
    void setOrigin (juce::Point<int> o) override { renderer.setOrigin (o); }

    void addTransform (const juce::AffineTransform& t) override
    {
        checkTransform (t, "addTransform");
        renderer.addTransform (t);
    }

    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }

    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        checkPath (p, t, "clipToPath");
        renderer.clipToPath (p, t);
    }

    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        checkTransform (t, "clipToImageAlpha");
        renderer.clipToImageAlpha (i, t);
    }

    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }

    // fillStack mirrors the renderer's save and restore, so currentFill is right after
    // restoreState; without it, a fillAll after a restore would log the inner fill's colour.
    void saveState() override
    {
        fillStack.push_back (currentFill);
        renderer.saveState();
    }

    void restoreState() override
    {
        // An unmatched restore only reaches the renderer and leaves currentFill unchanged.
        if (! fillStack.empty())
        {
            currentFill = fillStack.back();
            fillStack.pop_back();
        }
        renderer.restoreState();
    }

    void beginTransparencyLayer (float opacity) override { renderer.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { renderer.endTransparencyLayer(); }

    void setFill (const juce::FillType& fill) override
    {
        // Gradient end points are judged against the allowed area like any drawn point.
        if (fill.isGradient())
        {
            const auto& gr = *fill.gradient;
            checkPoint (gr.point1, "gradient point 1");
            checkPoint (gr.point2, "gradient point 2");
        }
        checkTransform (fill.transform, "fill transform");
        currentFill = fill;
        renderer.setFill (fill);
    }

    void setOpacity (float o) override
    {
        // Only finiteness is checked, not the 0 to 1 range.
        if (! std::isfinite (o))
            fault ("opacity");
        renderer.setOpacity (o);
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }

    void fillAll() override
    {
        ++primitives;
        fullFills.push_back (currentFill.isColour() ? currentFill.colour : juce::Colour());
        renderer.fillAll();
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        ++primitives;
        checkRect (r.toFloat(), "fillRect");
        renderer.fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        ++primitives;
        checkRect (r, "fillRect");
        renderer.fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        primitives += list.getNumRectangles();
        for (auto& r : list)
            checkRect (r, "fillRectList");
        renderer.fillRectList (list);
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        ++primitives;
        checkPath (p, t, "fillPath");
        renderer.fillPath (p, t);
    }

    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        ++primitives;
        checkTransform (t, "drawImage");
        renderer.drawImage (i, t);
    }

    void drawLine (const juce::Line<float>& l) override
    {
        ++primitives;
        checkPoint (l.getStart(), "drawLine");
        checkPoint (l.getEnd(), "drawLine");
        renderer.drawLine (l);
    }

    void setFont (const juce::Font& f) override
    {
        if (! std::isfinite (f.getHeight()))
            fault ("font height");
        renderer.setFont (f);
    }

    const juce::Font& getFont() override { return renderer.getFont(); }

    // The transform's translation is where the glyph lands, so it is judged as a point.
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        ++primitives;
        checkTransform (t, "drawGlyph");
        checkPoint ({ t.getTranslationX(), t.getTranslationY() }, "drawGlyph");
        renderer.drawGlyph (glyph, t);
    }

private:
    // The cap keeps a frame full of bad points from growing the report without bound.
    void fault (const std::string& what)
    {
        if (faults.size() < 20)
            faults.push_back (what);
    }

    static bool finite (float v) { return std::isfinite (v); }

    void checkTransform (const juce::AffineTransform& t, const char* what)
    {
        if (! (finite (t.mat00) && finite (t.mat01) && finite (t.mat02)
               && finite (t.mat10) && finite (t.mat11) && finite (t.mat12)))
            fault (std::string ("non-finite transform in ") + what);
    }

    void checkPoint (juce::Point<float> p, const char* what)
    {
        // The finiteness test comes first, so the area test never sees NaN, and each point logs at
        // most one fault.
        if (! (finite (p.x) && finite (p.y)))
            fault (std::string ("non-finite point in ") + what);
        else if (! allowed.contains (p))
            fault (std::string ("point far outside in ") + what + " at " + p.toString().toStdString());
    }

    // Only the two corners are checked; a rectangle is inside when both are.
    void checkRect (juce::Rectangle<float> r, const char* what)
    {
        checkPoint (r.getTopLeft(), what);
        checkPoint (r.getBottomRight(), what);
    }

    // Each point is transformed before it is checked, so it is judged where it lands. Control
    // points count toward the total and closePath adds none. clipToPath also comes through here,
    // so clip paths get entries in pathPointCounts as well.
    void checkPath (const juce::Path& p, const juce::AffineTransform& t, const char* what)
    {
        checkTransform (t, what);
        int points = 0;

        for (juce::Path::Iterator it (p); it.next();)
        {
            const auto check = [&] (float x, float y)
            {
                ++points;
                auto pt = juce::Point<float> (x, y).transformedBy (t);
                checkPoint (pt, what);
            };

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                case juce::Path::Iterator::lineTo:
                    check (it.x1, it.y1);
                    break;
                case juce::Path::Iterator::quadraticTo:
                    check (it.x1, it.y1);
                    check (it.x2, it.y2);
                    break;
                case juce::Path::Iterator::cubicTo:
                    check (it.x1, it.y1);
                    check (it.x2, it.y2);
                    check (it.x3, it.y3);
                    break;
                case juce::Path::Iterator::closePath:
                default:
                    break;
            }
        }

        pathPointCounts.push_back (points);
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    juce::Rectangle<float> allowed;
    juce::FillType currentFill;
    std::vector<juce::FillType> fillStack;
};

/** What one checked paint saw. */
struct FrameReport
{
    juce::Image image;
    int primitives = 0;
    std::vector<juce::Colour> fullFills;
    std::vector<int> pathPointCounts;
    std::vector<std::string> faults;
};

/** Coordinates may reach this many component sizes beyond each edge (glows and streaks do),
    and at least a fixed margin, since some figures have sizes in pixels. */
constexpr float kAllowedReach = 6.0f;
// A floor for small components, whose pixel-sized figures would otherwise fall outside six
// component sizes.
constexpr float kAllowedMarginPixels = 200.0f;

inline juce::Image blankImage (int width, int height)
{
    // JUCE forbids empty images; an empty component paints into one pixel.
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
}

/** Paints the component through the checking context into a fresh transparent image.
    Coordinates are judged against the component's size, or a larger reference size when the
    component has just shrunk (pixel trails keep the old size's points for a while). */
inline FrameReport paintChecked (GLBackground& c, juce::Point<int> referenceSize = {})
{
    FrameReport report;
    report.image = blankImage (c.getWidth(), c.getHeight());

    // For example, a 100x50 component gives mx = max(600, 200) = 600 and my = max(300, 200) = 300,
    // so the allowed area is (-600, -300, 1300, 650); a 20-pixel side gets the 200 floor instead.
    const auto w = (float) juce::jmax (1, c.getWidth(), referenceSize.x);
    const auto h = (float) juce::jmax (1, c.getHeight(), referenceSize.y);
    const auto mx = juce::jmax (kAllowedReach * w, kAllowedMarginPixels);
    const auto my = juce::jmax (kAllowedReach * h, kAllowedMarginPixels);
    const juce::Rectangle<float> allowed (-mx, -my, w + 2.0f * mx, h + 2.0f * my);
    {
        CheckingGraphicsContext context (report.image, allowed);
        juce::Graphics g (context);
        c.paint (g);
        report.primitives = context.primitives;
        report.fullFills = context.fullFills;
        report.pathPointCounts = context.pathPointCounts;
        report.faults = context.faults;
    }
    return report;
}

/** Paints the component with the plain software renderer. */
inline juce::Image paintFrame (GLBackground& c)
{
    auto image = blankImage (c.getWidth(), c.getHeight());
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

/** One frame as the message loop makes it: a timer tick, then a paint. */
inline juce::Image runFrame (GLBackground& c)
{
    // The timer callback is called directly, so no real timer or message loop is needed.
    c.timerCallback();
    return paintFrame (c);
}

// Advances the animation by count frames, reusing one image; nothing is returned.
inline void runFrames (GLBackground& c, int count)
{
    auto image = blankImage (c.getWidth(), c.getHeight());
    for (int i = 0; i < count; ++i)
    {
        c.timerCallback();
        // Cleared before each paint, so every frame starts from transparent, as paintFrame's fresh
        // image does.
        image.clear (image.getBounds());
        juce::Graphics g (image);
        c.paint (g);
    }
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes never match; after that, rows are compared byte by byte over width
    // times pixel stride, so padding at row ends is ignored.
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

/** Number of pixels that differ from the given colour by more than a small tolerance per channel. */
inline int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {})
{
    // An empty area stands for the whole image.
    if (area.isEmpty())
        area = image.getBounds();

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // More than 2 on any channel, alpha included, counts as different.
            if (std::abs ((int) p.getRed() - (int) colour.getRed()) > 2
                || std::abs ((int) p.getGreen() - (int) colour.getGreen()) > 2
                || std::abs ((int) p.getBlue() - (int) colour.getBlue()) > 2
                || std::abs ((int) p.getAlpha() - (int) colour.getAlpha()) > 2)
                ++count;
        }
    return count;
}

inline juce::uint64 imageHash (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    // Each row's FNV-1a hash seeds the next, and only the pixel bytes of each row go in, so row
    // padding cannot change the result.
    auto h = testsupport::fnv1aSeed;
    for (int y = 0; y < image.getHeight(); ++y)
        h = testsupport::fnv1aHash (d.getLinePointer (y), (size_t) (image.getWidth() * d.pixelStride), h);
    return h;
}

/** The animation types drawn so far: all of them. */
inline std::vector<int> builtTypes()
{
    // Every index from 0 to numAnimTypes - 1, in order.
    std::vector<int> types;
    for (int t = 0; t < GLBackground::numAnimTypes; ++t)
        types.push_back (t);
    return types;
}
} // namespace animtest
