#include "framework/VoskPresetManager.h"

#include "framework/VoskFileWriting.h"
#include "framework/VoskParameterState.h"

namespace
{
const juce::String presetTag { "VXPreset" };
const juce::String presetFileVersion { "3.0" };
const juce::String factoryFolderName { "Factory" };
const juce::String userFolderName { "User" };
const juce::String expansionsFolderName { "Expansions" };
const juce::String locationFileName { "preset_location.txt" };
const juce::String presetPattern { "*.xml" };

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
    const auto locationFile = getProductFolder().getChildFile (locationFileName);

    if (locationFile.existsAsFile())
    {
        const auto path = locationFile.loadFileAsString().trim();

        // A relative path would resolve against whatever the host's working folder is.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        {
            const juce::File movedRoot (path);

            if (movedRoot.isDirectory())
                return movedRoot;
        }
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
        PresetInfo info;
        info.name = file.getFileNameWithoutExtension();
        info.category = category;
        info.file = file;
        info.isFactory = isFactory;
        info.isExpansion = isExpansion;

        // Only the root element's attributes are needed for the list.
        juce::XmlDocument document (file);

        if (auto root = document.getDocumentElement (true))
        {
            info.author = root->getStringAttribute ("author");
            info.description = root->getStringAttribute ("description");
            info.date = root->getStringAttribute ("date");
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

    const auto root = juce::XmlDocument::parse (chosen.file);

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

    if (directory != root && ! directory.isAChildOf (root))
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
