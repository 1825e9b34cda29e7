#include "framework/files/writing/VoskWriting.h"
#include "support/FileSizeCap.h"
#include "support/RawTree.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
void writeBytes (const juce::File& file, int count, char byte)
{
    file.getParentDirectory().createDirectory();
    const std::string bytes ((size_t) count, byte);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}
} // namespace

// A copy that fails half-way takes away what it made: no new file and no new folder is left in
// the target, so that nothing there looks like a finished copy.
TEST (VoskTreeCopy, ACopyThatFailsHalfWayRemovesWhatItMade)
{
    TemporaryHome home;
    const auto source = home.getFolder().getChildFile ("source");
    const auto target = home.getFolder().getChildFile ("target");
    writeBytes (source.getChildFile ("a.txt"), 10, 'a');
    writeBytes (source.getChildFile ("b/c/big.bin"), 64 * 1024, 'b');
    writeBytes (source.getChildFile ("z.txt"), 10, 'z');
    writeBytes (target.getChildFile ("kept.txt"), 10, 'k');
    const auto targetBefore = rawtree::snapshot (target);

    vosk::TreeCopy copy (source, target);
    ASSERT_TRUE (copy.getBlocking().isEmpty());
    EXPECT_EQ (copy.getNumFiles(), 3);

    juce::Result copied = juce::Result::ok();

    {
        // The large file finds the disk full, after a.txt and the folders b and b/c were made.
        const testsupport::FileSizeCap cap (16 * 1024);
        copied = copy.copy();
    }

    EXPECT_TRUE (copied.failed());
    EXPECT_TRUE (copied.getErrorMessage().contains ("big.bin could not be written")) << copied.getErrorMessage();
    EXPECT_EQ (rawtree::differences (rawtree::snapshot (target), targetBefore), juce::String());

    // Into a target that is not there yet: the target itself goes too, and its parents.
    const auto deeper = home.getFolder().getChildFile ("new/deeper/target");
    vosk::TreeCopy intoNew (source, deeper);

    {
        const testsupport::FileSizeCap cap (16 * 1024);
        EXPECT_TRUE (intoNew.copy().failed());
    }

    EXPECT_FALSE (home.getFolder().getChildFile ("new").exists());
}
