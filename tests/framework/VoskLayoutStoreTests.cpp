/*
 * Tests the layout store: a JSON object of entries keyed by name, each holding rectangle fractions
 * rounded to four decimals, text and other properties. Edits set dirty and pending and stamp
 * lastChangeMs. commitSnapshot records distinct states into a history of at most 80, which undo
 * and redo walk, calling onReload when they move. The file side covers save, writeToFile, revert
 * and reloadFromFile, readLayoutFile's refusals with a reason, and timerCallback, which commits a
 * quiet change and reloads when the file's time moves past fileTime.
 */
#include "framework/layout/VoskLayoutStore.h"
#include "support/FileSizeCap.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

namespace
{
using vosk::VoskLayoutStore;

juce::String jsonOf (const juce::var& v)
{
    // Prints the var as multi-line JSON with up to 15 decimal places, so two roots compare equal
    // only when their text matches, property order included.
    return juce::JSON::toString (v, false, 15);
}

// A store whose state is told apart by the "x" of key "a".
void setX (VoskLayoutStore& store, float x)
{
    // Only x varies; the other three fields stay fixed.
    store.setRect ("a", { x, 0.0f, 0.1f, 0.1f });
}

double xOf (const VoskLayoutStore& store)
{
    // Requires that entry "a" exists, since it dereferences the lookup.
    return (double) store.getEntry ("a")->getProperty ("x");
}

struct LayoutFileTest : ::testing::Test
{
    // A temporary file with a .json suffix, deleted when the fixture ends; tests point store.file
    // at it or at a sibling.
    juce::TemporaryFile temporary { ".json" };
    juce::File file = temporary.getFile();
    VoskLayoutStore store;

    void fillTwoEntries()
    {
        // Entries keep insertion order, which the saved-file test relies on: syfTuning then knob,
        // each with x, y, w, h before its other property.
        store.setRect ("syfTuning", { 0.6568f, 0.9f, 0.1044f, 0.0407f });
        store.setProperty ("syfTuning", "fontScale", 1.0);
        store.setRect ("knob", { 0.123456f, 0.5f, 0.25f, 0.7838f });
        store.setText ("knob", "Decay");
    }
};
} // namespace

TEST (VoskLayoutStore, EditingMarksAndLookupsDoNot)
{
    VoskLayoutStore store;

    EXPECT_EQ (store.getEntry ("k"), nullptr);
    // A missing key returns the given fallback rectangle and text.
    EXPECT_EQ (store.rectFor ("k", { 1, 2, 3, 4 }), juce::Rectangle<float> (1, 2, 3, 4));
    EXPECT_EQ (store.textFor ("k", "fallback"), "fallback");
    EXPECT_FALSE (store.hasRect ("k"));
    EXPECT_TRUE (store.keys().isEmpty());

    auto* entry = store.getOrCreateEntry ("k");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (store.getEntry ("k"), entry);
    EXPECT_EQ (store.getOrCreateEntry ("k"), entry);
    EXPECT_EQ (store.keys(), juce::StringArray ("k"));

    // Lookup, getOrCreateEntry and removing an absent key leave the store unmarked: not dirty, not
    // pending, no change time.
    store.removeEntry ("absent");
    EXPECT_FALSE (store.dirty);
    EXPECT_FALSE (store.pending);
    EXPECT_EQ (store.lastChangeMs, 0);

    store.setRect ("k", { 0.123456f, 0.25f, 0.1f, 0.2f });
    EXPECT_TRUE (store.dirty);
    EXPECT_TRUE (store.pending);
    EXPECT_GT (store.lastChangeMs, 0);
    // Fractions are rounded to four decimals and stored as doubles: 0.123456 becomes 0.1235.
    EXPECT_DOUBLE_EQ ((double) entry->getProperty ("x"), 0.1235);
    EXPECT_TRUE (entry->getProperty ("x").isDouble());
    // The JSON text shows 0.1235 exactly, with no noise from the single-precision value passed in.
    EXPECT_TRUE (jsonOf (store.root).contains ("\"x\": 0.1235,")) << jsonOf (store.root);
    EXPECT_TRUE (store.hasRect ("k"));
    EXPECT_EQ (store.rectFor ("k", {}), juce::Rectangle<float> (0.1235f, 0.25f, 0.1f, 0.2f));
}

