/*
 * Tests ModCanvas, which turns mouse strokes into a curve of points in 0..1, sends the whole curve
 * through onCurveChanged on each press, drag and release, and draws it with a phase marker. The
 * Canvas fixture maps point indices and values to pixels inside an 8-pixel margin and keeps a copy
 * of every curve sent. A press sets the column under the pointer, a drag fills each column crossed
 * on a straight line, and the release sends a smoothed curve. The static helpers for smoothing,
 * phase lookup, random generation and normalising are called directly, and the last test passes
 * sent curves to a ModulationCurve read on another thread.
 */
#include "editor/ModCanvas.h"
#include "engine/modulation/ModulationCurve.h"
#include "support/Fnv1aHash.h"
#include "support/MouseEvents.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
using testsupport::mouseAt;

constexpr int numPoints = vosk::CurveData::kNumPoints;

// A plot of 256 x 100 pixels inside the 8-pixel margin.
struct Canvas
{
    // The defaults give a 256 x 100 plot after 8 pixels of margin on every side; smaller sizes
    // test the canvas with little or no plot.
    Canvas (int width = 272, int height = 116)
    {
        canvas.setSize (width, height);
        // The callback captures this, so a Canvas must stay where it was built; a copy would still
        // record into the original's list.
        canvas.onCurveChanged = [this] (const vosk::CurveData& c) { sent.push_back (c); };
    }

    // Index 0 maps to x = 8 and 255 to 264, the plot's right edge: index 127 lands at 8 + 256 x
    // 127 / 255, about 135.5. yOf puts 1 at y = 8 and 0 at y = 108.
    float xOf (int index) const { return 8.0f + 256.0f * (float) index / 255.0f; }
    float yOf (float value) const { return 8.0f + (1.0f - value) * 100.0f; }

    void down (float x, float y) { canvas.mouseDown (mouseAt (canvas, x, y)); }
    void drag (float x, float y) { canvas.mouseDrag (mouseAt (canvas, { x, y }, {}, true)); }
    void up (float x, float y) { canvas.mouseUp (mouseAt (canvas, x, y)); }

    void fill (float value) { canvas.curve.points.fill (value); }
    float point (int i) const { return canvas.curve.points[(size_t) i]; }

    ModCanvas canvas;
    std::vector<vosk::CurveData> sent;
};

