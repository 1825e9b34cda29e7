#include "framework/presets/VoskPresetManager.h"

#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/VoskZipExtractor.h"
#include "framework/files/VoskZipWriter.h"
#include "framework/presets/VoskPresetNames.h"

#include <filesystem>

// Saving into the tree and the operations on the tree as a whole: folders, imports, archives.

using vosk::checkFolderName;
using vosk::checkListedFolder;
using vosk::checkPresetName;
using vosk::expansionsFolderName;
using vosk::expansionsRefusal;
using vosk::factoryFolderName;
using vosk::makeFolderName;
using vosk::makePresetFileName;
using vosk::presetExtension;
using vosk::rootEntryFolder;
using vosk::userFolderName;

namespace
{
bool failBecause (juce::String* problem, const juce::String& why)
{
    if (problem != nullptr)
        *problem = why;

    return false;
}

// Nothing is written through a link inside the tree: it may lead anywhere, outside the presets
// folder included. A link as the presets folder itself is followed.
juce::String checkNoLinkOnTheWay (const juce::File& root, const juce::File& target)
{
    if (! target.isAChildOf (root))
        return "'" + vosk::printableText (target.getFullPathName()) + "' is not in the presets tree";

    if (! vosk::passesThroughLink (root, target))
        return {};

    return "'" + vosk::printableText (target.getRelativePathFrom (root).replaceCharacter ('\\', '/'))
           + "' passes through a symbolic link; nothing is written through one";
}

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

vosk::ZipEntryRule presetEntriesBelow (const juce::String& folderKey)
{
    const auto prefix = folderKey.isEmpty() ? juce::String() : folderKey + "/";

    return [prefix] (const juce::String& name)
    {
        // In any case, as the list takes them.
        return name.endsWithIgnoreCase (presetExtension) ? prefix + name : juce::String();
    };
}
} // namespace

bool VoskPresetManager::savePreset (const juce::String& name, const juce::String& folder,
                                    const juce::String& author, const juce::String& description, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    if (name.isEmpty())
        return fail ("a preset needs a name");

    if (const auto why = checkPresetName (name); why.isNotEmpty())
        return fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto folderKey = makeSaveFolderKey (folder);
    const auto root = getPresetsRoot();
    const auto directory = folderKey.isEmpty() ? root : root.getChildFile (folderKey);
    const auto legalName = makePresetFileName (name);
    const auto file = vosk::childFile (directory, legalName + presetExtension);

    if (directory != root && ! directory.isAChildOf (root))
        return fail ("'" + vosk::printableText (folderKey) + "' is not a folder of the presets tree");

    if (const auto why = directory == root ? juce::String() : checkListedFolder (folderKey + "/" + file.getFileName()); why.isNotEmpty())
        return fail (why);

    if (const auto why = checkNoLinkOnTheWay (root, file); why.isNotEmpty())
        return fail (why);

    if (const auto created = directory.createDirectory(); created.failed())
        return fail (created.getErrorMessage());

    // Saving over a preset of the same name is what was asked for: it is replaced whole.
    if (! writePresetFile (file, legalName, author, description))
        return fail ("it could not be written to " + vosk::printableText (file.getFullPathName()));

    currentPresetName = legalName;
    currentCategory = folderKey;
    isDirty = false;
    scanPresets();
    return true;
}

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

bool VoskPresetManager::createFolder (const juce::String& name, juce::String* problem, bool* alreadyThere)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    const auto folderName = name.trim();

    if (const auto why = checkFolderName (folderName); why.isNotEmpty())
        return fail (why);

    if (folderName == expansionsFolderName)
        return fail (expansionsRefusal);

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto folder = getPresetsRoot().getChildFile (folderName);

    if (folder.isSymbolicLink())
        return fail ("'" + vosk::printableText (folderName) + "' is a symbolic link; nothing is made or written through one");

    if (alreadyThere != nullptr)
        *alreadyThere = folder.isDirectory();

    if (const auto created = folder.createDirectory(); created.failed())
        return fail (created.getErrorMessage());

    scanPresets();
    return folder.isDirectory() || fail ("not a folder");
}

