#include "framework/presets/VoskPresetManager.h"

#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/writing/VoskWriting.h"
#include "framework/files/zip/VoskZipExtractor.h"
#include "framework/files/zip/VoskZipWriter.h"
#include "framework/presets/VoskPresetManagerSupport.h"
#include "framework/presets/VoskPresetNames.h"

#include <filesystem>
#include <optional>
#include <set>

// Changes to the tree beyond saving one preset: folders, renaming and deleting presets, imports,
// archives, and the move of the whole tree elsewhere.

using vosk::checkFolderName;
using vosk::checkListedFolder;
using vosk::checkNoLinkOnTheWay;
using vosk::checkPresetName;
using vosk::expansionsFolderName;
using vosk::expansionsRefusal;
using vosk::factoryFolderName;
using vosk::locationFileName;
using vosk::makeFolderName;
using vosk::makePresetFileName;
using vosk::presetExtension;
using vosk::rootEntryFolder;
using vosk::userFolderName;

namespace
{
// One file written whole beside the target, then given its name as placing says; landedAt,
// when given, is the name it has now.
juce::Result writeWhole (const juce::File& target, const void* data, size_t numBytes,
                         vosk::Placing placing, juce::File* landedAt = nullptr)
{
    return vosk::writeFileSafely (target, [&] (juce::OutputStream& out) { return numBytes == 0 || out.write (data, numBytes); },
                                  placing, landedAt);
}

// Where a restore puts a backup's entry: the entries of the root's own presets are stored
// under "Root/". The backup asks the same rule, so that it holds nothing a restore would refuse.
juce::String restoredPathOf (const juce::String& entryName)
{
    const auto rootPrefix = rootEntryFolder + "/";
    return entryName.startsWith (rootPrefix) ? entryName.substring (rootPrefix.length()) : entryName;
}

// A pack's entries below the folder, each "*.xml" where it lies in the archive; a pack zipped as
// a folder ("My Pack/a.xml") is read from inside that folder. macOS's attribute records, which
// end in ".xml" too, are passed over.
vosk::ZipEntryRule presetEntriesBelow (const juce::String& folderKey, vosk::ZipArchive& archive)
{
    const auto prefix = folderKey.isEmpty() ? juce::String() : folderKey + "/";
    const auto sharedTop = vosk::findSharedTopFolder (archive);
    const auto topPrefix = sharedTop.isEmpty() ? juce::String() : sharedTop + "/";

    return [prefix, topPrefix] (const juce::String& name)
    {
        if (vosk::isMacAttributesEntry (name))
            return juce::String();

        const auto inner = name.substring (topPrefix.length());

        // In any case, as the list takes them.
        return inner.endsWithIgnoreCase (presetExtension) ? prefix + inner : juce::String();
    };
}
} // namespace

juce::String VoskPresetManager::makeFolderKey (const juce::String& key) const
{
    if (key.isEmpty() || resolveFolderKey (key).isDirectory())
        return key;

    // A folder the key would make is named as mkdir names one; a blank name stays blank, so
    // that it is refused rather than taken for the root.
    auto segments = juce::StringArray::fromTokens (key, "/", {});

    for (auto& segment : segments)
        if (segment.trim().isNotEmpty())
            segment = segment.trim();

    return segments.joinIntoString ("/");
}

juce::String VoskPresetManager::makeSaveFolderKey (const juce::String& key) const
{
    // Factory presets are overwritten by the installer, so what is meant for them goes to
    // User, however the name was typed.
    const auto made = makeFolderKey (key);
    return made == factoryFolderName ? userFolderName : made;
}

juce::File VoskPresetManager::resolveFolderKey (const juce::String& key) const
{
    const auto root = getPresetsRoot();

    if (key.isEmpty())
        return root;

    if (key.containsChar ('\\') || key.startsWithChar ('~'))
        return {};

    const auto segments = juce::StringArray::fromTokens (key, "/", {});

    for (const auto& segment : segments)
        if (segment.isEmpty() || segment == "." || segment == "..")
            return {};

    if (segments.size() <= vosk::listedFolderDepth (segments[0]))
        return root.getChildFile (key);

    return {};
}

