// Where sombrel-host writes its output, as a user names it on the command line: a device or a
// named pipe gets the bytes as a stream and stays what it was; a folder and the command's own
// input are refused by name and stay as they were; an old file keeps its mode and owner; on a
// full disk the old file stays whole and no temporary is left. One table: each row is a verb that
// writes a file and one kind of output path.
#include "PluginWindow.h"
#include "WavFiles.h"
#include "support/SmallFileSystem.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double runTimeoutSeconds = 10.0; // for a hang only: a run takes a second or two

using HostRun = testsupport::ToolResult;

HostRun runHost (const juce::StringArray& arguments)
{
    juce::StringArray commandLine { SOMBREL_HOST_EXECUTABLE };
    commandLine.addArray (arguments);

    testsupport::ToolOptions options;
    options.errorsIntoOutput = true;
    options.timeoutSeconds = runTimeoutSeconds;
    return testsupport::runTool (commandLine, options);
}

// Reads a named pipe to its end on a thread of its own, as a player reading the output would.
// It holds a write end of its own until finish(), so that its read never waits for a writer
// that does not come (a command that failed, or replaced the pipe with a file).
class PipeReader
{
public:
    explicit PipeReader (const juce::File& pipe)
        : readEnd (open (pipe.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          heldWriteEnd (open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (readEnd < 0 || heldWriteEnd < 0)
        {
            ADD_FAILURE() << "cannot open both ends of " << pipe.getFullPathName();
            return;
        }

        fcntl (readEnd, F_SETFL, fcntl (readEnd, F_GETFL) & ~O_NONBLOCK);
        thread = std::thread ([this]
        {
            char chunk[65536];

            for (ssize_t got; (got = read (readEnd, chunk, sizeof (chunk))) > 0;)
                received.append (chunk, (size_t) got);
        });
    }

    ~PipeReader() { finish(); }

    const juce::MemoryBlock& finish()
    {
        if (heldWriteEnd >= 0)
            close (heldWriteEnd);

        heldWriteEnd = -1;

        if (thread.joinable())
            thread.join();

        if (readEnd >= 0)
            close (readEnd);

        readEnd = -1;
        return received;
    }

private:
    int readEnd, heldWriteEnd;
    juce::MemoryBlock received;
    std::thread thread;
};

juce::String kindOf (const juce::File& file)
{
    struct stat info {};

    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "missing";

    if (S_ISLNK (info.st_mode))
        return "link";

    if (S_ISCHR (info.st_mode))
        return "device " + juce::String ((int) major (info.st_rdev)) + "," + juce::String ((int) minor (info.st_rdev));

    return S_ISDIR (info.st_mode) ? "folder" : S_ISFIFO (info.st_mode) ? "pipe" : "file";
}

// Every name in the folder, hidden ones (a temporary) included.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

bool startsWith (const juce::MemoryBlock& data, const char* magic)
{
    const auto length = std::strlen (magic);
    return data.getSize() > length && std::memcmp (data.getData(), magic, length) == 0;
}

struct Verb
{
    const char* name;
    std::function<juce::StringArray (const juce::File& in, const juce::File& out)> arguments;
    const char* magic;        // the first bytes of what it writes
    bool sameBytesEveryRun;   // the screenshot's background moves from one run to the next
};

const Verb renderVerb { "render", [] (const juce::File& in, const juce::File& out)
                        { return juce::StringArray { "render", SOMBREL_VST3_BUNDLE, in.getFullPathName(), out.getFullPathName(), "--tail", "0" }; },
                        "RIFF", true };
const Verb stateSaveVerb { "state save", [] (const juce::File&, const juce::File& out)
                           { return juce::StringArray { "state", "save", SOMBREL_VST3_BUNDLE, out.getFullPathName() }; },
                           "VC2!", true };
const Verb demoInputVerb { "demo-input", [] (const juce::File&, const juce::File& out)
                           { return juce::StringArray { "demo-input", out.getFullPathName(), "--rate", "8000" }; },
                           "RIFF", true };
const Verb screenshotVerb { "screenshot", [] (const juce::File&, const juce::File& out)
                            { return juce::StringArray { "screenshot", SOMBREL_VST3_BUNDLE, out.getFullPathName() }; },
                            "\x89PNG", false };

// What one case works with: its own folder, the output path it names, and what it keeps to
// check afterwards.
struct Scene
{
    juce::File folder, input, out;
    juce::MemoryBlock firstOutput; // what the verb writes to a new name, to compare an old file and a stream with
    juce::MemoryBlock oldBytes;    // of a file that must stay whole
    std::unique_ptr<PipeReader> reader;
    std::unique_ptr<testsupport::SmallFileSystem> disk;
};

struct OutputCase
{
    const char* what;
    bool takesAnInput; // OUT = IN is a case only for a verb that reads a file
    std::function<juce::String (Scene&)> make; // empty when made; else why it cannot be here
    int exitCode;
    const char* message;
    std::function<void (Scene&, const Verb&)> expectAfter;
    bool comparesWithANewName = false; // needs what the verb writes to a new name, in firstOutput
};

void makeOldFile (Scene& scene, const juce::File& file, int bytes)
{
    scene.oldBytes.setSize ((size_t) bytes);
    juce::Random (7).fillBitsRandomly (scene.oldBytes.getData(), scene.oldBytes.getSize());
    ASSERT_TRUE (file.replaceWithData (scene.oldBytes.getData(), scene.oldBytes.getSize()));
}

void expectInputUntouched (Scene& scene, const Verb&)
{
    EXPECT_TRUE (bytesOf (scene.input) == scene.oldBytes) << "the input changed";
}

const std::vector<OutputCase>& outputCases()
{
    static const std::vector<OutputCase> cases {
        { "a new name", false,
          [] (Scene& scene) { scene.out = scene.folder.getChildFile ("new"); return juce::String(); },
          0, "",
          [] (Scene& scene, const Verb& verb) { EXPECT_TRUE (startsWith (bytesOf (scene.out), verb.magic)); } },

        { "an old regular file", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("old");
              makeOldFile (scene, scene.out, 5000);
              return juce::String();
          },
          0, "",
          [] (Scene& scene, const Verb& verb)
          {
              const auto written = bytesOf (scene.out);
              EXPECT_TRUE (startsWith (written, verb.magic));
              EXPECT_TRUE (! verb.sameBytesEveryRun || written == scene.firstOutput);
          },
          true },

        // Private stays private: root writing over a user's file gives it back to that user.
        { "an old private file", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("private");
              makeOldFile (scene, scene.out, 5000);
              EXPECT_EQ (chmod (scene.out.getFullPathName().toRawUTF8(), 0600), 0);

              if (geteuid() == 0)
                  EXPECT_EQ (chown (scene.out.getFullPathName().toRawUTF8(), 1000, 1000), 0);

              return juce::String();
          },
          0, "",
          [] (Scene& scene, const Verb& verb)
          {
              struct stat info {};
              ASSERT_EQ (stat (scene.out.getFullPathName().toRawUTF8(), &info), 0);
              EXPECT_TRUE (startsWith (bytesOf (scene.out), verb.magic));
              EXPECT_EQ (info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
              EXPECT_EQ (info.st_uid, geteuid() == 0 ? 1000u : geteuid());
          } },

        { "a copy of /dev/null", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("null");
              return mknod (scene.out.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0
                         ? juce::String()
                         : "mknod is not permitted here (" + juce::String (std::strerror (errno)) + ")";
          },
          0, "",
          [] (Scene& scene, const Verb&) { EXPECT_EQ (kindOf (scene.out), juce::String ("device 1,3")); } },

        { "a named pipe with a reader", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("pipe");
              EXPECT_EQ (mkfifo (scene.out.getFullPathName().toRawUTF8(), 0644), 0);
              scene.reader = std::make_unique<PipeReader> (scene.out);
              return juce::String();
          },
          0, "",
          [] (Scene& scene, const Verb& verb)
          {
              const auto& received = scene.reader->finish();
              EXPECT_EQ (kindOf (scene.out), juce::String ("pipe"));
              EXPECT_TRUE (startsWith (received, verb.magic)) << received.getSize() << " bytes arrived";
              EXPECT_TRUE (! verb.sameBytesEveryRun || received == scene.firstOutput)
                  << received.getSize() << " bytes arrived, a file gets " << scene.firstOutput.getSize();
          },
          true },

        { "an empty folder", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("folder");
              scene.out.createDirectory();
              return juce::String();
          },
          1, "a folder, not a file",
          [] (Scene& scene, const Verb&)
          {
              EXPECT_EQ (kindOf (scene.out), juce::String ("folder"));
              EXPECT_TRUE (namesIn (scene.out).isEmpty());
          } },

