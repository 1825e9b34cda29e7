/*
 * Tests the preset manager's folder and preset operations on a small tree on disk: creating,
 * renaming and deleting folders, deleting and renaming presets, importing single files, and moving
 * the whole tree to a new place. FolderFixture writes one preset at the root, in Factory, in User,
 * in a user folder and in a pack under Expansions. It also writes a file outside the root, then
 * scans so the manager's lists match the disk. Many tests snapshot the whole home folder before
 * calls that must be refused and compare afterwards, so a refusal that still touched the disk
 * fails. listed fetches a scanned entry by category and name, which calls such as applyPreset
 * take.
 */
#include "framework/presets/VoskPresetManager.h"
#include "support/PresetTestProcessor.h"
#include "support/RawTree.h"
#include "support/ZipTestFiles.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::PresetFixture;

// Creates parent folders first so a nested path can be written in one call. A failing ASSERT_TRUE
// inside this void helper returns only from the helper, not from the calling test.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// A complete preset document: the given presetName, an author, a description that later checks
// expect to survive, and one gain parameter. Tests compare files against this text exactly, so the
// same name must always give the same bytes.
juce::String presetText (const juce::String& name)
{
    return "<VXPreset presetName=\"" + name + "\" author=\"me\" description=\"kept\">"
           "<PARAMS><PARAM id=\"gain\" value=\"0.3\"/></PARAMS></VXPreset>";
}

// A tree with a preset in the root, in User, in a user folder and in a pack.
struct FolderFixture : PresetFixture
{
    // The Outside file lies in the home folder beside the root. It gives delete, import and move
    // tests something off the tree whose survival they can check. scanPresets runs last so the
    // manager lists all five presets.
    FolderFixture()
    {
        writeText (root().getChildFile ("Init.xml"), presetText ("Init"));
        writeText (root().getChildFile ("Factory/F.xml"), presetText ("F"));
        writeText (root().getChildFile ("User/A.xml"), presetText ("A"));
        writeText (root().getChildFile ("Mine/M.xml"), presetText ("M"));
        writeText (root().getChildFile ("Expansions/P/E.xml"), presetText ("E"));
        writeText (home.getFolder().getChildFile ("Outside/keep.xml"), "outside");
        manager.scanPresets();
    }

    // The snapshot covers the whole home folder, not just the root, so a change outside the tree
    // also shows up as a difference.
    rawtree::Tree everything() const { return rawtree::snapshot (home.getFolder()); }

    // Searches the scanned list in order. On a miss it records a non-fatal failure and returns a
    // default entry, so the test continues and later checks fail against the empty entry.
    VoskPresetManager::PresetInfo listed (const juce::String& category, const juce::String& name) const
    {
        for (const auto& preset : manager.presets)
            if (preset.category == category && preset.name == name)
                return preset;

        ADD_FAILURE() << "not listed: " << category << "/" << name;
        return {};
    }
};
} // namespace

TEST (VoskPresetFolders, NamesThatLeaveTheRootOrItsTopLevelAreRefused)
{
    // Blank names; names that reach out by "..", an absolute path or a home path; names with a
    // separator that would nest below the top level; the dot names; a padded "..", which trims to
    // ".."; and the reserved Root.
    const char* refused[] = { "", "   ", "../x", "/abs", "~/x", "~x", "A/B", "A\\B", ".", "..", " .. ", "Root" };

    for (const auto* name : refused)
    {
        // A fresh fixture per name, so a refusal that wrongly changed something cannot affect the
        // next name.
        FolderFixture f;
        const auto before = f.everything();
        EXPECT_FALSE (f.manager.createFolder (name)) << "'" << name << "'";
        EXPECT_FALSE (f.manager.renameFolder ("User", name)) << "'" << name << "'";
        EXPECT_FALSE (f.manager.renameFolder ("Expansions/P", name)) << "'" << name << "'";
        // The whole home must be byte-for-byte as before, which covers both a user folder and a
        // pack being left in place.
        EXPECT_EQ (f.everything(), before) << "'" << name << "'";
        EXPECT_TRUE (f.manager.allPresetNames.contains ("A"));
    }

    // Trimmed, created once; again is no error and changes nothing.
    FolderFixture f;
    // Padding is trimmed, so both the folder on disk and the category are Pads.
    ASSERT_TRUE (f.manager.createFolder ("  Pads  "));
    EXPECT_TRUE (f.root().getChildFile ("Pads").isDirectory());
    EXPECT_TRUE (f.manager.categories.contains ("Pads"));
    const auto before = f.everything();
    // Creating a folder that already exists succeeds, and the snapshot proves nothing was written.
    EXPECT_TRUE (f.manager.createFolder ("Pads"));
    EXPECT_EQ (f.everything(), before);
}

