// `sombrel-host presets` when it cannot do all it was asked, as a user meets it: the built
// executable on a preset tree under a fresh HOME. A verb that did not write everything exits
// non-zero and says what it left out; nothing outside the presets root changes; a preset
// keeps every byte unless its own entry rightly replaced it; nothing waits for ever.
#include "HostedSombrel.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"
#include "support/ToolProcess.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using ToolRun = testsupport::ToolResult;
using RunOptions = testsupport::ToolOptions;

// Starts `sombrel-host presets ARGUMENTS` in folder.
testsupport::ToolProcess spawnTool (const juce::StringArray& arguments, const juce::File& folder, RunOptions options = {})
{
    // The executable path comes first and the verb "presets" second, so each run here goes to the
    // presets verbs, and the caller's arguments follow them.
    juce::StringArray commandLine { SOMBREL_HOST_EXECUTABLE, "presets" };
    commandLine.addArray (arguments);
    // options is taken by value. The working folder and the 30-second timeout therefore override
    // whatever the caller set, while fields such as runAs or fileSize pass through unchanged.
    options.workingFolder = folder;
    options.timeoutSeconds = 30.0;
    return testsupport::ToolProcess (commandLine, options);
}

// Returns what finish gives for a spawned tool. Only the killed-restore test calls spawnTool
// directly, because it needs the running process to poll and kill it.
ToolRun runTool (const juce::StringArray& arguments, const juce::File& folder, const RunOptions& options = {})
{
    return spawnTool (arguments, folder, options).finish();
}

// The parent folder is created first, so a nested path like "User/A.xml" can be written into a
// tree that lacks it. An ASSERT in a void helper only returns from the helper, so the calling case
// carries on after a failed write.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// Presets made here differ only in presetName. With no Unicode header and no line-end rewriting,
// the text written by writeText equals presetText byte for byte, which lets fileValue (presetText
// ("A")) match a restored file exactly.
juce::String presetText (const juce::String& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"" + name
           + "\" author=\"Me\"><PARAMS><PARAM id=\"decay\" value=\"3.0\"/></PARAMS></VXPreset>\n";
}

// Written in place: juce::File::replaceWithText goes through a temporary whose longer name
// a name near the limit would not leave room for.
void writeInPlace (const juce::File& file, const juce::String& text)
{
    // Opened directly on the target name, so the name's length is the only one the file system
    // must accept.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    out.writeText (text, false, false, nullptr);
}

// A file name of exactly this many bytes, ending in ".xml".
juce::String nameOfBytes (int bytes)
{
    // Four bytes are left for ".xml". For example, nameOfBytes (251) gives 247 'n' characters
    // followed by ".xml", which is 251 bytes in all.
    return juce::String::repeatedString ("n", bytes - 4) + ".xml";
}

// Relative path below a folder -> "file:" + bytes, "folder" or "link:" + target.
using Tree = rawtree::Tree;

// The changes a case expects below the presets root; every other file keeps every byte.
using Changes = std::map<std::string, std::string>;

// The "file:" prefix follows the Tree encoding above for regular files, so the value can be placed
// straight into an expected snapshot.
std::string fileValue (const juce::String& text)
{
    return "file:" + text.toStdString();
}

/** A user's HOME after the first run of the tool (which installs the factory content), with
    presets of their own, and a working folder outside HOME for the inputs. */
struct Scene
{
    // The tool's own first run installs the factory content into the fresh home, and only then are
    // the four user presets added at the root, in User and in Pads. The cases below depend on
    // these exact files, for example Pads/C.xml already being present.
    Scene()
    {
        work.createDirectory();
        // run uses work as its working folder, which is why work is created just before it.
        const auto first = run ({ "list" });
        EXPECT_EQ (first.exitCode, 0) << first.describe();

        writeText (root().getChildFile ("Init.xml"), presetText ("Init"));
        writeText (root().getChildFile ("User/A.xml"), presetText ("A"));
        writeText (root().getChildFile ("User/B.xml"), presetText ("B"));
        writeText (root().getChildFile ("Pads/C.xml"), presetText ("C"));
    }

    // The body runs before the members are destroyed, so the folders made 0555 are writable again
    // before work is deleted and before home is torn down.
    ~Scene()
    {
        // A tree made read-only for the case must be deletable again.
        for (const auto& folder : readOnlyFolders)
            chmod (folder.getFullPathName().toRawUTF8(), 0755);

        work.deleteRecursively();
    }

    // The path is fixed under the temporary home's Documents folder and does not follow a move.
    // Tests that move read the new root through input instead.
    juce::File root() const { return home.getDocuments().getChildFile ("Fennmarrow/Sombrel/Presets"); }
    // Inputs live in work, outside home, so making them never shows up in the snapshots of home.
    juce::File input (const juce::String& name) const { return work.getChildFile (name); }

