#pragma once

// A command-line tool run as a user runs it: its own arguments, working folder, environment and
// standard input, within a time bound (a run that outlives it is killed and reported as timed
// out, so a hang fails its test instead of stalling the suite) and, when asked, within limits
// of address space and file size or as another user. Its output is read while it runs, so no
// pipe fills up; a flood keeps its start and its end. Each run reports how it ended, its wall
// and CPU time and its peak memory.
#include <juce_core/juce_core.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport
{
struct RunAs
{
    uid_t user;
    gid_t group;
};

inline constexpr RunAs nobody { 65534, 65534 };

struct ToolOptions
{
    juce::File workingFolder;                                     // none: this process's own
    std::vector<std::pair<std::string, std::string>> environment; // set over this process's own, e.g. HOME
    juce::File standardInput;                                     // none: /dev/null
    bool errorsIntoOutput = false;                                // as a shell's 2>&1: one stream in the order written
    double timeoutSeconds = 60.0;
    rlim_t addressSpace = RLIM_INFINITY;                          // bytes, as `ulimit -v` sets it
    rlim_t fileSize = RLIM_INFINITY;                              // bytes; a write past it comes up short, as on a full disk
    std::optional<RunAs> runAs;                                   // with no supplementary groups; only root may
};

struct ToolResult
{
    bool started = false;
    int exitCode = -1; // -1 when it did not exit by itself
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;

    juce::String out, err; // with errorsIntoOutput, out holds both and err is empty
    juce::String output;   // both: as written with errorsIntoOutput, else whole lines in the order read

    double wallSeconds = 0.0, cpuSeconds = 0.0;
    long maxResidentKiB = 0;

    juce::String signalName() const
    {
        const auto* abbreviation = sigabbrev_np (signal);
        return abbreviation != nullptr ? "SIG" + juce::String (abbreviation) : "signal " + juce::String (signal);
    }

    juce::String describe() const
    {
        // A failure message shows the start and the end of a long output.
        const auto shortened = [] (const juce::String& text)
        {
            constexpr int half = 2000;
            return text.length() <= 2 * half ? text : text.substring (0, half) + "\n[...]\n" + text.getLastCharacters (half);
        };

        juce::String how = ! started   ? juce::String ("not started")
                           : timedOut  ? "timed out, killed"
                           : signal != 0 ? "ended by " + signalName() + " (" + juce::String (strsignal (signal)) + ")"
                                         : "exit " + juce::String (exitCode);

        return how + ", " + juce::String (wallSeconds, 2) + " s\nstdout:\n" + shortened (out) + "\nstderr:\n" + shortened (err);
    }
};

namespace toolprocess
{
// A stream's text, at most its first headBytes and its last tailBytes or so when it floods.
class BoundedText
{
public:
    void append (const char* data, size_t size)
    {
        if (head.size() < headBytes)
        {
            head.append (data, size);
            return;
        }

        tail.append (data, size);

        if (tail.size() > 2 * tailBytes)
        {
            // Cut at a line end, so that no character is split.
            const auto lineEnd = tail.find ('\n', tail.size() - tailBytes);
            tail.erase (0, lineEnd == std::string::npos ? tail.size() - tailBytes : lineEnd + 1);
            cut = true;
        }
    }

    juce::String text() const
    {
        return juce::String::fromUTF8 (head.data(), (int) head.size()) + (cut ? "\n[...]\n" : "")
               + juce::String::fromUTF8 (tail.data(), (int) tail.size());
    }

private:
    static constexpr size_t headBytes = 1024 * 1024, tailBytes = 64 * 1024;
    std::string head, tail;
    bool cut = false;
};

// The program's path: as given when it holds a slash, else found on PATH as a shell finds it.
inline std::string pathOf (const std::string& program)
{
    if (program.find ('/') != std::string::npos)
        return program;

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {}))
        if (const auto candidate = folder + "/" + juce::String (program); access (candidate.toRawUTF8(), X_OK) == 0)
            return candidate.toStdString();

    return program;
}

inline std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& s : strings)
        pointers.push_back (s.data());

    pointers.push_back (nullptr);
    return pointers;
}
} // namespace toolprocess

/** One run of a tool, started on construction. A run that is neither finished nor still wanted
    is killed when the object goes. */
class ToolProcess
{
public:
    ToolProcess (const juce::StringArray& commandLine, const ToolOptions& options = {})
        : timeout (options.timeoutSeconds), mergedStreams (options.errorsIntoOutput)
    {
        result.out = result.err = result.output = "cannot start " + commandLine[0];
        start (commandLine, options);
    }

    ~ToolProcess()
    {
        if (running)
        {
            kill();
            reap (0);
        }

        closeStreams();
    }