TEST (VoskLayoutStore, RemovingTheLastPropertyRemovesTheEntry)
{
    VoskLayoutStore store;
    store.setProperty ("btn", "image", "knob.png");
    store.setRect ("other", { 0.1f, 0.1f, 0.1f, 0.1f });
    store.setText ("other", "Text");
    store.dirty = store.pending = false;

    // btn held only image, so removing it removes the whole entry and marks the store dirty.
    store.removeProperty ("btn", "image");
    EXPECT_EQ (store.keys(), juce::StringArray ("other"));
    EXPECT_TRUE (store.dirty);

    // clearRect removes the rectangle fields only; the entry stays while its text remains.
    store.clearRect ("other");
    EXPECT_EQ (store.keys(), juce::StringArray ("other")) << "its text is still there";
    EXPECT_FALSE (store.hasRect ("other"));
    EXPECT_TRUE (store.hasText ("other"));

    store.removeProperty ("other", "text");
    EXPECT_TRUE (store.keys().isEmpty());
}

TEST (VoskLayoutStore, EditingReplacesARootThatIsNoObject)
{
    VoskLayoutStore store;
    // A root that is not an object reads as an empty store.
    store.root = juce::JSON::parse ("[1, 2]");
    EXPECT_EQ (store.getEntry ("k"), nullptr);
    EXPECT_TRUE (store.keys().isEmpty());

    // An edit replaces such a root with an object holding the new entry.
    store.setEntry ("k", juce::JSON::parse ("{\"text\": \"A\"}"));
    EXPECT_EQ (store.textFor ("k", {}), "A");
}

TEST (VoskLayoutStore, HistoryRecordsDistinctStatesUpToEighty)
{
    VoskLayoutStore store;
    EXPECT_FALSE (store.canUndo());
    EXPECT_FALSE (store.canRedo());

    setX (store, 0.0f);
    store.commitSnapshot();
    // A second commit of the same state adds nothing: history keeps distinct states only.
    store.commitSnapshot();
    EXPECT_EQ (store.history.size(), 1u);
    EXPECT_EQ (store.historyIndex, 0);
    EXPECT_FALSE (store.pending);

    // 80 more distinct states make 81 in all; the cap of 80 drops the oldest, x 0, leaving x 0.001
    // at the front and index 79.
    for (int i = 1; i <= 80; ++i)
    {
        setX (store, (float) i / 1000.0f);
        store.commitSnapshot();
    }

    EXPECT_EQ (store.history.size(), 80u);
    EXPECT_EQ (store.historyIndex, 79);
    EXPECT_DOUBLE_EQ ((double) store.history.front().getDynamicObject()->getProperty ("a").getDynamicObject()->getProperty ("x"), 0.001);
    EXPECT_TRUE (store.canUndo());
    EXPECT_FALSE (store.canRedo());

    // Snapshots are copies: changing the root leaves them alone.
    setX (store, 0.5f);
    // The last snapshot still holds 80 / 1000 = 0.08.
    EXPECT_DOUBLE_EQ ((double) store.history.back().getDynamicObject()->getProperty ("a").getDynamicObject()->getProperty ("x"), 0.08);
}

TEST (VoskLayoutStore, UndoAndRedoWalkTheHistory)
{
    VoskLayoutStore store;
    int reloads = 0;
    store.onReload = [&] { ++reloads; };

    // With an empty history the first undo only records the change.
    setX (store, 0.1f);
    // undo first commits the pending change; with that as the only snapshot there is nothing
    // earlier, so no reload.
    store.undo();
    EXPECT_EQ (store.historyIndex, 0);
    EXPECT_EQ (reloads, 0);
    EXPECT_DOUBLE_EQ (xOf (store), 0.1);

    setX (store, 0.2f);
    setX (store, 0.3f);
    // 0.2 was never committed, so the history is 0.1 then 0.3; undo lands at index 0, reloads and
    // marks the store dirty.
    store.undo(); // records 0.3, goes back to 0.1
    EXPECT_DOUBLE_EQ (xOf (store), 0.1);
    EXPECT_EQ (store.historyIndex, 0);
    EXPECT_EQ (reloads, 1);
    EXPECT_TRUE (store.dirty);
    EXPECT_FALSE (store.canUndo());
    EXPECT_TRUE (store.canRedo());

    store.undo(); // at index 0: nothing
    EXPECT_EQ (reloads, 1);

    store.redo();
    EXPECT_DOUBLE_EQ (xOf (store), 0.3);
    EXPECT_EQ (store.historyIndex, 1);
    EXPECT_EQ (reloads, 2);
    EXPECT_FALSE (store.canRedo());

    store.redo(); // at the last index: nothing
    EXPECT_EQ (reloads, 2);

    // Undo, a new change and a commit drop the redo side.
    store.undo();
    setX (store, 0.7f);
    store.commitSnapshot();
    EXPECT_EQ (store.history.size(), 2u);
    EXPECT_EQ (store.historyIndex, 1);
    EXPECT_FALSE (store.canRedo());
    store.redo();
    EXPECT_DOUBLE_EQ (xOf (store), 0.7);
    store.undo();
    EXPECT_DOUBLE_EQ (xOf (store), 0.1);
}

