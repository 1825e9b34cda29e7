#include "framework/graphics/VoskThinStrokePen.h"

#include <algorithm>
#include <cmath>

namespace vosk
{
namespace
{
float clamp01 (float v) { return std::min (std::max (v, 0.0f), 1.0f); }

// The integral of clamp01: how much of a pixel's unit span lies below a band edge at z, summed
// over the edge positions up to z. Averaging a band's cover over the run of its centre line
// across a column takes four of these.
float areaBelow (float z)
{
    const float inside = clamp01 (z);
    return 0.5f * inside * inside + std::max (z - 1.0f, 0.0f);
}

// The share of a pixel a band covers, the band half as thick as given across the column and
// its centre line c above the pixel's lower edge, averaged over the centre's run across the
// column: exactly the area of the pixel the stroke covers.
float coverOf (float c, float run, float halfThickness)
{
    if (run <= 0.0f)
        return clamp01 (c + halfThickness) - clamp01 (c - halfThickness);

    return (areaBelow (c + 0.5f * run + halfThickness) - areaBelow (c - 0.5f * run + halfThickness)
            - areaBelow (c + 0.5f * run - halfThickness) + areaBelow (c - 0.5f * run - halfThickness))
           / run;
}
} // namespace

ThinStrokePen::ThinStrokePen (float w)
    : width (std::max (0.0f, w))
{
    for (int s = 0; s <= slopeSteps; ++s)
    {
        const float slope = (float) s / (float) slopeSteps;
        const float halfThickness = 0.5f * width * std::sqrt (1.0f + slope * slope);
        reaches.push_back (0.5f * slope + halfThickness);
    }

    // Past the first pixel the centre lies at most 1 + reach, and the band reaches as far again.
    const int most = (int) std::ceil (2.0f * reaches.back() + 1.0f) + 1;
    laneCount = std::max (4, (most + 3) / 4 * 4);
    table.assign ((size_t) (slopeSteps + 1) * (placeSteps + 1) * (size_t) laneCount, 0);
    touchedCounts.assign ((size_t) (slopeSteps + 1) * (placeSteps + 1), 0);

    for (int s = 0; s <= slopeSteps; ++s)
    {
        const float slope = (float) s / (float) slopeSteps;
        const float halfThickness = 0.5f * width * std::sqrt (1.0f + slope * slope);
        int most = 0;

        for (int place = 0; place <= placeSteps; ++place)
        {
            const float centre = reaches[(size_t) s] + (float) place / (float) placeSteps;
            auto* level = table.data() + ((size_t) s * (placeSteps + 1) + (size_t) place) * (size_t) laneCount;
            int here = 0;

            for (int p = 0; p < laneCount; ++p)
            {
                const float cover = coverOf (centre - (float) p, slope, halfThickness);
                level[p] = (juce::int16) juce::jlimit (0, 256, (int) (cover * 256.0f + 0.5f)); // 256: the full colour

                if (level[p] != 0)
                    here = p + 1;
            }

            touchedCounts[(size_t) s * (placeSteps + 1) + (size_t) place] = (juce::uint8) here;
            most = std::max (most, here);
        }

        slopeLanes.push_back (std::max (4, (most + 3) / 4 * 4));
    }
}

std::shared_ptr<const ThinStrokePen> ThinStrokePens::forWidth (float width)
{
    for (const auto& pen : pens)
        if (pen->getWidth() == width)
            return pen;

    if (pens.size() >= maxPens)
        pens.erase (pens.begin()); // the width asked for longest ago

    pens.push_back (std::make_shared<const ThinStrokePen> (width));
    return pens.back();
}
} // namespace vosk