TEST (VoskPresetFolders, RenameKeepsFoldersWhereTheyBelong)
{
    FolderFixture f;
    // Making a User preset current first means the rename must carry currentCategory to the new
    // name while the preset name stays A.
    ASSERT_TRUE (f.manager.applyPreset (f.listed ("User", "A")));

    ASSERT_TRUE (f.manager.renameFolder ("User", " Mine2 "));
    EXPECT_TRUE (f.root().getChildFile ("Mine2/A.xml").existsAsFile());
    EXPECT_FALSE (f.root().getChildFile ("User").exists());
    EXPECT_EQ (f.manager.currentCategory, "Mine2");
    EXPECT_EQ (f.manager.currentPresetName, "A");

    // A pack stays under "Expansions".
    ASSERT_TRUE (f.manager.applyPreset (f.listed ("Expansions/P", "E")));
    // A pack is renamed by its last part: Q becomes Expansions/Q, not a top-level folder. Its
    // presets keep the expansion flag after the rescan.
    ASSERT_TRUE (f.manager.renameFolder ("Expansions/P", "Q"));
    EXPECT_TRUE (f.root().getChildFile ("Expansions/Q/E.xml").existsAsFile());
    EXPECT_TRUE (f.manager.categories.contains ("Expansions/Q"));
    EXPECT_EQ (f.manager.currentCategory, "Expansions/Q");
    EXPECT_TRUE (f.manager.getPresetsInCategory ("Expansions/Q")[0].isExpansion);

    // Each refusal below must leave the home unchanged: the protected Factory, an empty key, a
    // missing folder, a name already taken, keys using ".." to leave the root or the Expansions
    // level, and a file path given as a folder key.
    const auto before = f.everything();
    EXPECT_FALSE (f.manager.renameFolder ("Factory", "Mine3"));   // protected
    EXPECT_FALSE (f.manager.renameFolder ("", "Mine3"));
    EXPECT_FALSE (f.manager.renameFolder ("Missing", "Mine3"));
    EXPECT_FALSE (f.manager.renameFolder ("Mine", "Mine2"));      // taken
    EXPECT_FALSE (f.manager.renameFolder ("..", "Escaped"));
    EXPECT_FALSE (f.manager.renameFolder ("Expansions/..", "Escaped"));
    EXPECT_FALSE (f.manager.renameFolder ("Mine/M.xml", "Escaped")); // not a folder key
    EXPECT_EQ (f.everything(), before);
}

TEST (VoskPresetFolders, DeleteTakesOnlyFoldersOfTheTree)
{
    FolderFixture f;
    const auto before = f.everything();

    // Each key names the root, Factory, a ".." form with slash or backslash, a home-folder tilde
    // path, a missing folder, or a pack subfolder that does not exist. None may remove anything.
    for (const auto* key : { "", "Factory", "..", "/", "Expansions/../..", "Expansions/..", "~", "~/Outside",
                             "../../../Outside", "Mine/../..", "Mine\\..", "Missing", "Expansions/P/Deeper" })
        EXPECT_FALSE (f.manager.deleteFolder (key)) << "'" << key << "'";

    EXPECT_EQ (f.everything(), before);

    // A linked folder loses the link only.
    ASSERT_TRUE (f.home.getFolder().getChildFile ("Outside").createSymbolicLink (f.root().getChildFile ("Linked"), false));
    ASSERT_TRUE (f.manager.deleteFolder ("Linked"));
    EXPECT_FALSE (f.root().getChildFile ("Linked").exists());
    EXPECT_EQ (f.home.getFolder().getChildFile ("Outside/keep.xml").loadFileAsString(), "outside");

    // Deleting the current preset's folder, or the pack folder around it, clears it.
    ASSERT_TRUE (f.manager.applyPreset (f.listed ("Mine", "M")));
    // Removing the folder of the current preset clears both the current name and the category, and
    // drops the folder from the categories.
    ASSERT_TRUE (f.manager.deleteFolder ("Mine"));
    EXPECT_TRUE (f.manager.currentPresetName.isEmpty());
    EXPECT_TRUE (f.manager.currentCategory.isEmpty());
    EXPECT_FALSE (f.manager.categories.contains ("Mine"));

    ASSERT_TRUE (f.manager.applyPreset (f.listed ("Expansions/P", "E")));
    // Deleting all of Expansions also clears a current preset taken from a pack inside it.
    ASSERT_TRUE (f.manager.deleteFolder ("Expansions"));
    EXPECT_TRUE (f.manager.currentPresetName.isEmpty());

    // Another folder leaves the current preset alone.
    ASSERT_TRUE (f.manager.applyPreset (f.listed ("User", "A")));
    // A folder that does not hold the current preset can be removed without touching the current
    // name.
    ASSERT_TRUE (f.manager.createFolder ("Spare"));
    ASSERT_TRUE (f.manager.deleteFolder ("Spare"));
    EXPECT_EQ (f.manager.currentPresetName, "A");
}