        { "a name in a folder that is not there", false,
          [] (Scene& scene)
          {
              scene.out = scene.folder.getChildFile ("gone/out");
              return juce::String();
          },
          1, "does not exist",
          [] (Scene& scene, const Verb&) { EXPECT_FALSE (scene.out.getParentDirectory().exists()); } },

        { "the input itself", true,
          [] (Scene& scene)
          {
              const auto copy = scene.folder.getChildFile ("same.wav");
              scene.input.copyFileTo (copy);
              scene.input = scene.out = copy;
              scene.oldBytes = bytesOf (copy);
              return juce::String();
          },
          1, "is the input", expectInputUntouched },

        { "a link to the input", true,
          [] (Scene& scene)
          {
              const auto copy = scene.folder.getChildFile ("in.wav");
              scene.input.copyFileTo (copy);
              scene.input = copy;
              scene.out = scene.folder.getChildFile ("link.wav");
              copy.createSymbolicLink (scene.out, true);
              scene.oldBytes = bytesOf (copy);
              return juce::String();
          },
          1, "is the input",
          [] (Scene& scene, const Verb& verb)
          {
              expectInputUntouched (scene, verb);
              EXPECT_EQ (kindOf (scene.out), juce::String ("link"));
          } },

        { "an old file on a full disk", false,
          [] (Scene& scene)
          {
              scene.disk = std::make_unique<testsupport::SmallFileSystem>();

              if (! scene.disk->isMounted())
                  return scene.disk->whyNot();

              scene.folder = scene.disk->getFolder();
              scene.out = scene.folder.getChildFile ("old");
              makeOldFile (scene, scene.out, 5000);
              EXPECT_TRUE (scene.disk->fill());
              return juce::String();
          },
          1, "No space left on device",
          [] (Scene& scene, const Verb&)
          {
              EXPECT_TRUE (bytesOf (scene.out) == scene.oldBytes) << "the old file changed";
              scene.disk.reset();
          } },
    };

    return cases;
}