juce::Result VoskPresetManager::createFolder (const juce::String& name, bool* alreadyThere)
{
    const auto folderName = name.trim();

    if (const auto why = checkFolderName (folderName); why.isNotEmpty())
        return juce::Result::fail (why);

    if (folderName == expansionsFolderName)
        return juce::Result::fail (expansionsRefusal);

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto folder = getPresetsRoot().getChildFile (folderName);

    if (folder.isSymbolicLink())
        return juce::Result::fail ("'" + vosk::printableText (folderName) + "' is a symbolic link; nothing is made or written through one");

    if (alreadyThere != nullptr)
        *alreadyThere = folder.isDirectory();

    if (const auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail (created.getErrorMessage());

    scanPresets();
    return folder.isDirectory() ? juce::Result::ok() : juce::Result::fail ("not a folder");
}

juce::Result VoskPresetManager::renameFolder (const juce::String& oldKey, const juce::String& newName)
{
    if (oldKey == factoryFolderName)
        return juce::Result::fail ("Factory holds the factory presets; it cannot be renamed");

    if (oldKey == expansionsFolderName)
        return juce::Result::fail (expansionsRefusal + "; it cannot be renamed");

    const auto name = newName.trim();

    if (const auto why = checkFolderName (name); why.isNotEmpty())
        return juce::Result::fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto root = getPresetsRoot();
    const auto source = resolveFolderKey (oldKey);
    // A name that is not UTF-8 is listed by its shown form; the folder is acted on by its bytes.
    const auto sourceOnDisk = source == juce::File() ? std::filesystem::path() : vosk::pathOnDisk (source);
    std::error_code error;

    if (oldKey.isEmpty() || source == root || sourceOnDisk.empty() || ! std::filesystem::is_directory (sourceOnDisk, error))
        return juce::Result::fail ("'" + vosk::printableText (oldKey) + "' is not a folder of the presets tree");

    // A pack stays a pack.
    const auto isPack = oldKey.containsChar ('/');

    if (! isPack && name == expansionsFolderName)
        return juce::Result::fail (expansionsRefusal);

    const auto newKey = isPack ? expansionsFolderName + "/" + name : name;
    const auto target = root.getChildFile (newKey);

    if (const auto why = checkNoLinkOnTheWay (root, source); why.isNotEmpty())
        return juce::Result::fail (why);

    if (target.exists() || target.isSymbolicLink())
        return juce::Result::fail ("'" + vosk::printableText (newKey) + "' is there already");

    std::filesystem::rename (sourceOnDisk, vosk::pathOf (target), error);

    if (error)
        return juce::Result::fail ("the folder could not be moved: " + juce::String (error.message()));

    if (currentCategory == oldKey)
        currentCategory = newKey;

    scanPresets();
    return juce::Result::ok();
}

juce::Result VoskPresetManager::deleteFolder (const juce::String& key)
{
    if (key == factoryFolderName)
        return juce::Result::fail ("Factory holds the factory presets; it cannot be deleted");

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto root = getPresetsRoot();
    const auto folder = resolveFolderKey (key);
    const auto onDisk = folder == juce::File() ? std::filesystem::path() : vosk::pathOnDisk (folder);
    std::error_code error;

    if (key.isEmpty() || folder == root || onDisk.empty() || ! std::filesystem::is_directory (onDisk, error))
        return juce::Result::fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto why = checkNoLinkOnTheWay (root, folder); why.isNotEmpty())
        return juce::Result::fail (why);

    // A linked folder loses only the link, never what it points at. Not JUCE's own deletion,
    // whose listing mangles names that are not UTF-8.
    std::filesystem::remove_all (onDisk, error);

    if (error)
        return juce::Result::fail (error.message());

    if (currentCategory == key || currentCategory.startsWith (key + "/"))
    {
        currentCategory = {};
        currentPresetName = {};
        currentIndex = -1;
    }

    scanPresets();
    return juce::Result::ok();
}

