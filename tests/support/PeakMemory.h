#pragma once

// How much resident memory a piece of work took at its peak, from Linux's high-water mark,
// reset before the work. Where the mark cannot be reset, nothing is measured.
#include <fstream>
#include <optional>
#include <string>

namespace testsupport
{
inline std::optional<long> residentHighWaterKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stol (line.substr (6));

    return std::nullopt;
}

inline std::optional<long> residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return std::nullopt;
}

// The peak above what was resident when the work began, in MiB; empty when not measurable.
template <typename Work>
std::optional<double> peakMiBAbove (Work&& work)
{
    bool reset = false;
    {
        std::ofstream clear ("/proc/self/clear_refs");
        reset = static_cast<bool> (clear << "5" << std::flush);
    }

    const auto before = residentKiB();
    work();
    const auto peak = residentHighWaterKiB();

    if (! reset || ! before || ! peak)
        return std::nullopt;

    return (double) (*peak - *before) / 1024.0;
}
} // namespace testsupport
