#pragma once

// `sombrel-host presets` run as a user runs it, with a time bound: a run that outlives it is
// killed and reported as timed out, so a hang fails its test instead of stalling the suite.
// Each run reports its own CPU time, memory and wall time.
#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace presetscommand
{
struct ToolRun
{
    int exitCode = -1; // -1: killed or crashed
    juce::String output; // stdout and stderr together; a flood keeps its start and its end
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    long maxResidentKiB = 0;
    bool timedOut = false;
};

// posix_spawn and wait4, so that each run reports its own CPU time and memory. launcher, when
// given, runs the tool (setpriv, to run it as another user).
inline ToolRun runPresets (const juce::StringArray& arguments, int killAfterSeconds = 60, const std::vector<std::string>& launcher = {})
{
    std::vector<std::string> strings (launcher);
    strings.push_back (SOMBREL_HOST_EXECUTABLE);
    strings.push_back ("presets");
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    ToolRun run;
    int fds[2];

    if (pipe (fds) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    if (! spawned)
    {
        close (fds[0]);
        run.output = "cannot start " + juce::String (argv[0]);
        return run;
    }

    const auto deadline = started + std::chrono::seconds (killAfterSeconds);
    constexpr size_t headBytes = 1024 * 1024, tailBytes = 64 * 1024;
    std::string head, tail;
    bool cut = false;

    for (;;)
    {
        pollfd readable { fds[0], POLLIN, 0 };

        if (poll (&readable, 1, 100) > 0)
        {
            char buffer[4096];
            const auto got = read (fds[0], buffer, sizeof (buffer));

            if (got <= 0)
                break;

            if (head.size() < headBytes)
            {
                head.append (buffer, (size_t) got);
            }
            else
            {
                tail.append (buffer, (size_t) got);

                if (tail.size() > 2 * tailBytes)
                {
                    // Cut at a line end, so that no character is split.
                    const auto lineEnd = tail.find ('\n', tail.size() - tailBytes);
                    tail.erase (0, lineEnd == std::string::npos ? tail.size() - tailBytes : lineEnd + 1);
                    cut = true;
                }
            }
        }

        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (pid, SIGKILL);
            run.timedOut = true;
            break;
        }
    }

    close (fds[0]);
    int status = 0;
    rusage usage {};
    wait4 (pid, &status, 0, &usage);

    run.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    run.output = juce::String::fromUTF8 (head.data(), (int) head.size()) + (cut ? "\n[...]\n" : "")
                 + juce::String::fromUTF8 (tail.data(), (int) tail.size());
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.cpuSeconds = (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                     + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
    run.maxResidentKiB = usage.ru_maxrss;
    return run;
}
} // namespace presetscommand
