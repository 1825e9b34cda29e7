// A first start on a disk too full for the factory content: the plug-in keeps working with what
// went in, and its preset browser says once what did not.
#include "support/EditorHarness.h"
#include "support/ModalAlerts.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// HOME on the given folder for the life of the object.
class HomeAt
{
public:
    explicit HomeAt (const juce::File& folder)
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;

        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeAt() { setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};
} // namespace

TEST (FactoryInstallNotice, TheBrowserSaysOnceWhatAFullDiskKeptOutAndThePluginKeepsWorking)
{
    // Room for the folders and a few presets, not for the samples.
    testsupport::SmallFileSystem disk (300);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot().toStdString();

    const HomeAt home (disk.getFolder());
    testsupport::EditorHarness h;
    auto& manager = h.processor.getPresetManager();
    auto& browser = h.editor->getPresetBrowser();
    auto& bar = h.editor->getPresetBar();

    // What went in is listed and loads.
    ASSERT_FALSE (manager.presets.isEmpty());
    EXPECT_LT (manager.presets.size(), 48);
    EXPECT_TRUE (manager.applyPreset (manager.presets.getReference (0)));

    bar.browseButton.onClick();
    ASSERT_TRUE (browser.isVisible());
    const auto [title, text] = testsupport::takeAlertMessage();
    EXPECT_EQ (title, "Factory Content Incomplete");
    EXPECT_TRUE (text.contains ("Sombrel could not install ")) << text;
    EXPECT_TRUE (text.contains ("(No space left on device)")) << text;
    EXPECT_TRUE (text.contains ("  Samples/")) << text;
    EXPECT_TRUE (text.endsWith ("The next start will finish the install, once these files can be written.")) << text;

    // Closed and opened again: said once.
    browser.hideBrowser();
    bar.browseButton.onClick();
    testsupport::pumpMessages (50);
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (testsupport::modalAlert(), nullptr);

    // And it still makes sound: a plucked burst through the default strings.
    constexpr int blockSize = 256;
    h.processor.prepareToPlay (48000.0, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (5);
    float peak = 0.0f;
    bool finite = true;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();

        if (block == 0)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    audio.setSample (ch, i, random.nextFloat() - 0.5f);

        h.processor.processBlock (audio, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));

        peak = std::max (peak, audio.getMagnitude (0, blockSize));
    }

    h.processor.releaseResources();
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.0f);
    testsupport::closeAlerts();
}