    // Relative arguments such as "own.zip", "Blocked" or "Elsewhere" resolve inside work, because
    // every run of the scene starts there.
    ToolRun run (const juce::StringArray& arguments, const RunOptions& options = {}) const
    {
        return runTool (arguments, work, options);
    }

    // Nobody but root may write into the tree; root itself is run as another user.
    RunOptions makeTreeReadOnly()
    {
        // Permission bits do not stop root from writing, so under root the tree is left as it is
        // and the tool runs as nobody instead. Nothing is recorded for the destructor to undo in
        // that case.
        if (geteuid() == 0)
        {
            RunOptions asUserWhoMayNotWrite;
            asUserWhoMayNotWrite.runAs = testsupport::nobody;
            return asUserWhoMayNotWrite;
        }

        // The root and every folder below it are recorded before their mode changes. This lets the
        // destructor give write permission back to each one, even though the tool cannot add,
        // remove or rename anything in them.
        readOnlyFolders.add (root());
        readOnlyFolders.addArray (root().findChildFiles (juce::File::findDirectories, true));

        for (const auto& folder : readOnlyFolders)
            chmod (folder.getFullPathName().toRawUTF8(), 0555);

        // Returns default options, so the caller's options lose anything set earlier.
        return {};
    }

    // Stored names are taken exactly as given. This lets a case store names that hold "..",
    // control characters or too many bytes, and the archive lands in work under name.
    juce::File writeZip (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries) const
    {
        testzip::ArchiveBuilder builder;

        for (const auto& [stored, text] : entries)
            builder.add (stored, text);

        const auto file = input (name);
        // EXPECT rather than ASSERT, so the path is still returned and the case fails on its later
        // checks instead.
        EXPECT_TRUE (builder.writeTo (file));
        return file;
    }

    juce::File makePipe (const juce::String& name) const
    {
        const auto pipe = input (name);
        // Opening a FIFO blocks until the other end opens, so a tool that opened it as a file
        // would hang. The wall-time and timeout checks in the loop catch that.
        EXPECT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
        return pipe;
    }

    juce::File makeLinkToZero (const juce::String& name) const
    {
        const auto link = input (name);
        // Reading through this link never reaches an end of file, so a tool that read it whole
        // would never finish. The overwrite flag is true, so an existing link at that name is
        // replaced.
        EXPECT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));
        return link;
    }

    TemporaryHome home;
    // The temporary name is unique but not yet created. The constructor creates it before the
    // first run.
    juce::File work { juce::File::createTempFile ("work") };
    // Filled only by makeTreeReadOnly when not running as root, and emptied of write locks again
    // by the destructor.
    juce::Array<juce::File> readOnlyFolders;
};

// Each case runs in its own Scene. The exit code must match exactly, and each printed text is
// searched for as a substring of the output, so their order does not matter.
struct Case
{
    // Also given to SCOPED_TRACE, so a failed check names its case.
    const char* label;
    // Makes the inputs, returns the command line and fills in what the root should gain.
    std::function<juce::StringArray (Scene&, Changes&, RunOptions&)> prepare;
    int exitCode;
    // Expected texts may end in "\n" when the whole line must end there.
    std::vector<juce::String> printed;
};
} // namespace

