#include "framework/presets/VoskPresetManager.h"

#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/VoskParameterState.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeFileBatch.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/VoskZipExtractor.h"

#include <filesystem>
#include <limits>
#include <map>

namespace
{
const juce::String presetTag { "VXPreset" };
const juce::String presetFileVersion { "3.0" };
const juce::String factoryFolderName { "Factory" };
const juce::String userFolderName { "User" };
const juce::String expansionsFolderName { "Expansions" };
const juce::String locationFileName { "preset_location.txt" };
const juce::String defaultRootName { "Presets" };
const juce::String presetExtension { ".xml" };
// Backups store the presets lying in the root itself under this folder name.
const juce::String rootEntryFolder { "Root" };
const juce::String backslashRefusal { "a name cannot hold a backslash: Windows reads it as a folder separator, "
                                      "so the preset would not come back from a backup" };
const juce::String expansionsRefusal { "Expansions holds only expansion packs, which install-expansion installs" };
constexpr int backupCompressionLevel = 6;

// Attributes that a state tree can carry from earlier sessions or from a restored host
// state; they describe the session, not the sound, so a preset never stores them.
const char* const transientStateAttributes[] = { "presetName", "currentPresetName", "isPresetDirty",
                                                 "lastUIWidth", "lastUIHeight",
                                                 "editorWidth", "editorHeight", "currentPreset" };

bool failBecause (juce::String* problem, const juce::String& why)
{
    if (problem != nullptr)
        *problem = why;

    return false;
}

// Names are made on Linux but must also be names on Windows, where a preset comes back from a
// backup: no control character, and no more than the 255 bytes most file systems take.
constexpr int maxFileNameBytes = 255;

bool holdsControlCharacter (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() < 0x20)
            return true;

    return false;
}

const juce::String controlRefusal { "a name cannot hold a control character (a line break, a tab): "
                                    "Windows takes none in a file name" };

juce::String checkNameLength (const juce::String& fileName)
{
    const auto bytes = (int) fileName.getNumBytesAsUTF8();

    if (bytes <= maxFileNameBytes)
        return {};

    return "the name is too long: as a file name it takes " + juce::String (bytes) + " bytes, more than the "
           + juce::String (maxFileNameBytes) + " a file system takes";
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
                         vosk::SafeFileBatch::Placing placing, juce::File* landedAt = nullptr)
{
    // An empty block has no data pointer, and the writer hands it to memcpy.
    static const char noBytes = 0;
    vosk::SafeFileBatch batch;

    if (auto staged = batch.stage (target, numBytes > 0 ? data : &noBytes, numBytes, placing); staged.failed())
        return staged;

    std::vector<juce::Result> placed;
    std::vector<juce::File> landed;

    if (! batch.commit (placed, &landed))
        return juce::Result::fail ("the disk could not be flushed");

    if (landedAt != nullptr && placed[0].wasOk())
        *landedAt = landed[0];

    return placed[0];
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
    return getProductFolder (productName, companyName);
}

juce::File VoskPresetManager::getProductFolder (const juce::String& product, const juce::String& company)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (company).getChildFile (product);
}

