// Sombrel's editor opened by a host: the built VST3 bundle's view in a window on the X
// desktop, sized by the host and the stored state, read back as the X server shows it.
#include <gtest/gtest.h>

#include <iostream>

#include "PluginHost.h"
#include "PluginWindow.h"
#include "host/HostedSombrel.h"
#include "support/MessagePump.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <thread>

namespace
{
using namespace sombrel::host;
using hosttest::loadSombrel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The ribbon strips are saturated warm or teal; the editor's ground is near-black and grey.
bool isRibbonTint (juce::Colour c)
{
    const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return juce::jmax (r, g, b) > 110 && juce::jmax (r, g, b) - juce::jmin (r, g, b) > 60;
}

int ribbonPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isRibbonTint (image.getPixelAt (x, y)))
                ++count;

    return count;
}

// Where the embedded layout puts the decay knob, in fractions of the window.
juce::Rectangle<int> decayKnobArea (juce::Rectangle<int> editor)
{
    return juce::Rectangle<float> (0.8642f, 0.1194f, 0.1007f, 0.0372f)
        .transformedBy (juce::AffineTransform::scale ((float) editor.getWidth(), (float) editor.getHeight()))
        .toNearestInt();
}

// The 256 points of a MODCURVE element under this element.
std::vector<float> curveIn (const juce::XmlElement& xml)
{
    std::vector<float> points;

    if (const auto* curve = xml.getChildByName ("MODCURVE"))
        for (const auto& token : juce::StringArray::fromTokens (curve->getStringAttribute ("v"), ",", ""))
            points.push_back (token.getFloatValue());

    return points;
}

std::vector<float> stateCurve (juce::AudioPluginInstance& plugin)
{
    const auto xml = readPluginXml (saveState (plugin));
    return xml != nullptr ? curveIn (*xml) : std::vector<float>();
}

juce::String currentPresetOf (juce::AudioPluginInstance& plugin)
{
    const auto xml = readPluginXml (saveState (plugin));
    return xml != nullptr ? xml->getStringAttribute ("currentPreset") : juce::String();
}

std::vector<float> presetFileCurve (const juce::String& name)
{
    const auto root = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Fennmarrow/Sombrel/Presets");

    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, name + ".xml"))
        if (const auto xml = juce::XmlDocument::parse (file))
            return curveIn (*xml);

    return {};
}

// Points of two curves that lie within the curves' three stored decimals and a stroke's smoothing.
int pointsAlike (const std::vector<float>& a, const std::vector<float>& b)
{
    int alike = 0;

    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs (a[i] - b[i]) < 0.02f)
            ++alike;

    return alike;
}

// A point of the editor at 1000 x 600 given in fractions of the window.
juce::Point<int> at (float x, float y)
{
    return { juce::roundToInt (x * 1000.0f), juce::roundToInt (y * 600.0f) };
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// CPU time over wall time while the host's message loop runs, as shares of one core: the
// host process's as a whole, and its message thread's, where a hosted editor does all of
// its own work (its timers' callbacks and its paints). With no audio running, that is what
// the open editor costs the host. Other work on a shared machine only ever adds to it (it
// steals caches and makes each switch between threads dearer): the figure is the least of
// three windows of the given length.
struct CoreShare
{
    double process = 0.0, messageThread = 0.0;
};

CoreShare coreShareWhilePumping (int milliseconds)
{
    CoreShare least { 1.0e9, 1.0e9 };

    for (int window = 0; window < 3; ++window)
    {
        const auto process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto thread = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        const auto wall = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (milliseconds);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - wall) / 1000.0;
        least.process = std::min (least.process, (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process) / seconds);
        least.messageThread = std::min (least.messageThread, (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread) / seconds);
    }

    return least;
}

struct HostedEditor : ::testing::Test
{
    void SetUp() override
    {
        if (! prepareDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";
    }
};

// Another thread runs the plug-in's audio for as long as the object lives, as a host's
// audio thread does.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p)
        : plugin (p)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);

            while (! stop)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.2f);

                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        plugin.releaseResources();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST_F (HostedEditor, OpensAtTheStoredSizeWithinItsLimits)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto fresh = saveState (*plugin);

    const struct
    {
        int storedWidth, storedHeight, width, height;
    } cases[] = {
        { 1500, 900, 1500, 900 },
        { 3840, 2160, 2000, 1200 },
    };

    for (const auto& c : cases)
    {
        loadState (*plugin, stateWithEditorSize (fresh, c.storedWidth, c.storedHeight));
        PluginWindow window (*plugin);
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (window.waitUntilPainted());
        EXPECT_EQ (window.getEditorBounds().getWidth(), c.width) << c.storedWidth;
        EXPECT_EQ (window.getEditorBounds().getHeight(), c.height) << c.storedWidth;
        EXPECT_EQ (window.capture().getWidth(), c.width);
    }

    // Not 5:3: the nearest size the plug-in allows, within a pixel's rounding of 5:3.
    loadState (*plugin, stateWithEditorSize (fresh, 1000, 1000));
    PluginWindow window (*plugin);
    const auto size = window.getEditorBounds();
    EXPECT_LE (std::abs (3 * size.getWidth() - 5 * size.getHeight()), 3) << size.toString();
    EXPECT_GE (size.getWidth(), 1000);
    EXPECT_LE (size.getWidth(), 2000);
}

