// Where what the user has set up leads sombrel-host astray, through its real command line: a
// first start on a disk too full for the factory content says what it could not install and the
// next start finishes it; a relative path from a working folder that was deleted is refused
// instead of landing in "/"; ~/.config/user-dirs.dirs that is no small regular file gives the
// default Documents folder instead of a hang or an abort; a HOME that is a file is named.
#include "support/SmallFileSystem.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Used as the default timeout of runTool, so any call that names no bound of its own stops after a
// minute.
constexpr int boundSeconds = 60; // for a hang only: a run takes a few seconds

using ToolRun = testsupport::ToolResult;

// Runs the program with HOME set to home.
ToolRun runTool (const std::vector<std::string>& arguments, const juce::File& home, int seconds = boundSeconds)
{
    // The arguments are passed as given, with the executable first; each UTF-8 std::string becomes
    // a juce::String.
    juce::StringArray commandLine;
    for (const auto& argument : arguments)
        commandLine.add (juce::String::fromUTF8 (argument.c_str()));

    testsupport::ToolOptions options;
    // The only variable set here is HOME. Each test points it at a folder it made, then looks for
    // the installed tree below that folder's Documents.
    options.environment = { { "HOME", home.getFullPathName().toStdString() } };
    options.timeoutSeconds = seconds;
    return testsupport::runTool (commandLine, options);
}

// Takes the arguments by value, so the executable is put in front of a copy and the caller's list
// is left unchanged.
std::vector<std::string> host (std::vector<std::string> arguments)
{
    arguments.insert (arguments.begin(), SOMBREL_HOST_EXECUTABLE);
    return arguments;
}

const std::string bundle = SOMBREL_VST3_BUNDLE;

// For example, home/Documents gives home/Documents/Fennmarrow/Sombrel.
juce::File productIn (const juce::File& documents) { return documents.getChildFile ("Fennmarrow/Sombrel"); }

// Every name below the folder, hidden ones included, as "Samples/x.wav".
juce::StringArray namesBelow (const juce::File& folder)
{
    juce::StringArray names;

    // The walk is recursive and does not follow symlinks.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getRelativePathFrom (folder));

    // The sort is case-sensitive and fixes the order, so two listings compare equal no matter what
    // order the directories return.
    names.sort (false);
    return names;
}

// What a first start with room installs, made once in a HOME of its own.
struct ReferenceInstall
{
    // A failed run is recorded but construction goes on, so later comparisons run against whatever
    // got installed.
    ReferenceInstall()
    {
        home.createDirectory();
        const auto run = runTool (host ({ "presets", "list" }), home);
        EXPECT_EQ (run.exitCode, 0) << run.describe();
    }

    // Because the object is a function-local static, this runs at program exit.
    ~ReferenceInstall() { home.deleteRecursively(); }

    // createTempFile only picks an unused name; the constructor makes it a folder. home is
    // declared before product because members start in declaration order, and product's
    // initializer reads home.
    juce::File home = juce::File::createTempFile ("reference-home");
    juce::File product = productIn (home.getChildFile ("Documents"));
};

// Built on the first call and shared by every FirstStartOnAFullDisk instance, so the full install
// runs once per test binary.
const ReferenceInstall& referenceInstall()
{
    static const ReferenceInstall reference;
    return reference;
}

//==============================================================================
struct FirstStartCase
{
    const char* name;
    // Receives the scratch folder so the command can name absolute input and output files inside
    // it.
    std::function<std::vector<std::string> (const juce::File& scratch)> arguments;
};

// Lets gtest print a parameter by its name in failure messages.
std::ostream& operator<< (std::ostream& out, const FirstStartCase& c) { return out << c.name; }

