#pragma once

// Paths a reader must not wait on or search through, and the means to test that it does not:
// what a stored sample path may lead to on a user's machine (a named pipe nobody writes to,
// /dev/stdin on a pipe, a folder, a device, a huge sparse file, and real samples, long ones
// included), a look at a path that does not open it, and a time bound that fails a test
// instead of letting it hang.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{
// The process's standard input on a pipe nobody writes to, as a host started from a pipeline
// has it, for as long as the object lives. Without it "/dev/stdin" is whatever ran the tests,
// so a failure to set it up fails the test.
class StandardInputOnAPipe
{
public:
    StandardInputOnAPipe()
    {
        if (pipe (ends) != 0)
        {
            ADD_FAILURE() << "could not make a pipe for standard input";
            return;
        }

        saved = dup (0);

        if (saved < 0 || dup2 (ends[0], 0) < 0)
            ADD_FAILURE() << "could not put standard input on a pipe";
    }

    ~StandardInputOnAPipe()
    {
        if (saved >= 0)
        {
            dup2 (saved, 0);
            close (saved);
        }

        close (ends[0]);
        close (ends[1]);
    }

private:
    int ends[2] { -1, -1 };
    int saved = -1;

    JUCE_DECLARE_NON_COPYABLE (StandardInputOnAPipe)
};

struct SamplePathCase
{
    juce::String name;
    juce::File file;
    bool isRegularFile = false; // else counts as a missing file
    bool isAudio = false;
};

constexpr juce::int64 sparseFileBytes = 3LL * 1024 * 1024 * 1024;
constexpr int longSampleSeconds = 60;

inline bool writeSine (const juce::File& file, juce::AudioFormat& format, int seconds)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, (int) rate * seconds);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.3f * (float) std::sin (0.05 * i));

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();

    // Read back: the writer finishes the file as it closes, and says nothing if that fails.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    return written && reader != nullptr && reader->lengthInSamples == audio.getNumSamples();
}

inline bool makeSparseFile (const juce::File& file, juce::int64 bytes)
{
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (descriptor < 0)
        return false;

    const bool sized = ftruncate (descriptor, bytes) == 0;
    return close (descriptor) == 0 && sized;
}

// Every case, made in folder; "/dev/stdin" is a pipe only while a StandardInputOnAPipe lives.
// A case that could not be made fails the test: a reader meeting a plain missing file instead
// would pass for the wrong reason.
inline std::vector<SamplePathCase> makeSamplePathCases (const juce::File& folder)
{
    const auto made = [] (bool worked, const juce::File& file, const char* what)
    {
        if (! worked)
            ADD_FAILURE() << "could not make " << what << " at " << file.getFullPathName();
    };

    made (folder.createDirectory().wasOk(), folder, "the folder of sample paths");

    const auto pipeFile = folder.getChildFile ("pipe.wav");
    made (mkfifo (pipeFile.getFullPathName().toRawUTF8(), 0644) == 0, pipeFile, "a named pipe");

    const auto folderFile = folder.getChildFile ("folder.wav");
    made (folderFile.createDirectory().wasOk(), folderFile, "a folder");

    // Sparse: gigabytes long, nothing on disk.
    const auto sparseFile = folder.getChildFile ("sparse.flac");
    made (makeSparseFile (sparseFile, sparseFileBytes), sparseFile, "a sparse file");

    const auto wavFile = folder.getChildFile ("long.wav");
    const auto flacFile = folder.getChildFile ("long.flac");
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    made (writeSine (wavFile, wav, longSampleSeconds), wavFile, "a long WAV sample");
    made (writeSine (flacFile, flac, longSampleSeconds), flacFile, "a long FLAC sample");

    return {
        { "a named pipe nobody writes to", pipeFile },
        { "/dev/stdin on a pipe", juce::File ("/dev/stdin") },
        { "a folder", folderFile },
        { "/dev/zero", juce::File ("/dev/zero") },
        { "a 3 GB sparse file", sparseFile, true },
        { "a long WAV sample", wavFile, true, true },
        { "a long FLAC sample", flacFile, true, true },
    };
}

// What the case's path is, so a test can show that nothing was written to it.
inline juce::String describePath (const juce::File& file)
{
    struct stat info {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "missing";

    return juce::String::toHexString ((int) info.st_mode) + " " + juce::String ((juce::int64) info.st_size) + " "
         + juce::String ((juce::int64) info.st_mtime);
}

// The seconds the work took. A test that hangs is a failure: past killAfterSeconds the whole
// process ends with a message naming what did not finish.
inline double secondsTaken (const juce::String& what, const std::function<void()>& work, double killAfterSeconds = 20.0)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! finished.wait_for (lock, std::chrono::duration<double> (killAfterSeconds), [&] { return done; }))
        {
            std::fprintf (stderr, "FAILED: %s did not finish within %g s\n", what.toRawUTF8(), killAfterSeconds);
            std::fflush (stderr);
            std::_Exit (1);
        }
    });

    const auto started = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    finished.notify_one();
    watchdog.join();
    return taken.count();
}
} // namespace testsupport