TEST_F (HostedEditor, HostResizesAndRestoresResizeTheWindow)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto fresh = saveState (*plugin);

    PluginWindow window (*plugin);
    ASSERT_TRUE (window.waitUntilPainted());
    EXPECT_EQ (window.getEditorBounds().getWidth(), 1000);

    window.requestSize (3000, 3000);
    EXPECT_EQ (window.getEditorBounds().getWidth(), 2000);
    EXPECT_EQ (window.getEditorBounds().getHeight(), 1200);

    window.requestSize (1200, 720);
    EXPECT_EQ (window.getEditorBounds().getWidth(), 1200);

    // A restore with another size while the editor is open: the plug-in asks the host to
    // resize, and the host window follows.
    loadState (*plugin, stateWithEditorSize (fresh, 1500, 900));
    pumpMessages (300);
    EXPECT_EQ (window.getEditorBounds().getWidth(), 1500);
    EXPECT_EQ (window.getEditorBounds().getHeight(), 900);
    ASSERT_TRUE (window.waitUntilPainted());
    EXPECT_EQ (window.capture().getWidth(), 1500);
    EXPECT_GT (ribbonPixels (window.capture(), decayKnobArea (window.getEditorBounds())), 20);
}

TEST_F (HostedEditor, OpensAndClosesWhileAudioRuns)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);

    auto* decay = findParameter (*plugin, "decay");
    ASSERT_NE (decay, nullptr);

    for (int i = 0; i < 20; ++i)
    {
        PluginWindow window (*plugin);
        ASSERT_TRUE (window.isOpen());
        pumpMessages (i % 5 == 0 ? 200 : 30);

        // The editor goes while the change it has just heard of is still on its way.
        if (i == 10)
            decay->setValueNotifyingHost (0.9f);
    }

    pumpMessages (100);
    EXPECT_GT (audio.blocks.load(), 20);
}

TEST_F (HostedEditor, TwoInstancesOneClosedWhileTheOtherPaints)
{
    auto first = loadSombrel (sampleRate, blockSize);
    auto second = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    AudioThread audio (*second);

    auto survivor = std::make_unique<PluginWindow> (*second);
    {
        PluginWindow closing (*first);
        ASSERT_TRUE (closing.waitUntilPainted());
        pumpMessages (100);
    }

    // The survivor repaints for a second: its knobs' strips are still there to draw.
    auto* width = findParameter (*second, "width");
    ASSERT_NE (width, nullptr);
    const auto end = juce::Time::getMillisecondCounter() + 1000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        width->setValueNotifyingHost (juce::Random::getSystemRandom().nextFloat());
        pumpMessages (40);
    }

    ASSERT_TRUE (survivor->waitUntilPainted());
    EXPECT_GT (ribbonPixels (survivor->capture(), decayKnobArea (survivor->getEditorBounds())), 20);
}

