#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport
{
// Caps the size of any file this process writes, as a full disk would: writes past the cap
// come up short instead of killing the process.
class FileSizeCap
{
public:
    explicit FileSizeCap (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit capped = previous;
        capped.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &capped);
    }

    ~FileSizeCap()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace testsupport
