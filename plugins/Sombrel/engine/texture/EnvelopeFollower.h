/*
 * Smooths the input's magnitude (or, in rms mode, its square) with a one-pole filter whose
 * coefficient depends on whether the input is above or below the state; prepare must run first,
 * since setTimes turns milliseconds into coefficients at the stored rate.
 */
#pragma once

#include <cmath>

// One-pole peak follower with separate rise and fall times.
class EnvelopeFollower
{
public:
    enum class Mode { absolute, rms };

    void prepare (double sampleRate, Mode m, float riseMs, float fallMs)
    {
        rate = sampleRate;
        mode = m;
        setTimes (riseMs, fallMs);
        reset();
    }

    void setTimes (float riseMs, float fallMs)
    {
        riseCoeff = coefficientFor (riseMs);
        fallCoeff = coefficientFor (fallMs);
    }

    void reset() noexcept { state = 0.0f; }

    float process (float x) noexcept
    {
        const float in = mode == Mode::rms ? x * x : std::abs (x);
        state += (in - state) * (in > state ? riseCoeff : fallCoeff);
        // In rms mode the state holds mean square, so its root is returned.
        return mode == Mode::rms ? std::sqrt (state) : state;
    }

    float getState() const noexcept { return state; }

private:
    static constexpr float kMinTimeMs = 0.01f;

    float coefficientFor (float ms) const
    {
        const double t = std::fmax ((double) ms, (double) kMinTimeMs) * 0.001 * rate;
        // Time constant in samples: 10 ms at 48 kHz gives t = 480 and a coefficient of about
        // 0.00208.
        return (float) (1.0 - std::exp (-1.0 / t));
    }

    double rate = 48000.0;
    Mode mode = Mode::absolute;
    float riseCoeff = 1.0f, fallCoeff = 1.0f;
    float state = 0.0f;
};