TEST (VoskPresetFolders, DeletePresetClearsTheCurrentOneAndSparesFactoryAndOutside)
{
    FolderFixture f;
    const auto before = f.everything();
    EXPECT_FALSE (f.manager.deletePreset (f.listed ("Factory", "F")));

    // A hand-built entry, not taken from the scan, that points at the file outside the root. The
    // delete must refuse it, and the snapshot confirms that the file outside the root and the
    // Factory preset survive.
    VoskPresetManager::PresetInfo outside;
    outside.name = "keep";
    outside.file = f.home.getFolder().getChildFile ("Outside/keep.xml");
    EXPECT_FALSE (f.manager.deletePreset (outside));
    EXPECT_EQ (f.everything(), before);

    ASSERT_TRUE (f.manager.applyPreset (f.listed ("User", "A")));
    // The entry is found by index in allPresetNames, which the scan keeps parallel to presets.
    // Deleting the current preset resets its name to empty and currentIndex to -1.
    ASSERT_TRUE (f.manager.deletePreset (f.manager.presets.getReference (f.manager.allPresetNames.indexOf ("A"))));
    EXPECT_FALSE (f.root().getChildFile ("User/A.xml").exists());
    EXPECT_TRUE (f.manager.currentPresetName.isEmpty());
    EXPECT_EQ (f.manager.currentIndex, -1);
    EXPECT_FALSE (f.manager.allPresetNames.contains ("A"));
}

TEST (VoskPresetFolders, RenamedPresetTakesItsLegalNameAndKeepsTheTypedOne)
{
    FolderFixture f;
    // Adds a second User preset and a document cut short, then rescans so both are listed.
    writeText (f.root().getChildFile ("User/B.xml"), presetText ("B"));
    writeText (f.root().getChildFile ("User/Broken.xml"), "<VXPreset description=\"cut\"><PARAMS>");
    f.manager.scanPresets();
    ASSERT_TRUE (f.manager.applyPreset (f.listed ("User", "A")));

    // info is a local copy. renamePreset updates its name and file in place when it succeeds, as
    // the later checks show.
    auto info = f.listed ("User", "A");
    const auto aBytes = info.file.loadFileAsString();
    const auto bBytes = f.root().getChildFile ("User/B.xml").loadFileAsString();

    // Onto an existing legal name, or onto itself: nothing moves.
    for (const auto* name : { "B", "B?", "A", " A ", "" })
    {
        EXPECT_FALSE (f.manager.renamePreset (info, name)) << "'" << name << "'";
        EXPECT_EQ (info.file.loadFileAsString(), aBytes);
        EXPECT_EQ (f.root().getChildFile ("User/B.xml").loadFileAsString(), bBytes);
        EXPECT_EQ (info.name, "A");
    }

    auto factory = f.listed ("Factory", "F");
    // Factory presets cannot be renamed, and the file stays where it was.
    EXPECT_FALSE (f.manager.renamePreset (factory, "G"));
    EXPECT_TRUE (f.root().getChildFile ("Factory/F.xml").existsAsFile());

    // "C?" is stored on disk as C.xml and info takes the name C. The document keeps the typed "C?"
    // as presetName, along with its other attributes. The User folder still holds three presets:
    // C, B and Broken.
    ASSERT_TRUE (f.manager.renamePreset (info, "C?"));
    const auto renamed = f.root().getChildFile ("User/C.xml");
    EXPECT_FALSE (f.root().getChildFile ("User/A.xml").exists());
    EXPECT_EQ (info.name, "C");
    EXPECT_EQ (info.file, renamed);
    EXPECT_EQ (f.manager.currentPresetName, "C");
    EXPECT_TRUE (f.manager.getPresetsInCategory ("User").size() == 3);

    const auto xml = juce::XmlDocument::parse (renamed);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "C?");
    EXPECT_EQ (xml->getStringAttribute ("description"), "kept");
    ASSERT_TRUE (f.manager.loadPreset ("C")); // the bar can select what the list shows

    // A preset cut short, which does not parse whole, is moved unchanged.
    auto broken = f.listed ("User", "Broken");
    // A document that does not parse is moved byte for byte. Because it is not current,
    // currentPresetName stays C.
    ASSERT_TRUE (f.manager.renamePreset (broken, "Mended"));
    EXPECT_EQ (f.root().getChildFile ("User/Mended.xml").loadFileAsString(), "<VXPreset description=\"cut\"><PARAMS>");
    EXPECT_EQ (f.manager.currentPresetName, "C"); // not the current one
}