juce::Result VoskPresetManager::deletePreset (const PresetInfo& info)
{
    // The caller's entry may live in `presets`, which the rescan rebuilds.
    const auto chosen = info;

    const auto onDisk = vosk::pathOnDisk (chosen.file);
    std::error_code error;

    if (chosen.isFactory)
        return juce::Result::fail ("factory presets cannot be deleted");

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    if (onDisk.empty() || std::filesystem::is_directory (onDisk, error))
        return juce::Result::fail ("the preset's file is not there any more");

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), chosen.file); why.isNotEmpty())
        return juce::Result::fail (why);

    if (! std::filesystem::remove (onDisk, error))
        return juce::Result::fail (error.message());

    if (currentPresetName == chosen.name && currentCategory == chosen.category)
    {
        currentPresetName = {};
        currentCategory = {};
        currentIndex = -1;
    }

    scanPresets();
    return juce::Result::ok();
}

juce::Result VoskPresetManager::renamePreset (PresetInfo& info, const juce::String& newName)
{
    if (info.isFactory)
        return juce::Result::fail ("factory presets keep their names");

    if (newName.isEmpty())
        return juce::Result::fail ("a preset needs a name");

    if (const auto why = checkPresetName (newName); why.isNotEmpty())
        return juce::Result::fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto source = info.file;
    const auto sourceOnDisk = vosk::pathOnDisk (source);
    std::error_code error;

    if (sourceOnDisk.empty() || std::filesystem::is_directory (sourceOnDisk, error))
        return juce::Result::fail ("the preset's file is not there any more");

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), source); why.isNotEmpty())
        return juce::Result::fail (why);

    // The list shows file names, so the current name follows the file, not the typed text.
    const auto legalName = makePresetFileName (newName);
    const auto target = vosk::childFile (source.getParentDirectory(), legalName + presetExtension);

    if (target.exists() || target.isSymbolicLink())
        return juce::Result::fail ("'" + vosk::printableText (target.getFileName()) + "' is there already");

    // Only a document that parses cleanly is written back: the lenient parser also returns
    // the readable start of a damaged file, and rewriting that would drop the rest.
    auto read = vosk::readXmlFileSafely (sourceOnDisk);
    auto& xml = read.element;

    if (xml != nullptr && read.parseError.isEmpty())
    {
        xml->setAttribute ("presetName", newName);

        // Claimed only while the name is free: a preset another writer saved under it in the
        // meantime stays.
        juce::MemoryOutputStream text;
        xml->writeTo (text);

        if (const auto written = writeWhole (target, text.getData(), text.getDataSize(), vosk::Placing::onlyIfFree);
            written.failed())
            return juce::Result::fail (written.getErrorMessage());

        if (! std::filesystem::remove (sourceOnDisk, error))
        {
            target.deleteFile();
            return juce::Result::fail ("the old file could not be removed");
        }
    }
    else if (const auto moved = vosk::moveWithoutReplacing (sourceOnDisk, vosk::pathOf (target)); moved.failed())
    {
        return juce::Result::fail (moved.getErrorMessage());
    }

    if (currentPresetName == info.name && currentCategory == info.category)
        currentPresetName = legalName;

    info.name = legalName;
    info.file = target;
    scanPresets();
    return juce::Result::ok();
}

