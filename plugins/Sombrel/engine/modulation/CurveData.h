#pragma once

#include <array>

namespace vosk
{
// The modulation curve as drawn: point j stands for phase j / kNumPoints, each value 0..1.
struct CurveData
{
    static constexpr int kNumPoints = 256;
    std::array<float, kNumPoints> points {};
};
} // namespace vosk