TEST (SombrelHostHonestFailures, EveryVerbSaysWhatItDidNotWriteAndChangesNothingElse)
{
    // 247 'n' characters plus ".xml" makes 251 bytes. This is written with writeInPlace because a
    // temporary name built from it would be longer.
    const auto longName = nameOfBytes (251);   // the longest a preset can have with room to spare
    const auto tooLongName = nameOfBytes (300); // longer than any file system takes

    // A backup onto a name that holds something no file may replace: it stays as it was, and
    // the user reads what it is.
    const auto backupOnto = [] (const char* label, std::function<void (const juce::File&)> make, const char* what) -> Case
    {
        // The backup target in-the-way.zip is made by make. No changes are expected, so the
        // presets root must stay as it was, and the input check at the end of the loop requires
        // in-the-way.zip to stay as well. For example, the text "a link to nothing" gives the
        // expected line "the file could not be written (a link to nothing)".
        return { label,
                 [make] (Scene& s, Changes&, RunOptions&)
                 {
                     make (s.input ("in-the-way.zip"));
                     return juce::StringArray { "backup", "in-the-way.zip" };
                 },
                 1, { "no backup written to", juce::String ("the file could not be written (") + what + ")" } };
    };

    // prepare runs before any snapshot is taken, so what it writes (inputs, a prior backup, edits
    // in the root) forms the baseline that the tool's run is judged against.
    const Case cases[] = {
        { "the user's own backup with a 251-byte name comes back whole",
          [&] (Scene& s, Changes& changes, RunOptions&)
          {
              // The long-named preset is put in place before the backup, so the backup must carry
              // a 251-byte name.
              writeInPlace (s.root().getChildFile ("User/" + longName), presetText ("long"));
              // The first backup must succeed, or the restore case that follows tests nothing.
              const auto backup = s.run ({ "backup", s.input ("own.zip").getFullPathName() });
              EXPECT_EQ (backup.exitCode, 0) << backup.describe();

              // A is edited and the long preset deleted after the backup. The expected values are
              // therefore the backed-up bytes, which only a full restore brings back.
              writeText (s.root().getChildFile ("User/A.xml"), "edited since the backup");
              s.root().getChildFile ("User/" + longName).deleteFile();
              changes["User/A.xml"] = fileValue (presetText ("A"));
              changes[("User/" + longName).toStdString()] = fileValue (presetText ("long"));
              return juce::StringArray { "restore", "own.zip" };
          },
          0, { "0 entries refused", "restored into " } },

        { "a name no file system takes is refused alone",
          [&] (Scene& s, Changes& changes, RunOptions&)
          {
              // Three entries, of which only the 300-byte name cannot be written. That gives "2
              // files written, 1 entry refused", and Pads/D.xml is a new file in the root.
              s.writeZip ("names.zip", { { "User/A.xml", "new A" }, { "User/" + tooLongName, "never" }, { "Pads/D.xml", "d" } });
              changes["User/A.xml"] = fileValue ("new A");
              changes["Pads/D.xml"] = fileValue ("d");
              return juce::StringArray { "restore", "names.zip" };
          },
          1, { "could not be written (File name too long); nothing was replaced", "2 files written, 1 entry refused",
               "incomplete: 1 entry of " } },

        { "on a full disk only the entry that does not fit is refused",
          [&] (Scene& s, Changes& changes, RunOptions& options)
          {
              // A is 800 × 10 = 8000 bytes, above the 4096-byte fileSize given to the run, so only
              // A is refused. B and Init fit, and the stored name "Root/Init.xml" lands as
              // Init.xml at the top of the root.
              s.writeZip ("full.zip", { { "User/A.xml", juce::String::repeatedString ("0123456789", 800) },
                                        { "User/B.xml", "new B" }, { "Root/Init.xml", "new Init" } });
              changes["User/B.xml"] = fileValue ("new B");
              changes["Init.xml"] = fileValue ("new Init");
              // This caps file size for the tool's run only. The setup writes done by the test
              // itself are not limited.
              options.fileSize = 4096;
              return juce::StringArray { "restore", "full.zip" };
          },
          1, { "refused User/A.xml: could not be written (File too large); nothing was replaced",
               "2 files written, 1 entry refused", "incomplete: 1 entry of " } },

        { "a tree nobody may write into takes nothing and says so",
          [&] (Scene& s, Changes&, RunOptions& options)
          {
              s.writeZip ("locked.zip", { { "User/A.xml", "new A" }, { "Pads/C.xml", "new C" } });
              // All earlier options are replaced. Both entries must be refused, and the root must
              // not change at all.
              options = s.makeTreeReadOnly();
              return juce::StringArray { "restore", "locked.zip" };
          },
          1, { "Permission denied", "0 files written, 2 entries refused", "nothing restored from ",
               "every entry was refused" } },

        { "an expansion is installed without the entry it cannot write, and says so",
          [&] (Scene& s, Changes& changes, RunOptions&)
          {
              // The expansion folder is named after the archive. It and its one writable entry are
              // expected to appear even though the run exits with 1.
              s.writeZip ("Pack.zip", { { "a.xml", "pack a" }, { tooLongName, "never" } });
              changes["Expansions/Pack"] = "folder";
              changes["Expansions/Pack/a.xml"] = fileValue ("pack a");
              return juce::StringArray { "install-expansion", "Pack.zip" };
          },
          1, { "wrote Expansions/Pack/a.xml", "File name too long", "incomplete: 1 entry of " } },

        { "a pack import writes what it can beside what is there",
          [&] (Scene& s, Changes& changes, RunOptions&)
          {
              // Pads/C.xml already exists from the Scene, so the pack's C.xml is expected as "C
              // (2).xml" beside it, and the old C keeps its bytes.
              s.writeZip ("pack.zip", { { "C.xml", "pack C" }, { tooLongName, "never" } });
              changes["Pads/C (2).xml"] = fileValue ("pack C");
              return juce::StringArray { "import", "pack.zip", "--folder", "Pads" };
          },
          1, { "wrote Pads/C (2).xml", "File name too long", "incomplete: 1 entry of " } },

        { "a named pipe given to import", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "import", s.makePipe ("pipe.xml").getFullPathName() }; },
          1, { "could not import ", "a named pipe, not a regular file" } },

        { "a named pipe where a restored preset goes stays, and its entry alone is refused",
          [] (Scene& s, Changes& changes, RunOptions&)
          {
              // The pipe stands where the restore would write. Opening it to write would block
              // without a reader, and the snapshot check requires the pipe to remain, with only
              // B.xml changed.
              EXPECT_EQ (mkfifo (s.root().getChildFile ("User/Pipe.xml").getFullPathName().toRawUTF8(), 0644), 0);
              s.writeZip ("pipe.zip", { { "User/Pipe.xml", "never" }, { "User/B.xml", "new B" } });
              changes["User/B.xml"] = fileValue ("new B");
              return juce::StringArray { "restore", "pipe.zip" };
          },
          1, { "refused User/Pipe.xml: could not be written (a named pipe, not a regular file); nothing was replaced",
               "1 file written, 1 entry refused", "incomplete: 1 entry of " } },

        { "a named pipe given to restore", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "restore", s.makePipe ("pipe.zip").getFullPathName() }; },
          1, { "nothing restored from ", "a named pipe, not a regular file" } },

        { "a named pipe given to install-expansion", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "install-expansion", s.makePipe ("Pipe.zip").getFullPathName() }; },
          1, { "nothing installed from ", "a named pipe, not a regular file" } },

        { "a named pipe given to import as a pack", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "import", s.makePipe ("pipe.zip").getFullPathName() }; },
          1, { "nothing imported from ", "a named pipe, not a regular file" } },

        { "a link to /dev/zero given to import", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "import", s.makeLinkToZero ("zero.xml").getFullPathName() }; },
          1, { "could not import ", "a device, not a regular file" } },

        { "a link to /dev/zero given to restore", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "restore", s.makeLinkToZero ("zero.zip").getFullPathName() }; },
          1, { "nothing restored from ", "a device, not a regular file" } },

        { "a link to /dev/zero given to install-expansion", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "install-expansion", s.makeLinkToZero ("Zero.zip").getFullPathName() }; },
          1, { "nothing installed from ", "a device, not a regular file" } },

        { "a file far larger than any preset given to import", [] (Scene& s, Changes&, RunOptions&)
          {
              // Sparse: it takes no room on the disk, only its length counts.
              const auto big = s.input ("big.xml");
              // An empty file is created first, because truncate only resizes a file that already
              // exists.
              EXPECT_TRUE (big.create().wasOk());
              // The file grows to 64 × 1024 × 1024 = 67,108,864 bytes, and the tool must refuse it
              // by its length.
              EXPECT_EQ (truncate (big.getFullPathName().toRawUTF8(), 64 * 1024 * 1024), 0);
              return juce::StringArray { "import", big.getFullPathName() };
          },
          1, { "could not import ", "larger than " } },

        { "names with control characters are refused, printed escaped, and forge no line",
          [] (Scene& s, Changes&, RunOptions&)
          {
              // The name holds a newline, so printing it raw would put "wrote Forged.xml" at the
              // start of its own output line, and it also holds an ESC byte. The expected text
              // shows both escaped, as \x0a and \x1b.
              const juce::String forging = "Evil\nwrote Forged.xml\x1b[2K.xml";
              // The second name climbs out with ".." and holds ESC and BEL bytes. It is expected
              // to be refused with both bytes printed escaped.
              s.writeZip ("names.zip", { { "User/" + forging, "x" }, { "../\x1b]0;owned\x07.xml", "y" } });
              return juce::StringArray { "restore", "names.zip" };
          },
          1, { "refused User/Evil\\x0awrote Forged.xml\\x1b[2K.xml: a name cannot hold a control character",
               "refused ../\\x1b]0;owned\\x07.xml: contains ..\n" } },

        { "an empty target for move is refused", [] (Scene&, Changes&, RunOptions&)
          { return juce::StringArray { "move", "" }; },
          2, { "an empty name or path is not one", "usage" } },

        { "a move onto a full disk says why and leaves no half-copied tree", [] (Scene&, Changes&, RunOptions& options)
          {
              options.fileSize = 4096; // less than a factory preset, room enough for the message
              // Relative to work, so the target is work/Elsewhere.
              return juce::StringArray { "move", "Elsewhere" };
          },
          1, { "could not move the presets from ", "could not be written", "File too large" } },

        { "a move onto a file says so", [] (Scene& s, Changes&, RunOptions&)
          {
              // The move targets "Sombrel Presets" inside the folder it is given, so a file at
              // that path blocks the move, as the expected message states.
              writeText (s.input ("Blocked").getChildFile ("Sombrel Presets"), "a file");
              return juce::StringArray { "move", "Blocked" };
          },
          1, { "could not move the presets from ", "Blocked/Sombrel Presets is a file, not a folder" } },

        { "a move into the tree itself says so", [] (Scene& s, Changes&, RunOptions&)
          { return juce::StringArray { "move", s.root().getChildFile ("User").getFullPathName() }; },
          1, { "could not move the presets from ", "User/Sombrel Presets lies inside the presets tree itself" } },

        { "mkdir of a folder that is there says so", [] (Scene&, Changes&, RunOptions&)
          { return juce::StringArray { "mkdir", "User" }; },
          0, { "the folder 'User' is already there" } },

        { "mkdir where a link is refuses it", [] (Scene& s, Changes&, RunOptions&)
          {
              // The link sits inside the root and points at a real folder in work. mkdir must
              // refuse it, and both snapshots must keep the link and the folder.
              EXPECT_TRUE (s.input ("Target").createDirectory().wasOk());
              EXPECT_TRUE (s.input ("Target").createSymbolicLink (s.root().getChildFile ("Linked"), true));
              return juce::StringArray { "mkdir", "Linked" };
          },
          1, { "could not create the folder 'Linked': 'Linked' is a symbolic link; nothing is made or written through one" } },

        { "a preset whose name is not UTF-8 is left out of the backup, and named",
          [] (Scene& s, Changes&, RunOptions&)
          {
              // The path is kept as raw bytes, and the file is created with open, so the name
              // holds 0xff 0xfe exactly. O_EXCL makes the call fail if such a file already exists.
              const auto raw = s.root().getChildFile ("User").getFullPathName().toStdString() + "/Bad\xff\xfe.xml";
              const auto fd = open (raw.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
              EXPECT_GE (fd, 0);
              // 11 is the byte length of "<VXPreset/>".
              EXPECT_EQ (write (fd, "<VXPreset/>", 11), 11);
              close (fd);
              // named.zip is the only file a case may add to work. The loop removes it from the
              // after-snapshot before comparing.
              return juce::StringArray { "backup", "named.zip" };
          },
          1, { "left out User/Bad\\xff\\xfe.xml: its name is not valid UTF-8", "incomplete: 1 file is not in the backup" } },

        backupOnto ("a backup onto a folder says so", [] (const juce::File& target) { EXPECT_TRUE (target.createDirectory()); },
                    "a folder, not a file"),
        backupOnto ("a backup onto a named pipe says so",
                    [] (const juce::File& target) { EXPECT_EQ (mkfifo (target.getFullPathName().toRawUTF8(), 0644), 0); },
                    "a named pipe, not a regular file"),
        backupOnto ("a backup onto a link to a device says so",
                    [] (const juce::File& target) { EXPECT_TRUE (juce::File ("/dev/null").createSymbolicLink (target, true)); },
                    "a device, not a regular file"),
        backupOnto ("a backup onto a link to nothing says so",
                    [] (const juce::File& target) { EXPECT_TRUE (juce::File ("/nonexistent/nothing").createSymbolicLink (target, true)); },
                    "a link to nothing"),
    };

    // Every case gets a fresh Scene, Changes and RunOptions, so nothing one case changes reaches
    // another.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Scene scene;
        Changes changes;
        RunOptions options;
        const auto arguments = c.prepare (scene, changes, options);

        const auto root = scene.root();
        // Taken after prepare and compared with the same call after the run, so any change the
        // tool makes in what this snapshot covers fails the case.
        const auto outsideBefore = rawtree::snapshot (scene.home.getFolder(), root);
        const auto inputsBefore = rawtree::snapshot (scene.work);
        auto expectedRoot = rawtree::snapshot (root);

        // Changes can only add or replace entries. An entry missing from changes must keep exactly
        // its pre-run value.
        for (const auto& [path, value] : changes)
            expectedRoot[path] = value;

        const auto run = scene.run (arguments, options);

        // A 10-second limit is tighter than the 30-second timeout set in spawnTool, so a run that
        // hangs fails here even before the timeout ends it.
        EXPECT_FALSE (run.timedOut) << run.describe();
        EXPECT_LT (run.wallSeconds, 10.0);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();

        for (const auto& text : c.printed)
            EXPECT_TRUE (run.output.contains (text)) << "missing: " << text << "\n" << run.describe();

        // No line that a hostile name could have forged.
        for (const auto& line : juce::StringArray::fromLines (run.out))
            EXPECT_FALSE (line.startsWith ("wrote Forged")) << run.describe();

        auto difference = rawtree::differences (rawtree::snapshot (scene.home.getFolder(), root), outsideBefore);
        EXPECT_TRUE (difference.isEmpty()) << "outside the root:\n" << difference;
        difference = rawtree::differences (rawtree::snapshot (root), expectedRoot);
        EXPECT_TRUE (difference.isEmpty()) << "in the root:\n" << difference;

        // The inputs stay as they were; a backup is the only new file beside them.
        auto inputsAfter = rawtree::snapshot (scene.work);
        // Erasing a key that is absent does nothing, so cases that never write named.zip are
        // unaffected.
        inputsAfter.erase ("named.zip");
        difference = rawtree::differences (inputsAfter, inputsBefore);
        EXPECT_TRUE (difference.isEmpty()) << "beside the inputs:\n" << difference;
    }
}

