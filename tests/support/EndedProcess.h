#pragma once

// The id of a process that has ended: a writer that was killed, whose leftovers anyone may clear.
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
inline int endedProcessId()
{
    const auto child = fork();

    if (child == 0)
        _exit (0);

    waitpid (child, nullptr, 0);
    return (int) child;
}
} // namespace testsupport