TEST_F (HostedEditor, TheCurveEditorFollowsEveryPresetLoadAndAClickEditsOnlyNearIt)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    // A flat curve, and the last factory preset as the current one, so that ">" wraps round
    // to the first, "Akebono Mist". Some factory presets carry no curve and keep the one
    // before; the browser's rows 3 and 4 of "Factory", "Black Tide" and "Cathedral of
    // Texture", carry a drift and a triangle.
    auto flatXml = readPluginXml (saveState (*plugin));
    ASSERT_NE (flatXml, nullptr);
    flatXml->setAttribute ("currentPreset", "Whole Tone Wraith");
    juce::StringArray flatPoints;
    for (int i = 0; i < 256; ++i)
        flatPoints.add ("0.5");
    flatXml->getChildByName ("MODCURVE")->setAttribute ("v", flatPoints.joinIntoString (","));
    const auto flatState = withPluginXml (saveState (*plugin), *flatXml);
    const std::vector<float> flat (256, 0.5f);

    PluginWindow window (*plugin);
    ASSERT_TRUE (window.waitUntilPainted());
    ASSERT_EQ (window.getEditorBounds().getWidth(), 1000);

    const auto modulatorTab = at (0.2905f + 0.0784f / 2.0f, 0.6757f + 0.0327f / 2.0f);
    const auto nextButton = at (0.309f + 0.463f * (0.7603f + 0.0648f / 2.0f), 0.0267f + 0.05f / 2.0f);
    const auto browseButton = at (0.309f + 0.463f * (0.946f + 0.054f / 2.0f), 0.0267f + 0.05f * (0.1f + 0.834f / 2.0f));
    // The browser covers the window; at 1000 x 600 its preset rows are 31 pixels from y = 75,
    // its load button is the first of the right column's row and its close "X" is top right.
    const auto presetRow = [] (int row) { return juce::Point<int> (750, 75 + 31 * row + 15); };
    const juce::Point<int> browserLoad { 554, 529 }, browserClose { 982, 22 };
    const juce::Point<int> onTheCurve { 500, 500 };

    ASSERT_TRUE (window.clickAt (modulatorTab));

    struct Step
    {
        const char* path;
        std::function<void()> load;
        const char* preset; // null for the flat curve
    };

    const Step steps[] = {
        { "host restore of a flat curve", [&] { loadState (*plugin, flatState); }, nullptr },
        { "\">\" in the preset bar", [&] { window.clickAt (nextButton); }, "Akebono Mist" },
        { "double click in the browser",
          [&] { window.clickAt (browseButton); pumpMessages (200); window.doubleClickAt (presetRow (3)); window.clickAt (browserClose); },
          "Black Tide" },
        { "the browser's load button",
          [&] { window.clickAt (browseButton); pumpMessages (200); window.clickAt (presetRow (4)); window.clickAt (browserLoad); window.clickAt (browserClose); },
          "Cathedral of Texture" },
        { "host restore of a flat curve again", [&] { loadState (*plugin, flatState); }, nullptr },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.path);
        const auto before = stateCurve (*plugin);
        const auto loaded = step.preset != nullptr ? presetFileCurve (step.preset) : flat;
        ASSERT_EQ (loaded.size(), 256u);
        step.load();

        // The plug-in takes clicks and loads through its own posted messages, which a busy
        // machine delivers late: wait for the load, then give its editor time to follow.
        testsupport::pumpUntil ([&]
                                { return (step.preset == nullptr || currentPresetOf (*plugin) == step.preset)
                                         && pointsAlike (stateCurve (*plugin), loaded) == 256; });
        pumpMessages (300);

        if (step.preset != nullptr)
            ASSERT_EQ (currentPresetOf (*plugin), step.preset);

        ASSERT_EQ (pointsAlike (stateCurve (*plugin), loaded), 256);
        // Each load brings a curve unlike the one before it, or the check below proves nothing.
        ASSERT_LT (pointsAlike (before, loaded), 200);

        // One click on the curve: the canvas sends its own copy back, which must be the one loaded.
        const auto beforeClick = stateCurve (*plugin);
        ASSERT_TRUE (window.clickAt (onTheCurve));
        testsupport::pumpUntil ([&] { return stateCurve (*plugin) != beforeClick; });
        pumpMessages (100);
        const auto edited = stateCurve (*plugin);
        EXPECT_GE (pointsAlike (edited, loaded), 250);
        EXPECT_NE (edited, loaded) << "the click reached no curve";
    }
}

// A host that hides its window (or minimises it) does not close the plug-in's view; the view
// then stops all its periodic work, and moves again as soon as the window shows.
TEST_F (HostedEditor, AHiddenWindowCostsTheHostNothingAndMovesAgainWhenShown)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    pumpMessages (200);
    const auto closed = coreShareWhilePumping (600);
    PluginWindow window (*plugin);
    ASSERT_TRUE (window.waitUntilPainted());

    const auto shown = coreShareWhilePumping (600);
    window.setShown (false);
    pumpMessages (500); // a window found in sight is believed for 0.2 s
    const auto hidden = coreShareWhilePumping (600);
    std::cout << "host process, share of one core: no editor " << closed.process << ", shown " << shown.process
              << ", hidden " << hidden.process << "; its message thread: " << closed.messageThread << ", "
              << shown.messageThread << ", " << hidden.messageThread << std::endl;

    // What stays is JUCE's own upkeep of an open window (its timer and vertical-blank
    // threads, in host and plug-in alike), a few per cent on a busy machine at most; the
    // editor's own work, on the message thread, has stopped.
    EXPECT_LT (hidden.process, closed.process + 0.04);
    EXPECT_LT (hidden.messageThread, shown.messageThread / 3.0);

    // Shown again: the background turns, so two captures a moment apart differ.
    window.setShown (true);
    ASSERT_TRUE (window.waitUntilPainted());
    const auto before = window.capture();
    pumpMessages (300);
    const auto after = window.capture();
    ASSERT_EQ (before.getBounds(), after.getBounds());

    int changed = 0;
    for (int y = 0; y < before.getHeight(); y += 3)
        for (int x = 0; x < before.getWidth(); x += 3)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 100);
}