TEST (SombrelHostHonestFailures, MoveNamesWhatItLeavesBehind)
{
    // Linked points from the root to a real folder in work. User/Gone.xml points at
    // work/nowhere.xml, which is never created, so it is a dangling link.
    Scene scene;
    const auto oldRoot = scene.root();
    writeText (scene.input ("Shared/X.xml"), presetText ("X"));
    ASSERT_TRUE (scene.input ("Shared").createSymbolicLink (oldRoot.getChildFile ("Linked"), true));
    ASSERT_TRUE (scene.input ("nowhere.xml").createSymbolicLink (oldRoot.getChildFile ("User/Gone.xml"), true));

    const auto oldTree = rawtree::snapshot (oldRoot);
    const auto shared = rawtree::snapshot (scene.input ("Shared"));
    const auto run = scene.run ({ "move", "Elsewhere" });
    const auto newRoot = scene.input ("Elsewhere/Sombrel Presets");

    // Links are never followed: named, left, and no reason to hold back the rest.
    EXPECT_EQ (run.exitCode, 0) << run.describe();

    // Each note must appear as a whole line on the error output, trailing newline included.
    for (const auto& text : { "note: left in the old tree: Linked: a linked folder, left where the link points\n",
                              "note: left in the old tree: User/Gone.xml: a link to nothing, left as it is\n" })
        EXPECT_TRUE (run.err.contains (text)) << "missing: " << text << "\n" << run.describe();

    // The rest moved byte for byte and is in use; the old tree and the linked folder are untouched.
    EXPECT_TRUE (run.out.contains ("presets now in " + newRoot.getFullPathName())) << run.describe();
    // The expected new tree is the old one without the two links, because neither is copied.
    auto moved = oldTree;
    moved.erase ("Linked");
    moved.erase ("User/Gone.xml");
    auto difference = rawtree::differences (rawtree::snapshot (newRoot), moved);
    EXPECT_TRUE (difference.isEmpty()) << difference;
    // The old tree must keep every byte, so the move copies rather than removes.
    difference = rawtree::differences (rawtree::snapshot (oldRoot), oldTree);
    EXPECT_TRUE (difference.isEmpty()) << difference;
    EXPECT_EQ (rawtree::snapshot (scene.input ("Shared")), shared);
    // The file beside the old root must hold exactly the new root's full path.
    EXPECT_EQ (oldRoot.getSiblingFile ("preset_location.txt").loadFileAsString(), newRoot.getFullPathName());

    // Into the same tree again: every file lands on itself.
    const auto again = scene.run ({ "move", "Elsewhere" });
    // A second move into the tree that already holds the same files must also succeed and change
    // nothing there.
    EXPECT_EQ (again.exitCode, 0) << again.describe();
    difference = rawtree::differences (rawtree::snapshot (newRoot), moved);
    EXPECT_TRUE (difference.isEmpty()) << difference;
}

