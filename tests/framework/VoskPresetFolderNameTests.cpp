// One rule for the name of a listed folder, whichever operation would make it.
#include "framework/presets/VoskPresetManager.h"
#include "framework/presets/VoskPresetNames.h"
#include "framework/files/zip/VoskZipExtractor.h"
#include "support/HostileArchives.h"
#include "support/PresetTestProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::PresetFixture;

// Builds an archive in the fixture home's Downloads folder whose first entry holds a minimal
// preset document, and returns the archive file. A non-empty secondEntryName adds a second entry
// of plain text. That lets a case put a loose file beside a folder at the archive's top. The
// parent folder is created first so writeTo has a place to write.
juce::File writeZip (const PresetFixture& f, const juce::String& fileName, const juce::String& entryName,
                     const juce::String& secondEntryName = {})
{
    const auto zip = f.home.getFolder().getChildFile ("Downloads").getChildFile (fileName);
    zip.getParentDirectory().createDirectory();
    testzip::ArchiveBuilder builder;
    builder.add (entryName, "<VXPreset presetName=\"x\"/>");

    // With the default empty name, the archive holds a single entry.
    if (secondEntryName.isNotEmpty())
        builder.add (secondEntryName, "no preset");

    builder.writeTo (zip);
    return zip;
}
} // namespace

TEST (VoskPresetFolderNames, NoOperationMakesAListedFolderNamedRoot)
{
    // Each case pairs a trace label with one operation that tries to end with a folder named Root.
    // run returns what the operation itself reports, so the loop can require that it failed.
    struct Case
    {
        const char* label;
        std::function<bool (PresetFixture&)> run; // the operation's own result
    };

    // Each lambda gets a fresh fixture, so no case sees files or list state left by another. The
    // routes tried are create (padded with spaces so trimming cannot let it through), rename of a
    // user folder or a pack, save, single-file import, pack import in two shapes, expansion
    // install and restore.
    const Case cases[] = {
        { "create", [] (PresetFixture& f) { return f.manager.createFolder (" Root "); } },
        { "rename", [] (PresetFixture& f) { return f.manager.renameFolder ("User", "Root"); } },
        { "rename a pack", [] (PresetFixture& f)
          {
              // The pack folder is made on disk directly, so the rename has an existing entry
              // under Expansions to move.
              f.root().getChildFile ("Expansions/P").createDirectory();
              return f.manager.renameFolder ("Expansions/P", "Root");
          } },
        { "save", [] (PresetFixture& f) { return f.manager.savePreset ("x", "Root", {}, {}); } },
        { "import a file", [] (PresetFixture& f)
          {
              const auto file = f.home.getFolder().getChildFile ("x.xml");
              file.replaceWithText ("<VXPreset/>");
              return f.manager.importPresetFile (file, "Root");
          } },
        { "import a pack into Root", [] (PresetFixture& f) { return f.manager.importFactoryPack (writeZip (f, "p.zip", "x.xml"), "Root"); } },
        // Beside a file at the top: a pack of one folder alone is read from inside that folder.
        { "import a pack holding Root into the root", [] (PresetFixture& f)
          { return f.manager.importFactoryPack (writeZip (f, "p.zip", "Root/Init.xml", "readme.txt"), ""); } },
        { "install a pack named Root", [] (PresetFixture& f) { return f.manager.installExpansion (writeZip (f, "Root.zip", "x.xml")); } },
        { "restore Root/Root/", [] (PresetFixture& f)
          {
              // The restore's own return value is not used here. The case counts as having made
              // something only when the report lists a written file.
              vosk::FileReport report;
              f.manager.restoreFromZip (writeZip (f, "b.zip", "Root/Root/Init.xml"), &report);
              return ! report.written.isEmpty();
          } },
        { "restore Expansions/Root/", [] (PresetFixture& f)
          {
              vosk::FileReport report;
              f.manager.restoreFromZip (writeZip (f, "b.zip", "Expansions/Root/x.xml"), &report);
              return ! report.written.isEmpty();
          } },
    };

    // For each case, the operation must report failure and leave no Root folder at the top or
    // under Expansions, and the category list must not gain Root. Checking the disk and the list
    // separately catches an operation that writes the folder yet still returns an error.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PresetFixture f;
        EXPECT_FALSE (c.run (f));
        EXPECT_FALSE (f.root().getChildFile ("Root").exists());
        EXPECT_FALSE (f.root().getChildFile ("Expansions/Root").exists());
        EXPECT_FALSE (f.manager.categories.contains ("Root"));
    }

    // Deeper down the list looks for nothing, so nothing is written there at all.
    PresetFixture f;
    vosk::FileReport report;
    // This passes if restore returns false or nothing was written. The refused list must then hold
    // exactly this entry, followed by a colon, a space and the shared deeper-refusal text.
    EXPECT_FALSE (f.manager.restoreFromZip (writeZip (f, "b.zip", "User/Root/x.xml"), &report) && ! report.written.isEmpty());
    EXPECT_EQ (report.refused, juce::StringArray { "User/Root/x.xml: " + vosk::deeperRefusal });
}

