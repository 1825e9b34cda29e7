/*
 * Installs the factory presets and samples from the embedded asset table into the user's preset
 * folders, collecting each failed write in report through note. run does a full install unless the
 * version marker is current; when it is current, it only tops up missing or resized samples. The
 * full install records every preset name it installs, then removes old Ambient factory files and
 * factory-made presets not recorded. The marker is written last, and only when every write
 * succeeded.
 */
#include "content/FactoryContentInstaller.h"

#include "content/FactoryPresetDefs.h"
#include "framework/files/VoskFileWriting.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeXml.h"

#include <AssetData.h>

#include <cstring>

namespace
{
    // One asset table entry; callers skip entries with null data or a size of zero or less.
    struct EmbeddedResource
    {
        juce::String fileName;
        const char* data = nullptr;
        int size = 0;
    };

    EmbeddedResource embeddedResource (int index)
    {
        EmbeddedResource r;
        r.fileName = juce::String::fromUTF8 (AssetData::originalFilenames[index]);
        r.data = AssetData::getNamedResource (AssetData::namedResourceList[index], r.size);
        return r;
    }

    // Case-insensitive suffix match, so "Rain.WAV" counts. ".aif" and ".aiff" are listed
    // separately because each is matched as a whole suffix.
    bool isSampleFile (const juce::String& fileName)
    {
        for (auto* ext : { ".wav", ".flac", ".aif", ".aiff" })
            if (fileName.endsWithIgnoreCase (ext))
                return true;
        return false;
    }

    bool isPresetFile (const juce::String& fileName)
    {
        return fileName.endsWithIgnoreCase (".xml") && ! isSampleFile (fileName);
    }

    // A factory file the user edited and saved as current content is left alone.
    bool isCurrentVersionFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return false;
        const auto xml = vosk::readXmlFileSafely (file).element;
        // An absent or unreadable version reads as 0.0. For example, if
        // kFactoryContentVersionNumber were 3, a file saying 2.5 would be replaced and one saying
        // 3 or 4 would be kept.
        return xml != nullptr && xml->getDoubleAttribute ("version", 0.0) >= FactoryContentInstaller::kFactoryContentVersionNumber;
    }

    juce::File presetFileFor (const juce::File& folder, const juce::String& presetName)
    {
        // Characters not allowed in file names are dropped from the preset name, so two names that
        // differ only in those characters land on one file.
        return folder.getChildFile (juce::File::createLegalFileName (presetName) + ".xml");
    }

    juce::Result writeXml (const juce::XmlElement& xml, const juce::File& target)
    {
        // writeTo reports nothing, so the writer always answers true and the result rests on the
        // replace itself.
        return vosk::replaceFileSafelyWith (target, [&xml] (juce::OutputStream& out)
        {
            xml.writeTo (out);
            return true;
        });
    }

    juce::Result writeBytes (const juce::File& target, const void* data, size_t numBytes)
    {
        return vosk::replaceFileSafelyWith (target, [=] (juce::OutputStream& out) { return out.write (data, numBytes); });
    }
}

// Empty when nothing failed. Example: seven failures that share one reason give a header with the
// count and that reason in brackets, five bare paths, and "and 2 more".
juce::String FactoryInstallReport::describe() const
{
    if (isComplete())
        return {};

    juce::StringArray reasons;

    for (const auto& failure : failures)
        reasons.addIfNotAlreadyThere (failure.reason);

    const auto count = (int) failures.size();
    juce::String text;
    text << "Sombrel could not install " << count << (count == 1 ? " factory file" : " factory files");

    // One reason is said once; several go beside their files.
    const bool oneReason = reasons.size() == 1;

    if (oneReason)
        text << " (" << reasons[0] << ")";

    text << ":\n";

    // A full disk fails every file: the first few say enough, and a message box stays on screen.
    constexpr int namesShown = 5;

    for (int i = 0; i < juce::jmin (count, namesShown); ++i)
    {
        const auto& failure = failures[(size_t) i];
        text << "  " << failure.path << (oneReason ? juce::String() : ": " + failure.reason) << "\n";
    }

    if (count > namesShown)
        text << "  and " << (count - namesShown) << " more\n";

    return text + "The next start will finish the install, once these files can be written.";
}

// A default-constructed contentFolder means the parent of root. defaultState is a deep copy, so
// later changes to the caller's tree do not reach presets built from it.
FactoryContentInstaller::FactoryContentInstaller (const juce::File& root, const juce::ValueTree& state,
                                                  const juce::File& contentFolder)
    : presetsRoot (root),
      parentFolder (contentFolder == juce::File() ? root.getParentDirectory() : contentFolder),
      defaultState (state.createCopy())
{
}