TEST (SombrelHostHonestFailures, AMoveIntoATreeWithAnythingButAFileInAFilesPlaceMovesNothing)
{
    Scene scene;
    const auto oldRoot = scene.root();
    const auto newRoot = scene.input ("Elsewhere/Sombrel Presets");
    const auto outside = scene.input ("Outside");
    writeText (oldRoot.getChildFile ("Leads/L.xml"), presetText ("L"));
    writeText (outside.getChildFile ("Kept.xml"), "outside the tree");
    writeText (outside.getChildFile ("Folder/L.xml"), "outside the tree");
    // This older A.xml in the target must survive, because nothing may be written once an obstacle
    // is found.
    writeText (newRoot.getChildFile ("User/A.xml"), "an older A");

    struct InItsPlace
    {
        const char* preset; // below the root
        std::function<bool (const juce::File& place)> make;
        const char* named;
    };

    // Returns a make function that places a link to target at the given place, replacing anything
    // already there.
    const auto linkTo = [] (const juce::File& target) { return [target] (const juce::File& place) { return target.createSymbolicLink (place, true); }; };

    // Four obstacles give the "4 items" in the expected summary. Leads is a folder in the old tree
    // (L.xml is written into it above), so a link in its place gets the message about writing
    // through links.
    const InItsPlace cases[] = {
        { "User/B.xml", [] (const juce::File& place) { return mkfifo (place.getFullPathName().toRawUTF8(), 0644) == 0; },
          "a named pipe; a move replaces only a regular file" },
        { "Pads/C.xml", [] (const juce::File& place) { return place.createDirectory().wasOk(); }, "a folder; a move replaces only a regular file" },
        { "Init.xml", linkTo (outside.getChildFile ("Kept.xml")), "a symbolic link; a move replaces only a regular file" },
        { "Leads", linkTo (outside.getChildFile ("Folder")), "a symbolic link; nothing is written through one" },
    };

    for (const auto& c : cases)
    {
        const auto place = newRoot.getChildFile (c.preset);
        // This creates User and Pads in the target. For Leads the parent is the new root itself.
        place.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.make (place)) << c.preset;
    }

    const auto oldTree = rawtree::snapshot (oldRoot);
    const auto newTree = rawtree::snapshot (newRoot);
    const auto outsideBefore = rawtree::snapshot (outside);
    const auto run = scene.run ({ "move", "Elsewhere" });

    EXPECT_FALSE (run.timedOut) << run.describe();
    EXPECT_LT (run.wallSeconds, 10.0);
    EXPECT_EQ (run.exitCode, 1) << run.describe();
    // The count, the word "nothing" and the old root's path must all appear in one line.
    EXPECT_TRUE (run.output.contains ("4 items stand in the way; nothing was moved, the presets stay in " + oldRoot.getFullPathName()))
        << run.describe();

    for (const auto& c : cases)
    {
        const auto line = "cannot move " + juce::String (c.preset) + ": in its place the target holds " + c.named + "\n";
        EXPECT_TRUE (run.out.contains (line)) << "missing: " << line << "\n" << run.describe();
    }

    // Found before anything was written: the target keeps even its own A.xml, the old root stays
    // in use, and nothing outside changes.
    auto difference = rawtree::differences (rawtree::snapshot (newRoot), newTree);
    EXPECT_TRUE (difference.isEmpty()) << difference;
    difference = rawtree::differences (rawtree::snapshot (outside), outsideBefore);
    EXPECT_TRUE (difference.isEmpty()) << difference;
    difference = rawtree::differences (rawtree::snapshot (oldRoot), oldTree);
    EXPECT_TRUE (difference.isEmpty()) << difference;
    // No location file is written, because the move did not happen.
    EXPECT_FALSE (oldRoot.getSiblingFile ("preset_location.txt").exists());
}