juce::Result VoskPresetManager::importPresetFile (const juce::File& source, const juce::String& folderKey,
                                                  juce::String* importedPath)
{
    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto key = makeSaveFolderKey (folderKey);
    const auto folder = resolveFolderKey (key);

    if (folder == juce::File())
        return juce::Result::fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto refused = checkListedFolder (key + "/" + source.getFileName()); refused.isNotEmpty())
        return juce::Result::fail (refused);

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), vosk::childFile (folder, source.getFileName())); why.isNotEmpty())
        return juce::Result::fail (why);

    // Any other file would land in the tree where the list never shows it.
    if (! source.getFileName().endsWithIgnoreCase (presetExtension))
        return juce::Result::fail ("only a " + presetExtension + " preset or a .zip of presets is imported");

    // Read first, within a preset's size: a pipe or a link to a device is refused before
    // anything is created.
    juce::MemoryBlock data;
    const auto read = vosk::readRegularFile (source, vosk::maxZipEntryBytes, data);

    if (read.failed())
        return juce::Result::fail (read.getErrorMessage());

    // Only what the list would show as a preset: any other file would be listed as a preset
    // that never loads.
    if (const auto why = whyNotAPreset (vosk::parseXmlSafely (data.getData(), data.getSize(), true)); why.isNotEmpty())
        return juce::Result::fail ("it is no preset: " + why);

    const auto created = folder.createDirectory();

    if (created.failed())
        return juce::Result::fail (created.getErrorMessage());

    auto target = vosk::childFile (folder, source.getFileName());

    // Importing a file onto itself leaves it as it is. Otherwise the finished copy claims the
    // first free name, so that imports at the same time, from other hosts or the tool, never
    // take the same one.
    if (target != source)
    {
        const auto written = writeWhole (target, data.getData(), data.getSize(), vosk::Placing::firstFreeNumber, &target);

        if (written.failed())
            return juce::Result::fail ("could not be written into " + vosk::printableText (folder.getFullPathName()) + ": " + written.getErrorMessage());
    }

    if (importedPath != nullptr)
        *importedPath = target.getRelativePathFrom (getPresetsRoot()).replaceCharacter ('\\', '/');

    scanPresets();
    return juce::Result::ok();
}

bool VoskPresetManager::importFactoryPack (const juce::File& zipFile, const juce::String& givenKey,
                                           vosk::FileReport* report)
{
    vosk::FileReport unused;
    auto& done = report != nullptr ? *report : unused;
    const auto lock = lockTree();

    if (lock.failed())
        return done.fail (lock.getStatus().getErrorMessage());

    const auto folderKey = makeFolderKey (givenKey);
    const auto folder = resolveFolderKey (folderKey);

    if (folder == juce::File())
        return done.fail ("'" + vosk::printableText (folderKey) + "' is not a folder of the presets tree");

    const auto refused = folderKey == expansionsFolderName ? expansionsRefusal : checkListedFolder (folderKey + "/");

    if (refused.isNotEmpty())
        return done.fail (refused);

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    // An archive that writes nothing leaves no folder behind: the extractor removes the ones
    // it made.
    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (folderKey, *zip),
                                vosk::ZipOverwrite::keepBoth, report, checkListedFolder) == 0)
        return false;

    scanPresets();
    return true;
}

bool VoskPresetManager::installExpansion (const juce::File& zipFile, vosk::FileReport* report)
{
    vosk::FileReport unused;
    auto& done = report != nullptr ? *report : unused;
    const auto lock = lockTree();

    if (lock.failed())
        return done.fail (lock.getStatus().getErrorMessage());

    const auto packName = makeFolderName (zipFile.getFileNameWithoutExtension());

    if (packName.isEmpty())
        return done.fail ("the zip's name cannot name a pack folder");

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto packKey = expansionsFolderName + "/" + packName;

    // A pack with nothing in it would show as an empty folder that looks installed; the
    // extractor removes the folders it made when it writes nothing.
    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (packKey, *zip),
                                vosk::ZipOverwrite::replace, report, checkListedFolder) == 0)
        return false;

    scanPresets();
    return true;
}

