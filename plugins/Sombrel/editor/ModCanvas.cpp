#include "editor/ModCanvas.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numPoints = vosk::CurveData::kNumPoints;
constexpr int lastPoint = numPoints - 1;
constexpr int strokeSmoothingRadius = 2;
} // namespace

ModCanvas::ModCanvas()
{
    for (int i = 0; i < numPoints; ++i)
        curve.points[(size_t) i] = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) numPoints);
}

juce::Rectangle<float> ModCanvas::getPlotArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    return { bounds.getX() + (float) inset, bounds.getY() + (float) inset,
             juce::jmax (bounds.getWidth() - 2.0f * (float) inset, 0.0f),
             juce::jmax (bounds.getHeight() - 2.0f * (float) inset, 0.0f) };
}

bool ModCanvas::canEdit() const
{
    // Below these sizes the index or value division is meaningless (or not finite).
    const auto plot = getPlotArea();
    return plot.getWidth() > 1.0f && plot.getHeight() > 0.0f;
}

void ModCanvas::editAt (juce::Point<float> position)
{
    if (! canEdit())
        return;

    const auto plot = getPlotArea();

    const float column = (position.x - plot.getX()) / plot.getWidth() * (float) lastPoint;
    const int index = juce::jlimit (0, lastPoint, juce::roundToInt (column));
    const float value = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - plot.getY()) / plot.getHeight());

    if (lastIndex < 0)
    {
        curve.points[(size_t) index] = value;
    }
    else
    {
        const int from = juce::jmin (lastIndex, index), to = juce::jmax (lastIndex, index);
        const float span = (float) (index - lastIndex);

        for (int i = from; i <= to; ++i)
        {
            const float along = span == 0.0f ? 1.0f : (float) (i - lastIndex) / span;
            curve.points[(size_t) i] = lastValue + (value - lastValue) * along;
        }

        curve.points[(size_t) index] = value;
    }

    lastIndex = index;
    lastValue = value;
}

void ModCanvas::curveEdited()
{
    repaint();

    if (onCurveChanged)
        onCurveChanged (curve);
}

// A canvas too small to draw on takes no stroke at all, so a click on it changes nothing.
void ModCanvas::mouseDown (const juce::MouseEvent& e)
{
    lastIndex = -1;

    if (! canEdit())
        return;

    editAt (e.position);
    curveEdited();
}

void ModCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (! canEdit())
        return;

    editAt (e.position);
    curveEdited();
}

void ModCanvas::mouseUp (const juce::MouseEvent&)
{
    const bool stroked = lastIndex >= 0;
    lastIndex = -1;

    if (! stroked)
        return;

    smoothCurve (curve, strokeSmoothingRadius);
    curveEdited();
}

void ModCanvas::smoothCurve (vosk::CurveData& target, int radius)
{
    if (radius <= 0)
        return;

    const auto source = target.points;
    const float count = (float) (2 * radius + 1);

    for (int i = 0; i < numPoints; ++i)
    {
        float sum = 0.0f;

        for (int k = -radius; k <= radius; ++k)
            sum += source[(size_t) (((i + k) % numPoints + numPoints) % numPoints)];

        target.points[(size_t) i] = sum / count;
    }
}

