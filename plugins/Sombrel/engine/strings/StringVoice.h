#pragma once

#include "engine/strings/StringSettings.h"
#include "engine/strings/StringLanes.h"

#include <memory>
#include <vector>

// One tuned waveguide string: a delay line closed through a loss low-pass,
// four dispersion allpasses, optional warmth saturation, a soft limit and the
// removal of the line's mean over one period (DC leaves, every harmonic passes
// untouched; stiff high strings use a one-pole DC blocker instead).
// configure() works out the delay and loop gain so the loop rings at the asked
// frequency and loses 60 dB in the asked decay time.
//
// Its running state lives in one lane of a StringLanes block, so that a bank
// can run all its strings side by side; a voice on its own uses a private block.
class StringVoice
{
public:
    StringVoice();

    // Moves this voice onto lane `lane` of a shared block (before prepare).
    void attach (StringLanes& sharedLanes, int lane) noexcept;

    // Allocates the delay line, long enough for lowestFrequency at this rate.
    void prepare (double sampleRate, float lowestFrequency);

    // Sets new targets; the loop values move to them over 20 ms and the delay
    // glides with the retune glide time.
    void configure (const StringSettings& newSettings) noexcept;

    // Jumps every smoothed value to its target (used when preparing).
    void snapToTargets() noexcept;

    void setGlide (float milliseconds) noexcept;

    // Clears the line and every filter state.
    void reset() noexcept;

    // Runs this string alone for one sample (the bank runs all lanes at once).
    float processSample (float x) noexcept;

    void setInputGain (float gain) noexcept                 { lanes->inputGain[lane] = gain; }

    // Runaway guard: scales the line and every state by factor (energy by factor^2).
    void scaleState (float factor) noexcept;

    // Sets tiny filter states to zero so a dying string never goes denormal.
    void flushTinyStates() noexcept;

    const StringSettings& getSettings() const noexcept      { return settings; }
    float getEnergy() const noexcept                        { return lanes->energy[lane]; }
    int getResetCount() const noexcept                      { return lanes->resetCount[lane]; }
    int getLineLength() const noexcept                      { return lanes->lineLength[lane]; }
    float getDelay() const noexcept                         { return lanes->delay[lane]; }
    float getTargetDelay() const noexcept                   { return lanes->targetDelay[lane]; }
    float getTargetLoopGain() const noexcept                { return lanes->targetLoopGain[lane]; }
    // Loop filters' gain at the tuned frequency; with the loop gain it sets how
    // long the string really rings.
    float getFilterMagnitude() const noexcept               { return filterMagnitude; }
    float getLowestFrequency() const noexcept               { return lowestFrequency; }

    struct LoopTuning
    {
        double delay = 0.0;       // samples
        double magnitude = 1.0;   // the loop filters' gain at the frequency
        double period = 0.0;      // samples: the DC window
        bool useWindow = true;    // DC leaves through the window, else through the one-pole blocker
    };

    // The delay that tunes a loop with these filters, losing perPeriodGain each
    // period, to frequency, and how it keeps DC out.
    static LoopTuning computeLoopDelay (double frequency, double sampleRate,
                                        double lossCoefficient, double allpassCoefficient,
                                        double dcCoefficient, double perPeriodGain) noexcept;

private:
    void initialiseLane() noexcept;

    std::unique_ptr<StringLanes> ownLanes;
    StringLanes* lanes = nullptr;
    int lane = 0;

    double sampleRate = 48000.0;
    float lowestFrequency = 50.0f;
    std::vector<float> line;
    float maxDelay = 100.0f;

    StringSettings settings;
    float filterMagnitude = 1.0f;
    float glideMs = 120.0f;
};