juce::File VoskPresetManager::getConfiguredPresetsRoot (const juce::File& productFolder)
{
    // A location file that cannot be read as a small regular file counts as absent.
    const auto path = vosk::readSettingsText (productFolder.getChildFile (locationFileName)).trim();

    // A relative path would resolve against whatever the host's working folder is.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File VoskPresetManager::getDefaultPresetsRoot() const
{
    return getProductFolder().getChildFile (defaultRootName);
}

juce::String VoskPresetManager::describeMissingPresetsRoot (const juce::File& productFolder)
{
    const auto movedRoot = getConfiguredPresetsRoot (productFolder);

    if (movedRoot == juce::File() || movedRoot.isDirectory())
        return {};

    return "the presets folder named in " + vosk::printableText (productFolder.getChildFile (locationFileName).getFullPathName())
           + ", " + vosk::printableText (movedRoot.getFullPathName()) + ", is missing (a drive not connected?); the plug-in uses "
           + vosk::printableText (productFolder.getChildFile (defaultRootName).getFullPathName()) + " instead until it is back";
}

juce::File VoskPresetManager::getPresetsRoot() const
{
    // A moved tree that is not there (a drive not mounted) falls back without a word: the
    // plug-in must still open with presets.
    if (const auto movedRoot = getConfiguredPresetsRoot (getProductFolder()); movedRoot.isDirectory())
        return movedRoot;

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

        for (const auto& child : listShownChildren (root, true))
        {
            const auto& folder = child.file;
            const auto name = folder.getFileName();

            if (name == expansionsFolderName)
            {
                for (const auto& pack : listShownChildren (folder, true))
                {
                    const auto category = expansionsFolderName + "/" + pack.file.getFileName();
                    categories.add (category);
                    scanFolder (pack.file, category, false, true);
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
    for (const auto& child : listShownChildren (folder, false, presetExtension))
    {
        const auto& file = child.file;

        // Only the root element's attributes are needed for the list.
        const auto read = vosk::readXmlFileSafely (child.pathOnDisk, true);

        // A file that could hang, flood or crash every later load is not listed at all.
        if (read.refusal.isNotEmpty())
        {
            skip (file, read.refusal);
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

std::vector<vosk::ListedChild> VoskPresetManager::listShownChildren (const juce::File& folder, bool folders,
                                                                     const juce::String& suffix)
{
    auto children = vosk::listChildren (folder, folders, suffix);

    // A name that is not UTF-8 is listed with a replacement mark; when another name shows the
    // same, no action could tell the two apart, so neither is listed.
    children.erase (std::remove_if (children.begin(), children.end(), [this] (const vosk::ListedChild& child)
                                    {
                                        const auto ambiguous = child.shownLikeAnother && ! child.nameIsUtf8;

                                        if (ambiguous)
                                            skip (child.file, "its name is not valid UTF-8 and shows as another's does; rename it");

                                        return ambiguous;
                                    }),
                    children.end());

    return children;
}

void VoskPresetManager::skip (const juce::File& file, const juce::String& why)
{
    const auto root = getPresetsRoot();
    skippedPresets.add ((file.isAChildOf (root) ? file.getRelativePathFrom (root) : file.getFullPathName()).replaceCharacter ('\\', '/')
                        + ": " + why);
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

    // Read as the disk names it: a name that is not UTF-8 is listed by its shown form.
    const auto root = vosk::readXmlFileSafely (vosk::pathOnDisk (chosen.file)).element;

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
                                    const juce::String& author, const juce::String& description, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    if (name.isEmpty())
        return fail ("a preset needs a name");

    if (const auto why = checkPresetName (name); why.isNotEmpty())
        return fail (why);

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
    // The characters juce::File::createLegalFileName drops, without its cut at 128 characters,
    // which cost a name of non-ASCII letters far more than its bytes.
    const auto legal = name.trim().removeCharacters ("\"#@,;:<>*^|?\\/");
    return legal.isEmpty() ? juce::String ("Untitled") : legal;
}

juce::String VoskPresetManager::checkPresetName (const juce::String& name)
{
    if (name.containsChar ('\\'))
        return backslashRefusal;

    if (holdsControlCharacter (name))
        return controlRefusal;

    return checkNameLength (makePresetFileName (name) + presetExtension);
}

juce::File VoskPresetManager::getUserPresetFile (const juce::String& name) const
{
    return vosk::childFile (getPresetsRoot().getChildFile (userFolderName), makePresetFileName (name) + ".xml");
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

// The disk's own paths of listed files, each folder listed once: presets in a folder whose
// name is not UTF-8 are found on disk only through listings, and two per preset are quadratic.
class DiskPaths
{
public:
    std::filesystem::path find (const juce::File& listed)
    {
        auto [folder, added] = folders.try_emplace (listed.getParentDirectory().getFullPathName());

        if (added)
            for (const auto& child : vosk::listChildren (listed.getParentDirectory(), false))
                if (! child.shownLikeAnother)
                    folder->second.emplace (child.file.getFileName(), child.pathOnDisk);

        const auto found = folder->second.find (listed.getFileName());
        return found == folder->second.end() ? std::filesystem::path() : found->second;
    }

private:
    std::map<juce::String, std::map<juce::String, std::filesystem::path>> folders;
};

// A path below top in the disk's own bytes, as the reports show a name that is not UTF-8.
juce::String shownBytesBelow (const std::filesystem::path& onDisk, const juce::File& top)
{
    return vosk::printableBytes (onDisk.lexically_relative (vosk::pathOnDisk (top)).string().c_str());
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

    const auto notUtf8 = "its name is not valid UTF-8; rename it to copy it";

    for (const auto& child : vosk::listChildren (source, false))
    {
        const auto& file = child.file;

        // What an interrupted write left behind is no part of the tree.
        if (vosk::SafeFileBatch::isTemporaryFile (file))
            continue;

        if (! child.nameIsUtf8)
        {
            if (notCopied != nullptr)
                notCopied->add (shownBytesBelow (child.pathOnDisk, top) + ": " + notUtf8);

            continue;
        }

        const auto copied = copyFileWhole (file, vosk::childFile (target, file.getFileName()));

        if (copied.leftOutBecause.isNotEmpty())
            leaveOut (file, copied.leftOutBecause);
        else if (! copied.ok)
            return false;
    }

    for (const auto& child : vosk::listChildren (source, true))
    {
        const auto& folder = child.file;

        if (! child.nameIsUtf8)
        {
            if (notCopied != nullptr)
                notCopied->add (shownBytesBelow (child.pathOnDisk, top) + "/: " + notUtf8);

            continue;
        }

        // A linked folder may lead anywhere, back into the tree being copied included.
        if (folder.isSymbolicLink())
        {
            leaveOut (folder, "a linked folder, left where the link points");
            continue;
        }

        if (! copyTree (top, folder, vosk::childFile (target, folder.getFileName()), notCopied))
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

    // Reading only the entries JUCE sees would lose the rest without a word.
    if (zip->getNumEntriesHeld() > zip->getNumEntries())
    {
        if (report != nullptr)
            report->refusedUnnamed = (int) juce::jmin (zip->getNumEntriesHeld(), (juce::int64) std::numeric_limits<int>::max());

        if (zip->getNumEntriesHeld() > vosk::maxReadableZipEntries)
            return fail ("the archive holds " + juce::String (zip->getNumEntriesHeld()) + " entries, more than the "
                         + juce::String (vosk::maxReadableZipEntries) + " that can be read from one archive");

        return fail ("the archive is damaged: its directory holds " + juce::String (zip->getNumEntriesHeld())
                     + " entries, its end record counts " + juce::String (zip->getNumEntries()));
    }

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

juce::String VoskPresetManager::makeFolderName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return isUsableFolderName (trimmed) ? trimmed : juce::String();
}

bool VoskPresetManager::isUsableFolderName (const juce::String& name)
{
    return checkFolderName (name).isEmpty();
}

juce::String VoskPresetManager::checkFolderName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "a folder name cannot be blank";

    if (name.containsChar ('\\'))
        return backslashRefusal;

    if (holdsControlCharacter (name))
        return controlRefusal;

    if (name.containsChar ('/'))
        return "a folder name cannot hold a slash";

    if (const auto why = checkNameLength (name); why.isNotEmpty())
        return why;

    if (name.startsWithChar ('~'))
        return "a folder name cannot start with ~";

    if (name == "." || name == "..")
        return "'" + name + "' names no folder of its own";

    // "Root" would collide with the backups' folder for the root's own presets: a backup would
    // hold two "Root/Init.xml", and restoring it would overwrite the root's own.
    if (name == rootEntryFolder)
        return "a folder cannot be named " + rootEntryFolder + ": backups use that name for the presets in the root itself";

    return {};
}

juce::String VoskPresetManager::checkListedFolder (const juce::String& pathBelowRoot)
{
    auto segments = juce::StringArray::fromTokens (pathBelowRoot, "/", {});
    segments.removeEmptyStrings (false);

    // Archive names reach here with backslashes read as slashes already; a file or folder name
    // made any other way must not hold one.
    for (const auto& segment : segments)
    {
        if (segment.containsChar ('\\'))
            return backslashRefusal;

        if (holdsControlCharacter (segment))
            return controlRefusal + " ('" + vosk::printableText (segment) + "')";
    }

    const auto numFolders = pathBelowRoot.endsWithChar ('/') ? segments.size() : segments.size() - 1;
    const auto listedLevel = segments[0] == expansionsFolderName ? 1 : 0;

    // The list shows only the packs inside "Expansions", never a file lying there.
    if (listedLevel == 1 && numFolders == 1 && ! pathBelowRoot.endsWithChar ('/'))
        return expansionsRefusal;

    if (numFolders <= listedLevel)
        return {};

    if (const auto why = checkFolderName (segments[listedLevel]); why.isNotEmpty())
        return why + " ('" + vosk::printableText (segments[listedLevel]) + "')";

    return {};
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

    if (segments.size() == 1 || (segments.size() == 2 && segments[0] == expansionsFolderName))
        return root.getChildFile (key);

    return {};
}

bool VoskPresetManager::createFolder (const juce::String& name, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    const auto folderName = name.trim();

    if (const auto why = checkFolderName (folderName); why.isNotEmpty())
        return fail (why);

    if (folderName == expansionsFolderName)
        return fail (expansionsRefusal);

    const auto folder = getPresetsRoot().getChildFile (folderName);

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

        if (const auto written = writeWhole (target, text.getData(), text.getDataSize(), vosk::SafeFileBatch::Placing::onlyIfFree);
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

juce::Array<VoskPresetManager::PresetInfo> VoskPresetManager::getPresetsInCategory (const juce::String& key) const
{
    juce::Array<PresetInfo> found;

    for (const auto& preset : presets)
        if (preset.category == key)
            found.add (preset);

    return found;
}

bool VoskPresetManager::importPresetFile (const juce::File& source, const juce::String& folderKey, juce::String* problem,
                                          juce::File* imported)
{
    const auto fail = [problem] (const juce::String& why) { return failBecause (problem, why); };

    const auto key = makeSaveFolderKey (folderKey);
    const auto folder = resolveFolderKey (key);

    if (folder == juce::File())
        return fail ("'" + vosk::printableText (key) + "' is not a folder of the presets tree");

    if (const auto refused = checkListedFolder (key + "/" + source.getFileName()); refused.isNotEmpty())
        return fail (refused);

    if (const auto why = checkNoLinkOnTheWay (getPresetsRoot(), vosk::childFile (folder, source.getFileName())); why.isNotEmpty())
        return fail (why);

    // Read first, within a preset's size: a pipe or a link to a device is refused before
    // anything is created.
    juce::MemoryBlock data;
    const auto read = vosk::readRegularFile (source, vosk::maxZipEntryBytes, data);

    if (read.failed())
        return fail (read.getErrorMessage());

    const auto created = folder.createDirectory();

    if (created.failed())
        return fail (created.getErrorMessage());

    auto target = vosk::childFile (folder, source.getFileName());

    // Importing a file onto itself leaves it as it is. Otherwise the finished copy claims the
    // first free name, so that imports at the same time, from other hosts or the tool, never
    // take the same one.
    if (target != source)
    {
        const auto written = writeWhole (target, data.getData(), data.getSize(), vosk::SafeFileBatch::Placing::firstFreeNumber, &target);

        if (written.failed())
            return fail ("could not be written into " + vosk::printableText (folder.getFullPathName()) + ": " + written.getErrorMessage());
    }

    if (imported != nullptr)
        *imported = target;

    scanPresets();
    return true;
}

bool VoskPresetManager::importFactoryPack (const juce::File& zipFile, const juce::String& givenKey,
                                           vosk::ZipExtractionReport* report)
{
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

    const auto zip = openArchive (zipFile, report);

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

    // No restore could read more: an archive's plain end record counts to 65,535, and JUCE
    // writes no zip64 one.
    if (presets.size() > vosk::maxReadableZipEntries)
        return fail (juce::String (presets.size()) + " presets, more than the " + juce::String (vosk::maxReadableZipEntries)
                     + " one backup can hold");

    // Nor could one write more bytes than this: told from the sizes first, so that nothing is
    // read for a backup that cannot be, and again from what was read.
    const auto tooLarge = [&fail]
    {
        return fail ("the presets come to more than the " + juce::File::descriptionOfSizeInBytes (vosk::maxZipArchiveBytes)
                     + " one restore may write");
    };

    juce::int64 totalBytes = 0;

    for (const auto& preset : presets)
        if (const auto size = preset.file.getSize(); size <= vosk::maxZipEntryBytes)
            totalBytes += size;

    if (totalBytes > vosk::maxZipArchiveBytes)
        return tooLarge();

    juce::ZipFile::Builder builder;
    totalBytes = 0;
    DiskPaths diskPaths;

    const auto leaveOut = [leftOut] (const juce::String& shownPath, const juce::String& why)
    {
        if (leftOut != nullptr)
            leftOut->add (shownPath + ": " + why);
    };

    for (const auto& preset : presets)
    {
        const auto storedPath = (preset.category.isEmpty() ? rootEntryFolder : preset.category)
                                + "/" + preset.file.getFileName();

        // Listed by its shown form, which is not the name on disk: every restore refuses a
        // name that is not UTF-8, so the preset could never come back from here.
        if (const auto onDisk = vosk::isNamedAsOnDisk (preset.file) ? std::filesystem::path() : diskPaths.find (preset.file);
            ! onDisk.empty())
        {
            leaveOut ((preset.category.isEmpty() ? rootEntryFolder + "/" : juce::String()) + shownBytesBelow (onDisk, getPresetsRoot()),
                      "its name is not valid UTF-8; rename it to back it up");
            continue;
        }

        // Whatever a restore would refuse for its name (a backslash, a folder name the tree
        // reserves) is named here, by the restore's own rules, rather than found missing after it.
        auto why = vosk::placeZipEntry (storedPath, restoredPathOf, checkListedFolder).refusal;

        // A folder named like the root's own entries would come back as the root.
        if (why.isEmpty() && preset.category.isNotEmpty())
            why = checkListedFolder (storedPath);

        if (why.isNotEmpty())
        {
            leaveOut (vosk::printableText (storedPath), why + "; rename it to back it up");
            continue;
        }

        // Read here, and only a regular file within a preset's size: the builder would store
        // a link as a link, wait on a pipe for good and read a device without end.
        const auto opened = vosk::openRegularFile (preset.file);

        if (opened.stream == nullptr)
        {
            const auto why = notCopied (preset.file, opened);

            // The destination is not at fault: the preset is named.
            if (why.leftOutBecause.isEmpty())
                return fail ("the preset " + vosk::printableText (storedPath) + " could not be read: " + opened.whyNot);

            leaveOut (vosk::printableText (storedPath), why.leftOutBecause);
            continue;
        }

        const auto size = opened.stream->getTotalLength();

        if (size > vosk::maxZipEntryBytes)
        {
            leaveOut (vosk::printableText (storedPath), "larger than any preset, which no restore would take");
            continue;
        }

        totalBytes += size;

        if (totalBytes > vosk::maxZipArchiveBytes)
            return tooLarge();

        juce::MemoryBlock data;

        if (opened.stream->readIntoMemoryBlock (data, (ssize_t) size) != (size_t) size)
            return fail ("the preset " + vosk::printableText (storedPath) + " could not be read whole");

        builder.addEntry (new juce::MemoryInputStream (std::move (data)), backupCompressionLevel, storedPath,
                          vosk::zipEntryTime (preset.file.getLastModificationTime()));
    }

    // What the scan would not read is no preset, and is not backed up either; the user hears
    // of it as of every other file left out.
    if (leftOut != nullptr)
        for (const auto& skipped : skippedPresets)
            leftOut->add (vosk::printableText (skipped));

    // Built whole in memory first: a preset removed since the scan stops the writer half-way,
    // and that must not become the backup, nor spoil an older one.
    juce::MemoryOutputStream archive;

    if (! builder.writeToStream (archive, nullptr))
        return fail ("a preset could not be read while the archive was made");

    return vosk::replaceFileSafely (zipFile, archive.getData(), archive.getDataSize())
        || fail ("the file could not be written (the old one, if any, is as it was)");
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

    vosk::extractZipSafely (*zip, root, restoredPathOf, vosk::ZipOverwrite::replace, report, checkListedFolder);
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

    // A move that fails takes away the folders it made, so that no half-copied tree is left
    // that looks like a moved one. A tree that was there before keeps what it had.
    juce::File firstFolderMade;

    for (auto folder = newRoot; ! folder.exists() && ! folder.isSymbolicLink() && folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        firstFolderMade = folder;

    const auto undo = [&firstFolderMade]
    {
        std::error_code error;

        if (firstFolderMade != juce::File())
            std::filesystem::remove_all (vosk::pathOf (firstFolderMade), error);

        return false;
    };

    if (! newRoot.createDirectory() || ! copyFolderRecursively (oldRoot, newRoot, notMoved))
        return undo();

    const auto productFolder = getProductFolder();

    if (! productFolder.createDirectory())
        return undo();

    // The path alone: no line end, no byte-order mark.
    const auto path = newRoot.getFullPathName().toUTF8();

    if (! vosk::replaceFileSafely (productFolder.getChildFile (locationFileName), path.getAddress(),
                                   path.sizeInBytes() - 1))
        return undo();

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