std::vector<VoskPresetManager::BackupFile> VoskPresetManager::findBackupFiles (vosk::FileReport& report) const
{
    const auto root = getPresetsRoot();
    const auto shownPathOf = [&root] (const juce::File& file) { return file.getRelativePathFrom (root).replaceCharacter ('\\', '/'); };
    const auto note = [&report] (const juce::String& shownPath, const juce::String& what) { report.notes.add (vosk::printableText (shownPath) + ": " + what); };
    std::vector<BackupFile> found;

    // Every regular ".xml" file where the list looks, whatever it holds: a file that does not
    // load may be one the user means to mend, and the backup is the only copy of it.
    const auto takeFolder = [&] (const juce::File& folder, const juce::String& storedFolder)
    {
        for (const auto& child : vosk::listChildren (folder, false))
        {
            const auto& file = child.file;
            const auto shownPath = shownPathOf (file);

            if (vosk::isWritersTemporary (file))
                continue;

            if (! file.getFileName().endsWithIgnoreCase (presetExtension))
            {
                note (shownPath, "not in the backup, which holds the " + presetExtension + " files of the tree");
                continue;
            }

            // Every restore refuses a name that is not UTF-8, so it could never come back from here.
            if (! child.nameIsUtf8 || ! vosk::isNamedAsOnDisk (file))
            {
                report.refused.add ((folder == root ? storedFolder : juce::String()) + vosk::shownBytesBelow (child.pathOnDisk, root)
                                    + ": its name is not valid UTF-8; rename it to back it up");
                continue;
            }

            // A pipe, a device or a link to nothing holds no bytes of the user's to carry; a file
            // that cannot be read does, and the backup is incomplete without it.
            if (const auto opened = vosk::openRegularFile (child.pathOnDisk); opened.stream == nullptr)
            {
                if (const auto why = vosk::whyLeftOut (file, opened); why.isNotEmpty())
                    note (shownPath, "not in the backup: " + why);
                else
                    report.refused.add (vosk::printableText (shownPath) + ": " + opened.whyNot);

                continue;
            }

            found.push_back ({ file, storedFolder + file.getFileName(), shownPath, folder == root });
        }

        if (folder != root)
            forEachDeeperPreset (folder, [&] (const juce::File& deeper)
                                 { note (shownPathOf (deeper), "not in the backup: it lies deeper than the list looks, where no restore puts a file back"); });
    };

    takeFolder (root, rootEntryFolder + "/");

    for (const auto& child : vosk::listChildren (root, true))
    {
        const auto name = child.file.getFileName();

        if (name != expansionsFolderName)
        {
            takeFolder (child.file, name + "/");
            continue;
        }

        for (const auto& file : vosk::listChildren (child.file, false))
            if (! vosk::isWritersTemporary (file.file))
                note (shownPathOf (file.file), "not in the backup: it lies directly in " + expansionsFolderName + ", where the list shows only packs");

        for (const auto& pack : vosk::listChildren (child.file, true))
            takeFolder (pack.file, name + "/" + pack.file.getFileName() + "/");
    }

    return found;
}

bool VoskPresetManager::backupToZip (const juce::File& zipFile, vosk::FileReport* report)
{
    vosk::FileReport unused;
    auto& done = report != nullptr ? *report : unused;

    if (const auto root = getPresetsRoot(); ! root.isDirectory())
    {
        done.failure = "the presets folder " + vosk::printableText (root.getFullPathName()) + " is not a folder";
        return false;
    }

    vosk::ZipWriter archive (restoredPathOf, checkListedFolder, done);
    const auto found = findBackupFiles (done);
    std::vector<juce::File> files;

    for (const auto& f : found)
        files.push_back (f.file);

    if (! archive.fitsOneArchive (files))
        return false;

    // The list names what it does not show, and why; the backup carries it all the same.
    const std::set<juce::String> notShown (skippedPresets.begin(), skippedPresets.end());

    for (const auto& f : found)
    {
        // Whatever a restore would refuse for its name (a backslash, a folder name the tree
        // reserves) is named here, by the restore's own rules, rather than found missing after it.
        auto why = archive.refusalOf (f.storedPath);

        // A folder named like the root's own entries would come back as the root.
        if (why.isEmpty() && ! f.inRoot)
            why = checkListedFolder (f.storedPath);

        if (why.isNotEmpty())
        {
            archive.leaveOut (vosk::printableText (f.storedPath), why + "; rename it to back it up");
            continue;
        }

        const auto refusedBefore = done.refused.size();

        if (! archive.add (f.file, f.storedPath))
            return false;

        if (done.refused.size() > refusedBefore)
            continue;

        done.written.add (f.storedPath);
        const auto prefix = f.shownPath + ": ";

        if (const auto skipped = notShown.lower_bound (prefix); skipped != notShown.end() && skipped->startsWith (prefix))
            done.notes.add (vosk::printableText (f.shownPath) + ": in the backup as it is, though the list does not show it: "
                            + skipped->substring (prefix.length()));
    }

    return archive.writeTo (zipFile);
}

