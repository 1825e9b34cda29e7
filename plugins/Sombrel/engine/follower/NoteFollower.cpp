#include "engine/follower/NoteFollower.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double minValidSampleRate = 1000.0;
constexpr float defaultLowestHz = 55.0f;
constexpr float defaultHighestHz = 1000.0f;
constexpr int minLag = 2;
constexpr int maxLag = NoteFollower::frameSize - 2;

// A call that follows this many fed samples has a long block's time budget: it finishes
// the analysis at once instead of one stage per call.
constexpr int samplesForWholeAnalysis = NoteFollower::analysisHop / 2;
} // namespace

NoteFollower::NoteFollower()
{
    prepare (fallbackSampleRate);
}

void NoteFollower::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > minValidSampleRate) ? newSampleRate
                                                                                      : fallbackSampleRate;
    setRange (defaultLowestHz, defaultHighestHz);
    reset();
}

void NoteFollower::reset()
{
    ring.fill (0.0f);
    writeIndex = 0;
    samplesSinceAnalysis = 0;
    samplesSinceCall = 0;
    stage = Stage::idle;
    lastNote = 60.0f;
    lastConfidence = 0.0f;
}

void NoteFollower::setRange (float lowestHz, float highestHz)
{
    if (! (std::isfinite (lowestHz) && lowestHz > 0.0f))
        lowestHz = defaultLowestHz;
    if (! (std::isfinite (highestHz) && highestHz > 0.0f))
        highestHz = defaultHighestHz;

    shortestLag = std::max (minLag, (int) std::min (sampleRate / highestHz, (double) maxLag));
    longestLag = std::min (maxLag, (int) std::min (sampleRate / lowestHz, (double) maxLag));
    longestLag = std::max (longestLag, shortestLag);
}

std::pair<float, float> NoteFollower::estimatePitch() noexcept
{
    const int fedSinceCall = samplesSinceCall;
    const bool longBlock = fedSinceCall >= samplesForWholeAnalysis;
    samplesSinceCall = 0;

    if (stage == Stage::idle)
    {
        if (samplesSinceAnalysis < analysisHop)
            return { lastNote, lastConfidence };

        samplesSinceAnalysis = 0;
        stage = Stage::transform;
    }

    // A short block runs its share of the stages, rounded up, so the analysis keeps pace
    // with the hop at every block size.
    int stagesDue = longBlock ? numStages : std::max (1, (fedSinceCall * numStages + analysisHop - 1) / analysisHop);
    while (stagesDue-- > 0 && stage != Stage::idle)
        runStage();

    return { lastNote, lastConfidence };
}

void NoteFollower::runStage() noexcept
{
    switch (stage)
    {
        case Stage::transform:       startTransform();                      stage = Stage::finishTransform; break;
        case Stage::finishTransform: fft.finishForward (spectrum.data());   stage = Stage::correlate;       break;
        case Stage::correlate:       startCorrelate();                      stage = Stage::finishCorrelate; break;
        case Stage::finishCorrelate: fft.finishInverse (padded.data());
                                     pickPeak();                            stage = Stage::idle;            break;
        case Stage::idle:            break;
    }
}

void NoteFollower::startTransform() noexcept
{
    // The frame is the ring in time order, oldest sample first, zero-padded to twice its
    // length so the FFT's circular correlation equals the linear one for every lag.
    const int oldest = writeIndex;
    const int firstPart = frameSize - oldest;
    std::copy_n (ring.begin() + oldest, firstPart, padded.begin());
    std::copy_n (ring.begin(), oldest, padded.begin() + firstPart);
    std::fill (padded.begin() + frameSize, padded.end(), 0.0f);

    double sum = 0.0;
    energyPrefix[0] = 0.0;
    for (int k = 0; k < frameSize; ++k)
    {
        const double x = padded[(size_t) k];
        sum += x * x;
        energyPrefix[(size_t) k + 1] = sum;
    }

    fft.beginForward (padded.data());
}

void NoteFollower::startCorrelate() noexcept
{
    for (auto& bin : spectrum)
        bin = { bin.real() * bin.real() + bin.imag() * bin.imag(), 0.0f };

    fft.beginInverse (spectrum.data());
}

void NoteFollower::pickPeak() noexcept
{
    // The true period of a pitch at the range's edges lies between two whole lags, so the
    // peak search runs one lag beyond each end of the range.
    const int searchLow = std::max (1, shortestLag);
    const int searchHigh = std::min (frameSize - 2, longestLag + 1);
    const int valueLow = searchLow - 1;
    const int valueHigh = searchHigh + 1;

    const double total = energyPrefix[frameSize];
    float best = 0.0f;

    for (int lag = valueLow; lag <= valueHigh; ++lag)
    {
        const double energy = energyPrefix[(size_t) (frameSize - lag)] + (total - energyPrefix[(size_t) lag]);
        const float value = energy > silenceEnergy ? (float) (2.0 * (double) padded[(size_t) lag] / energy) : 0.0f;
        values[(size_t) lag] = value;

        if (lag >= searchLow && lag <= searchHigh)
            best = std::max (best, value);
    }

    if (best < minPeakValue)
    {
        lastConfidence = 0.0f;
        return;
    }

    const float threshold = peakThresholdRatio * best;
    int peak = -1;

    for (int j = searchLow; j <= searchHigh; ++j)
    {
        const float v = values[(size_t) j];
        if (values[(size_t) j - 1] < v && v >= values[(size_t) j + 1] && v >= threshold)
        {
            peak = j;
            break;
        }
    }

    if (peak < 0)
    {
        lastConfidence = 0.0f;
        return;
    }

    const float before = values[(size_t) peak - 1];
    const float at = values[(size_t) peak];
    const float after = values[(size_t) peak + 1];
    const float curvature = before - 2.0f * at + after;
    const float offset = curvature != 0.0f ? (before - after) / (2.0f * curvature) : 0.0f;
    const double lag = (double) peak + (double) offset;

    lastNote = (float) (69.0 + 12.0 * std::log2 (sampleRate / lag / 440.0));
    lastConfidence = std::min (1.0f, at);
}