TEST (VoskLayoutStore, RedoDropsAPendingChange)
{
    VoskLayoutStore store;
    setX (store, 0.1f);
    store.commitSnapshot();
    setX (store, 0.2f);
    store.commitSnapshot();
    store.undo();

    setX (store, 0.9f);
    // An uncommitted change made after an undo is discarded by redo, not recorded.
    store.redo();

    EXPECT_DOUBLE_EQ (xOf (store), 0.2);
    EXPECT_FALSE (store.pending);
}

TEST_F (LayoutFileTest, SavedBytesReadBackToTheSameLayout)
{
    fillTwoEntries();
    store.file = file;

    // A save clears dirty and records the file's modification time, which the timer later compares
    // against.
    ASSERT_TRUE (store.save());
    EXPECT_FALSE (store.dirty);
    EXPECT_EQ (store.fileTime, file.getLastModificationTime());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // Two-space indent, CRLF line endings, no trailing newline, entries and properties in
    // insertion order, and 1.0 written with its decimal point.
    const juce::String expected = "{\r\n"
                                  "  \"syfTuning\": {\r\n"
                                  "    \"x\": 0.6568,\r\n"
                                  "    \"y\": 0.9,\r\n"
                                  "    \"w\": 0.1044,\r\n"
                                  "    \"h\": 0.0407,\r\n"
                                  "    \"fontScale\": 1.0\r\n"
                                  "  },\r\n"
                                  "  \"knob\": {\r\n"
                                  "    \"x\": 0.1235,\r\n"
                                  "    \"y\": 0.5,\r\n"
                                  "    \"w\": 0.25,\r\n"
                                  "    \"h\": 0.7838,\r\n"
                                  "    \"text\": \"Decay\"\r\n"
                                  "  }\r\n"
                                  "}";
    EXPECT_EQ (text, expected);
    // 0xef would begin a UTF-8 byte-order mark.
    EXPECT_NE ((unsigned char) bytes[0], 0xef) << "no byte-order mark";

    VoskLayoutStore reloaded;
    reloaded.file = file;
    reloaded.reloadFromFile();
    EXPECT_EQ (jsonOf (reloaded.root), jsonOf (store.root));
}

TEST_F (LayoutFileTest, AFailedSaveKeepsTheLayoutUnsavedAndTheOldFileWhole)
{
    fillTwoEntries();

    // No file.
    EXPECT_FALSE (store.save());
    EXPECT_FALSE (store.writeToFile());
    EXPECT_TRUE (store.dirty);

    // A write that runs out of room.
    ASSERT_TRUE (file.replaceWithText ("{}"));
    // 200 texts make the JSON far larger than the 1024-byte cap set below.
    for (int i = 0; i < 200; ++i)
        store.setText ("key" + juce::String (i), "a long enough text to pass the cap");

    store.file = file;
    bool saved = true, written = true;
    {
        testsupport::FileSizeCap cap (1024);
        saved = store.save();
        written = store.writeToFile();
    }

    EXPECT_FALSE (saved);
    EXPECT_FALSE (written);
    EXPECT_TRUE (store.dirty);
    // The failed write leaves the existing file with its old content rather than a partial one.
    EXPECT_EQ (file.loadFileAsString(), "{}");
}

