/*
 * Tests a resizable editor base class against a minimal plug-in: its constrainer limits, opening
 * at the stored size clamped to those limits, writing each new size back into the processor, and
 * the refresh that a change message triggers. The fixture's open() writes a stored size into the
 * plug-in before building the editor, which reads it while opening. TestEditor logs the window
 * size each time the refresh hook runs into a HookLog owned by the fixture, so hook calls can be
 * counted even after the editor is destroyed. A restore is simulated by setting the plug-in's
 * stored size, sending a change message and then pumping the message loop.
 */
#include "framework/layout/VoskResizableEditor.h"
#include "support/MinimalPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using testsupport::MinimalPlugin;
using testsupport::pumpMessages;

// What the refresh hook saw each time it ran; outlives the editor, so a hook that runs
// after the editor is gone would still show here.
struct HookLog
{
    // One entry per run of onProcessorChanged, holding the editor's width and height at that
    // moment.
    std::vector<juce::Point<int>> sizesSeen;
};

class TestEditor : public VoskResizableEditor
{
public:
    // The tests below expect these numbers to give a 1000:600 aspect ratio, a 1000x600 minimum and
    // a 2000x1200 maximum, with scale equal to width over 1000.
    TestEditor (VoskPluginBase& p, HookLog& l)
        : VoskResizableEditor (p, 1000, 600, 1000, 600, 2000, 1200), log (l) {}

    // Logging the size at the moment the hook runs lets a test tell whether the resize happened
    // before it.
    void onProcessorChanged() override { log.sizesSeen.push_back ({ getWidth(), getHeight() }); }

    // Exposes the member constrainer so a test can check that getConstrainer returns this very
    // object.
    const juce::ComponentBoundsConstrainer& getOwnConstrainer() const { return constrainer; }

private:
    HookLog& log;
};

// The plugin and log are fixture members, so they outlive every editor a test opens or resets.
struct ResizableEditorTest : ::testing::Test
{
    MinimalPlugin plugin;
    HookLog log;

    std::unique_ptr<TestEditor> open (int storedWidth, int storedHeight)
    {
        plugin.editorWidth = storedWidth;
        plugin.editorHeight = storedHeight;
        return std::make_unique<TestEditor> (plugin, log);
    }

    // A tolerance of 3 on 3w - 5h allows for integer rounding: 1667x1000 gives 5001 - 5000 = 1 and
    // passes, while 1000x1000 gives -2000 and fails.
    static bool insideLimitsAtFiveToThree (int w, int h)
    {
        return w >= 1000 && w <= 2000 && h >= 600 && h <= 1200 && std::abs (3 * w - 5 * h) <= 3;
    }
};
} // namespace

TEST_F (ResizableEditorTest, FixesAspectRatioAndLimitsAndIsResizable)
{
    auto editor = open (1000, 600);

    auto* constrainer = editor->getConstrainer();
    // ASSERT rather than EXPECT, so the checks that follow never read through some other
    // constrainer.
    ASSERT_EQ (constrainer, &editor->getOwnConstrainer());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1000.0 / 600.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1000);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);

    EXPECT_TRUE (editor->isResizable());
    // The resize corner must exist and be a direct child of the editor.
    ASSERT_NE (editor->resizableCorner, nullptr);
    EXPECT_EQ (editor->resizableCorner->getParentComponent(), editor.get());
}

TEST_F (ResizableEditorTest, OpensAtTheStoredSizeKeptWithinTheLimits)
{
    // 3840x2160 is clamped down to the 2000x1200 maximum and 400x240 up to the 1000x600 minimum;
    // stored sizes off the 5:3 ratio have no exact expectation, only the limit and ratio check.
    const struct
    {
        int storedWidth, storedHeight;
        int expectedWidth, expectedHeight; // 0: any size inside the limits at 5:3
    } cases[] = {
        { 1500, 900, 1500, 900 },
        { 1000, 600, 1000, 600 },
        { 2000, 1200, 2000, 1200 },
        { 3840, 2160, 2000, 1200 },
        { 400, 240, 1000, 600 },
        { 1000, 1000, 0, 0 },
        { 3840, 240, 0, 0 },
        { 400, 2160, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + "x" + juce::String (c.storedHeight));
        auto editor = open (c.storedWidth, c.storedHeight);

        if (c.expectedWidth > 0)
        {
            EXPECT_EQ (editor->getWidth(), c.expectedWidth);
            EXPECT_EQ (editor->getHeight(), c.expectedHeight);
        }

        // This runs for every case, including those that already had exact expectations.
        EXPECT_TRUE (insideLimitsAtFiveToThree (editor->getWidth(), editor->getHeight()))
            << editor->getWidth() << "x" << editor->getHeight();

        // The processor remembers what the window really is.
        EXPECT_EQ (plugin.editorWidth, editor->getWidth());
        EXPECT_EQ (plugin.editorHeight, editor->getHeight());
        // For example, a 1500-wide window gives a scale of 1.5.
        EXPECT_FLOAT_EQ (editor->scale, (float) editor->getWidth() / 1000.0f);
    }

    // Opening alone never runs the refresh hook, whatever size was stored.
    EXPECT_TRUE (log.sizesSeen.empty());
}