TEST (VoskPresetFolders, ImportKeepsBothOnAClashAndStaysInTheTree)
{
    FolderFixture f;
    const auto source = f.home.getFolder().getChildFile ("Downloads/x.xml");
    writeText (source, presetText ("imported"));

    // An import into Factory is redirected to User, and the copy matches the source exactly.
    ASSERT_TRUE (f.manager.importPresetFile (source, "Factory"));
    const auto first = f.root().getChildFile ("User/x.xml");
    EXPECT_EQ (first.loadFileAsString(), presetText ("imported"));

    // The first copy is then changed locally. Two more imports must take the names "x (2)" and "x
    // (3)" and must not replace it.
    writeText (first, presetText ("mine"));
    ASSERT_TRUE (f.manager.importPresetFile (source, "User"));
    ASSERT_TRUE (f.manager.importPresetFile (source, "User"));
    EXPECT_EQ (first.loadFileAsString(), presetText ("mine"));
    EXPECT_EQ (f.root().getChildFile ("User/x (2).xml").loadFileAsString(), presetText ("imported"));
    EXPECT_EQ (f.root().getChildFile ("User/x (3).xml").loadFileAsString(), presetText ("imported"));
    EXPECT_TRUE (f.manager.allPresetNames.contains ("x (2)"));

    // Onto itself: success, nothing copied.
    const auto countBefore = f.manager.presets.size();
    // Importing a file that is already at its destination succeeds, adds no entry and leaves the
    // file as it was.
    ASSERT_TRUE (f.manager.importPresetFile (first, "User"));
    EXPECT_EQ (f.manager.presets.size(), countBefore);
    EXPECT_EQ (first.loadFileAsString(), presetText ("mine"));

    // An empty key means the root itself. A pack key places the file inside that pack.
    ASSERT_TRUE (f.manager.importPresetFile (source, ""));
    ASSERT_TRUE (f.manager.importPresetFile (source, "Expansions/P"));
    EXPECT_TRUE (f.root().getChildFile ("x.xml").existsAsFile());
    EXPECT_TRUE (f.root().getChildFile ("Expansions/P/x.xml").existsAsFile());

    const auto before = f.everything();
    // Keys that leave the root or go too deep are refused, as are a missing source file and a
    // folder given as the source. The snapshot shows nothing was written by any of them.
    for (const auto* key : { "..", "../..", "/tmp", "~", "Expansions/../..", "User/Deeper", "Mine\\..\\.." })
        EXPECT_FALSE (f.manager.importPresetFile (source, key)) << key;
    EXPECT_FALSE (f.manager.importPresetFile (source.getSiblingFile ("missing.xml"), "User"));
    EXPECT_FALSE (f.manager.importPresetFile (source.getParentDirectory(), "User"));
    EXPECT_EQ (f.everything(), before);

    // Factory however it is typed.
    ASSERT_TRUE (f.manager.importPresetFile (source, " Factory "));
    EXPECT_TRUE (f.root().getChildFile ("User/x (4).xml").existsAsFile());
    EXPECT_FALSE (f.root().getChildFile ("Factory/x.xml").exists());
}