const FirstStartCase firstStartCases[] {
    { "presetsList", [] (const juce::File&) { return host ({ "presets", "list" }); } },
    { "render", [] (const juce::File& scratch)
      {
          // The render case reads the in.wav that the test writes with demo-input before shrinking
          // the disk.
          return host ({ "render", bundle, scratch.getChildFile ("in.wav").getFullPathName().toStdString(),
                         scratch.getChildFile ("out.wav").getFullPathName().toStdString(), "--tail", "0" });
      } },
    { "info", [] (const juce::File&) { return host ({ "info", bundle }); } },
    { "stateSave", [] (const juce::File& scratch)
      { return host ({ "state", "save", bundle, scratch.getChildFile ("sombrel.state").getFullPathName().toStdString() }); } },
};

class FirstStartOnAFullDisk : public ::testing::TestWithParam<FirstStartCase>
{
protected:
    void TearDown() override { scratch.deleteRecursively(); }

    // Only a name until the test creates the folder; TearDown removes it after each instance.
    juce::File scratch = juce::File::createTempFile ("first-start");
};

TEST_P (FirstStartOnAFullDisk, SaysWhatItCouldNotInstallAndTheNextStartFinishesIt)
{
    // Called before the small disk exists, so the reference install happens where there is room.
    const auto& reference = referenceInstall();
    ASSERT_TRUE (scratch.createDirectory());
    // Writes the render input at an 8000 Hz rate.
    const auto demo = runTool (host ({ "demo-input", scratch.getChildFile ("in.wav").getFullPathName().toStdString(), "--rate", "8000" }),
                               scratch);
    ASSERT_EQ (demo.exitCode, 0) << demo.describe();

    // Room for the folders and a few presets, not for the samples.
    testsupport::SmallFileSystem disk (300);

    // Mounting can fail where the environment does not allow it; the test is then skipped with the
    // reason.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot().toStdString();

    const auto& c = GetParam();
    // HOME is the small disk's folder, so the install tries to write there and runs out of room.
    const auto first = runTool (c.arguments (scratch), disk.getFolder());

    // The verb's own work decides its exit code; the install speaks on stderr.
    EXPECT_EQ (first.exitCode, 0) << first.describe();
    EXPECT_TRUE (first.err.contains ("Sombrel could not install ")) << first.describe();
    EXPECT_TRUE (first.err.contains ("factory files (No space left on device):")) << first.describe();
    EXPECT_TRUE (first.err.contains ("Samples/")) << first.describe();
    // Shows that the list of failed files ends with a count of the rest, not every name.
    EXPECT_TRUE (first.err.contains (" more\n")) << first.describe();
    EXPECT_TRUE (first.err.contains ("The next start will finish the install, once these files can be written.")) << first.describe();
    // Slices the notice from its first line through its closing sentence, both included, to count
    // its lines.
    const auto notice = first.err.fromFirstOccurrenceOf ("Sombrel could not install", true, false)
                            .upToFirstOccurrenceOf ("The next start", true, false);
    EXPECT_LE (juce::StringArray::fromLines (notice).size(), 8) << "a long list is cut short\n" << first.describe();

    // Grows the disk so the second start has room for everything.
    ASSERT_TRUE (disk.resize (128 * 1024));
    const auto second = runTool (c.arguments (scratch), disk.getFolder());
    EXPECT_EQ (second.exitCode, 0) << second.describe();
    EXPECT_FALSE (second.err.contains ("could not install")) << second.describe();

    // Whole: the reference's files, every sample byte for byte, every preset readable, no temporary.
    const auto product = productIn (disk.getFolder().getChildFile ("Documents"));
    // Same set of relative names as the reference, so no file is missing and no temporary file is
    // left over.
    EXPECT_EQ (namesBelow (product), namesBelow (reference.product));

    // The names are relative to Samples, so the same name finds the matching file in both trees.
    for (const auto& name : namesBelow (reference.product.getChildFile ("Samples")))
    {
        juce::MemoryBlock installed, expected;
        product.getChildFile ("Samples").getChildFile (name).loadFileAsData (installed);
        reference.product.getChildFile ("Samples").getChildFile (name).loadFileAsData (expected);
        EXPECT_TRUE (installed == expected) << name;
    }

    // The search is not recursive and matches only *.xml directly in Factory.
    const auto presets = product.getChildFile ("Presets/Factory").findChildFiles (juce::File::findFiles, false, "*.xml");
    EXPECT_EQ (presets.size(), 48);

    for (const auto& preset : presets)
        EXPECT_NE (juce::XmlDocument::parse (preset), nullptr) << preset.getFullPathName();

    EXPECT_EQ (product.getChildFile ("factory_version.txt").loadFileAsString(), "8.1");
}