TEST (SombrelHostHonestFailures, AKilledRestoreLeavesNoTemporaryThatOutlivesTheNextWrite)
{
    Scene scene;

    // Enough entries that the restore is still writing when it is killed.
    testzip::ArchiveBuilder builder;
    // Each entry is a preset followed by 100 copies of a 16-byte comment, 1600 extra bytes in all,
    // so the restore takes long enough to be caught mid-write.
    const auto entryText = [] (int i) { return presetText ("Many " + juce::String (i)) + juce::String::repeatedString ("<!-- padding -->", 100); };

    // 3000 entries are written into User, each named "Many <i>.xml".
    for (int i = 0; i < 3000; ++i)
        builder.add ("User/Many " + juce::String (i) + ".xml", entryText (i), 0);

    const auto many = scene.input ("many.zip");
    ASSERT_TRUE (builder.writeTo (many));

    // The pattern matches hidden files ending in ".sombrel-tmp", searched recursively below
    // folder.
    const auto leftoversIn = [] (const juce::File& folder)
    { return folder.findChildFiles (juce::File::findFiles, true, ".*.sombrel-tmp"); };

    // Kills a restore as soon as it has begun to write; true when it left temporaries behind.
    const auto killARestore = [&] (const juce::File& root)
    {
        // Up to five attempts. A restore can finish before the poll sees a temporary, and such an
        // attempt counts only if it left one behind.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            // What a finished attempt wrote would be left alone by the next one.
            for (const auto& written : root.getChildFile ("User").findChildFiles (juce::File::findFiles, false, "Many *.xml"))
                written.deleteFile();

            auto restore = spawnTool ({ "restore", many.getFullPathName() }, scene.work);

            // The loop polls without sleeping, so the kill comes as soon as the first temporary
            // appears in User.
            while (restore.isRunning())
            {
                if (! leftoversIn (root.getChildFile ("User")).isEmpty())
                {
                    restore.kill();
                    break;
                }
            }

            // finish reaps the killed or finished process before the tree is checked.
            restore.finish();

            // The whole root is checked, not just User, because a temporary may sit anywhere below
            // it.
            if (! leftoversIn (root).isEmpty())
                return true;
        }

        return false;
    };

    // At least one leftover must exist, or the move below would not be shown to leave leftovers
    // behind.
    ASSERT_TRUE (killARestore (scene.root()));

    // A move takes the presets along but not the leftovers.
    const auto moved = scene.run ({ "move", "Elsewhere" });
    EXPECT_EQ (moved.exitCode, 0) << moved.describe();
    const auto newRoot = scene.input ("Elsewhere/Sombrel Presets");
    // A.xml from the Scene shows that the presets did arrive in the new root.
    ASSERT_TRUE (newRoot.getChildFile ("User/A.xml").existsAsFile());
    EXPECT_TRUE (leftoversIn (newRoot).isEmpty());

    // Killed again in the new tree, then one whole restore into the same folder: no leftover
    // stays, except that of a writer still alive (this test's own process stands in for one).
    ASSERT_TRUE (killARestore (newRoot));
    // The name follows the tool's temporary pattern but carries this test's pid, which is a live
    // process. It must survive the restore, while the killed restores' temporaries must not.
    const auto alive = newRoot.getChildFile ("User/.A.xml." + juce::String ((int) getpid()) + "-1.sombrel-tmp");
    writeText (alive, "being written");

    scene.writeZip ("small.zip", { { "User/A.xml", "new A" } });
    const auto restored = scene.run ({ "restore", "small.zip" });
    EXPECT_EQ (restored.exitCode, 0) << restored.describe();
    // The small restore did its own write, so the cleanup happened on a run that worked.
    EXPECT_EQ (newRoot.getChildFile ("User/A.xml").loadFileAsString(), "new A");
    // Exactly one leftover may remain, and it is the live process's temporary.
    EXPECT_EQ (leftoversIn (newRoot), juce::Array<juce::File> { alive });

    // Whatever the killed restores got into place is whole.
    for (const auto& file : newRoot.getChildFile ("User").findChildFiles (juce::File::findFiles, false, "Many *.xml"))
        EXPECT_EQ (file.loadFileAsString(), entryText (file.getFileNameWithoutExtension().fromLastOccurrenceOf (" ", false, false).getIntValue()))
            << file.getFileName();
}

