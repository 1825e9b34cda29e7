#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vosk
{
/** The editor's layout: one JSON object whose properties are layout keys and whose values are
    the entries that place and skin one component each. Keeps whether the layout is saved
    (dirty) and whether the last change is in the undo history yet (pending), an undo history
    of up to 80 snapshots, and can save the layout to its file, reload it and, with the timer
    running, follow changes made to the file outside. Message thread only. */
class VoskLayoutStore : public juce::Timer
{
public:
    VoskLayoutStore();
    ~VoskLayoutStore() override;

    static constexpr int maxHistorySize = 80;
    static constexpr juce::int64 commitDelayMs = 300;

    //==============================================================================
    // Lookup; marks nothing.

    /** The entry object for the key, or null when the root is no object, the key is absent
        or its value is no object. A key kept as an Identifier is looked up without
        making it again. */
    juce::DynamicObject* getEntry (const juce::Identifier& key) const;

    /** The entry object, made (with the root object) when missing. A caller that writes
        through it calls markChanged itself. */
    juce::DynamicObject* getOrCreateEntry (const juce::String& key);

    bool hasRect (const juce::String& key) const;
    bool hasText (const juce::String& key) const;
    juce::Rectangle<float> rectFor (const juce::String& key, juce::Rectangle<float> fallback) const;
    juce::String textFor (const juce::String& key, const juce::String& fallback) const;

    /** The layout keys in their stored order. */
    juce::StringArray keys() const;

    //==============================================================================
    // Editing; each marks the change.

    void setProperty (const juce::String& key, const juce::Identifier& name, const juce::var& value);
    void setEntry (const juce::String& key, const juce::var& value);
    void removeEntry (const juce::String& key);
    void removeProperty (const juce::String& key, const juce::Identifier& name);
    void clearRect (const juce::String& key);

    /** Stores the fractions rounded to 4 decimals. */
    void setRect (const juce::String& key, juce::Rectangle<float> fractions);
    void setText (const juce::String& key, const juce::String& text);
    void markChanged();

    //==============================================================================
    // History.

    void commitSnapshot();
    void undo();
    void redo();
    void restoreSnapshot();
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    //==============================================================================
    // File.

    /** Replaces the root with the file's layout; void when the file is missing or holds no
        JSON object. Flags and history stay as they are. */
    void reloadFromFile();

    /** Goes back to the file's layout and counts it as saved. Without a file that holds a
        layout (see readLayoutFile), nothing changes; returns whether the file was read. */
    bool revert();

    /** Writes the layout to its file and, only when that worked, counts it as saved. */
    bool save();

    /** The same write as save, leaving the dirty flag alone. */
    bool writeToFile();

    void timerCallback() override;

    /** The layout as written to its file: two-space indent, CR LF line ends. */
    static juce::String toJsonText (const juce::var& value);

    /** The JSON object a layout file holds; void when the file is missing, holds no JSON
        object, nests deeper than maxJsonDepth, is over maxFileBytes or is not a regular file
        (a pipe would block the read), and then whyNot, when given, says which. */
    static juce::var readLayoutFile (const juce::File& layoutFile, juce::String* whyNot = nullptr);
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

    //==============================================================================
    juce::File file;
    juce::Time fileTime;
    juce::var root;
    std::function<void()> onReload;
    bool dirty = false;
    std::vector<juce::var> history;
    int historyIndex = -1;
    bool pending = false;
    juce::int64 lastChangeMs = 0;

private:
    bool hasFile() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoskLayoutStore)
};
} // namespace vosk