// Names each instance after its case, e.g.
// EveryVerbThatInstalls/FirstStartOnAFullDisk.SaysWhatItCouldNotInstallAndTheNextStartFinishesIt/render.
INSTANTIATE_TEST_SUITE_P (EveryVerbThatInstalls, FirstStartOnAFullDisk, ::testing::ValuesIn (firstStartCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct GoneFolderCase
{
    const char* name;
    // The command, given a name nobody else uses and the absolute paths of its other files.
    std::function<std::vector<std::string> (const std::string& relative, const juce::File& scratch)> arguments;
};

std::ostream& operator<< (std::ostream& out, const GoneFolderCase& c) { return out << c.name; }

// Gives an absolute path under scratch, so the argument under test is the only relative one.
std::string inside (const juce::File& scratch, const char* name)
{
    return scratch.getChildFile (name).getFullPathName().toStdString();
}

const GoneFolderCase goneFolderCases[] {
    { "renderOutput", [] (const std::string& relative, const juce::File& scratch)
      { return host ({ "render", bundle, inside (scratch, "in.wav"), relative + ".wav", "--tail", "0" }); } },
    { "renderInput", [] (const std::string& relative, const juce::File& scratch)
      { return host ({ "render", bundle, relative + ".wav", inside (scratch, "out.wav"), "--tail", "0" }); } },
    { "renderBundle", [] (const std::string& relative, const juce::File& scratch)
      { return host ({ "render", relative + ".vst3", inside (scratch, "in.wav"), inside (scratch, "out.wav") }); } },
    { "stateSave", [] (const std::string& relative, const juce::File&)
      { return host ({ "state", "save", bundle, relative + ".state" }); } },
    { "demoInput", [] (const std::string& relative, const juce::File&)
      { return host ({ "demo-input", relative + ".wav" }); } },
    { "presetsBackup", [] (const std::string& relative, const juce::File&)
      { return host ({ "presets", "backup", relative + ".zip" }); } },
    { "presetsImport", [] (const std::string& relative, const juce::File&)
      { return host ({ "presets", "import", relative + ".xml" }); } },
    { "presetsRestore", [] (const std::string& relative, const juce::File&)
      { return host ({ "presets", "restore", relative + ".zip" }); } },
    { "presetsMove", [] (const std::string& relative, const juce::File&)
      { return host ({ "presets", "move", relative }); } },
    { "animationSheet", [] (const std::string& relative, const juce::File&)
      { return std::vector<std::string> { SOMBREL_ANIMATIONS_EXECUTABLE, relative + ".png", "--frames", "0" }; } },
};

class DeletedWorkingFolder : public ::testing::TestWithParam<GoneFolderCase>
{
protected:
    void TearDown() override { scratch.deleteRecursively(); }

    juce::File scratch = juce::File::createTempFile ("gone-folder");
};

// Each command runs in a folder the shell deletes just before it starts it.
TEST_P (DeletedWorkingFolder, RefusesARelativePathAndWritesNothingIntoTheRoot)
{
    ASSERT_TRUE (scratch.createDirectory());
    const auto home = scratch.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // Makes in.wav for the cases that read or render it; it runs with a live working folder.
    const auto demo = runTool (host ({ "demo-input", inside (scratch, "in.wav"), "--rate", "8000" }), home);
    ASSERT_EQ (demo.exitCode, 0) << demo.describe();

    const auto& c = GetParam();
    // For example "sombrel-gone-4242-renderInput": the process id and case name keep parallel runs
    // and different cases from sharing a name in "/".
    const auto relative = "sombrel-gone-" + std::to_string (getpid()) + "-" + c.name;
    const auto gone = scratch.getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory());

    // Where JUCE would resolve the name from: "/". An input placed there shows whether it is read.
    const auto inRoot = [&relative] (const char* extension) { return juce::File ("/" + relative + extension); };
    const juce::StringArray extensions { "", ".wav", ".vst3", ".state", ".zip", ".xml", ".png" };
    // Files can be planted in or written to "/" only when it is writable, for example when running
    // as root.
    const bool rootTakesFiles = access ("/", W_OK) == 0;

    if (rootTakesFiles)
        inRoot (".xml").replaceWithText ("<?xml version=\"1.0\"?>\n<VXPreset presetName=\"planted\"><PARAMS/></VXPreset>\n");

    auto line = c.arguments (relative, scratch);
    // The shell gets the deleted folder as $0, changes into it, removes it and execs the command
    // with the rest as "$@". The && chain stops before exec if cd or rmdir fails.
    line.insert (line.begin(), { "/bin/sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$@\"", gone.getFullPathName().toStdString() });
    const auto run = runTool (line, home);

    // The planted preset is removed before the checks, whatever the run did.
    if (rootTakesFiles)
        inRoot (".xml").deleteFile();

    EXPECT_EQ (run.exitCode, 1) << run.describe();
    EXPECT_TRUE (run.err.contains ("cannot use " + juce::String (relative))) << run.describe();
    EXPECT_TRUE (run.err.contains ("the working folder no longer exists")) << run.describe();

    for (const auto& extension : extensions)
    {
        const auto written = inRoot (extension.toRawUTF8());
        // The .xml file is the planted one, so only the other extensions count as written.
        EXPECT_FALSE (written.exists() && extension != ".xml") << written.getFullPathName() << " was written";

        // Removes any leftover so a failed run leaves nothing in "/" for the next test.
        if (extension != ".xml")
            written.deleteRecursively();
    }

    // An import of the planted preset would land here under the same relative name.
    const auto imported = home.getChildFile ("Documents/Fennmarrow/Sombrel/Presets/User").getChildFile (juce::String (relative) + ".xml");
    EXPECT_FALSE (imported.exists()) << "a preset was read from /";
}

INSTANTIATE_TEST_SUITE_P (EveryPathOnACommandLine, DeletedWorkingFolder, ::testing::ValuesIn (goneFolderCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct UserDirsCase
{
    const char* name;
    // Makes ~/.config/user-dirs.dirs; returns the Documents folder the plug-in must use.
    std::function<juce::File (const juce::File& home)> make;
};

std::ostream& operator<< (std::ostream& out, const UserDirsCase& c) { return out << c.name; }

juce::File userDirsFile (const juce::File& home)
{
    // Only the parent folder is created; each case makes the file itself, in its own way.
    const auto file = home.getChildFile (".config/user-dirs.dirs");
    file.getParentDirectory().createDirectory();
    return file;
}

// Points Documents at $HOME/Dokumente.
const juce::String anotherDocumentsLine = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";

const UserDirsCase userDirsCases[] {
    { "namedPipe", [] (const juce::File& home)
      {
          // A FIFO: opening it for reading blocks while there is no writer, which is the hang the
          // timeout catches.
          EXPECT_EQ (mkfifo (userDirsFile (home).getFullPathName().toRawUTF8(), 0644), 0);
          return home.getChildFile ("Documents");
      } },
    { "linkToDevZero", [] (const juce::File& home)
      {
          // A symlink to /dev/zero yields endless zero bytes; true replaces anything already at
          // that path.
          EXPECT_TRUE (juce::File ("/dev/zero").createSymbolicLink (userDirsFile (home), true));
          return home.getChildFile ("Documents");
      } },
    // It names another folder in its first line; a file this large is no settings file.
    { "hugeFile", [] (const juce::File& home)
      {
          home.getChildFile ("Dokumente").createDirectory();
          const auto file = userDirsFile (home);
          EXPECT_TRUE (file.replaceWithText (anotherDocumentsLine));
          // Extends the file to 4 << 30 = 4294967296 bytes. The first line still names Dokumente,
          // yet the default folder is expected.
          EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), 4LL << 30), 0);
          return home.getChildFile ("Documents");
      } },
    { "honestFileNamingAnotherFolder", [] (const juce::File& home)
      {
          home.getChildFile ("Dokumente").createDirectory();
          // A small regular file that looks like real settings, so the plug-in must follow it to
          // Dokumente.
          EXPECT_TRUE (userDirsFile (home).replaceWithText ("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                            + anotherDocumentsLine));
          return home.getChildFile ("Dokumente");
      } },
};

class UserDirsFile : public ::testing::TestWithParam<UserDirsCase>
{
protected:
    void TearDown() override { scratch.deleteRecursively(); }

    juce::File scratch = juce::File::createTempFile ("user-dirs");
};

TEST_P (UserDirsFile, GivesTheDefaultDocumentsFolderUnlessItHonestlyNamesAnother)
{
    const auto home = scratch.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto documents = GetParam().make (home);
    // For example home/Documents/Fennmarrow/Sombrel/Presets.
    const auto root = productIn (documents).getChildFile ("Presets");

    // A hang or an abort fails within the bound, long before the suite's own timeout.
    constexpr int hangSeconds = 20;
    // A 20-second bound, shorter than boundSeconds, so a hang fails fast.
    const auto list = runTool (host ({ "presets", "list" }), home, hangSeconds);
    EXPECT_EQ (list.exitCode, 0) << list.describe();
    EXPECT_TRUE (list.out.contains ("presets root: " + root.getFullPathName() + "\n")) << list.describe();
    EXPECT_TRUE (list.out.contains ("\n48 presets\n")) << list.describe();

    // The plug-in in a host looks it up too, when it finds its presets.
    ASSERT_TRUE (root.deleteRecursively());
    const auto info = runTool (host ({ "info", bundle }), home, hangSeconds);
    EXPECT_EQ (info.exitCode, 0) << info.describe();
    EXPECT_TRUE (info.out.contains ("name: Sombrel")) << info.describe();
    EXPECT_TRUE (root.getChildFile ("Factory").isDirectory()) << "no tree in " << root.getFullPathName();

    // Whichever of the two folders was not expected; no product folder may appear there.
    const auto other = documents == home.getChildFile ("Documents") ? home.getChildFile ("Dokumente") : home.getChildFile ("Documents");
    EXPECT_FALSE (other.getChildFile ("Fennmarrow").exists());
}

INSTANTIATE_TEST_SUITE_P (EveryKindOfFile, UserDirsFile, ::testing::ValuesIn (userDirsCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (HomeThatIsAFile, PresetsVerbsNameTheHome)
{
    // Gives a unique path; writing text into it makes HOME a regular file.
    const juce::TemporaryFile homeFile;
    ASSERT_TRUE (homeFile.getFile().replaceWithText ("not a folder"));
    // Only its unique name is used; the name becomes a folder, which is removed at the end.
    const juce::TemporaryFile scratchFolder;
    const auto scratch = scratchFolder.getFile();
    ASSERT_TRUE (scratch.createDirectory());

    const auto home = homeFile.getFile().getFullPathName();

    // Three presets verbs; verb[2] is the subcommand that follows the executable and "presets".
    for (const auto& verb : { host ({ "presets", "list" }), host ({ "presets", "backup", inside (scratch, "bk.zip") }),
                              host ({ "presets", "mkdir", "Pads" }) })
    {
        SCOPED_TRACE (verb[2]);
        const auto run = runTool (verb, homeFile.getFile());
        EXPECT_EQ (run.exitCode, 1) << run.describe();
        EXPECT_TRUE (run.err.contains ("HOME (" + home + ") is a file, not a folder")) << run.describe();
        // Naming the file is enough; the message must not also suggest moving it.
        EXPECT_FALSE (run.err.contains ("move it out of the way")) << run.describe();
        // No verb may overwrite or replace the file standing in for HOME.
        EXPECT_EQ (homeFile.getFile().loadFileAsString(), "not a folder");
    }

    scratch.deleteRecursively();
}
} // namespace
