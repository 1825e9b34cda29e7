#include "framework/VoskPresetManager.h"

#include "framework/files/VoskFileWriting.h"
#include "framework/VoskParameterState.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeFileBatch.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/VoskZipExtractor.h"

#include <cstring>
#include <filesystem>

namespace
{
const juce::String presetTag { "VXPreset" };
const juce::String presetFileVersion { "3.0" };
const juce::String factoryFolderName { "Factory" };
const juce::String userFolderName { "User" };
const juce::String expansionsFolderName { "Expansions" };
const juce::String locationFileName { "preset_location.txt" };
const juce::String presetPattern { "*.xml" };
const juce::String presetExtension { ".xml" };
// Backups store the presets lying in the root itself under this folder name.
const juce::String rootEntryFolder { "Root" };
constexpr int backupCompressionLevel = 6;

// Attributes that a state tree can carry from earlier sessions or from a restored host
// state; they describe the session, not the sound, so a preset never stores them.
const char* const transientStateAttributes[] = { "presetName", "currentPresetName", "isPresetDirty",
                                                 "lastUIWidth", "lastUIHeight",
                                                 "editorWidth", "editorHeight", "currentPreset" };

// Listings are sorted so that every file system gives the same order.
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToFind, false, pattern);

    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

    return children;
}

const juce::XmlElement* findStateElement (const juce::XmlElement& root, const juce::String& stateType)
{
    if (! root.hasTagName (presetTag))
        return &root;

    if (auto* state = root.getChildByName (stateType))
        return state;

    auto* first = root.getFirstChildElement();
    return first != nullptr && ! first->isTextElement() ? first : nullptr;
}
} // namespace

VoskPresetManager::VoskPresetManager (juce::AudioProcessorValueTreeState& state,
                                      const juce::String& product,
                                      const juce::String& company)
    : apvts (state), productName (product), companyName (company)
{
    ensureFolders();
    scanPresets();
}

juce::File VoskPresetManager::getProductFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (companyName)
        .getChildFile (productName);
}

juce::File VoskPresetManager::getDefaultPresetsRoot() const
{
    return getProductFolder().getChildFile ("Presets");
}

juce::File VoskPresetManager::getPresetsRoot() const
{
    // A location file that cannot be read as a small regular file counts as absent.
    const auto path = vosk::readSettingsText (getProductFolder().getChildFile (locationFileName)).trim();

    // A relative path would resolve against whatever the host's working folder is.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const juce::File movedRoot (path);

        if (movedRoot.isDirectory())
            return movedRoot;
    }

    return getDefaultPresetsRoot();
}

void VoskPresetManager::ensureFolders()
{
    const auto root = getPresetsRoot();
    root.createDirectory();

    for (const auto& name : { factoryFolderName, userFolderName, expansionsFolderName })
        root.getChildFile (name).createDirectory();
}

void VoskPresetManager::scanPresets()
{
    presets.clear();
    categories.clear();
    allPresetNames.clear();
    rootPresetNames.clear();
    skippedPresets.clear();

    const auto root = getPresetsRoot();

    if (root.isDirectory())
    {
        categories.add ({});
        scanFolder (root, {}, false, false);

        for (const auto& folder : sortedChildren (root, juce::File::findDirectories, "*"))
        {
            const auto name = folder.getFileName();

            if (name == expansionsFolderName)
            {
                for (const auto& pack : sortedChildren (folder, juce::File::findDirectories, "*"))
                {
                    const auto category = expansionsFolderName + "/" + pack.getFileName();
                    categories.add (category);
                    scanFolder (pack, category, false, true);
                }
            }
            else
            {
                categories.add (name);
                scanFolder (folder, name, name == factoryFolderName, false);
            }
        }
    }

    for (const auto& preset : presets)
    {
        allPresetNames.add (preset.name);

        if (preset.category.isEmpty())
            rootPresetNames.add (preset.name);
    }

    currentIndex = currentPresetName.isEmpty() ? -1 : rootPresetNames.indexOf (currentPresetName);
}