TEST (VoskPresetFolderNames, OneRuleSaysWhyANameOrPathIsRefused)
{
    // pathBelowRoot is relative to the presets root, and a trailing slash marks a folder entry
    // with no file in it.
    struct Case
    {
        const char* pathBelowRoot;
        const char* refusal; // empty: may be written
    };

    const Case cases[] = {
        { "User/x.xml", "" },
        { "Mine/x.xml", "" },
        { "Expansions/P/x.xml", "" },
        { "User/Deep/x.xml", "at most one folder below the root" }, // where the list does not look
        { "Expansions/P/Deep/x.xml", "two in Expansions" },
        { "User/Deep/", "" },                // a folder alone: no preset in it goes unseen
        { "Expansions/P/", "" },
        { "x.xml", "" },
        { " /x.xml", "a folder name cannot be blank" },
        { "Expansions/ /x.xml", "a folder name cannot be blank" },
        { "A\\B/x.xml", "cannot hold a backslash" },
        { "User/A\\B.xml", "cannot hold a backslash" },
        { "A\\B.xml", "cannot hold a backslash" },
        { "Root/x.xml", "backups use that name" },
        { "Expansions/x.xml", "Expansions holds only expansion packs" },
        { "Expansions/", "" },
        { "~x/x.xml", "cannot start with ~" },
    };

    // contains with an empty refusal is true for any message, so for those cases the second clause
    // requires checkListedFolder to return an empty string, which means allowed. For a non-empty
    // refusal, the first character is non-zero and only the substring must match. For example,
    // "Root/x.xml" must produce a message containing "backups use that name". On failure, the path
    // and the actual message are printed.
    for (const auto& c : cases)
        EXPECT_TRUE (vosk::checkListedFolder (c.pathBelowRoot).contains (c.refusal)
                     && (*c.refusal != 0 || vosk::checkListedFolder (c.pathBelowRoot).isEmpty()))
            << c.pathBelowRoot << ": " << vosk::checkListedFolder (c.pathBelowRoot);

    // Made by hand, a name is trimmed first, as the browser trims what it is typed.
    PresetFixture f;
    // Three spaces trim to nothing, so the error is the blank-name message and not a path problem.
    const auto blank = f.manager.createFolder ("   ");
    EXPECT_FALSE (blank.wasOk());
    EXPECT_EQ (blank.getErrorMessage(), "a folder name cannot be blank");
    EXPECT_TRUE (f.manager.createFolder ("  Mine  "));
    EXPECT_TRUE (f.root().getChildFile ("Mine").isDirectory());
    // Only the word pointing to installing an expansion is checked, so the rest of the message can
    // change.
    const auto renamed = f.manager.renameFolder ("Mine", "Expansions");
    EXPECT_FALSE (renamed.wasOk());
    EXPECT_TRUE (renamed.getErrorMessage().contains ("install-expansion")) << renamed.getErrorMessage();
    // The folder argument is trimmed as well, so the file lands in Other and not in a folder with
    // spaces in its name.
    EXPECT_TRUE (f.manager.savePreset ("Saved", " Other ", {}, {}));
    EXPECT_TRUE (f.root().getChildFile ("Other/Saved.xml").existsAsFile());
    // A blank folder is refused on save instead of falling back to the root, and no folder named
    // by a space is left on disk.
    EXPECT_FALSE (f.manager.savePreset ("Saved", " ", {}, {}));
    EXPECT_FALSE (f.root().getChildFile (" ").exists());
}