bool VoskPresetManager::renameFolder (const juce::String& oldKey, const juce::String& newName, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    if (oldKey == factoryFolderName)
        return fail ("Factory holds the factory presets; it cannot be renamed");

    if (oldKey == expansionsFolderName)
        return fail (expansionsRefusal + "; it cannot be renamed");

    const auto name = newName.trim();

    if (const auto why = checkFolderName (name); why.isNotEmpty())
        return fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto root = getPresetsRoot();
    const auto source = resolveFolderKey (oldKey);
    // A name that is not UTF-8 is listed by its shown form; the folder is acted on by its bytes.
    const auto sourceOnDisk = source == juce::File() ? std::filesystem::path() : vosk::pathOnDisk (source);
    std::error_code error;

    if (oldKey.isEmpty() || source == root || sourceOnDisk.empty() || ! std::filesystem::is_directory (sourceOnDisk, error))
        return fail ("'" + vosk::printableText (oldKey) + "' is not a folder of the presets tree");

    // A pack stays a pack.
    const auto isPack = oldKey.containsChar ('/');

    if (! isPack && name == expansionsFolderName)
        return fail (expansionsRefusal);

    const auto newKey = isPack ? expansionsFolderName + "/" + name : name;
    const auto target = root.getChildFile (newKey);

    if (const auto why = checkNoLinkOnTheWay (root, source); why.isNotEmpty())
        return fail (why);

    if (target.exists() || target.isSymbolicLink())
        return fail ("'" + vosk::printableText (newKey) + "' is there already");

    std::filesystem::rename (sourceOnDisk, vosk::pathOf (target), error);

    if (error)
        return fail ("the folder could not be moved: " + juce::String (error.message()));

    if (currentCategory == oldKey)
        currentCategory = newKey;

    scanPresets();
    return true;
}

bool VoskPresetManager::deleteFolder (const juce::String& key, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    if (key == factoryFolderName)
        return fail ("Factory holds the factory presets; it cannot be deleted");

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto root = getPresetsRoot();
    const auto folder = resolveFolderKey (key);
    const auto onDisk = folder == juce::File() ? std::filesystem::path() : vosk::pathOnDisk (folder);
    std::error_code error;

    if (key.isEmpty() || folder == root || onDisk.empty() || ! std::filesystem::is_directory (onDisk, error))
        return fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto why = checkNoLinkOnTheWay (root, folder); why.isNotEmpty())
        return fail (why);

    // A linked folder loses only the link, never what it points at. Not JUCE's own deletion,
    // whose listing mangles names that are not UTF-8.
    std::filesystem::remove_all (onDisk, error);

    if (error)
        return fail (error.message());

    if (currentCategory == key || currentCategory.startsWith (key + "/"))
    {
        currentCategory = {};
        currentPresetName = {};
        currentIndex = -1;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::deletePreset (const PresetInfo& info, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    // The caller's entry may live in `presets`, which the rescan rebuilds.
    const auto chosen = info;

    const auto onDisk = vosk::pathOnDisk (chosen.file);
    std::error_code error;

    if (chosen.isFactory)
        return fail ("factory presets cannot be deleted");

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    if (onDisk.empty() || std::filesystem::is_directory (onDisk, error))
        return fail ("the preset's file is not there any more");

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), chosen.file); why.isNotEmpty())
        return fail (why);

    if (! std::filesystem::remove (onDisk, error))
        return fail (error.message());

    if (currentPresetName == chosen.name && currentCategory == chosen.category)
    {
        currentPresetName = {};
        currentCategory = {};
        currentIndex = -1;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::renamePreset (PresetInfo& info, const juce::String& newName, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    if (info.isFactory)
        return fail ("factory presets keep their names");

    if (newName.isEmpty())
        return fail ("a preset needs a name");

    if (const auto why = checkPresetName (newName); why.isNotEmpty())
        return fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto source = info.file;
    const auto sourceOnDisk = vosk::pathOnDisk (source);
    std::error_code error;

    if (sourceOnDisk.empty() || std::filesystem::is_directory (sourceOnDisk, error))
        return fail ("the preset's file is not there any more");

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), source); why.isNotEmpty())
        return fail (why);

    // The list shows file names, so the current name follows the file, not the typed text.
    const auto legalName = makePresetFileName (newName);
    const auto target = vosk::childFile (source.getParentDirectory(), legalName + presetExtension);

    if (target.exists() || target.isSymbolicLink())
        return fail ("'" + vosk::printableText (target.getFileName()) + "' is there already");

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
            return fail (written.getErrorMessage());

        if (! std::filesystem::remove (sourceOnDisk, error))
        {
            target.deleteFile();
            return fail ("the old file could not be removed");
        }
    }
    else if (const auto moved = vosk::moveWithoutReplacing (sourceOnDisk, vosk::pathOf (target)); moved.failed())
    {
        return fail (moved.getErrorMessage());
    }

    if (currentPresetName == info.name && currentCategory == info.category)
        currentPresetName = legalName;

    info.name = legalName;
    info.file = target;
    scanPresets();
    return true;
}

