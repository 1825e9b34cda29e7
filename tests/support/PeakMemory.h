#pragma once

// How much resident memory a piece of work took at its peak, from Linux's high-water mark,
// reset before the work. Where the mark cannot be reset, nothing is measured.
#include <fstream>
#include <optional>
#include <string>

namespace testsupport
{
// A figure of /proc/self/status in KiB, such as "VmRSS" or "VmHWM" (the peak).
inline std::optional<long> statusKiB (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key + ":", 0) == 0)
            return std::stol (line.substr (key.size() + 1));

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

    const auto before = statusKiB ("VmRSS");
    work();
    const auto peak = statusKiB ("VmHWM");

    if (! reset || ! before || ! peak)
        return std::nullopt;

    return (double) (*peak - *before) / 1024.0;
}
} // namespace testsupport
