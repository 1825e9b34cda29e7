#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The plug-in's reverb: a mono sum diffused by two chains of four allpasses feeds a
// four-line feedback delay network (modulated cubic reads, damping, DC blocking, an
// orthogonal 4 x 4 mix, a saturating write), read out as a stereo pair. Freeze holds the
// network's content: while frozen nothing enters, nothing is filtered away and the reads
// sit on whole samples, so the loop neither gains nor loses energy.
// Audio thread only; prepare allocates, process touches only preallocated memory.
class FdnReverb
{
public:
    static constexpr int numLines = 4;
    static constexpr int numDiffusers = 4;           // per chain
    static constexpr float minAudibleMix = 0.001f;   // the reverb runs only above this mix

    void prepare (double sampleRate);
    void clear();
    void process (float* left, float* right, int numSamples) noexcept;

    // Settings, written by block processing before each process call.
    float decayGain = 0.5f;
    float damping = 0.1f;
    float size = 1.0f;
    float modulationDepth = 15.0f;        // samples
    float modulationIncrement = 0.0002f;  // radians per sample
    float width = 1.0f;
    bool freeze = false;

    // Fills the settings from "reverbDecay" (s), "reverbDamping" and "reverbSize" (0..1)
    // and "reverbFreeze", with the fixed 0.3 Hz, 9-sample modulation and full width.
    void setParameters (float decaySeconds, float dampingAmount, float sizeAmount, bool frozen) noexcept;

    static float decayGainFor (float decaySeconds) noexcept;
    static float dampingFor (float dampingAmount) noexcept;
    static float sizeFor (float sizeAmount) noexcept;
    // Cutoff of the low-pass that block processing runs on the reverb's output.
    static float outputCutoffHz (float dampingAmount) noexcept;

    double getSampleRate() const noexcept           { return sampleRate; }
    int getLineLength (int line) const noexcept     { return (int) lines[(std::size_t) line].buffer.size(); }
    float getBaseDelay (int line) const noexcept    { return baseDelays[(std::size_t) line]; }
    // Delay of the line's last read in samples (after modulation and clamping).
    double getLastReadDelay (int line) const noexcept { return lines[(std::size_t) line].lastReadDelay; }

private:
    struct Allpass
    {
        std::vector<float> buffer;
        int index = 0;

        float process (float x) noexcept
        {
            const float z = buffer[(std::size_t) index];
            const float w = x + 0.5f * z;
            buffer[(std::size_t) index] = w;
            if (++index >= (int) buffer.size())
                index = 0;
            return z - 0.5f * w;
        }
    };

    struct Line
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        double smoothedDelay = 1000.0;
        float dcLastInput = 0.0f, dcLastOutput = 0.0f;
        float dampingState = 0.0f;
        double phase = 0.0;
        double modulation = 0.0, modulationStep = 0.0;  // control-rate modulation, ramped per sample
        double freezeOffset = 0.0, freezeOffsetTarget = 0.0;
        double lastReadDelay = 0.0;
    };

    void updateModulation (bool holding) noexcept;
    void startFreezeTransition (bool frozen) noexcept;
    float readLine (Line& line, double delay) noexcept;
    double modulationShape (double phase) const noexcept;

    double sampleRate = 44100.0;
    std::array<Allpass, numDiffusers> chainA, chainB;
    std::array<Line, numLines> lines;
    std::array<float, numLines> baseDelays {};

    int controlCountdown = 0;
    bool wasFrozen = false;
    float freezeAmount = 0.0f;     // 0 running, 1 holding; glides so freeze never clicks
    float freezeCoefficient = 0.01f;
    float safeDepth = 15.0f;
    double safeIncrement = 0.0002;
};