bool VoskPresetManager::restoreFromZip (const juce::File& zipFile, vosk::FileReport* report)
{
    vosk::FileReport unused;
    auto& done = report != nullptr ? *report : unused;
    const auto lock = lockTree();

    if (lock.failed())
        return done.fail (lock.getStatus().getErrorMessage());

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto root = getPresetsRoot();
    const auto created = root.createDirectory();

    if (created.failed())
        return done.fail ("the presets folder " + root.getFullPathName() + " could not be made: " + created.getErrorMessage());

    vosk::extractZipSafely (*zip, root, restoredPathOf, vosk::ZipOverwrite::replace, report, checkListedFolder);
    scanPresets();
    return true;
}

bool VoskPresetManager::movePresetsFolder (const juce::File& targetParent, vosk::FileReport* report)
{
    vosk::FileReport unused;
    auto& done = report != nullptr ? *report : unused;

    if (targetParent == juce::File())
        return done.fail ("no folder was named");

    const auto lock = lockTree();

    if (lock.failed())
        return done.fail (lock.getStatus().getErrorMessage());

    // What another writer added since the last scan moves too.
    scanPresets();
    const auto oldRoot = getPresetsRoot();
    const auto newRoot = targetParent.getChildFile (productName + " Presets");

    // A copy into its own inside would never end.
    if (newRoot != oldRoot && vosk::liesInside (newRoot, oldRoot))
        return done.fail (vosk::printableText (newRoot.getFullPathName()) + " lies inside the presets tree itself");

    if (newRoot.existsAsFile())
        return done.fail (vosk::printableText (newRoot.getFullPathName()) + " is a file, not a folder");

    // The tree itself chosen again, by its own path or through a link: nothing to copy.
    std::error_code error;
    const auto isTheSameTree = std::filesystem::equivalent (vosk::pathOf (newRoot), vosk::pathOf (oldRoot), error);

    // Only the presets tree moves: the factory samples and markers stay in the product folder.
    std::optional<vosk::TreeCopy> copy;

    if (! isTheSameTree)
    {
        copy.emplace (oldRoot, newRoot);
        done.leftOut = copy->getLeftAlone();
        done.refused = copy->getBlocking();

        if (const auto copied = copy->copy(); copied.failed())
            return done.fail (copied.getErrorMessage());
    }

    const auto undo = [&copy]
    {
        if (copy.has_value())
            copy->undo();
    };

    const auto productFolder = getProductFolder();

    if (const auto made = productFolder.createDirectory(); made.failed())
    {
        undo();
        return done.fail ("the folder " + vosk::printableText (productFolder.getFullPathName()) + " could not be made: " + made.getErrorMessage());
    }

    // The path alone: no line end, no byte-order mark.
    const auto path = newRoot.getFullPathName().toUTF8();
    const auto locationFile = productFolder.getChildFile (locationFileName);

    if (const auto written = vosk::replaceFileSafely (locationFile, path.getAddress(), path.sizeInBytes() - 1); written.failed())
    {
        undo();
        return done.fail (vosk::printableText (locationFile.getFullPathName()) + " could not be written (" + written.getErrorMessage() + ")");
    }

    scanPresets();
    return true;
}