bool VoskPresetManager::importPresetFile (const juce::File& source, const juce::String& folderKey, juce::String* problem,
                                          juce::String* importedPath)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    const auto lock = lockTree();

    if (lock.failed())
        return fail (lock.getStatus().getErrorMessage());

    const auto key = makeSaveFolderKey (folderKey);
    const auto folder = resolveFolderKey (key);

    if (folder == juce::File())
        return fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto refused = checkListedFolder (key + "/" + source.getFileName()); refused.isNotEmpty())
        return fail (refused);

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), vosk::childFile (folder, source.getFileName())); why.isNotEmpty())
        return fail (why);

    // Any other file would land in the tree where the list never shows it.
    if (! source.getFileName().endsWithIgnoreCase (presetExtension))
        return fail ("only a " + presetExtension + " preset or a .zip of presets is imported");

    // Read first, within a preset's size: a pipe or a link to a device is refused before
    // anything is created.
    juce::MemoryBlock data;
    const auto read = vosk::readRegularFile (source, vosk::maxZipEntryBytes, data);

    if (read.failed())
        return fail (read.getErrorMessage());

    // Only what the list would show as a preset: any other file would be listed as a preset
    // that never loads.
    if (const auto why = whyNotAPreset (vosk::parseXmlSafely (data.getData(), data.getSize(), true)); why.isNotEmpty())
        return fail ("it is no preset: " + why);

    const auto created = folder.createDirectory();

    if (created.failed())
        return fail (created.getErrorMessage());

    auto target = vosk::childFile (folder, source.getFileName());

    // Importing a file onto itself leaves it as it is. Otherwise the finished copy claims the
    // first free name, so that imports at the same time, from other hosts or the tool, never
    // take the same one.
    if (target != source)
    {
        const auto written = writeWhole (target, data.getData(), data.getSize(), vosk::Placing::firstFreeNumber, &target);

        if (written.failed())
            return fail ("could not be written into " + vosk::printableText (folder.getFullPathName()) + ": " + written.getErrorMessage());
    }

    if (importedPath != nullptr)
        *importedPath = target.getRelativePathFrom (getPresetsRoot()).replaceCharacter ('\\', '/');

    scanPresets();
    return true;
}

bool VoskPresetManager::importFactoryPack (const juce::File& zipFile, const juce::String& givenKey,
                                           vosk::ZipExtractionReport* report)
{
    const auto lock = lockTree();

    if (lock.failed())
    {
        if (report != nullptr)
            report->failure = lock.getStatus().getErrorMessage();

        return false;
    }

    const auto folderKey = makeFolderKey (givenKey);
    const auto folder = resolveFolderKey (folderKey);

    if (folder == juce::File())
    {
        if (report != nullptr)
            report->failure = "'" + vosk::printableText (folderKey) + "' is not a folder of the presets tree";

        return false;
    }

    const auto refused = folderKey == expansionsFolderName ? expansionsRefusal : checkListedFolder (folderKey + "/");

    if (refused.isNotEmpty())
    {
        if (report != nullptr)
            report->failure = refused;

        return false;
    }

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    // An archive that writes nothing leaves no folder behind: the extractor removes the ones
    // it made.
    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (folderKey),
                                vosk::ZipOverwrite::keepBoth, report, checkListedFolder) == 0)
        return false;

    scanPresets();
    return true;
}