TEST_F (ResizableEditorTest, ResizingWritesTheSizeIntoTheProcessor)
{
    auto editor = open (1500, 900);
    EXPECT_FLOAT_EQ (editor->scale, 1.5f);

    // Calls setSize directly, as a host or the resize corner would.
    editor->setSize (2000, 1200);

    EXPECT_EQ (plugin.editorWidth, 2000);
    EXPECT_EQ (plugin.editorHeight, 1200);
    EXPECT_FLOAT_EQ (editor->scale, 2.0f);
}

TEST_F (ResizableEditorTest, RestoreResizesBeforeTheHookRuns)
{
    auto editor = open (1000, 600);

    // A restore with another stored size: the hook sees the window at that size.
    plugin.editorWidth = 1500;
    plugin.editorHeight = 900;
    plugin.sendChangeMessage();
    // sendChangeMessage only posts the callback; nothing runs until the message loop is pumped.
    EXPECT_TRUE (log.sizesSeen.empty()) << "the refresh runs from the message loop";
    pumpMessages (200);

    ASSERT_EQ (log.sizesSeen.size(), 1u);
    // The hook already saw 1500x900, so the resize came before it.
    EXPECT_EQ (log.sizesSeen[0], juce::Point<int> (1500, 900));
    EXPECT_EQ (editor->getBounds().getWidth(), 1500);
    EXPECT_FLOAT_EQ (editor->scale, 1.5f);

    // The same size again: the window stays and the hook still runs, once.
    plugin.sendChangeMessage();
    pumpMessages (200);

    // An unchanged size still triggers exactly one more hook call.
    ASSERT_EQ (log.sizesSeen.size(), 2u);
    EXPECT_EQ (log.sizesSeen[1], juce::Point<int> (1500, 900));
}

TEST_F (ResizableEditorTest, RestoredSizesOutsideTheLimitsAreConstrained)
{
    const struct
    {
        int openWidth, openHeight, storedWidth, storedHeight;
    } cases[] = {
        { 1500, 900, 3840, 2160 },
        { 1500, 900, 1000, 1000 },
        { 1500, 900, 400, 240 },
        { 1500, 900, 2000, 600 },
        // Already at the nearest allowed size: the window stays, the stored size follows it.
        { 2000, 1200, 3840, 2160 },
        { 1000, 600, 400, 240 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + "x" + juce::String (c.storedHeight));
        // The log is shared by every editor in the loop, so it is cleared so each case counts only
        // its own calls.
        log.sizesSeen.clear();
        auto editor = open (c.openWidth, c.openHeight);

        plugin.editorWidth = c.storedWidth;
        plugin.editorHeight = c.storedHeight;
        plugin.sendChangeMessage();
        pumpMessages (200);

        ASSERT_EQ (log.sizesSeen.size(), 1u);
        const auto seen = log.sizesSeen[0];
        // The hook saw the final size, so nothing resized the window after the hook ran.
        EXPECT_EQ (seen, juce::Point<int> (editor->getWidth(), editor->getHeight()));
        EXPECT_TRUE (insideLimitsAtFiveToThree (seen.x, seen.y)) << seen.x << "x" << seen.y;
        // The out-of-range stored size is overwritten with the constrained size the window
        // actually has.
        EXPECT_EQ (plugin.editorWidth, seen.x);
        EXPECT_EQ (plugin.editorHeight, seen.y);
    }
}

TEST_F (ResizableEditorTest, NothingReachesAnEditorThatIsGone)
{
    auto editor = open (1000, 600);

    // A refresh posted while the editor was open, which then closes.
    editor->changeListenerCallback (&plugin);
    editor.reset();
    pumpMessages (200);

    // A restore after the editor has closed.
    plugin.editorWidth = 1500;
    plugin.editorHeight = 900;
    plugin.sendChangeMessage();
    pumpMessages (200);

    EXPECT_TRUE (log.sizesSeen.empty());
    // The stored width stays as the restore set it, since no editor is left to write it back.
    EXPECT_EQ (plugin.editorWidth, 1500);
}

TEST_F (ResizableEditorTest, AnyBroadcasterItListensToTriggersTheRefresh)
{
    auto editor = open (1000, 600);
    juce::ChangeBroadcaster other;
    // The refresh is not tied to the plug-in: any broadcaster the editor listens to triggers it.
    other.addChangeListener (editor.get());

    other.sendChangeMessage();
    pumpMessages (200);
    other.removeChangeListener (editor.get());

    EXPECT_EQ (log.sizesSeen.size(), 1u);
}