void VoskPresetManager::scanFolder (const juce::File& folder, const juce::String& category,
                                    bool isFactory, bool isExpansion)
{
    for (const auto& file : sortedChildren (folder, juce::File::findFiles, presetPattern))
    {
        // Only the root element's attributes are needed for the list.
        const auto read = vosk::readXmlFileSafely (file, true);

        // A file that could hang, flood or crash every later load is not listed at all.
        if (read.refusal.isNotEmpty())
        {
            const auto root = getPresetsRoot();
            skippedPresets.add ((file.isAChildOf (root) ? file.getRelativePathFrom (root) : file.getFullPathName())
                                    .replaceCharacter ('\\', '/')
                                + ": " + read.refusal);
            continue;
        }

        PresetInfo info;
        info.name = file.getFileNameWithoutExtension();
        info.category = category;
        info.file = file;
        info.isFactory = isFactory;
        info.isExpansion = isExpansion;

        if (read.element != nullptr)
        {
            info.author = read.element->getStringAttribute ("author");
            info.description = read.element->getStringAttribute ("description");
            info.date = read.element->getStringAttribute ("date");
        }

        presets.add (std::move (info));
    }
}

void VoskPresetManager::setCurrentPresetName (const juce::String& name)
{
    currentPresetName = name;
    scanPresets();
}

bool VoskPresetManager::applyPreset (const PresetInfo& preset)
{
    // The caller's entry may live in `presets`, which a hook could rebuild.
    const auto chosen = preset;

    if (! chosen.file.existsAsFile())
        return false;

    const auto root = vosk::readXmlFileSafely (chosen.file).element;

    if (root == nullptr)
        return false;

    const auto* stateXml = findStateElement (*root, apvts.state.getType().toString());

    if (stateXml == nullptr)
        return false;

    auto tree = juce::ValueTree::fromXml (*stateXml);

    if (! tree.isValid() || tree.getType() != apvts.state.getType())
        return false;

    vosk::completeParameterState (apvts, tree);

    if (onLoadXml != nullptr && root->hasTagName (presetTag))
        onLoadXml (*root);

    apvts.replaceState (tree);

    currentPresetName = chosen.name;
    currentCategory = chosen.category;
    currentIndex = rootPresetNames.indexOf (currentPresetName);
    isDirty = false;
    return true;
}

bool VoskPresetManager::loadPreset (const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return applyPreset (preset);

    return false;
}

int VoskPresetManager::findCurrentEntry() const
{
    // Folder and name pick the loaded copy; a name alone (after a host restore, which
    // stores no folder) falls back to the first copy listed.
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).name == currentPresetName && presets.getReference (i).category == currentCategory)
            return i;

    return allPresetNames.indexOf (currentPresetName);
}

bool VoskPresetManager::stepBy (int delta)
{
    const auto count = presets.size();

    if (count == 0)
        return false;

    auto index = findCurrentEntry();

    // Any XML file in the tree is listed; one that does not load is passed over, so the
    // step buttons never stop in front of it.
    for (int attempt = 0; attempt < count; ++attempt)
    {
        if (delta > 0)
            index = (index + 1) % count;
        else
            index = index - 1 < 0 ? count - 1 : index - 1;

        if (applyPreset (presets.getReference (index)))
            return true;
    }

    return false;
}

bool VoskPresetManager::loadNextPreset()
{
    return stepBy (1);
}

bool VoskPresetManager::loadPreviousPreset()
{
    return stepBy (-1);
}

bool VoskPresetManager::savePreset (const juce::String& name, const juce::String& folder,
                                    const juce::String& author, const juce::String& description)
{
    if (name.isEmpty())
        return false;

    // Factory presets are overwritten by the installer, so saves meant for them go to User.
    const auto folderKey = folder == factoryFolderName ? userFolderName : folder;
    const auto root = getPresetsRoot();
    const auto directory = folderKey.isEmpty() ? root : root.getChildFile (folderKey);

    if (directory != root && (! directory.isAChildOf (root) || checkListedFolder (folderKey + "/").isNotEmpty()))
        return false;

    if (! directory.createDirectory())
        return false;

    const auto legalName = makePresetFileName (name);

    if (! writePresetFile (directory.getChildFile (legalName + ".xml"), legalName, author, description))
        return false;

    currentPresetName = legalName;
    currentCategory = folderKey;
    isDirty = false;
    scanPresets();
    return true;
}

