/*
 * Holds the layout as one JSON object whose properties are entries keyed by name, each holding
 * rectangle fractions, text and skin settings. Every edit marks the store dirty and pending.
 * timerCallback commits pending changes as an undo snapshot once edits pause for commitDelayMs,
 * and it reloads the layout when the file's modification time changes, which resets history. Undo
 * and redo move historyIndex through the snapshots and restore deep copies, so later edits never
 * alter history. Reading goes through size and nesting checks; saving clears dirty only when the
 * file was written.
 */
#include "framework/layout/VoskLayoutStore.h"

#include "framework/files/VoskRegularFile.h"
#include "framework/files/writing/VoskWriting.h"
#include "framework/VoskJsonText.h"

namespace vosk
{
namespace
{
constexpr int kJsonDecimalPlaces = 15;

juce::String jsonOf (const juce::var& value)
{
    return juce::JSON::toString (value, false, kJsonDecimalPlaces);
}

// A deep copy that shares nothing with the value it was taken from.
juce::var snapshotOf (const juce::var& value)
{
    // A JSON round trip copies nested objects; copying the var itself would share them by
    // reference.
    return juce::JSON::parse (jsonOf (value));
}

double toFourDecimals (float value)
{
    // For 0.123456 this gives roundToInt (1234.56) = 1235, so the stored value is 0.1235.
    return juce::roundToInt (value * 10000.0f) / 10000.0;
}

const juce::Identifier rectProperties[] = { "x", "y", "w", "h" };
} // namespace

VoskLayoutStore::VoskLayoutStore() = default;

VoskLayoutStore::~VoskLayoutStore()
{
    stopTimer();
}

//==============================================================================
juce::DynamicObject* VoskLayoutStore::getEntry (const juce::Identifier& key) const
{
    // A root that is not an object, such as after a failed read, has no entries.
    if (auto* object = root.getDynamicObject())
        return object->getProperty (key).getDynamicObject();

    return nullptr;
}

juce::DynamicObject* VoskLayoutStore::getOrCreateEntry (const juce::String& key)
{
    if (root.getDynamicObject() == nullptr)
        root = new juce::DynamicObject();

    auto* object = root.getDynamicObject();

    // A key holding a value that is not an object is overwritten with a new empty entry.
    if (auto* entry = object->getProperty (key).getDynamicObject())
        return entry;

    auto* entry = new juce::DynamicObject();
    object->setProperty (key, entry);
    return entry;
}

bool VoskLayoutStore::hasRect (const juce::String& key) const
{
    auto* entry = getEntry (key);
    return entry != nullptr && entry->hasProperty ("x");
}

bool VoskLayoutStore::hasText (const juce::String& key) const
{
    auto* entry = getEntry (key);
    return entry != nullptr && entry->hasProperty ("text");
}

juce::Rectangle<float> VoskLayoutStore::rectFor (const juce::String& key, juce::Rectangle<float> fallback) const
{
    auto* entry = getEntry (key);

    if (entry == nullptr || ! entry->hasProperty ("x"))
        return fallback;

    // A missing y, w or h casts from a void var and reads as 0.
    return { (float) entry->getProperty ("x"), (float) entry->getProperty ("y"),
             (float) entry->getProperty ("w"), (float) entry->getProperty ("h") };
}

juce::String VoskLayoutStore::textFor (const juce::String& key, const juce::String& fallback) const
{
    auto* entry = getEntry (key);

    if (entry == nullptr || ! entry->hasProperty ("text"))
        return fallback;

    return entry->getProperty ("text").toString();
}

juce::StringArray VoskLayoutStore::keys() const
{
    juce::StringArray names;

    if (auto* object = root.getDynamicObject())
        for (const auto& property : object->getProperties())
            names.add (property.name.toString());

    return names;
}

//==============================================================================
void VoskLayoutStore::setProperty (const juce::String& key, const juce::Identifier& name, const juce::var& value)
{
    getOrCreateEntry (key)->setProperty (name, value);
    markChanged();
}

void VoskLayoutStore::setEntry (const juce::String& key, const juce::var& value)
{
    if (root.getDynamicObject() == nullptr)
        root = new juce::DynamicObject();

    root.getDynamicObject()->setProperty (key, value);
    markChanged();
}

void VoskLayoutStore::removeEntry (const juce::String& key)
{
    auto* object = root.getDynamicObject();

    // Removing an absent key leaves the store unchanged and not marked.
    if (object == nullptr || ! object->hasProperty (key))
        return;

    object->removeProperty (key);
    markChanged();
}

void VoskLayoutStore::removeProperty (const juce::String& key, const juce::Identifier& name)
{
    auto* entry = getEntry (key);

    if (entry == nullptr)
        return;

    entry->removeProperty (name);

    // An entry left with no properties is removed, so its key disappears from keys().
    if (entry->getProperties().isEmpty())
        root.getDynamicObject()->removeProperty (key);

    markChanged();
}

void VoskLayoutStore::clearRect (const juce::String& key)
{
    auto* entry = getEntry (key);

    if (entry == nullptr)
        return;

    for (const auto& name : rectProperties)
        entry->removeProperty (name);

    if (entry->getProperties().isEmpty())
        root.getDynamicObject()->removeProperty (key);

    markChanged();
}

void VoskLayoutStore::setRect (const juce::String& key, juce::Rectangle<float> fractions)
{
    auto* entry = getOrCreateEntry (key);
    entry->setProperty ("x", toFourDecimals (fractions.getX()));
    entry->setProperty ("y", toFourDecimals (fractions.getY()));
    entry->setProperty ("w", toFourDecimals (fractions.getWidth()));
    entry->setProperty ("h", toFourDecimals (fractions.getHeight()));
    markChanged();
}

void VoskLayoutStore::setText (const juce::String& key, const juce::String& text)
{
    getOrCreateEntry (key)->setProperty ("text", text);
    markChanged();
}

void VoskLayoutStore::markChanged()
{
    // dirty means unsaved, pending means not yet in the undo history, and lastChangeMs lets the
    // timer wait for edits to pause.
    dirty = true;
    pending = true;
    lastChangeMs = juce::Time::currentTimeMillis();
}

//==============================================================================
void VoskLayoutStore::commitSnapshot()
{
    pending = false;

    const int size = (int) history.size();

    // A state equal to the current step adds no undo step.
    if (historyIndex >= 0 && historyIndex < size && jsonOf (root) == jsonOf (history[(size_t) historyIndex]))
        return;

    // Committing after an undo discards the redo steps. With 5 snapshots at index 2, steps 3 and 4
    // are erased before the new one is pushed.
    if (historyIndex < size - 1)
        history.erase (history.begin() + (historyIndex + 1), history.end());

    history.push_back (snapshotOf (root));

    // Past maxHistorySize the oldest step is dropped; the index is then set to the newest step.
    if ((int) history.size() > maxHistorySize)
        history.erase (history.begin());

    historyIndex = (int) history.size() - 1;
}

void VoskLayoutStore::undo()
{
    // Pending edits are committed first, so undo returns to the state before them instead of
    // skipping them.
    if (pending)
        commitSnapshot();

    if (historyIndex <= 0)
        return;

    --historyIndex;
    restoreSnapshot();
}

void VoskLayoutStore::redo()
{
    if (! canRedo())
        return;

    ++historyIndex;
    restoreSnapshot();
}

void VoskLayoutStore::restoreSnapshot()
{
    if (historyIndex < 0 || historyIndex >= (int) history.size())
        return;

    // A copy is restored so that editing the live root cannot change the stored snapshot.
    root = snapshotOf (history[(size_t) historyIndex]);
    dirty = true;
    pending = false;

    // onReload lets the owner apply the restored layout.
    if (onReload)
        onReload();
}

bool VoskLayoutStore::canUndo() const noexcept
{
    return historyIndex > 0;
}

bool VoskLayoutStore::canRedo() const noexcept
{
    return historyIndex >= 0 && historyIndex < (int) history.size() - 1;
}

//==============================================================================
bool VoskLayoutStore::hasFile() const
{
    // A default-constructed File means no layout file was given.
    return file != juce::File();
}

void VoskLayoutStore::reloadFromFile()
{
    const bool exists = file.existsAsFile();
    // A missing file resets fileTime, so once the file appears its time differs and the timer
    // reloads it.
    fileTime = exists ? file.getLastModificationTime() : juce::Time();
    root = juce::var();

    if (exists)
        root = readLayoutFile (file);
}

juce::var VoskLayoutStore::readLayoutFile (const juce::File& layoutFile, juce::String* whyNot)
{
    auto refuse = [whyNot] (const juce::String& reason)
    {
        if (whyNot != nullptr)
            *whyNot = reason;

        return juce::var();
    };

    juce::MemoryBlock data;

    // Reading is capped at maxFileBytes and nesting is checked before parsing; each failure's
    // reason goes to whyNot when given.
    if (const auto read = readRegularFile (layoutFile, maxFileBytes, data); read.failed())
        return refuse (read.getErrorMessage());

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

    if (const auto depth = checkJsonDepth (text); depth.failed())
        return refuse (depth.getErrorMessage());

    auto parsed = juce::JSON::parse (text);
    // Valid JSON that is not an object, such as an array, is refused too.
    return parsed.getDynamicObject() != nullptr ? parsed : refuse ("no JSON object");
}

bool VoskLayoutStore::revert()
{
    // Reverting to a file that is not there, holds no layout or cannot be read (a pipe, a
    // device, an oversized file) would throw the layout away and call that saved.
    auto layout = readLayoutFile (file);

    if (layout.isVoid())
        return false;

    // Taking the file's time keeps the timer from reloading the same file.
    fileTime = file.getLastModificationTime();
    root = layout;
    dirty = false;
    return true;
}

bool VoskLayoutStore::save()
{
    if (! writeToFile())
        return false;

    dirty = false;
    return true;
}

bool VoskLayoutStore::writeToFile()
{
    if (! hasFile())
        return false;

    const auto text = toJsonText (root);

    // On failure fileTime and dirty stay as they were.
    if (replaceFileSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).failed())
        return false;

    // Recording the new time keeps the timer from treating this store's own write as an outside
    // change.
    fileTime = file.getLastModificationTime();
    return true;
}

juce::String VoskLayoutStore::toJsonText (const juce::var& value)
{
    // Existing CRLF is first reduced to LF so it does not become CR CR LF when every LF is
    // expanded.
    return toJsonWithShortNumbers (value).replace ("\r\n", "\n").replace ("\n", "\r\n");
}

void VoskLayoutStore::timerCallback()
{
    // A change counts as settled only once more than commitDelayMs have passed since the last
    // edit.
    if (pending && juce::Time::currentTimeMillis() - lastChangeMs > commitDelayMs)
        commitSnapshot();

    if (! file.existsAsFile() || file.getLastModificationTime() == fileTime)
        return;

    // An outside change to the file replaces the layout, discards unsaved edits and starts history
    // over with the file's layout as the only step.
    reloadFromFile();
    history.clear();
    history.push_back (snapshotOf (root));
    historyIndex = 0;
    pending = false;

    // The layout now equals its file.
    dirty = false;

    if (onReload)
        onReload();
}
} // namespace vosk