// What every row of the table starts from: a folder of its own and a noise input.
class OutputPathRow
{
public:
    OutputPathRow()
    {
        folder.createDirectory();

        juce::AudioBuffer<float> noise (2, 12000);
        juce::Random random (3);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        juce::String error;
        written = sombrel::host::writeWavFile (input, noise, 48000.0, error);
        EXPECT_TRUE (written) << error;
    }

    ~OutputPathRow() { folder.deleteRecursively(); }

    // What the verb writes to a new name, to compare an old file and a stream with.
    juce::MemoryBlock referenceOutput (const Verb& verb) const
    {
        const auto out = folder.getChildFile ("reference");
        const auto run = runHost (verb.arguments (input, out));
        EXPECT_EQ (run.exitCode, 0) << run.describe();
        auto bytes = bytesOf (out);
        out.deleteFile();
        return bytes;
    }

    void check (const Verb& verb, const OutputCase& c)
    {
        ASSERT_TRUE (written);
        Scene scene;
        scene.folder = folder.getChildFile ("case");
        scene.folder.createDirectory();
        scene.input = input;

        if (verb.sameBytesEveryRun && c.comparesWithANewName)
            scene.firstOutput = referenceOutput (verb);

        if (const auto whyNot = c.make (scene); whyNot.isNotEmpty())
            GTEST_SKIP() << verb.name << " to " << c.what << ": " << whyNot;

        const auto namesBefore = namesIn (scene.folder);
        const auto run = runHost (verb.arguments (scene.input, scene.out));

        EXPECT_FALSE (run.timedOut) << run.describe();
        EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();
        EXPECT_TRUE (run.output.contains (c.message)) << run.describe();

        auto namesExpected = namesBefore;
        if (scene.out.getParentDirectory() == scene.folder)
            namesExpected.addIfNotAlreadyThere (scene.out.getFileName());
        namesExpected.sort (false);
        EXPECT_EQ (namesIn (scene.folder), namesExpected) << "a temporary was left behind, or a name went";

        c.expectAfter (scene, verb);
        scene.reader.reset();
    }

private:
    juce::File folder = juce::File::createTempFile ("output-paths");
    juce::File input { folder.getChildFile ("input.wav") };
    bool written = false;
};

// One row: a verb writing to one kind of output path. A row the machine cannot make (no root,
// no mknod, no mount) is skipped with the reason, and shows as skipped.
struct Row
{
    const Verb* verb;
    const OutputCase* outputCase;
};

void PrintTo (const Row& row, std::ostream* out)
{
    *out << row.verb->name << " to " << row.outputCase->what;
}

std::vector<Row> rowsFor (std::initializer_list<std::pair<const Verb*, bool>> verbs)
{
    std::vector<Row> rows;

    for (const auto& [verb, takesAnInput] : verbs)
        for (const auto& c : outputCases())
            if (takesAnInput || ! c.takesAnInput)
                rows.push_back ({ verb, &c });

    return rows;
}

std::string rowName (const ::testing::TestParamInfo<Row>& info)
{
    auto name = juce::String (info.param.verb->name) + "_to_" + info.param.outputCase->what;
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ").replaceCharacter (' ', '_').toStdString();
}

class SombrelHostOutputPaths : public ::testing::TestWithParam<Row>
{
};

// Opens editor windows: runs alone, with the other window tests.
class ScreenshotOutputPaths : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        if (! sombrel::host::prepareDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";
    }
};
} // namespace

TEST_P (SombrelHostOutputPaths, WritesStreamsRefusesFoldersAndTheirInputAndKeepsAnOldFileOnAFullDisk)
{
    OutputPathRow row;
    row.check (*GetParam().verb, *GetParam().outputCase);
}

INSTANTIATE_TEST_SUITE_P (RenderStateSaveAndDemoInput, SombrelHostOutputPaths,
                          ::testing::ValuesIn (rowsFor ({ { &renderVerb, true }, { &stateSaveVerb, false }, { &demoInputVerb, false } })),
                          rowName);

TEST_P (ScreenshotOutputPaths, WritesStreamsRefusesFoldersAndKeepsAnOldFileOnAFullDisk)
{
    OutputPathRow row;
    row.check (*GetParam().verb, *GetParam().outputCase);
}

INSTANTIATE_TEST_SUITE_P (Screenshot, ScreenshotOutputPaths, ::testing::ValuesIn (rowsFor ({ { &screenshotVerb, false } })), rowName);