bool VoskPresetManager::writePresetFile (const juce::File& file, const juce::String& presetName,
                                         const juce::String& author, const juce::String& description)
{
    juce::XmlElement root (presetTag);
    root.setAttribute ("presetName", presetName);
    root.setAttribute ("author", author);
    root.setAttribute ("description", description);
    root.setAttribute ("version", presetFileVersion);
    root.setAttribute ("date", juce::Time::getCurrentTime().toString (true, true, false, true));

    if (auto state = apvts.copyState().createXml())
    {
        for (const auto* attribute : transientStateAttributes)
            state->removeAttribute (attribute);

        root.addChildElement (state.release());
    }

    if (onSaveXml != nullptr)
        onSaveXml (root);

    return vosk::writeXmlSafely (root, file);
}

juce::String VoskPresetManager::makePresetFileName (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name.trim());
    return legal.isEmpty() ? juce::String ("Untitled") : legal;
}

juce::File VoskPresetManager::getUserPresetFile (const juce::String& name) const
{
    return getPresetsRoot().getChildFile (userFolderName).getChildFile (makePresetFileName (name) + ".xml");
}

void VoskPresetManager::markDirty()
{
    isDirty = true;
}

//==============================================================================
namespace
{
// A file in the tree that cannot be a preset file at all (a pipe, a device, a link to
// nothing) is left out of a copy or a backup and named; any other failure to read one stops
// the operation.
struct FileCopy
{
    bool ok = false;
    juce::String leftOutBecause; // empty for a failure that stops the operation
};

FileCopy notCopied (const juce::File& file, const vosk::OpenedFile& opened)
{
    if (opened.isOtherKind)
        return { false, opened.whyNot };

    if (file.isSymbolicLink() && ! file.exists())
        return { false, "a link to nothing" };

    return {};
}

// Written beside the target and moved over it, so a full disk never leaves a cut-off copy.
// Only a regular file is read, and no further than the size it had when it was opened.
FileCopy copyFileWhole (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return { true, {} };

    const auto opened = vosk::openRegularFile (source);
    const auto& in = opened.stream;

    if (in == nullptr)
        return notCopied (source, opened);

    const auto size = in->getTotalLength();
    juce::TemporaryFile temporary (target, vosk::makeTemporarySibling (target));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return {};

        out.writeFromInputStream (*in, size);
    }

    // A short write (a full disk) shows only in the size.
    if (temporary.getFile().getSize() != size || ! temporary.overwriteTargetFileWithTemporary())
        return {};

    return { true, {} };
}

// The copy behind copyFolderRecursively; what it leaves out is named by its path below top.
bool copyTree (const juce::File& top, const juce::File& source, const juce::File& target, juce::StringArray* notCopied)
{
    if (! target.createDirectory())
        return false;

    const auto leaveOut = [&] (const juce::File& file, const juce::String& why)
    {
        if (notCopied != nullptr)
            notCopied->add (vosk::printableText (file.getRelativePathFrom (top).replaceCharacter ('\\', '/')) + ": " + why);
    };

    for (const auto& file : sortedChildren (source, juce::File::findFiles, "*"))
    {
        // What an interrupted write left behind is no part of the tree.
        if (vosk::SafeFileBatch::isTemporaryFile (file))
            continue;

        const auto copied = copyFileWhole (file, target.getChildFile (file.getFileName()));

        if (copied.leftOutBecause.isNotEmpty())
            leaveOut (file, copied.leftOutBecause);
        else if (! copied.ok)
            return false;
    }

    for (const auto& folder : sortedChildren (source, juce::File::findDirectories, "*"))
    {
        // A linked folder may lead anywhere, back into the tree being copied included.
        if (folder.isSymbolicLink())
        {
            leaveOut (folder, "a linked folder, left where the link points");
            continue;
        }

        if (! copyTree (top, folder, target.getChildFile (folder.getFileName()), notCopied))
            return false;
    }

    return true;
}

// The archive through a stream that reads only a regular file: a named pipe given as a zip
// would wait for a writer for good, and a device would never end.
std::unique_ptr<vosk::ZipArchive> openArchive (const juce::File& file, vosk::ZipExtractionReport* report)
{
    const auto fail = [report] (const juce::String& why) -> std::unique_ptr<vosk::ZipArchive>
    {
        if (report != nullptr)
            report->failure = why;

        return nullptr;
    };

    auto opened = vosk::openRegularFile (file);

    if (opened.stream == nullptr)
        return fail (opened.whyNot);

    auto zip = std::make_unique<vosk::ZipArchive> (std::move (opened.stream));

    if (zip->getNumEntries() == 0)
        return fail ("not a zip archive, or one with no entries");

    return zip;
}

