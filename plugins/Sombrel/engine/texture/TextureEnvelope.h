/*
 * Ramps a level linearly from 0 to 1 over the attack time, holds it at 1 for the hold time, then
 * ramps it back to 0 and goes idle. Each step() call advances one sample. prepare() sets the rate
 * and default times, so it must come first, and setTimes() can change the steps in the middle of a
 * ramp.
 */
#pragma once

#include <algorithm>
#include <cmath>

// Attack-hold-decay envelope of one trigger voice.
class TextureEnvelope
{
public:
    enum Stage { idle = 0, attack, hold, decay };

    void prepare (double sampleRate)
    {
        rate = sampleRate;
        setTimes (1.0f, 40.0f, 150.0f);
        reset();
    }

    void reset() noexcept { level = 0.0f; holdCounter = 0; stage = idle; }

    void setTimes (float attackMs, float holdMs, float decayMs) noexcept
    {
        // Steps are per-sample increments of at least one sample, so a 0 ms time still completes
        // in one step; 1 ms at 48000 Hz gives a step of 1/48.
        attackStep = 1.0f / (float) std::max (1.0, attackMs * 0.001 * rate);
        decayStep = 1.0f / (float) std::max (1.0, decayMs * 0.001 * rate);
        holdLength = (int) (std::max (0.0f, holdMs) * 0.001 * rate);
    }

    // A retrigger restarts the attack from 0, not from the current level.
    void trigger() noexcept { stage = attack; level = 0.0f; holdCounter = 0; }

    float step() noexcept
    {
        switch (stage)
        {
            case attack:
                level += attackStep;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = hold;
                    holdCounter = holdLength;
                }
                break;
            case hold:
                // With a hold length of 0, the counter drops to -1, so the voice still spends one
                // sample at full level before decay.
                if (--holdCounter <= 0)
                    stage = decay;
                break;
            case decay:
                level -= decayStep;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;
            case idle:
                break;
        }
        return level;
    }

    bool isIdle() const noexcept { return stage == idle; }
    float getLevel() const noexcept { return level; }

private:
    double rate = 48000.0;
    float level = 0.0f, attackStep = 1.0f, decayStep = 1.0f;
    int holdLength = 0, holdCounter = 0;
    Stage stage = idle;
};