// Values are rewritten with HOME in place of each temporary home's path, because links and files
// in the installed content carry absolute paths. The listing is rewritten the same way after
// firstRun fills it.
TEST (SombrelHostHonestFailures, ANewUsersFirstListShowsTheFactoryPresetsThePluginInstalls)
{
    // The same content, wherever it was installed from: the paths of the installed samples are
    // the only difference between two homes.
    const auto installedBy = [] (const std::function<void()>& firstRun, juce::String& listing)
    {
        // Each install gets its own temporary home, so the two installs never see each other's
        // files.
        TemporaryHome home;
        firstRun();
        const auto product = home.getDocuments().getChildFile ("Fennmarrow/Sombrel");
        rawtree::Tree tree;

        for (const auto& [path, value] : rawtree::snapshot (product))
            tree[path] = juce::String (value).replace (home.getFolder().getFullPathName(), "HOME").toStdString();

        listing = listing.replace (home.getFolder().getFullPathName(), "HOME");
        return tree;
    };

    // The plug-in run prints no listing, so its rewrite goes into unused.
    juce::String listing, unused;
    const auto work = juce::File::createTempFile ("work");
    work.createDirectory();

    // The plug-in first: LeakSanitizer's exit check crashes on a module loaded after a tool
    // was started (its record of the module's thread-local blocks goes stale).
    const auto byThePlugin = installedBy ([] { hosttest::loadSombrel (48000.0, 512); }, unused);

    // The listing is captured inside the lambda and then has HOME put in by installedBy through
    // the reference.
    const auto byTheTool = installedBy ([&] {
        const auto run = runTool ({ "list" }, work);
        EXPECT_EQ (run.exitCode, 0) << run.describe();
        listing = run.out;
    }, listing);
    work.deleteRecursively();

    // More than 20 entries guards against two empty trees comparing equal.
    EXPECT_GT (byTheTool.size(), 20u);
    const auto difference = rawtree::differences (byTheTool, byThePlugin);
    EXPECT_TRUE (difference.isEmpty()) << difference;

    // Every factory preset is listed, and nothing else.
    int factoryFiles = 0;
    // Only .xml files under Presets/Factory/ are counted. That count must appear in the listing as
    // a line of its own, for example "\n42 presets\n" for 42 files.
    for (const auto& [path, value] : byTheTool)
        if (juce::String (path).startsWith ("Presets/Factory/") && juce::String (path).endsWith (".xml"))
            ++factoryFiles;

    EXPECT_GT (factoryFiles, 0);
    EXPECT_TRUE (listing.contains ("\n" + juce::String (factoryFiles) + " presets\n")) << listing;
    // A tab separates the folder from the preset name, and the line must end right after the name.
    EXPECT_TRUE (listing.contains ("Factory\tSitar Tarafs\n")) << listing;
}