// Counts as up to date only when the trimmed marker text equals kFactoryContentVersion and the
// factory folder holds at least one .xml file, so an emptied factory folder brings back the full
// install.
bool FactoryContentInstaller::isUpToDate() const
{
    const auto marker = getMarkerFile();
    // A marker that cannot be read as a small regular file counts as absent: the full install
    // then runs, which keeps every user file and current factory file, and replaces the marker.
    return vosk::readSettingsText (marker).trim() == kFactoryContentVersion
        && ! vosk::listChildren (getFactoryFolder(), false, ".xml").empty();
}

bool FactoryContentInstaller::run()
{
    if (isUpToDate())
        return installFactorySamples (getSamplesFolder(), false);

    return runFullInstall();
}

// A failed result becomes a report entry. Its path is relative to presetsRoot when the file lies
// below it, else relative to parentFolder, else the full path, always with forward slashes;
// presetsRoot/A/B.xml is reported as A/B.xml.
bool FactoryContentInstaller::note (const juce::File& file, const juce::Result& result)
{
    if (result.wasOk())
        return true;

    const auto below = file.isAChildOf (presetsRoot) ? presetsRoot : parentFolder;
    const auto path = file.isAChildOf (below) ? file.getRelativePathFrom (below).replaceCharacter ('\\', '/') : file.getFullPathName();
    report.failures.push_back ({ path, result.getErrorMessage() });
    return false;
}

bool FactoryContentInstaller::runFullInstall()
{
    const auto factory = getFactoryFolder();
    // A failed folder creation is recorded, but the writes below are still tried, each noted on
    // its own.
    bool allWritten = note (factory, factory.createDirectory());
    juce::StringArray installedNames;

    for (const auto& def : kFactoryPresetDefs)
    {
        // Defs at or above kFactoryRowGate are neither written nor recorded in installedNames, so
        // the purge below deletes any factory-made file left under such a name.
        if (def.extraA >= kFactoryRowGate)
            continue;
        auto state = defaultState.createCopy();
        applyFactoryPresetDef (state, def, 0.0f);
        // The write comes before && allWritten so that one failure does not stop the remaining
        // presets.
        allWritten = writeFactoryPreset (installedNames, def.name, state) && allWritten;
    }

    // The two tracker presets are written with their own note-follow values whatever their extraA;
    // the other defs get 0.
    for (const auto& [def, noteFollow] : { std::pair { &kHarpTrackerDef, kHarpTrackerNoteFollow },
                                           std::pair { &kBassTrackerDef, kBassTrackerNoteFollow } })
    {
        auto state = defaultState.createCopy();
        applyFactoryPresetDef (state, *def, noteFollow);
        allWritten = writeFactoryPreset (installedNames, def->name, state) && allWritten;
    }

    // force rewrites every embedded sample, including one the user replaced with a file of the
    // same size.
    allWritten = installFactorySamples (getSamplesFolder(), true) && allWritten;
    allWritten = installEmbeddedPresets (installedNames) && allWritten;

    // Both clean-ups run even after a failed write. A preset whose write failed is still in
    // installedNames, so the purge keeps its old file.
    removeOldAmbientFactoryFiles();
    purgeObsoleteFactoryFiles (installedNames);

    // Without the marker the next start tries the full install again, which is
    // what a half-failed install needs.
    if (allWritten)
    {
        // The marker is the product's own file: a pipe, a device or a link to one in its place
        // read as no marker, and goes, as the safe writer replaces only a regular file.
        const auto marker = getMarkerFile();

        // Anything at the marker path that is neither a regular file nor a directory is removed
        // first.
        if (! vosk::isRegularFile (marker) && ! marker.isDirectory())
            marker.deleteFile();

        // The marker holds the version text without a terminator. allWritten becomes the marker's
        // own result, since every earlier write had to succeed to get here.
        allWritten = note (marker, writeBytes (marker, kFactoryContentVersion, std::strlen (kFactoryContentVersion)));
    }

    return allWritten;
}

// The name is recorded before the version check, so a current-version file skipped here still
// escapes the purge.
bool FactoryContentInstaller::writeFactoryPreset (juce::StringArray& installedNames, const juce::String& name,
                                                  const juce::ValueTree& state)
{
    installedNames.add (name);
    const auto file = presetFileFor (getFactoryFolder(), name);
    if (isCurrentVersionFile (file))
        return true;

    juce::XmlElement root ("VXPreset");
    root.setAttribute ("presetName", name);
    root.setAttribute ("author", kFactoryAuthor);
    root.setAttribute ("description", kFactoryDescription);
    root.setAttribute ("version", kFactoryContentVersion);
    if (auto params = state.createXml())
        root.addChildElement (params.release());

    return note (file, writeXml (root, file));
}

