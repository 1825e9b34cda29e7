#pragma once

// Peaking equaliser (one biquad) used as the modal model's body resonance.
// Audio thread only; setting the coefficients keeps the filter's state.
class PeakingFilter
{
public:
    // Centre clamped to 20 Hz .. 0.45 x rate, Q to 0.2..8, gain to 0..18 dB.
    void setPeak (double sampleRate, float centreHz, float q, float gainDb) noexcept;
    void reset() noexcept;

    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = (y > -flushBelow && y < flushBelow) ? 0.0f : y;
        return y;
    }

private:
    static constexpr float flushBelow = 1.0e-15f;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
