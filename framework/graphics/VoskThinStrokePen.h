#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vosk
{
/** How much of each pixel a thin straight stroke of one width covers, worked out once for
    every slope a segment can run at and every place its centre line can cross a column, to
    1/32 of a pixel and 1/64 of the slope. Drawing a column then looks its pixels' levels up
    instead of working out the area the band covers of each: a ring of a thousand columns
    costs its blending and little else.

    Slopes are counted along the stroke's major axis (0 level .. 1 at 45 degrees). For a
    column, the first pixel that can be touched is floor (centre - reach); levels() gives the
    levels of 256 of that pixel and the next ones, for the place where the band's near edge
    crosses it, rounded to a step. Levels past touched() are 0.
*/
class ThinStrokePen
{
public:
    static constexpr int slopeSteps = 64;
    static constexpr int placeSteps = 32;

    explicit ThinStrokePen (float width);

    float getWidth() const noexcept { return width; }

    /** The nearest of the worked slopes to |slope| (at most 1). */
    static int slopeIndex (float absoluteSlope) noexcept { return (int) (absoluteSlope * (float) slopeSteps + 0.5f); }

    /** How far from a column's centre line the band can reach across it, in pixels. */
    float reach (int slope) const noexcept { return reaches[(size_t) slope]; }

    /** The levels of the pixels from the first one on, for a slope and a place: where the
        band's near edge crosses the column past that pixel's start, in steps of
        1/placeSteps (0 .. placeSteps). */
    const juce::int16* levels (int slope, int place) const noexcept
    {
        return table.data() + ((size_t) slope * (placeSteps + 1) + (size_t) place) * (size_t) laneCount;
    }

    /** How many levels from the first one cover every place of a slope: the most it touches,
        rounded up to a multiple of 4 (those past touched() are 0, and all can be read). */
    int lanes (int slope) const noexcept { return slopeLanes[(size_t) slope]; }

    /** How many pixels from the first one a slope and a place touch (the rest are 0). */
    int touched (int slope, int place) const noexcept { return touchedCounts[(size_t) slope * (placeSteps + 1) + (size_t) place]; }

private:
    float width;
    std::vector<float> reaches;
    std::vector<juce::uint8> touchedCounts;
    std::vector<int> slopeLanes;
    int laneCount = 4; // levels kept per place: a multiple of 4, so four can always be read
    std::vector<juce::int16> table;
};

/** Pens made as widths are first asked for and kept: hold one for as long as strokes of the
    same widths go on being drawn (a picture redrawn every frame). It keeps the last
    maxPens widths asked for; a stroke keeps its own pen alive while it draws with it. */
class ThinStrokePens
{
public:
    static constexpr size_t maxPens = 64;

    std::shared_ptr<const ThinStrokePen> forWidth (float width);
    void clear() { pens.clear(); }

private:
    std::vector<std::shared_ptr<const ThinStrokePen>> pens;
};
} // namespace vosk
