/*
 * Checks RealFft at three orders against a direct transform computed in double precision, then
 * checks that the inverse transform returns the original samples.
 */
#include "engine/follower/RealFft.h"
#include "support/EngineTestSignals.h"

#include <gtest/gtest.h>

TEST (RealFft, MatchesADirectTransformAndInvertsIt)
{
    for (const int order : { 3, 8, 12 })
    {
        SCOPED_TRACE (order);
        RealFft fft (order);
        const int n = fft.getSize();
        const auto x = testsignals::whiteNoise (n, 1.0f, 777u);

        // A real input of n samples has n/2 + 1 distinct bins, from DC to Nyquist; the remaining
        // bins are conjugates of these.
        std::vector<std::complex<float>> bins ((size_t) n / 2 + 1);
        fft.forward (x.data(), bins.data());

        double largestError = 0.0;
        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> direct;
            // Bin k is the sum of x[i] times e^(-2πi·k·i/n), accumulated in double so that only
            // the float transform contributes error.
            for (int i = 0; i < n; ++i)
                direct += (double) x[(size_t) i] * std::polar (1.0, -testsignals::twoPi * k * i / n);
            largestError = std::max (largestError, std::abs (direct - std::complex<double> (bins[(size_t) k])));
        }
        EXPECT_LT (largestError, 1.0e-4 * n);  // float rounding, relative to the sum of n unit samples

        std::vector<float> back ((size_t) n);
        // For the round trip, the inverse must be scaled so that back matches x to within 1e-5,
        // with no extra factor of n.
        fft.inverse (bins.data(), back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], x[(size_t) i], 1.0e-5f) << i;
    }
}
