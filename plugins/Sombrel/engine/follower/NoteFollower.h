#pragma once

#include "engine/follower/RealFft.h"

#include <array>
#include <complex>
#include <utility>

// Pitch estimator over the last 2048 samples of a mono signal. It answers a fractional MIDI
// note with a confidence (the height of the normalised autocorrelation peak, 0..1).
// The correlation is computed through a real FFT in four stages of about equal cost; when the
// caller feeds short blocks the stages run on successive calls (as many a call as its share of
// the hop asks for), so no single audio block carries the whole analysis. The peak search reaches one lag past each end of the range, so pitches right at
// 55 Hz and 1000 Hz, whose periods fall between two whole lags, are still found.
// Construction allocates the FFT tables; everything after runs on the audio thread and
// allocates nothing.
class NoteFollower
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int analysisHop = 512;            // samples between two analyses
    static constexpr int maxSampleCount = 1000000000;  // saturation of the sample counter

    NoteFollower();

    void prepare (double sampleRate);
    void reset();

    // Lowest and highest detectable frequency in Hz (55 and 1000 after prepare).
    void setRange (float lowestHz, float highestHz);

    void pushSample (float x) noexcept
    {
        ring[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & ringMask;
        if (samplesSinceAnalysis < maxSampleCount)
            ++samplesSinceAnalysis;
        if (samplesSinceCall < maxSampleCount)
            ++samplesSinceCall;
    }

    void pushSamples (const float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            pushSample (samples[i]);
    }

    // (note, confidence). Between analyses it repeats the last answer, so it may be asked
    // every block. Confidence 0 means no trustworthy pitch (the note is then the last one).
    std::pair<float, float> estimatePitch() noexcept;

    double getSampleRate() const noexcept   { return sampleRate; }
    int getShortestLag() const noexcept     { return shortestLag; }
    int getLongestLag() const noexcept      { return longestLag; }

private:
    static constexpr int ringMask = frameSize - 1;
    static constexpr int fftOrder = 12;                 // 4096 points: 2048 samples zero-padded
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr float minPeakValue = 0.6f;         // below it: no periodic signal
    static constexpr float peakThresholdRatio = 0.85f;  // first peak within this ratio of the best
    static constexpr double silenceEnergy = 1.0e-9;

    enum class Stage { idle, transform, finishTransform, correlate, finishCorrelate };
    static constexpr int numStages = 4;

    void runStage() noexcept;
    void startTransform() noexcept;
    void startCorrelate() noexcept;
    void pickPeak() noexcept;

    double sampleRate = 48000.0;
    int shortestLag = 48, longestLag = 872;
    int writeIndex = 0;
    int samplesSinceAnalysis = 0;
    int samplesSinceCall = 0;
    Stage stage = Stage::idle;

    std::array<float, frameSize> ring {};
    std::array<float, fftSize> padded {};                // frame, then its autocorrelation
    std::array<std::complex<float>, fftSize / 2 + 1> spectrum {};
    std::array<double, frameSize + 1> energyPrefix {};  // running sum of squares of the frame
    std::array<float, frameSize> values {};             // normalised correlation by lag

    float lastNote = 60.0f;
    float lastConfidence = 0.0f;

    RealFft fft { fftOrder };
};