TEST_F (LayoutFileTest, RevertGoesBackToTheFileOnlyWhenThereIsOne)
{
    fillTwoEntries();
    const auto before = jsonOf (store.root);

    // Without a file, or with one that is missing, revert fails and changes nothing, dirty
    // included.
    EXPECT_FALSE (store.revert());
    EXPECT_EQ (jsonOf (store.root), before);
    EXPECT_TRUE (store.dirty);

    store.file = file.getSiblingFile ("missing.json");
    EXPECT_FALSE (store.revert());
    EXPECT_EQ (jsonOf (store.root), before);
    EXPECT_TRUE (store.dirty);

    ASSERT_TRUE (file.replaceWithText ("{ \"k\": { \"text\": \"Saved\" } }"));
    store.file = file;
    // A readable file replaces the root and clears dirty.
    EXPECT_TRUE (store.revert());
    EXPECT_EQ (store.keys(), juce::StringArray ("k"));
    EXPECT_FALSE (store.dirty);
}

TEST_F (LayoutFileTest, ReloadOfNoLayoutLeavesTheRootVoidAndTheRestAlone)
{
    // An array, non-JSON text and an empty file all count as no layout, as does a missing file,
    // which nullptr selects.
    const char* const contents[] = { "[1,2]", "not json", "", nullptr };

    for (auto* content : contents)
    {
        SCOPED_TRACE (content == nullptr ? "missing file" : content);
        fillTwoEntries();
        store.commitSnapshot();
        setX (store, 0.3f);
        const auto historySize = store.history.size();
        const auto index = store.historyIndex;

        if (content == nullptr)
            store.file = file.getSiblingFile ("missing.json");
        else
        {
            ASSERT_TRUE (file.replaceWithText (content));
            store.file = file;
        }

        store.reloadFromFile();

        // The root becomes void, yet the store stays dirty and pending, and the history and index
        // are untouched.
        EXPECT_TRUE (store.root.isVoid());
        EXPECT_TRUE (store.dirty);
        EXPECT_TRUE (store.pending);
        EXPECT_EQ (store.history.size(), historySize);
        EXPECT_EQ (store.historyIndex, index);
    }
}

TEST_F (LayoutFileTest, ALayoutFileThatIsNoSmallRegularFileIsNotReadAndNotWaitedOn)
{
    const auto folder = file.getSiblingFile ("unreadable layouts");
    folder.createDirectory();
    const auto pipeFile = folder.getChildFile ("pipe.json");
    // A named pipe: opening it for reading would block until a writer appears, so reading must not
    // wait on it.
    ASSERT_EQ (mkfifo (pipeFile.getFullPathName().toRawUTF8(), 0644), 0);

    // Sparse: past the size bound, nothing on disk.
    const auto hugeFile = folder.getChildFile ("huge.json");
    ASSERT_TRUE (hugeFile.replaceWithText ("{}"));
    // truncate extends the file to one byte past maxFileBytes without writing data, so the size
    // bound is tested without filling the disk.
    ASSERT_EQ (truncate (hugeFile.getFullPathName().toRawUTF8(), VoskLayoutStore::maxFileBytes + 1), 0);

    // A pipe, an endless device, a folder and an oversized file: each must be refused quickly,
    // with revert failing and the store unchanged.
    for (const auto& unreadable : { pipeFile, juce::File ("/dev/zero"), folder, hugeFile })
    {
        SCOPED_TRACE (unreadable.getFullPathName());
        fillTwoEntries();
        const auto before = jsonOf (store.root);
        store.file = unreadable;

        bool reverted = true;
        const auto seconds = testsupport::secondsTaken ("reading " + unreadable.getFullPathName(), [&]
        {
            EXPECT_TRUE (VoskLayoutStore::readLayoutFile (unreadable).isVoid());
            reverted = store.revert();
        });

        EXPECT_LT (seconds, 10.0); // for a hang: milliseconds are expected
        EXPECT_FALSE (reverted);
        EXPECT_EQ (jsonOf (store.root), before);
        EXPECT_TRUE (store.dirty);
    }

    folder.deleteRecursively();
}