void ModCanvas::generateRandomCurve (vosk::CurveData& target, juce::Random& random)
{
    auto& p = target.points;
    std::fill (p.begin(), p.end(), 0.5f);

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    auto t = [] (int i) { return (float) i / (float) numPoints; };

    switch (random.nextInt (7))
    {
        case 0: // two sines
        {
            const int a = random.nextInt (3);
            const int b = random.nextInt (5);
            const float c = random.nextFloat();
            const float d = random.nextFloat();

            for (int i = 0; i < numPoints; ++i)
                p[(size_t) i] = std::sin (twoPi * (t (i) * (float) (a + 1) + d))
                              + 0.6f * c * std::sin (twoPi * t (i) * (float) (b + 1));
            break;
        }

        case 1: // triangle
        {
            const float peak = juce::jlimit (0.05f, 0.95f, random.nextFloat());

            for (int i = 0; i < numPoints; ++i)
                p[(size_t) i] = t (i) < peak ? t (i) / peak : 1.0f - (t (i) - peak) / (1.0f - peak);
            break;
        }

        case 2: // pulse
        {
            const float duty = juce::jlimit (0.15f, 0.85f, random.nextFloat());

            for (int i = 0; i < numPoints; ++i)
                p[(size_t) i] = t (i) < duty ? 1.0f : 0.0f;

            smoothCurve (target, 6);
            break;
        }

        case 3: // ramp
        {
            const bool up = random.nextBool();

            for (int i = 0; i < numPoints; ++i)
                p[(size_t) i] = up ? t (i) : 1.0f - t (i);
            break;
        }

        case 4: // smooth noise
        {
            for (auto& v : p)
                v = random.nextFloat();

            smoothCurve (target, 12);
            smoothCurve (target, 12);
            break;
        }

        case 5: // steps
        {
            const int n = random.nextInt (6);
            std::array<float, 8> levels {};

            for (int k = 0; k < n + 3; ++k)
                levels[(size_t) k] = random.nextFloat();

            for (int i = 0; i < numPoints; ++i)
                p[(size_t) i] = levels[(size_t) juce::jmin ((n + 3) * i / numPoints, n + 2)];
            break;
        }

        case 6: // exponential
        {
            const float s = 2.0f + 6.0f * random.nextFloat();
            const bool down = random.nextBool();

            for (int i = 0; i < numPoints; ++i)
            {
                const float e = (std::exp (s * t (i)) - 1.0f) / (std::exp (s) - 1.0f);
                p[(size_t) i] = down ? 1.0f - e : e;
            }
            break;
        }

        default:
            break;
    }

    normaliseCurve (target);
    smoothCurve (target, strokeSmoothingRadius);
}

void ModCanvas::normaliseCurve (vosk::CurveData& target)
{
    auto& p = target.points;
    const auto [low, high] = std::minmax_element (p.begin(), p.end());
    const float min = *low, range = *high - *low;

    for (auto& v : p)
        v = range > 0.000001f ? (v - min) / range : 0.5f;
}

float ModCanvas::valueAtPhase (const vosk::CurveData& source, float at)
{
    const float f = at - std::floor (at);
    const float u = (float) numPoints * f;
    const int k = juce::jlimit (0, lastPoint, (int) u);
    const float a = source.points[(size_t) k], b = source.points[(size_t) ((k + 1) % numPoints)];
    return a + (u - (float) k) * (b - a);
}

void ModCanvas::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea();

    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    constexpr float corner = 6.0f;

    if (! backgroundColour.isTransparent())
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (plot, corner);
    }

    auto pointAt = [&plot] (int i, float value)
    {
        return juce::Point<float> (plot.getX() + plot.getWidth() * (float) i / (float) lastPoint,
                                   plot.getBottom() - value * plot.getHeight());
    };

    juce::Path line, fill;
    fill.startNewSubPath (plot.getBottomLeft());

    for (int i = 0; i < numPoints; ++i)
    {
        const auto point = pointAt (i, curve.points[(size_t) i]);

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);

        fill.lineTo (point);
    }

    fill.lineTo (plot.getBottomRight());
    fill.closeSubPath();

    g.setColour (accentColour.withAlpha (0.12f));
    g.fillPath (fill);
    g.setColour (accentColour.withAlpha (0.3f));
    g.strokePath (line, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accentColour.brighter (0.6f));
    g.strokePath (line, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (phase >= 0.0f)
    {
        const float x = plot.getX() + phase * plot.getWidth();
        const float y = plot.getBottom() - valueAtPhase (curve, phase) * plot.getHeight();

        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.drawLine (x, plot.getY(), x, plot.getBottom(), 1.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    }

    g.setColour (accentColour.withAlpha (0.55f));
    g.drawRoundedRectangle (plot, corner, 1.4f);
}