// Catches NaN or infinity, which a plot only a pixel or two high could otherwise produce.
bool allFinite (const vosk::CurveData& c)
{
    for (auto v : c.points)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace

TEST (ModCanvas, StartsAsOneSineCycle)
{
    ModCanvas canvas;
    // Points 0, 64 and 192 pin the start, the peak and the trough of the cycle.
    EXPECT_FLOAT_EQ (canvas.curve.points[0], 0.5f);
    EXPECT_FLOAT_EQ (canvas.curve.points[64], 1.0f);
    EXPECT_NEAR (canvas.curve.points[192], 0.0f, 1e-6f);
}

TEST (ModCanvas, AClickSetsThePointUnderThePointerClampedToThePlot)
{
    struct Case { float x, y; int index; float value; };
    // Points outside the plot clamp to the nearest edge column and to 0 or 1. In the last case x =
    // 136.5 gives (136.5 - 8) / 256 x 255 = 127.998, which rounds to column 128, and y = 98 gives
    // (108 - 98) / 100 = 0.1.
    const Case cases[] = {
        { 8.0f, 58.0f, 0, 0.5f },       // far left of the plot
        { 264.0f, 33.0f, 255, 0.75f },  // far right
        { 0.0f, 58.0f, 0, 0.5f },       // left of the plot
        { 271.0f, 58.0f, 255, 0.5f },   // right of the plot
        { 135.5f, 0.0f, 127, 1.0f },    // above the plot
        { 135.5f, 115.0f, 127, 0.0f },  // below the plot
        { 136.5f, 98.0f, 128, 0.1f },   // 127.98 rounds to the nearest column
    };

    for (const auto& c : cases)
    {
        Canvas t;
        t.fill (0.3f);
        t.down (c.x, c.y);
        EXPECT_NEAR (t.point (c.index), c.value, 1e-5f) << c.x << ", " << c.y;

        int changed = 0;
        for (int i = 0; i < numPoints; ++i)
            changed += t.point (i) != 0.3f ? 1 : 0;
        // A click writes only one point; had its value equalled the 0.3 fill, nothing would
        // differ.
        EXPECT_EQ (changed, c.value == 0.3f ? 0 : 1) << c.x << ", " << c.y;
        // One press sends one curve, and it matches the canvas's own copy.
        ASSERT_EQ (t.sent.size(), 1u);
        EXPECT_EQ (t.sent.back().points, t.canvas.curve.points);
    }
}

TEST (ModCanvas, AFastDragFillsEveryColumnItCrossedOnOneLine)
{
    for (const bool leftToRight : { true, false })
    {
        Canvas t;
        t.fill (0.0f);
        const int from = leftToRight ? 10 : 200, to = leftToRight ? 200 : 10;
        const float fromValue = leftToRight ? 0.2f : 0.8f, toValue = leftToRight ? 0.8f : 0.2f;

        t.down (t.xOf (from), t.yOf (fromValue));
        // This single drag event jumps 190 columns, so the canvas must interpolate from the press;
        // the expected line runs from 0.2 at column 10 to 0.8 at column 200 whichever way the drag
        // goes, and columns outside it stay 0.
        t.drag (t.xOf (to), t.yOf (toValue));

        for (int i = 0; i < numPoints; ++i)
        {
            const float expected = i < 10 || i > 200 ? 0.0f : 0.2f + 0.6f * (float) (i - 10) / 190.0f;
            ASSERT_NEAR (t.point (i), expected, 1e-4f) << "point " << i << (leftToRight ? " rightwards" : " leftwards");
        }

        // Every event hands the processor the whole curve as it then stands.
        ASSERT_EQ (t.sent.size(), 2u);
        EXPECT_EQ (t.sent.back().points, t.canvas.curve.points);
    }
}

TEST (ModCanvas, MovingUpAndDownInOneColumnKeepsTheLatestValue)
{
    Canvas t;
    t.fill (0.5f);
    // Three events in column 50: only the last value, 0.4, stays, and the neighbours keep the fill
    // because nothing crossed them.
    t.down (t.xOf (50), t.yOf (0.2f));
    t.drag (t.xOf (50), t.yOf (0.9f));
    t.drag (t.xOf (50), t.yOf (0.4f));

    EXPECT_NEAR (t.point (50), 0.4f, 1e-5f);
    EXPECT_EQ (t.point (49), 0.5f);
    EXPECT_EQ (t.point (51), 0.5f);
}

TEST (ModCanvas, SmoothingSpreadsASpikeOverFivePointsAroundTheWrap)
{
    struct Case { int spike; std::vector<int> spread; };
    const Case cases[] = {
        { 100, { 98, 99, 100, 101, 102 } },
        { 0, { 254, 255, 0, 1, 2 } },
        { 255, { 253, 254, 255, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        vosk::CurveData curve;
        curve.points[(size_t) c.spike] = 1.0f;
        // A radius of 2 averages five points, so a single 1 becomes 0.2 at the spike and at two
        // points either side, with indices wrapping past 255 to 0 and back.
        ModCanvas::smoothCurve (curve, 2);

        for (int i = 0; i < numPoints; ++i)
        {
            const bool inSpread = std::find (c.spread.begin(), c.spread.end(), i) != c.spread.end();
            ASSERT_NEAR (curve.points[(size_t) i], inSpread ? 0.2f : 0.0f, 1e-6f) << "spike " << c.spike << ", point " << i;
        }
    }

    vosk::CurveData untouched;
    untouched.points[7] = 1.0f;
    // Radius 0 must leave the curve as it was.
    ModCanvas::smoothCurve (untouched, 0);
    EXPECT_EQ (untouched.points[7], 1.0f);
}

TEST (ModCanvas, MouseUpHandsOverTheSmoothedStroke)
{
    Canvas t;
    t.fill (0.0f);
    t.down (t.xOf (100), t.yOf (1.0f));
    ASSERT_EQ (t.sent.back().points[100], 1.0f); // the raw stroke while drawing

    // The release sends the smoothed stroke: the single 1 at column 100 becomes 0.2 over columns
    // 98 to 102, and the canvas keeps that smoothed curve.
    t.up (t.xOf (100), t.yOf (1.0f));
    ASSERT_EQ (t.sent.size(), 2u);
    for (int i = 98; i <= 102; ++i)
        EXPECT_NEAR (t.sent.back().points[(size_t) i], 0.2f, 1e-6f) << i;
    EXPECT_EQ (t.sent.back().points, t.canvas.curve.points);

    // A new stroke starts afresh rather than joining the previous one.
    t.down (t.xOf (200), t.yOf (1.0f));
    // Column 150 lies between the two strokes; a line joined from column 100 would have raised it.
    EXPECT_NEAR (t.point (150), 0.0f, 1e-6f);
}

TEST (ModCanvas, ACanvasTooSmallToDrawOnTakesNoStrokeAndDrawsNothing)
{
    struct Size { int width, height; };
    // Widths and heights of 16 or less leave no plot inside the margins; width 17 leaves a
    // one-pixel column, which still takes no stroke.
    const Size sizes[] = { { 16, 116 }, { 17, 116 }, { 272, 16 }, { 272, 8 }, { 10, 10 }, { 0, 0 } };

    for (const auto& size : sizes)
    {
        Canvas t (size.width, size.height);
        const auto before = t.canvas.curve;

        // Presses above, on and below the top margin, each dragged to the right edge, must neither
        // change the curve nor send one.
        for (float y : { 0.0f, 8.0f, 12.0f, 16.0f })
        {
            t.down (8.0f, y);
            t.drag ((float) size.width, y + 3.0f);
            t.up ((float) size.width, y + 3.0f);
        }

        EXPECT_EQ (t.canvas.curve.points, before.points) << size.width << " x " << size.height;
        EXPECT_TRUE (t.sent.empty()) << size.width << " x " << size.height;

        // Rendering is checked only for the sizes with no plot at all.
        if (size.width <= 16 || size.height <= 16)
        {
            EXPECT_EQ (testsupport::countVisiblePixels (testsupport::render (t.canvas)), 0) << size.width << " x " << size.height;
        }
    }
}

TEST (ModCanvas, EveryHeightThatTakesAStrokeSendsOnlyFiniteValues)
{
    // Heights just above the margins divide by a plot one or two pixels high.
    for (int height = 17; height <= 20; ++height)
    {
        Canvas t (272, height);

        // The y values lie above the canvas, on the margin, inside the first plot pixel and
        // further down; each height must take strokes, and every curve it sends must be finite.
        for (float y : { -5.0f, 0.0f, 8.0f, 8.5f, 9.0f, 40.0f })
        {
            t.down (100.0f, y);
            t.drag (200.0f, 8.0f);
            t.up (200.0f, 8.0f);
        }

        ASSERT_FALSE (t.sent.empty());
        for (const auto& c : t.sent)
            ASSERT_TRUE (allFinite (c)) << "height " << height;
    }
}

TEST (ModCanvas, DrawsTheCurveThePhaseAndTheBorderInTheAccentColour)
{
    Canvas t;
    t.fill (0.5f);
    t.canvas.accentColour = juce::Colours::white;
    // Phase -1 is set for the first render, where only the curve, the fill and the border are
    // checked.
    t.canvas.phase = -1.0f;
    auto image = testsupport::render (t.canvas);

    // The line at the middle of the plot, and the fill below it but not above.
    const auto line = image.getPixelAt (60, (int) t.yOf (0.5f));
    EXPECT_GT (line.getAlpha(), 200);
    EXPECT_GT (line.getRed(), 200);
    EXPECT_GT (image.getPixelAt (60, 90).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 30).getAlpha(), 0);
    // Border along the plot's left edge, nothing outside it.
    EXPECT_GT (image.getPixelAt (8, 30).getAlpha(), 0);
    // x = 2 is inside the 8-pixel margin, where nothing is drawn.
    EXPECT_EQ (image.getPixelAt (2, 30).getAlpha(), 0);

    // Phase 0.25: a line over the plot and a dot on the curve at a quarter of the width.
    t.canvas.accentColour = juce::Colour (0xff35e0c0);
    t.canvas.phase = 0.25f;
    image = testsupport::render (t.canvas);
    const int phaseX = (int) (8.0f + 0.25f * 256.0f); // on a pixel edge: the line covers both halves
    for (int x : { phaseX - 1, phaseX })
    {
        const auto aboveCurve = image.getPixelAt (x, 20);
        EXPECT_GT (aboveCurve.getAlpha(), 50);
        EXPECT_EQ (aboveCurve.getRed(), aboveCurve.getBlue()); // white, not the accent
    }
    // x = 75, three pixels past the line, is clear again above the curve.
    EXPECT_EQ (image.getPixelAt (phaseX + 3, 20).getAlpha(), 0);

    // The dot sits just right of and below the point (72, 58) where the line meets the curve, and
    // is opaque with full red, unlike the accent's 0x35 red.
    const auto dot = image.getPixelAt (phaseX + 1, (int) t.yOf (0.5f) + 1);
    EXPECT_EQ (dot.getAlpha(), 255);
    EXPECT_EQ (dot.getRed(), 255);
}

TEST (ModCanvas, ThePhaseDotFollowsTheCurveBetweenPointsAndAcrossTheWrap)
{
    vosk::CurveData c;
    for (int i = 0; i < numPoints; ++i)
        c.points[(size_t) i] = (float) i / 255.0f;

    // Phase times 256 gives a position in points: 10.5 / 256 lands halfway between points 10 and
    // 11, which is 10.5 / 255 on this ramp. At 255.5 / 256 the curve runs from point 255 (1) back
    // to point 0 (0), giving 0.5, and a phase above 1 wraps round.
    EXPECT_NEAR (ModCanvas::valueAtPhase (c, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (ModCanvas::valueAtPhase (c, 10.5f / 256.0f), 10.5f / 255.0f, 1e-5f);
    EXPECT_NEAR (ModCanvas::valueAtPhase (c, 255.5f / 256.0f), 0.5f, 1e-5f); // halfway back to point 0
    EXPECT_NEAR (ModCanvas::valueAtPhase (c, 1.0f + 10.0f / 256.0f), 10.0f / 255.0f, 1e-5f);
}

TEST (ModCanvas, RandomCurvesOfEveryKindArePinnedForASeedAndSpanZeroToOne)
{
    // A seed that draws each kind, and the generated curve at five points. The ramp checks
    // itself: i / 255 after normalising, and the smoothing wraps point 0 over the jump.
    struct Case { int kind; juce::int64 seed; std::array<float, 5> at0_64_128_192_255; };
    // For each seed, a Random's first nextInt (7) equals the kind, which the assertion below
    // checks; the curve then comes from a second Random on the same seed, and five of its points
    // are pinned.
    const Case cases[] = {
        { 0, 1, { 0.087207f, 0.477831f, 0.912793f, 0.522169f, 0.067919f } },
        { 1, 47515, { 0.038723f, 0.267782f, 0.535565f, 0.803347f, 0.073261f } },
        { 2, 15839, { 0.538462f, 1.000000f, 1.000000f, 1.000000f, 0.461538f } },
        { 3, 39596, { 0.401569f, 0.250980f, 0.501961f, 0.752941f, 0.598431f } },
        { 4, 7920, { 0.302492f, 0.083123f, 0.982990f, 0.533372f, 0.282441f } },
        { 5, 31677, { 0.227228f, 0.388876f, 0.510476f, 0.615135f, 0.151486f } },
        { 6, 55434, { 0.396339f, 0.019450f, 0.084246f, 0.300144f, 0.588831f } },
    };

    for (const auto& c : cases)
    {
        juce::Random kindPicker (c.seed);
        ASSERT_EQ (kindPicker.nextInt (7), c.kind);

        vosk::CurveData curve;
        juce::Random random (c.seed);
        ModCanvas::generateRandomCurve (curve, random);

        const int at[] = { 0, 64, 128, 192, 255 };
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR (curve.points[(size_t) at[k]], c.at0_64_128_192_255[k], 1e-5f) << "kind " << c.kind << ", point " << at[k];

        float low = 1.0f, high = 0.0f;
        for (auto v : curve.points)
        {
            low = juce::jmin (low, v);
            high = juce::jmax (high, v);
        }

        EXPECT_GE (low, 0.0f) << "kind " << c.kind;
        EXPECT_LE (high, 1.0f) << "kind " << c.kind;
        EXPECT_GT (high - low, 0.3f) << "kind " << c.kind; // a shape, not a flat line
    }
}

TEST (ModCanvas, RandomCurvesStayInsideZeroToOneForManySeeds)
{
    // Checks 299 seeds, each at every point, against the 0..1 range.
    for (juce::int64 seed = 1; seed < 300; ++seed)
    {
        vosk::CurveData curve;
        juce::Random random (seed);
        ModCanvas::generateRandomCurve (curve, random);

        for (auto v : curve.points)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << "seed " << seed;
    }
}

TEST (ModCanvas, NormalisingStretchesToZeroToOneAndFlatCurvesBecomeOneHalf)
{
    vosk::CurveData ramp;
    for (int i = 0; i < numPoints; ++i)
        ramp.points[(size_t) i] = 2.0f + 0.5f * (float) i;
    // The ramp runs from 2 to 129.5, and its ends must map exactly to 0 and 1.
    ModCanvas::normaliseCurve (ramp);
    EXPECT_EQ (ramp.points[0], 0.0f);
    EXPECT_EQ (ramp.points[255], 1.0f);

    for (float level : { 0.0f, 0.8f, -3.0f })
    {
        vosk::CurveData flat;
        flat.points.fill (level);
        flat.points[9] = level + 0.0000005f; // below the threshold: still flat
        // Flat curves at any level, zero and negative included, come out as 0.5 at every point.
        ModCanvas::normaliseCurve (flat);
        for (auto v : flat.points)
            ASSERT_EQ (v, 0.5f) << level;
    }
}

// Thousands of strokes' curves cross to a reader that picks them up as blocks do; every
// curve it reads must be one the canvas sent, whole. Also run under ThreadSanitizer.
TEST (ModCanvas, CurvesReachTheAudioSideWhole)
{
    ModulationCurve shared;
    Canvas t;
    std::mutex sentLock;
    std::set<juce::uint64> sentSums;

    auto checksum = [] (const float* p) { return testsupport::fnv1aHash (p, (size_t) numPoints * sizeof (float)); };

    {
        const std::lock_guard<std::mutex> lock (sentLock);
        // The reader can pick up the initial half before any curve is sent, so that half's
        // checksum is registered first.
        sentSums.insert (checksum (shared.getActiveHalf()));
    }

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, torn { 0 }, sent { 0 };

    t.canvas.onCurveChanged = [&] (const vosk::CurveData& c)
    {
        {
            const std::lock_guard<std::mutex> lock (sentLock);
            // The checksum goes into the set before set publishes the curve, so the reader never
            // meets a whole curve that is not yet known; the reverse order could count sound reads
            // as torn.
            sentSums.insert (checksum (c.points.data()));
        }
        shared.set (c);
        sent.fetch_add (1);
    };


    std::thread reader ([&]
    {
        while (! done.load())
        {
            // A read counts as torn when the hash of its points matches no curve sent so far,
            // which a half-written array would give.
            const float* curve = shared.acquireForAudio();
            const auto sum = checksum (curve);
            {
                const std::lock_guard<std::mutex> lock (sentLock);
                if (sentSums.count (sum) == 0)
                    torn.fetch_add (1);
            }
            reads.fetch_add (1);
        }
    });

    // Drawing waits for the first read so that reading and drawing overlap.
    while (reads.load() == 0)
        std::this_thread::yield();

    // Zig-zag strokes, so consecutive curves differ.
    for (int stroke = 0; stroke < 100; ++stroke)
    {
        t.down (8.0f, 58.0f);
        // Forty drag points 6 px apart swing between y = 10 and y = 100, and the parity flips with
        // each stroke.
        for (int step = 0; step < 40; ++step)
            t.drag (8.0f + 6.0f * (float) step, (step + stroke) % 2 == 0 ? 10.0f : 100.0f);
        t.up (248.0f, 58.0f);
    }

    // Taken before done is set, so it counts only reads made while the strokes were drawn.
    const int readsWhileDrawing = reads.load();
    done.store (true);
    reader.join();

    // 100 strokes of one press, 40 drags and one release send 4200 curves.
    EXPECT_GT (sent.load(), 4000);
    EXPECT_GT (readsWhileDrawing, 100);
    EXPECT_EQ (torn.load(), 0);
}