TEST_F (LayoutFileTest, ALayoutNestedTooDeepIsRefusedWithTheReasonAndNotParsed)
{
    // 200,000 levels run JUCE's recursive parser out of stack; the bound is met long before.
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason; // nullptr: the layout is read
    };

    // Builds depth opening tokens followed by as many closing ones.
    const auto deep = [] (const char* open, const char* close, int depth)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
    };

    // The bound is 32 levels counting the outer object: the object plus 31 arrays is read, plus 32
    // is refused. Brackets inside strings are not counted, even after an escaped quote.
    const Case cases[] = {
        { "arrays 200,000 deep", "{ \"k\": " + deep ("[", "]", 200000) + " }", "nested deeper than 32 levels" },
        { "objects 200,000 deep", deep ("{ \"k\": ", "}", 200000).replace (": }", ": 1 }"), "nested deeper than 32 levels" },
        { "unclosed arrays 200,000 deep", "{ \"k\": " + juce::String::repeatedString ("[", 200000), "nested deeper than 32 levels" },
        { "brackets inside a string", "{ \"k\": { \"text\": \"" + juce::String::repeatedString ("[{", 100000) + "\" } }", nullptr },
        { "brackets after an escaped quote", "{ \"k\": { \"text\": \"\\\"" + juce::String::repeatedString ("[", 1000) + "\" } }", nullptr },
        { "32 levels", "{ \"k\": " + deep ("[", "]", 31) + " }", nullptr },
        { "33 levels", "{ \"k\": " + deep ("[", "]", 32) + " }", "nested deeper than 32 levels" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));

        juce::String whyNot;
        juce::var layout;
        const auto seconds = testsupport::secondsTaken (juce::String ("reading ") + c.name, [&] { layout = VoskLayoutStore::readLayoutFile (file, &whyNot); });

        EXPECT_LT (seconds, 10.0); // a machine busy with other tests; it takes milliseconds
        // A refused layout is void and whyNot holds the reason; a layout that is read leaves
        // whyNot empty.
        EXPECT_EQ (layout.isVoid(), c.reason != nullptr);
        EXPECT_EQ (whyNot, c.reason != nullptr ? juce::String (c.reason) : juce::String());

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (layout.hasProperty ("k"));
        }
    }

    // Every refusal says why.
    juce::String whyNot;
    EXPECT_TRUE (VoskLayoutStore::readLayoutFile (file.getSiblingFile ("missing.json"), &whyNot).isVoid());
    EXPECT_TRUE (whyNot.isNotEmpty());
    ASSERT_TRUE (file.replaceWithText ("[1, 2]"));
    // A valid JSON array is refused as no JSON object.
    EXPECT_TRUE (VoskLayoutStore::readLayoutFile (file, &whyNot).isVoid());
    EXPECT_EQ (whyNot, "no JSON object");
}

TEST_F (LayoutFileTest, TimerCommitsAQuietChangeAndFollowsTheFile)
{
    int reloads = 0;
    store.onReload = [&] { ++reloads; };

    // A change 400 ms old is committed; a fresh one waits.
    setX (store, 0.1f);
    // A fresh change is left pending.
    store.timerCallback();
    EXPECT_TRUE (store.pending);
    // Back-dating the change by 400 ms lets the next tick commit it.
    store.lastChangeMs = juce::Time::currentTimeMillis() - 400;
    store.timerCallback();
    EXPECT_FALSE (store.pending);
    EXPECT_EQ (store.history.size(), 1u);

    // Saved, then changed on disk by someone else.
    fillTwoEntries();
    store.commitSnapshot();
    store.file = file;
    ASSERT_TRUE (store.save());
    // The file's time matches fileTime from the save, so the tick does not reload.
    store.timerCallback();
    EXPECT_EQ (reloads, 0) << "its own save is not a change on disk";

    setX (store, 0.6f);
    ASSERT_TRUE (file.replaceWithText ("{ \"k\": { \"text\": \"Outside\" } }"));
    // A later modification time is what marks the file as changed on disk.
    ASSERT_TRUE (file.setLastModificationTime (store.fileTime + juce::RelativeTime::seconds (5)));
    store.timerCallback();

    // The reload drops the unsaved 0.6 edit, resets the history to a single snapshot of the file's
    // layout, and clears pending and dirty.
    EXPECT_EQ (reloads, 1);
    EXPECT_EQ (store.keys(), juce::StringArray ("k"));
    ASSERT_EQ (store.history.size(), 1u);
    EXPECT_EQ (store.historyIndex, 0);
    EXPECT_EQ (jsonOf (store.history[0]), jsonOf (store.root));
    EXPECT_FALSE (store.pending);
    EXPECT_FALSE (store.dirty);

    // fileTime now matches the file, so a further tick does not reload again.
    store.timerCallback();
    EXPECT_EQ (reloads, 1);
}