    /** Reads what output is waiting, so that a full pipe never holds the tool up while it is
        watched. */
    bool isRunning()
    {
        readOutput (0);
        return running && ! reap (WNOHANG);
    }

    void kill()
    {
        if (running)
            ::kill (pid, SIGKILL);
    }

    /** Waits until the tool ends or its time is up, and says how it went. */
    ToolResult finish()
    {
        if (! result.started || finished)
            return result;

        finished = true;
        const auto deadline = startedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (timeout));

        while (running && ! reap (WNOHANG))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                result.timedOut = true;
                kill();
                reap (0);
                break;
            }

            if (anyStreamOpen())
                readOutput (20);
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        // What the tool wrote before it ended waits in the pipes, a pipe's worth at most; a child
        // of its own that holds them open and goes on writing does not hold this up.
        for (int reads = 0; reads < 64 && anyStreamOpen() && readOutput (0); ++reads) {}

        closeStreams();

        for (auto& stream : streams)
            if (! stream.partialLine.empty())
                output.append (stream.partialLine.data(), stream.partialLine.size());

        result.out = streams[0].text.text();
        result.err = streams[1].text.text();
        result.output = mergedStreams ? result.out : output.text();
        return result;
    }

    ToolProcess (const ToolProcess&) = delete;
    ToolProcess& operator= (const ToolProcess&) = delete;

