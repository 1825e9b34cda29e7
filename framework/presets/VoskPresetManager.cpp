#include "framework/presets/VoskPresetManager.h"

#include "framework/files/VoskFolderListing.h"
#include "framework/files/writing/VoskWriting.h"
#include "framework/VoskParameterState.h"
#include "framework/files/VoskPrintableText.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"
#include "framework/files/VoskUserPaths.h"
#include "framework/presets/VoskPresetManagerSupport.h"
#include "framework/presets/VoskPresetNames.h"

#include <filesystem>

using vosk::checkListedFolder;
using vosk::checkNoLinkOnTheWay;
using vosk::checkPresetName;
using vosk::expansionsFolderName;
using vosk::factoryFolderName;
using vosk::locationFileName;
using vosk::makePresetFileName;
using vosk::presetExtension;
using vosk::userFolderName;

namespace
{
const juce::String presetTag { "VXPreset" };
const juce::String presetFileVersion { "3.0" };
const juce::String defaultRootName { "Presets" };
// Beside the location file, not in the tree: a move changes which tree is in use.
const juce::String treeLockFileName { ".presets.lock" };

// How far below a listed folder the scan looks for presets it does not list, to name them: a
// tree nested deeper than this is no preset tree anyone made.
constexpr int maxUnlistedLevels = 8;

// Attributes that a state tree can carry from earlier sessions or from a restored host
// state; they describe the session, not the sound, so a preset never stores them.
const char* const transientStateAttributes[] = { "presetName", "currentPresetName", "isPresetDirty",
                                                 "lastUIWidth", "lastUIHeight",
                                                 "editorWidth", "editorHeight", "currentPreset" };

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
    return vosk::getUserDocumentsFolder().getChildFile (company).getChildFile (product);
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

vosk::TreeWriteLock VoskPresetManager::lockTree() const
{
    return vosk::TreeWriteLock (getProductFolder().getChildFile (treeLockFileName));
}

void VoskPresetManager::ensureFolders()
{
    const auto root = getPresetsRoot();
    root.createDirectory();
    vosk::TreeWriteLock::makeLockFile (getProductFolder().getChildFile (treeLockFileName));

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

    const auto skipDeeper = [this] (const juce::File& file) { skip (file, "lies deeper than the list looks; " + vosk::deeperRefusal); };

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
                    forEachDeeperPreset (pack.file, skipDeeper);
                }
            }
            else
            {
                categories.add (name);
                scanFolder (folder, name, name == factoryFolderName, false);
                forEachDeeperPreset (folder, skipDeeper);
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

        // A file that could hang, flood or crash every later load is not listed at all, nor
        // one that is no preset document.
        if (const auto why = whyNotAPreset (read); why.isNotEmpty())
        {
            skip (file, why);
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

juce::String VoskPresetManager::whyNotAPreset (const vosk::XmlReadResult& read) const
{
    if (read.refusal.isNotEmpty())
        return read.refusal;

    if (read.element == nullptr)
        return "not an XML document" + (read.parseError.isEmpty() ? juce::String() : " (" + vosk::printableText (read.parseError) + ")");

    // A bare parameter state loads as well as a preset does.
    const auto& tag = read.element->getTagName();

    if (tag != presetTag && tag != apvts.state.getType().toString())
        return "its root element is <" + vosk::printableText (tag) + ">, not a preset's <" + presetTag + ">";

    return {};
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

void VoskPresetManager::forEachDeeperPreset (const juce::File& listedFolder, const std::function<void (const juce::File&)>& found,
                                              int levelsLeft)
{
    if (levelsLeft < 0)
        levelsLeft = maxUnlistedLevels;

    if (levelsLeft == 0)
        return;

    for (const auto& child : vosk::listChildren (listedFolder, true))
    {
        // A linked folder may lead back up the tree.
        if (child.file.isSymbolicLink())
            continue;

        for (const auto& file : vosk::listChildren (child.file, false, presetExtension))
            found (file.file);

        forEachDeeperPreset (child.file, found, levelsLeft - 1);
    }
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

juce::Result VoskPresetManager::writePresetFile (const juce::File& file, const juce::String& presetName,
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

juce::Result VoskPresetManager::savePreset (const juce::String& name, const juce::String& folder,
                                            const juce::String& author, const juce::String& description)
{
    if (name.isEmpty())
        return juce::Result::fail ("a preset needs a name");

    if (const auto why = checkPresetName (name); why.isNotEmpty())
        return juce::Result::fail (why);

    const auto lock = lockTree();

    if (lock.failed())
        return juce::Result::fail (lock.getStatus().getErrorMessage());

    const auto folderKey = makeSaveFolderKey (folder);
    const auto root = getPresetsRoot();
    const auto directory = folderKey.isEmpty() ? root : root.getChildFile (folderKey);
    const auto legalName = makePresetFileName (name);
    const auto file = vosk::childFile (directory, legalName + presetExtension);

    if (directory != root && ! directory.isAChildOf (root))
        return juce::Result::fail ("'" + vosk::printableText (folderKey) + "' is not a folder of the presets tree");

    if (const auto why = directory == root ? juce::String() : checkListedFolder (folderKey + "/" + file.getFileName()); why.isNotEmpty())
        return juce::Result::fail (why);

    if (const auto why = checkNoLinkOnTheWay (root, file); why.isNotEmpty())
        return juce::Result::fail (why);

    if (const auto created = directory.createDirectory(); created.failed())
        return juce::Result::fail (created.getErrorMessage());

    // Saving over a preset of the same name is what was asked for: it is replaced whole.
    if (const auto written = writePresetFile (file, legalName, author, description); written.failed())
        return juce::Result::fail ("it could not be written to " + vosk::printableText (file.getFullPathName()) + " ("
                                   + written.getErrorMessage() + ")");

    currentPresetName = legalName;
    currentCategory = folderKey;
    isDirty = false;
    scanPresets();
    return juce::Result::ok();
}

juce::File VoskPresetManager::getUserPresetFile (const juce::String& name) const
{
    return vosk::childFile (getPresetsRoot().getChildFile (userFolderName), makePresetFileName (name) + ".xml");
}

void VoskPresetManager::markDirty()
{
    isDirty = true;
}

juce::Array<VoskPresetManager::PresetInfo> VoskPresetManager::getPresetsInCategory (const juce::String& key) const
{
    juce::Array<PresetInfo> found;

    for (const auto& preset : presets)
        if (preset.category == key)
            found.add (preset);

    return found;
}

void VoskPresetManager::openPresetsFolder()
{
    const auto root = getPresetsRoot();
    root.createDirectory();
    root.startAsProcess();
}
