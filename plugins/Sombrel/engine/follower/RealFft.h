#pragma once

#include <complex>
#include <vector>

// Real-input FFT of a fixed power-of-two size, computed as a complex FFT of half the size.
// Unlike juce::dsp::FFT's fallback engine it transforms real data at half the cost and
// takes no lock, which matters to the note follower on the audio thread.
// prepare allocates the tables; the transforms touch only preallocated memory.
class RealFft
{
public:
    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    // size real samples in, bins 0..size/2 out (bins.size() >= size / 2 + 1).
    void forward (const float* samples, std::complex<float>* bins) noexcept;

    // Bins 0..size/2 of a real signal's spectrum in, size real samples out (scaled by
    // 1/size, so inverse (forward (x)) == x). The bins are used as scratch.
    void inverse (std::complex<float>* bins, float* samples) noexcept;

    // Each transform in two halves of about equal cost, for a caller that spreads one over two
    // audio blocks: begin, then finish, with no other transform in between. The result is the
    // very same as the whole call's.
    void beginForward (const float* samples) noexcept;
    void finishForward (std::complex<float>* bins) noexcept;
    void beginInverse (std::complex<float>* bins) noexcept;
    void finishInverse (float* samples) noexcept;

private:
    // In place on workRe/workIm; split real and imaginary arrays keep the butterflies free
    // of the shuffles and stack round trips that interleaved complex values cost.
    // The first half reorders and runs the short spans, the second the long ones.
    void transformFirstHalf() noexcept;
    void transformSecondHalf() noexcept;
    void runSpans (int firstSpan, int endSpan) noexcept;
    int splitSpan() const noexcept;

    int size = 0, half = 0;
    std::vector<int> bitReversed;
    std::vector<float> twiddleRe, twiddleIm;        // e^(-2 pi i k / half), k < half / 2
    // The same twiddles laid out level by level (span s from offset s - 1, entry k being
    // e^(-2 pi i k / 2s)), so each level reads them in a row and its butterflies vectorise.
    std::vector<float> spanTwiddleRe, spanTwiddleIm;
    std::vector<std::complex<float>> fullTwiddles;  // e^(-2 pi i k / size), k <= half
    std::vector<float> workRe, workIm;
};
