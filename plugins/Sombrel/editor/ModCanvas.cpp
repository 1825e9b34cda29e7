/*
 * Fills the new canvas's curve with one sine cycle raised into 0..1, so it opens with a visible
 * shape.
 */
#include "editor/ModCanvas.h"

ModCanvas::ModCanvas()
{
    for (int i = 0; i < vosk::CurveData::kNumPoints; ++i)
        curve.points[(size_t) i] = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) vosk::CurveData::kNumPoints);
}