private:
    struct Stream
    {
        int fd = -1;
        toolprocess::BoundedText text;
        std::string partialLine;
    };

    void start (const juce::StringArray& commandLine, const ToolOptions& options)
    {
        // Everything the child needs is made before the fork: between fork and exec it may only
        // make system calls, since another thread of this process may hold the allocator's lock.
        std::vector<std::string> arguments;
        for (const auto& argument : commandLine)
            arguments.push_back (argument.toStdString());

        const auto program = toolprocess::pathOf (arguments[0]);
        auto argv = toolprocess::pointersTo (arguments);

        std::vector<std::string> environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string entry (*variable);
            bool overridden = false;

            for (const auto& [name, value] : options.environment)
                overridden = overridden || entry.rfind (name + "=", 0) == 0;

            if (! overridden)
                environment.push_back (entry);
        }
        for (const auto& [name, value] : options.environment)
            environment.push_back (name + "=" + value);

        auto envp = toolprocess::pointersTo (environment);

        const auto folder = options.workingFolder.getFullPathName().toStdString();
        const auto inputPath = options.standardInput == juce::File() ? std::string ("/dev/null")
                                                                     : options.standardInput.getFullPathName().toStdString();
        auto addressSpace = options.addressSpace;
       #if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes of shadow address space, so no process would start
        // under the limit: a sanitized run checks everything but the memory bound.
        addressSpace = RLIM_INFINITY;
       #endif

        const auto input = open (inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        int outPipe[2] = { -1, -1 }, errPipe[2] = { -1, -1 }, failure[2] = { -1, -1 };

        // Close-on-exec everywhere, so that a tool started meanwhile by another thread does not
        // hold these pipes open.
        if (input < 0 || pipe2 (outPipe, O_CLOEXEC) != 0 || (! mergedStreams && pipe2 (errPipe, O_CLOEXEC) != 0)
            || pipe2 (failure, O_CLOEXEC) != 0)
        {
            const auto why = juce::String (std::strerror (errno));
            for (const auto fd : { input, outPipe[0], outPipe[1], errPipe[0], errPipe[1], failure[0], failure[1] })
                if (fd >= 0)
                    close (fd);

            result.out = result.err = result.output = "cannot start " + juce::String (program) + ": " + why;
            return;
        }

        const auto errWriteEnd = mergedStreams ? outPipe[1] : errPipe[1];
        startedAt = std::chrono::steady_clock::now();
        pid = fork();

        if (pid == 0)
        {
            // In the child: on any failure, errno goes back through the failure pipe.
            const auto fail = [&] (int step)
            {
                const int report[2] = { step, errno };
                [[maybe_unused]] const auto written = write (failure[1], report, sizeof (report));
                _exit (127);
            };

            if (dup2 (input, 0) < 0 || dup2 (outPipe[1], 1) < 0 || dup2 (errWriteEnd, 2) < 0)
                fail (0);
            if (! folder.empty() && chdir (folder.c_str()) != 0)
                fail (1);

            if (addressSpace != RLIM_INFINITY || options.fileSize != RLIM_INFINITY)
            {
                rlimit limit {};

                if (addressSpace != RLIM_INFINITY)
                {
                    getrlimit (RLIMIT_AS, &limit);
                    limit.rlim_cur = std::min (addressSpace, limit.rlim_max);
                    if (setrlimit (RLIMIT_AS, &limit) != 0)
                        fail (2);
                }

                if (options.fileSize != RLIM_INFINITY)
                {
                    // Ignored, the signal stays ignored across exec: the write comes up short.
                    struct sigaction ignore {};
                    ignore.sa_handler = SIG_IGN;
                    getrlimit (RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = std::min (options.fileSize, limit.rlim_max);
                    if (sigaction (SIGXFSZ, &ignore, nullptr) != 0 || setrlimit (RLIMIT_FSIZE, &limit) != 0)
                        fail (2);
                }
            }

            if (options.runAs.has_value()
                && (setgroups (0, nullptr) != 0 || setgid (options.runAs->group) != 0 || setuid (options.runAs->user) != 0))
                fail (3);

            execve (program.c_str(), argv.data(), envp.data());
            fail (4);
        }

        const auto forkError = errno;

        for (const auto fd : { input, outPipe[1], errPipe[1], failure[1] })
            if (fd >= 0)
                close (fd);

        streams[0].fd = outPipe[0];
        streams[1].fd = errPipe[0];

        if (pid < 0)
        {
            result.out = result.err = result.output = "cannot start " + juce::String (program) + ": " + juce::String (std::strerror (forkError));
            closeStreams();
            close (failure[0]);
            return;
        }

        running = true;

        // The failure pipe closes at exec: nothing read means the tool is running.
        int report[2] = { 0, 0 };
        ssize_t got;
        while ((got = read (failure[0], report, sizeof (report))) < 0 && errno == EINTR) {}
        close (failure[0]);

        if (got == (ssize_t) sizeof (report))
        {
            static const char* const steps[] = { "cannot set up its standard streams", "cannot enter its working folder",
                                                 "cannot set its limits", "cannot take on the user to run as", "cannot execute it" };
            reap (0);
            closeStreams();
            result.exitCode = -1;
            result.out = result.err = result.output
                = "cannot start " + juce::String (program) + ": " + steps[report[0]] + ": " + juce::String (std::strerror (report[1]));
            return;
        }

        result.started = true;
    }

    bool anyStreamOpen() const { return streams[0].fd >= 0 || streams[1].fd >= 0; }

    // Reads what is waiting, waiting at most waitMs for some; true when it read or closed
    // something.
    bool readOutput (int waitMs)
    {
        pollfd readable[2];
        Stream* polled[2];
        nfds_t count = 0;

        for (auto& stream : streams)
            if (stream.fd >= 0)
            {
                readable[count] = { stream.fd, POLLIN, 0 };
                polled[count++] = &stream;
            }

        if (count == 0 || poll (readable, count, waitMs) <= 0)
            return false;

        for (nfds_t i = 0; i < count; ++i)
        {
            if (readable[i].revents == 0)
                continue;

            auto& stream = *polled[i];
            char buffer[65536];
            const auto got = read (stream.fd, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                close (stream.fd);
                stream.fd = -1;
                continue;
            }

            stream.text.append (buffer, (size_t) got);

            // Both streams together, whole lines at a time, so that no line of one is split
            // by the other; a flood without line ends is passed on as it comes.
            stream.partialLine.append (buffer, (size_t) got);
            const auto lineEnd = stream.partialLine.rfind ('\n');
            const auto whole = stream.partialLine.size() > sizeof (buffer) ? stream.partialLine.size()
                               : lineEnd != std::string::npos             ? lineEnd + 1
                                                                          : 0;
            output.append (stream.partialLine.data(), whole);
            stream.partialLine.erase (0, whole);
        }

        return true;
    }

    // True once the tool has ended; then its status and usage are in result.
    bool reap (int flags)
    {
        int status = 0;
        rusage usage {};
        pid_t reaped;

        while ((reaped = wait4 (pid, &status, flags, &usage)) < 0 && errno == EINTR) {}

        if (reaped != pid)
            return false;

        running = false;
        result.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startedAt).count();

        if (WIFEXITED (status))
            result.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            result.signal = WTERMSIG (status);

        result.cpuSeconds = (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                            + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
        result.maxResidentKiB = usage.ru_maxrss;
        return true;
    }

    void closeStreams()
    {
        for (auto& stream : streams)
            if (stream.fd >= 0)
            {
                close (stream.fd);
                stream.fd = -1;
            }
    }

    const double timeout;
    const bool mergedStreams;
    pid_t pid = -1;
    bool running = false, finished = false;
    std::chrono::steady_clock::time_point startedAt;
    Stream streams[2]; // stdout, stderr
    toolprocess::BoundedText output;
    ToolResult result;
};

/** Runs the tool (the command line's first item, a path or a name found on PATH) to its end. */
inline ToolResult runTool (const juce::StringArray& commandLine, const ToolOptions& options = {})
{
    return ToolProcess (commandLine, options).finish();
}
} // namespace testsupport