bool VoskPresetManager::installExpansion (const juce::File& zipFile, vosk::ZipExtractionReport* report)
{
    const auto lock = lockTree();

    if (lock.failed())
    {
        if (report != nullptr)
            report->failure = lock.getStatus().getErrorMessage();

        return false;
    }

    const auto packName = makeFolderName (zipFile.getFileNameWithoutExtension());

    if (packName.isEmpty())
    {
        if (report != nullptr)
            report->failure = "the zip's name cannot name a pack folder";

        return false;
    }

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto packKey = expansionsFolderName + "/" + packName;

    // A pack with nothing in it would show as an empty folder that looks installed; the
    // extractor removes the folders it made when it writes nothing.
    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (packKey),
                                vosk::ZipOverwrite::replace, report, checkListedFolder) == 0)
        return false;

    scanPresets();
    return true;
}

bool VoskPresetManager::backupToZip (const juce::File& zipFile, juce::StringArray* leftOut, juce::String* failure)
{
    const auto fail = [failure] (const juce::String& why) { return failBecause (failure, why); };

    if (const auto root = getPresetsRoot(); ! root.isDirectory())
        return fail ("the presets folder " + vosk::printableText (root.getFullPathName()) + " is not a folder");

    vosk::ZipWriter archive (restoredPathOf, checkListedFolder, leftOut, failure);
    std::vector<juce::File> files;

    for (const auto& preset : presets)
        files.push_back (preset.file);

    if (! archive.fitsOneArchive (files))
        return false;

    vosk::DiskPaths diskPaths;

    for (const auto& preset : presets)
    {
        const auto storedPath = (preset.category.isEmpty() ? rootEntryFolder : preset.category)
                                + "/" + preset.file.getFileName();

        // Listed by its shown form, which is not the name on disk: every restore refuses a
        // name that is not UTF-8, so the preset could never come back from here.
        if (const auto onDisk = vosk::isNamedAsOnDisk (preset.file) ? std::filesystem::path() : diskPaths.find (preset.file);
            ! onDisk.empty())
        {
            archive.leaveOut ((preset.category.isEmpty() ? rootEntryFolder + "/" : juce::String()) + vosk::shownBytesBelow (onDisk, getPresetsRoot()),
                              "its name is not valid UTF-8; rename it to back it up");
            continue;
        }

        // Whatever a restore would refuse for its name (a backslash, a folder name the tree
        // reserves) is named here, by the restore's own rules, rather than found missing after it.
        auto why = archive.refusalOf (storedPath);

        // A folder named like the root's own entries would come back as the root.
        if (why.isEmpty() && preset.category.isNotEmpty())
            why = checkListedFolder (storedPath);

        if (why.isNotEmpty())
        {
            archive.leaveOut (vosk::printableText (storedPath), why + "; rename it to back it up");
            continue;
        }

        if (! archive.add (preset.file, storedPath))
            return false;
    }

    // What the scan would not read is no preset, and is not backed up either; the user hears
    // of it as of every other file left out.
    if (leftOut != nullptr)
        for (const auto& skipped : skippedPresets)
            leftOut->add (vosk::printableText (skipped));

    return archive.writeTo (zipFile);
}

bool VoskPresetManager::restoreFromZip (const juce::File& zipFile, vosk::ZipExtractionReport* report)
{
    const auto lock = lockTree();

    if (lock.failed())
    {
        if (report != nullptr)
            report->failure = lock.getStatus().getErrorMessage();

        return false;
    }

    const auto zip = vosk::openZipArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto root = getPresetsRoot();
    const auto created = root.createDirectory();

    if (created.failed())
    {
        if (report != nullptr)
            report->failure = "the presets folder " + root.getFullPathName() + " could not be made: " + created.getErrorMessage();

        return false;
    }

    vosk::extractZipSafely (*zip, root, restoredPathOf, vosk::ZipOverwrite::replace, report, checkListedFolder);
    scanPresets();
    return true;
}