// Without force, a sample is written only when its target is missing or its size differs from the
// embedded one. Every sample lands directly in samplesFolder under its embedded file name.
bool FactoryContentInstaller::installFactorySamples (const juce::File& samplesFolder, bool force)
{
    bool allWritten = note (samplesFolder, samplesFolder.createDirectory());

    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        const auto resource = embeddedResource (i);
        if (resource.data == nullptr || resource.size <= 0 || ! isSampleFile (resource.fileName))
            continue;

        const auto target = samplesFolder.getChildFile (resource.fileName);
        if (force || ! target.existsAsFile() || target.getSize() != (juce::int64) resource.size)
            allWritten = note (target, writeBytes (target, resource.data, (size_t) resource.size)) && allWritten;
    }

    return allWritten;
}

// Embedded preset XML that does not parse or has no presetName is skipped and not recorded.
// Recorded presets whose installed file is already current are left as they are.
bool FactoryContentInstaller::installEmbeddedPresets (juce::StringArray& installedNames)
{
    const auto factory = getFactoryFolder();
    const auto samplesFolder = getSamplesFolder();
    bool allWritten = true;

    for (int i = 0; i < AssetData::namedResourceListSize; ++i)
    {
        const auto resource = embeddedResource (i);
        if (resource.data == nullptr || resource.size <= 0 || ! isPresetFile (resource.fileName))
            continue;

        auto xml = vosk::parseXmlSafely (resource.data, (size_t) resource.size).element;
        if (xml == nullptr)
            continue;

        const auto presetName = xml->getStringAttribute ("presetName");
        if (presetName.isEmpty())
            continue;

        installedNames.add (presetName);
        const auto target = presetFileFor (factory, presetName);
        if (isCurrentVersionFile (target))
            continue;

        // The stored path names the machine the preset was made on; only the
        // file name is kept, pointed at the installed samples.
        const auto storedPath = xml->getStringAttribute ("texSamplePath");
        juce::String installedPath;
        if (storedPath.isNotEmpty())
        {
            installedPath = samplesFolder.getChildFile (storedPath.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false))
                                .getFullPathName();
            xml->setAttribute ("texSamplePath", installedPath);
        }

        for (auto* child : xml->getChildIterator())
        {
            if (! child->hasAttribute ("texSamplePath"))
                continue;
            // A child's path follows the root's; when the root has none, the child's path is
            // removed instead of being left to name another machine's file.
            if (installedPath.isNotEmpty())
                child->setAttribute ("texSamplePath", installedPath);
            else
                child->removeAttribute ("texSamplePath");
        }

        // Stamps the author, description and version attributes that isCurrentVersionFile and the
        // purge read.
        xml->setAttribute ("author", kFactoryAuthor);
        xml->setAttribute ("description", kFactoryDescription);
        xml->setAttribute ("version", kFactoryContentVersion);

        allWritten = note (target, writeXml (*xml, target)) && allWritten;
    }

    return allWritten;
}

void FactoryContentInstaller::removeOldAmbientFactoryFiles() const
{
    // Earlier versions installed their presets here; the user may keep own files in it too.
    const auto ambient = presetsRoot.getChildFile ("Ambient");
    if (! ambient.isDirectory())
        return;

    // A name that is not UTF-8 was never one of ours; JUCE's own listing would mangle it.
    for (const auto& child : vosk::listChildren (ambient, false, ".xml"))
        if (child.nameIsUtf8)
            if (auto xml = vosk::readXmlFileSafely (child.file).element)
                if (xml->getStringAttribute ("author") == kFactoryAuthor)
                    child.file.deleteFile();

    // Removing a folder leaves one with anything in it alone; a link in its place is the
    // user's own and stays, wherever it points.
    if (! ambient.isSymbolicLink())
        ambient.deleteFile();
}

// A file counts as factory-made by either its author or its description, and one whose presetName
// is not in installedNames is deleted. Files that do not parse, have names that are not UTF-8, or
// carry neither attribute stay.
void FactoryContentInstaller::purgeObsoleteFactoryFiles (const juce::StringArray& installedNames) const
{
    for (const auto& child : vosk::listChildren (getFactoryFolder(), false, ".xml"))
    {
        const auto& file = child.file;
        const auto xml = child.nameIsUtf8 ? vosk::readXmlFileSafely (file).element : nullptr;
        if (xml == nullptr)
            continue;

        const bool factoryMade = xml->getStringAttribute ("author") == kFactoryAuthor
                              || xml->getStringAttribute ("description") == kFactoryDescription;
        if (factoryMade && ! installedNames.contains (xml->getStringAttribute ("presetName")))
            file.deleteFile();
    }
}