TEST (VoskPresetFolders, MoveCopiesTheTreeAndRecordsItsPlace)
{
    FolderFixture f;
    // The root before any move is kept, so each later check can compare against the tree's
    // original place.
    const auto oldRoot = f.root();
    // A linked folder, a hidden file and a file that is no preset are added, so the copy can be
    // checked for which of them it carries.
    ASSERT_TRUE (f.home.getFolder().getChildFile ("Outside").createSymbolicLink (oldRoot.getChildFile ("Linked"), false));
    writeText (oldRoot.getChildFile (".hidden.xml"), "hidden");
    writeText (oldRoot.getChildFile ("User/notes.txt"), "no preset");
    const auto oldTree = rawtree::snapshot (oldRoot);

    EXPECT_FALSE (f.manager.movePresetsFolder (juce::File()));

    // Into the root, or a folder in it (also by way of a link), would copy the tree into itself.
    const auto toRoot = f.home.getFolder().getChildFile ("ToRoot");
    // toRoot is a link outside the tree that points at the root, so the destination only looks
    // like it lies elsewhere.
    ASSERT_TRUE (oldRoot.createSymbolicLink (toRoot, false));

    // Each target lies inside the tree, directly or through a link. Each must be refused with a
    // failure ending in the fixed phrase, with the tree and the root unchanged.
    for (const auto& inside : { oldRoot, oldRoot.getChildFile ("User"), oldRoot.getChildFile ("Linked"), toRoot })
    {
        vosk::FileReport report;
        EXPECT_FALSE (f.manager.movePresetsFolder (inside, &report)) << inside.getFullPathName();
        EXPECT_TRUE (report.failure.endsWith (" lies inside the presets tree itself")) << report.failure;
        EXPECT_EQ (rawtree::snapshot (oldRoot), oldTree);
        EXPECT_EQ (f.manager.getPresetsRoot(), oldRoot);
    }

    // The location file cannot be written: false, the old tree stays in use and the copy is gone.
    const auto location = f.manager.getProductFolder().getChildFile ("preset_location.txt");
    writeText (location.getChildFile ("in the way"), "x");
    const auto temp = f.home.getFolder().getChildFile ("Temp");
    // The move fails. The root and the listing stay on the old tree, the blocking folder remains,
    // and the destination folder does not exist afterwards.
    EXPECT_FALSE (f.manager.movePresetsFolder (temp));
    EXPECT_EQ (f.manager.getPresetsRoot(), oldRoot);
    EXPECT_TRUE (f.manager.presets.getFirst().file.isAChildOf (oldRoot));
    EXPECT_TRUE (location.getChildFile ("in the way").existsAsFile());
    EXPECT_FALSE (temp.exists());
    ASSERT_TRUE (location.deleteRecursively());

    vosk::FileReport report;
    // The tree is copied into a named subfolder of the chosen folder. The report names the linked
    // folder as left out, gives its reason, and refuses nothing.
    ASSERT_TRUE (f.manager.movePresetsFolder (temp, &report));
    const auto newRoot = temp.getChildFile ("Sombrel Presets");
    EXPECT_EQ (f.manager.getPresetsRoot(), newRoot);
    EXPECT_EQ (report.leftOut, (juce::StringArray { "Linked: a linked folder, left where the link points" }));
    EXPECT_TRUE (report.refused.isEmpty());

    // Every file and folder, hidden ones and those that are no preset included, but not a
    // linked folder.
    auto expected = oldTree;
    // Expected is the old tree without the link. The old tree itself must still be complete, so
    // this is a copy and not a move of files.
    expected.erase ("Linked");
    EXPECT_EQ (rawtree::snapshot (newRoot), expected);
    EXPECT_EQ (rawtree::snapshot (oldRoot), oldTree);

    // The location file must hold exactly the new root's full path. The size check rules out a
    // trailing newline or any other extra bytes.
    juce::MemoryBlock written;
    ASSERT_TRUE (location.loadFileAsData (written));
    EXPECT_EQ (written.toString(), newRoot.getFullPathName());
    EXPECT_EQ (written.getSize(), (size_t) newRoot.getFullPathName().getNumBytesAsUTF8());

    ASSERT_FALSE (f.manager.presets.isEmpty());
    for (const auto& preset : f.manager.presets)
        EXPECT_TRUE (preset.file.isAChildOf (newRoot)) << preset.file.getFullPathName();

    // The same place again copies onto itself and succeeds.
    ASSERT_TRUE (f.manager.movePresetsFolder (temp));
    EXPECT_EQ (rawtree::snapshot (newRoot), expected);
    EXPECT_EQ (f.manager.getPresetsRoot(), newRoot);
}