// Also true when a link in either path makes one lie inside the other.
bool liesInside (const juce::File& inner, const juce::File& outer)
{
    if (inner.isAChildOf (outer))
        return true;

    std::error_code error;
    const auto innerPath = std::filesystem::weakly_canonical (inner.getFullPathName().toStdString(), error);
    const auto outerPath = std::filesystem::weakly_canonical (outer.getFullPathName().toStdString(), error);

    if (error)
        return false;

    const auto relative = innerPath.lexically_relative (outerPath);
    return ! relative.empty() && relative != "." && *relative.begin() != "..";
}

vosk::ZipEntryRule presetEntriesBelow (const juce::String& folderKey)
{
    const auto prefix = folderKey.isEmpty() ? juce::String() : folderKey + "/";

    return [prefix] (const juce::String& name)
    {
        return name.endsWith (presetExtension) ? prefix + name : juce::String();
    };
}
} // namespace

juce::String VoskPresetManager::makeFolderName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return isUsableFolderName (trimmed) ? trimmed : juce::String();
}

bool VoskPresetManager::isUsableFolderName (const juce::String& name)
{
    // "Root" would collide with the backups' folder for the root's own presets: a backup would
    // hold two "Root/Init.xml", and restoring it would overwrite the root's own.
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\") && ! name.startsWithChar ('~')
        && name != "." && name != ".." && name != rootEntryFolder;
}

juce::String VoskPresetManager::checkListedFolder (const juce::String& pathBelowRoot)
{
    auto segments = juce::StringArray::fromTokens (pathBelowRoot, "/", {});
    segments.removeEmptyStrings (false);

    const auto numFolders = pathBelowRoot.endsWithChar ('/') ? segments.size() : segments.size() - 1;
    const auto listedLevel = segments[0] == expansionsFolderName ? 1 : 0;

    if (numFolders <= listedLevel || isUsableFolderName (segments[listedLevel]))
        return {};

    if (segments[listedLevel] == rootEntryFolder)
        return "a folder cannot be named " + rootEntryFolder + ": backups use that name for the presets in the root itself";

    return "a folder cannot be named '" + vosk::printableText (segments[listedLevel]) + "'";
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

    if (segments.size() == 1 || (segments.size() == 2 && segments[0] == expansionsFolderName))
        return root.getChildFile (key);

    return {};
}

bool VoskPresetManager::createFolder (const juce::String& name)
{
    const auto folderName = makeFolderName (name);

    if (folderName.isEmpty())
        return false;

    const auto folder = getPresetsRoot().getChildFile (folderName);

    if (! folder.createDirectory())
        return false;

    scanPresets();
    return folder.isDirectory();
}

bool VoskPresetManager::renameFolder (const juce::String& oldKey, const juce::String& newName)
{
    const auto name = makeFolderName (newName);

    if (oldKey.isEmpty() || oldKey == factoryFolderName || name.isEmpty())
        return false;

    const auto source = resolveFolderKey (oldKey);

    if (source == juce::File() || source == getPresetsRoot() || ! source.isDirectory())
        return false;

    // A pack stays a pack.
    const auto newKey = oldKey.containsChar ('/') ? expansionsFolderName + "/" + name : name;
    const auto target = getPresetsRoot().getChildFile (newKey);

    if (target.exists() || ! source.moveFileTo (target))
        return false;

    if (currentCategory == oldKey)
        currentCategory = newKey;

    scanPresets();
    return true;
}

bool VoskPresetManager::deleteFolder (const juce::String& key)
{
    if (key.isEmpty() || key == factoryFolderName)
        return false;

    const auto folder = resolveFolderKey (key);

    if (folder == juce::File() || folder == getPresetsRoot() || ! folder.isDirectory())
        return false;

    // A linked folder loses only the link, never what it points at.
    if (! folder.deleteRecursively (false))
        return false;

    if (currentCategory == key || currentCategory.startsWith (key + "/"))
    {
        currentCategory = {};
        currentPresetName = {};
        currentIndex = -1;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::deletePreset (const PresetInfo& info)
{
    // The caller's entry may live in `presets`, which the rescan rebuilds.
    const auto chosen = info;

    if (chosen.isFactory || ! chosen.file.existsAsFile() || ! chosen.file.isAChildOf (getPresetsRoot()))
        return false;

    if (! chosen.file.deleteFile())
        return false;

    if (currentPresetName == chosen.name && currentCategory == chosen.category)
    {
        currentPresetName = {};
        currentCategory = {};
        currentIndex = -1;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::renamePreset (PresetInfo& info, const juce::String& newName)
{
    if (info.isFactory || newName.isEmpty())
        return false;

    const auto source = info.file;

    if (! source.existsAsFile() || ! source.isAChildOf (getPresetsRoot()))
        return false;

    // The list shows file names, so the current name follows the file, not the typed text.
    const auto legalName = makePresetFileName (newName);
    const auto target = source.getSiblingFile (legalName + presetExtension);

    if (target.exists())
        return false;

    // Only a document that parses cleanly is written back: the lenient parser also returns
    // the readable start of a damaged file, and rewriting that would drop the rest.
    auto read = vosk::readXmlFileSafely (source);
    auto& xml = read.element;

    if (xml != nullptr && read.parseError.isEmpty())
    {
        xml->setAttribute ("presetName", newName);

        if (! vosk::writeXmlSafely (*xml, target))
            return false;

        if (! source.deleteFile())
        {
            target.deleteFile();
            return false;
        }
    }
    else if (! source.moveFileTo (target))
    {
        return false;
    }

    if (currentPresetName == info.name && currentCategory == info.category)
        currentPresetName = legalName;

    info.name = legalName;
    info.file = target;
    scanPresets();
    return true;
}

juce::Array<VoskPresetManager::PresetInfo> VoskPresetManager::getPresetsInCategory (const juce::String& key) const
{
    juce::Array<PresetInfo> found;

    for (const auto& preset : presets)
        if (preset.category == key)
            found.add (preset);

    return found;
}

bool VoskPresetManager::importPresetFile (const juce::File& source, const juce::String& folderKey, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;

        return false;
    };

    const auto key = folderKey == factoryFolderName ? userFolderName : folderKey;
    const auto folder = resolveFolderKey (key);

    if (folder == juce::File())
        return fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto refused = checkListedFolder (key + "/"); refused.isNotEmpty())
        return fail (refused);

    // Read first, within a preset's size: a pipe or a link to a device is refused before
    // anything is created.
    juce::MemoryBlock data;
    const auto read = vosk::readRegularFile (source, vosk::maxZipEntryBytes, data);

    if (read.failed())
        return fail (read.getErrorMessage());

    const auto created = folder.createDirectory();

    if (created.failed())
        return fail (created.getErrorMessage());

    auto target = folder.getChildFile (source.getFileName());

    // Importing a file onto itself leaves it as it is.
    if (target != source)
    {
        target = vosk::makeClashFreeSibling (target);

        if (! vosk::replaceFileSafely (target, data.getData(), data.getSize()))
            return fail ("could not be written into " + target.getParentDirectory().getFullPathName());
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::importFactoryPack (const juce::File& zipFile, const juce::String& folderKey,
                                           vosk::ZipExtractionReport* report)
{
    const auto folder = resolveFolderKey (folderKey);

    if (folder == juce::File())
    {
        if (report != nullptr)
            report->failure = "'" + vosk::printableText (folderKey) + "' is not a folder of the presets tree";

        return false;
    }

    if (const auto refused = checkListedFolder (folderKey + "/"); refused.isNotEmpty())
    {
        if (report != nullptr)
            report->failure = refused;

        return false;
    }

    const auto zip = openArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto folderExisted = folder.exists();

    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (folderKey),
                                vosk::ZipOverwrite::keepBoth, report, checkListedFolder) == 0)
    {
        if (! folderExisted)
            folder.deleteRecursively();

        return false;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::installExpansion (const juce::File& zipFile, vosk::ZipExtractionReport* report)
{
    const auto packName = makeFolderName (zipFile.getFileNameWithoutExtension());

    if (packName.isEmpty())
    {
        if (report != nullptr)
            report->failure = "the zip's name cannot name a pack folder";

        return false;
    }

    const auto zip = openArchive (zipFile, report);

    if (zip == nullptr)
        return false;

    const auto packKey = expansionsFolderName + "/" + packName;
    const auto packFolder = getPresetsRoot().getChildFile (packKey);
    const auto packExisted = packFolder.exists();

    // A pack with nothing in it would show as an empty folder that looks installed.
    if (vosk::extractZipSafely (*zip, getPresetsRoot(), presetEntriesBelow (packKey),
                                vosk::ZipOverwrite::replace, report, checkListedFolder) == 0)
    {
        if (! packExisted)
            packFolder.deleteRecursively();

        return false;
    }

    scanPresets();
    return true;
}

bool VoskPresetManager::backupToZip (const juce::File& zipFile, juce::StringArray* leftOut)
{
    juce::ZipFile::Builder builder;

    const auto leaveOut = [leftOut] (const juce::String& shownPath, const juce::String& why)
    {
        if (leftOut != nullptr)
            leftOut->add (shownPath + ": " + why);
    };

    for (const auto& preset : presets)
    {
        const auto storedPath = (preset.category.isEmpty() ? rootEntryFolder : preset.category)
                                + "/" + preset.file.getFileName();
        const auto* rawPath = storedPath.toRawUTF8();

        // Every restore refuses such a name, so the preset could never come back from here.
        if (! juce::CharPointer_UTF8::isValidString (rawPath, (int) std::strlen (rawPath)))
        {
            leaveOut (vosk::printableBytes (rawPath), "its name is not valid UTF-8; rename it to back it up");
            continue;
        }

        // Read here, and only a regular file within a preset's size: the builder would store
        // a link as a link, wait on a pipe for good and read a device without end.
        const auto opened = vosk::openRegularFile (preset.file);

        if (opened.stream == nullptr)
        {
            const auto why = notCopied (preset.file, opened);

            if (why.leftOutBecause.isEmpty())
                return false;

            leaveOut (vosk::printableText (storedPath), why.leftOutBecause);
            continue;
        }

        const auto size = opened.stream->getTotalLength();

        if (size > vosk::maxZipEntryBytes)
        {
            leaveOut (vosk::printableText (storedPath), "larger than any preset, which no restore would take");
            continue;
        }

        juce::MemoryBlock data;

        if (opened.stream->readIntoMemoryBlock (data, (ssize_t) size) != (size_t) size)
            return false;

        builder.addEntry (new juce::MemoryInputStream (std::move (data)), backupCompressionLevel, storedPath,
                          preset.file.getLastModificationTime());
    }

    // Built whole in memory first: a preset removed since the scan stops the writer half-way,
    // and that must not become the backup, nor spoil an older one.
    juce::MemoryOutputStream archive;

    if (! builder.writeToStream (archive, nullptr))
        return false;

    return vosk::replaceFileSafely (zipFile, archive.getData(), archive.getDataSize());
}

bool VoskPresetManager::restoreFromZip (const juce::File& zipFile, vosk::ZipExtractionReport* report)
{
    const auto zip = openArchive (zipFile, report);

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

    const auto rootPrefix = rootEntryFolder + "/";
    const auto rule = [rootPrefix] (const juce::String& name)
    {
        return name.startsWith (rootPrefix) ? name.substring (rootPrefix.length()) : name;
    };

    vosk::extractZipSafely (*zip, root, rule, vosk::ZipOverwrite::replace, report, checkListedFolder);
    scanPresets();
    return true;
}

bool VoskPresetManager::movePresetsFolder (const juce::File& targetParent, juce::StringArray* notMoved)
{
    if (targetParent == juce::File())
        return false;

    const auto oldRoot = getPresetsRoot();
    const auto newRoot = targetParent.getChildFile (productName + " Presets");

    // A copy into its own inside would never end.
    if (newRoot != oldRoot && liesInside (newRoot, oldRoot))
        return false;

    if (! newRoot.createDirectory() || ! copyFolderRecursively (oldRoot, newRoot, notMoved))
        return false;

    const auto productFolder = getProductFolder();

    if (! productFolder.createDirectory())
        return false;

    // The path alone: no line end, no byte-order mark.
    const auto path = newRoot.getFullPathName().toUTF8();

    if (! vosk::replaceFileSafely (productFolder.getChildFile (locationFileName), path.getAddress(),
                                   path.sizeInBytes() - 1))
        return false;

    scanPresets();
    return true;
}

void VoskPresetManager::openPresetsFolder()
{
    const auto root = getPresetsRoot();
    root.createDirectory();
    root.startAsProcess();
}

bool VoskPresetManager::copyFolderRecursively (const juce::File& source, const juce::File& target, juce::StringArray* notCopied)
{
    return copyTree (source, source, target, notCopied);
}
