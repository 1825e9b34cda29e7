// The host state as a host handles it: saved and restored through the VST3 bundle.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "WavFiles.h"
#include "host/HostStateFraming.h"
#include "host/HostedSombrel.h"
#include "support/CraftedSampleFiles.h"
#include "support/PeakMemory.h"
#include "support/UnreadablePaths.h"
#include "support/TemporaryHome.h"

#include <cmath>

namespace
{
using namespace sombrel::host;
using hosttest::framedText;
using hosttest::hostStateFor;
using hosttest::loadPluginXml;
using hosttest::loadSombrel;
using hosttest::pluginXml;

// Every test here runs the plug-in at this rate and block size.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// 512 samples of full-scale noise, drawn separately for each channel, then 1536 silent samples.
// The fixed seed gives every call the same buffer.
juce::AudioBuffer<float> noiseBurst()
{
    juce::AudioBuffer<float> input (2, 2048);
    input.clear();
    juce::Random random (5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            input.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    return input;
}

// Stops at the first NaN or infinity in any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// 256 comma-separated values rising linearly from 0 to 1, each with three decimals; for example j
// = 128 gives "0.502".
juce::String rampCurveText()
{
    juce::StringArray points;

    for (int j = 0; j < 256; ++j)
        points.add (juce::String ((double) j / 255.0, 3));

    return points.joinIntoString (",");
}

// The plug-in's own state naming this sample and no loop points, so that the loop comes from the file.
std::unique_ptr<juce::XmlElement> stateNamingSample (juce::AudioPluginInstance& plugin, const juce::File& sample)
{
    // A null state is passed back unchanged; the callers assert on it.
    auto xml = pluginXml (plugin);

    if (xml != nullptr)
    {
        xml->setAttribute ("texSamplePath", sample.getFullPathName());
        xml->removeAttribute ("texLoopStart");
        xml->removeAttribute ("texLoopEnd");
    }

    return xml;
}
} // namespace

// Gives a first instance a ramp curve and random parameter values, moves its host state into a
// second instance, and checks that displayed values, stored values and the curve all match.
TEST (HostState, EveryParameterAndTheCurveReachAFreshInstance)
{
    auto first = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (first, nullptr);

    // A curve can only arrive through a state, so give the first instance one.
    auto xml = pluginXml (*first);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("MODCURVE"), nullptr);
    // The curve has no parameter, so it is set by editing the XML and loading that.
    xml->getChildByName ("MODCURVE")->setAttribute ("v", rampCurveText());
    loadPluginXml (*first, *xml);

    // A fixed seed gives the same values on every run; the bypass parameter is left as it is.
    juce::Random random (42);

    for (auto* p : first->getParameters())
        if (p != first->getBypassParameter())
            p->setValueNotifyingHost (random.nextFloat());

    auto second = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (second, nullptr);
    loadState (*second, saveState (*first));

    const auto& before = first->getParameters();
    const auto& after = second->getParameters();
    ASSERT_EQ (before.size(), after.size());

    // Parameters are compared by index, so both instances must list them in the same order.
    // Comparing the displayed text checks what a user would see.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i]->getCurrentValueAsText(), before[i]->getCurrentValueAsText()) << before[i]->getName (64);

    const auto firstXml = pluginXml (*first);
    const auto secondXml = pluginXml (*second);
    ASSERT_NE (firstXml, nullptr);
    ASSERT_NE (secondXml, nullptr);

    // Every PARAM the first instance stores must also be in the second, with the same stored
    // string.
    for (auto* param : firstXml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto* restored = secondXml->getChildByAttribute ("id", id);
        ASSERT_NE (restored, nullptr) << id;
        EXPECT_EQ (restored->getStringAttribute ("value"), param->getStringAttribute ("value")) << id;
    }

    ASSERT_NE (secondXml->getChildByName ("MODCURVE"), nullptr);
    EXPECT_EQ (secondXml->getChildByName ("MODCURVE")->getStringAttribute ("v"), rampCurveText());
}

TEST (HostState, ASamplePathThatLeadsToNoAudioFileRestoresAtOnceWithoutTheSample)
{
    const TemporaryHome home;
    const testsupport::StandardInputOnAPipe standardInputOnAPipe;

    for (const auto& c : testsupport::makeSamplePathCases (home.getFolder().getChildFile ("samples")))
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadSombrel (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto xml = stateNamingSample (*plugin, c.file);
        ASSERT_NE (xml, nullptr);
        const auto pathBefore = testsupport::describePath (c.file);

        // Times only the restore, so a restore that hangs on a bad path shows up as seconds.
        const auto seconds = testsupport::secondsTaken ("restoring a state naming " + c.name,
                                                        [&] { loadPluginXml (*plugin, *xml); });

        const auto restored = pluginXml (*plugin);
        ASSERT_NE (restored, nullptr);
        // The named path reads the same after the restore as before it.
        EXPECT_EQ (testsupport::describePath (c.file), pathBefore);

        // An audio file loads whole, so the loop ends at the file's length in frames at 48000.
        if (c.isAudio)
        {
            // The whole sample, its loop the whole length.
            EXPECT_LT (seconds, 10.0); // for a hang
            EXPECT_EQ (restored->getStringAttribute ("texSamplePath"), c.file.getFullPathName());
            EXPECT_EQ (restored->getIntAttribute ("texLoopEnd"), testsupport::longSampleSeconds * 48000);
        }
        else
        {
            // Kept as missing, to be tried again when the project is next opened.
            EXPECT_LT (seconds, 10.0); // for a hang: milliseconds are expected
            EXPECT_EQ (restored->getStringAttribute ("texSamplePath"), c.file.getFullPathName());
        }
    }
}

namespace
{
// One second at 48000 samples per second.
constexpr int toneFrames = 48000;

// One second of a steady tone, with no loop of its own.
juce::File writeTone (const juce::File& file)
{
    // A 0.5-peak 480 Hz sine. The parent folder is created first because callers name nested paths
    // such as D/pad.wav.
    juce::AudioBuffer<float> audio (1, toneFrames);

    for (int i = 0; i < toneFrames; ++i)
        audio.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 480.0 * i / sampleRate));

    juce::String error;
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (writeWavFile (file, audio, sampleRate, error)) << error;
    return file;
}

// How long the texture sounds after a burst of noise: one trigger voice plays the sample's
// loop once, its envelope held far longer. The strings, delay and reverb are off, so once
// the burst has passed only the texture sounds.
double secondsOfTextureAfterABurst (juce::AudioPluginInstance& plugin)
{
    const std::pair<const char*, const char*> settings[] = {
        { "textureOn", "On" }, { "texMode", "Trigger" }, { "stringsOn", "Off" }, { "dryWet", "100" },
        { "texDryWet", "100" }, { "reverbMix", "0" }, { "delayMix", "0" }, { "texAttack", "0.1" },
        { "texHold", "500" }, { "texDecay", "2000" },
    };

    for (const auto& [id, text] : settings)
    {
        juce::String error;
        EXPECT_TRUE (setParameterFromText (plugin, id, text, error)) << id << ": " << error;
    }

    // The burst starts at 0.1 s and lasts 20 ms. Noise is drawn for each channel in turn, so the
    // channels differ.
    constexpr int burstStart = 4800, burstLength = 960; // at 0.1 s, 20 ms
    juce::AudioBuffer<float> input (2, 2 * toneFrames);
    input.clear();
    juce::Random random (11);

    for (int i = burstStart; i < burstStart + burstLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto output = renderThrough (plugin, input, sampleRate, blockSize);
    // Starting at burstStart makes a silent texture read 0 seconds. If the last sample above the
    // threshold is 19200, the result is (19200 - 4800) / 48000 = 0.3 s.
    int lastHeard = burstStart;

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (std::abs (output.getSample (ch, i)) > 1.0e-3f) // -60 dBFS
                lastHeard = std::max (lastHeard, i);

    return (lastHeard - burstStart) / sampleRate;
}
} // namespace

TEST (HostState, AProjectSavedWhileItsSampleIsMissingGetsItBackWithItsLoop)
{
    // A project naming D/pad.wav and its loop is opened and saved twice while D is not
    // connected; D comes back, and the project plays the sample and its loop again.
    const TemporaryHome home;
    const auto sample = writeTone (home.getFolder().getChildFile ("D/pad.wav"));
    const auto away = home.getFolder().getChildFile ("away.wav");
    // Moving the file keeps its audio for later while its path names nothing.
    ASSERT_TRUE (sample.moveFileTo (away));

    // 12000 frames at 48000 is 0.25 s.
    constexpr int loopStart = 12000, loopEnd = 24000; // a quarter of a second

    auto opened = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (opened, nullptr);
    auto xml = pluginXml (*opened);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("texSamplePath", sample.getFullPathName());
    xml->setAttribute ("texLoopStart", loopStart);
    xml->setAttribute ("texLoopEnd", loopEnd);
    loadPluginXml (*opened, *xml);
    auto saved = saveState (*opened);

    auto openedAgain = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (openedAgain, nullptr);
    loadState (*openedAgain, saved);
    // With the sample missing nothing passes the threshold after the burst, so the time is exactly
    // 0.
    EXPECT_EQ (secondsOfTextureAfterABurst (*openedAgain), 0.0); // nothing to play meanwhile
    saved = saveState (*openedAgain);

    // A state saved by an instance that never found the file must still carry its path and loop
    // points.
    const auto whileMissing = readPluginXml (saved);
    ASSERT_NE (whileMissing, nullptr);
    EXPECT_EQ (whileMissing->getStringAttribute ("texSamplePath"), sample.getFullPathName());
    EXPECT_EQ (whileMissing->getIntAttribute ("texLoopStart"), loopStart);
    EXPECT_EQ (whileMissing->getIntAttribute ("texLoopEnd"), loopEnd);

    ASSERT_TRUE (away.moveFileTo (sample));
    auto reopened = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (reopened, nullptr);
    loadState (*reopened, saved);

    const auto restored = pluginXml (*reopened);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("texSamplePath"), sample.getFullPathName());
    EXPECT_EQ (restored->getIntAttribute ("texLoopStart"), loopStart);
    EXPECT_EQ (restored->getIntAttribute ("texLoopEnd"), loopEnd);

    // The loop, a quarter of a second, not the whole second the file holds: the texture
    // sounds for the loop plus what the burst and the onset's detection take (about 50 ms;
    // the whole file sounds 1.04 s).
    const auto seconds = secondsOfTextureAfterABurst (*reopened);
    // The time must fall between 0.25 s and 0.35 s; the whole one-second file would exceed that.
    const auto loopSeconds = (loopEnd - loopStart) / sampleRate;
    EXPECT_GT (seconds, loopSeconds);
    EXPECT_LT (seconds, loopSeconds + 0.1);
}

TEST (HostState, AMissingSampleIsForgottenWhenAnotherStateClearsOrReplacesIt)
{
    const TemporaryHome home;
    const auto other = writeTone (home.getFolder().getChildFile ("other.wav"));
    const auto missing = home.getFolder().getChildFile ("D/pad.wav");

    struct Case { const char* name; juce::String nextPath; };
    const Case cases[] = {
        { "a state without a sample", {} },
        { "a state naming another sample", other.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadSombrel (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        auto xml = pluginXml (*plugin);
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("texSamplePath", missing.getFullPathName());
        xml->setAttribute ("texLoopStart", 100);
        xml->setAttribute ("texLoopEnd", 200);
        loadPluginXml (*plugin, *xml);

        // The first case drops the path; the second names a file that exists.
        if (c.nextPath.isEmpty())
            xml->removeAttribute ("texSamplePath");
        else
            xml->setAttribute ("texSamplePath", c.nextPath);

        // With the loop points removed, the 100/200 of the missing sample must not survive.
        // other.wav loops its whole length, 0 to 48000, and no sample reads 0 and 0.
        xml->removeAttribute ("texLoopStart");
        xml->removeAttribute ("texLoopEnd");
        loadPluginXml (*plugin, *xml);

        const auto saved = pluginXml (*plugin);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("texSamplePath"), c.nextPath);
        EXPECT_EQ (saved->getIntAttribute ("texLoopStart"), 0);
        EXPECT_EQ (saved->getIntAttribute ("texLoopEnd"), c.nextPath.isEmpty() ? 0 : toneFrames);
    }
}

TEST (HostState, ASampleThatHeldTheRestoreForSecondsRestoresAtOnce)
{
    const TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("samples");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    struct Case { const char* name; juce::File file; int loopStart, loopEnd; };
    const Case cases[] = {
        // The loop the whole sample, as for any file without loop points.
        { "an Ogg Vorbis and a 50 MB zero tail", testfiles::oggVorbisWithZeroTail (folder.getChildFile ("tail.ogg"), 50LL << 20),
          0, testfiles::craftedFrames },
        { "an AIFF and 64 full MARK chunks", testfiles::aiffWithMarkChunks (folder.getChildFile ("marks.aif"), 64, true), 100, 4000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadSombrel (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto xml = stateNamingSample (*plugin, c.file);
        ASSERT_NE (xml, nullptr);

        double seconds = 0.0;
        // The memory peak may be unavailable; then only the time is checked.
        const auto peakMiB = testsupport::peakMiBAbove ([&]
        {
            seconds = testsupport::secondsTaken (juce::String ("restoring a state naming ") + c.name,
                                                 [&] { loadPluginXml (*plugin, *xml); });
        });

        EXPECT_LT (seconds, 10.0); // milliseconds are expected; this allows for a loaded machine
        if (peakMiB.has_value())
        {
            // The whole restore must stay under 64 MiB even with a 50 MB zero tail in the file.
            EXPECT_LT (*peakMiB, 64.0);
        }

        const auto restored = pluginXml (*plugin);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getStringAttribute ("texSamplePath"), c.file.getFullPathName());
        EXPECT_EQ (restored->getIntAttribute ("texLoopStart"), c.loopStart);
        EXPECT_EQ (restored->getIntAttribute ("texLoopEnd"), c.loopEnd);
    }
}

// Files that crashed the host or were cut short: a state naming one restores at once, with
// the sample refused or loaded whole, and the plug-in plays on.
TEST (HostState, ASampleThatCrashedOrWasCutShortRestoresRefusedOrWholeAndThePluginPlays)
{
    using namespace testfiles;
    const TemporaryHome home;
    const auto folder = home.getFolder().getChildFile ("samples");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto stereo = encodedOggVorbis (2, sampleRate, 2 * (int) sampleRate);
    const auto tenSeconds = encodedOggVorbis (2, sampleRate, 10 * (int) sampleRate, 0);

    // A range of 0 to 0 means refused. getIntAttribute defaults to 0, so a refused sample passes
    // with or without the attribute.
    struct Case { const char* name; juce::File file; int minLoopEnd, maxLoopEnd; }; // 0, 0: refused
    const Case cases[] = {
        { "a chain whose second link is mono", write (folder, "drop.ogg", joined (stereo, encodedOggVorbis (1, sampleRate, (int) sampleRate))), 0, 0 },
        { "a chain whose second link runs at 22050 Hz", write (folder, "rate.ogg", joined (stereo, encodedOggVorbis (2, 22050.0, 22050))), 0, 0 },
        // JUCE's writer ends each stream on a whole block: a few hundred frames more.
        { "a chain of two stereo links", write (folder, "chain.ogg", joined (stereo, stereo)), 4 * (int) sampleRate, 4 * (int) sampleRate + 2048 },
        { "ten seconds with a page's marker flipped", write (folder, "flipped.ogg", oggWithFlippedMarker (tenSeconds, 0.5)),
          7 * (int) sampleRate, 10 * (int) sampleRate - 1 },
        { "a FLAC not saying its length", write (folder, "unknown.flac", flacOfUnknownLength (1, sampleRate, 30 * (int) sampleRate)),
          30 * (int) sampleRate, 30 * (int) sampleRate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadSombrel (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto xml = stateNamingSample (*plugin, c.file);
        ASSERT_NE (xml, nullptr);
        const auto seconds = testsupport::secondsTaken (juce::String ("restoring a state naming ") + c.name,
                                                        [&] { loadPluginXml (*plugin, *xml); });
        EXPECT_LT (seconds, 10.0);

        const auto restored = pluginXml (*plugin);
        ASSERT_NE (restored, nullptr);
        EXPECT_GE (restored->getIntAttribute ("texLoopEnd", 0), c.minLoopEnd);
        EXPECT_LE (restored->getIntAttribute ("texLoopEnd", 0), c.maxLoopEnd);

        const auto output = renderThrough (*plugin, noiseBurst(), sampleRate, blockSize);
        EXPECT_TRUE (allFinite (output));
        // After the restore, a noise burst still brings output above 0.01 in the first channel.
        EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
    }
}

TEST (HostState, RandomBlobsLeaveItWorking)
{
    auto plugin = loadSombrel (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    const auto valid = pluginXml (*plugin);
    ASSERT_NE (valid, nullptr);
    const auto validText = valid->toString();
    // Stored values a parser may misread: non-numbers, infinities, out-of-range and subnormal
    // numbers, hexadecimal and empty text.
    const char* oddValues[] = { "nan", "-nan", "inf", "-inf", "1e40", "-1e40", "abc", "", "0x10", "1e-45" };

    // A fixed seed gives the same 2000 blobs on every run.
    juce::Random random (2026);
    constexpr int numBlobs = 2000;
    int blobsThatChangedSomething = 0;
    juce::Array<float> lastValues;

    // Each blob is compared with the values the one before it left, so changed counts blobs that
    // moved any parameter.
    for (auto* p : plugin->getParameters())
        lastValues.add (p->getValue());

    for (int i = 0; i < numBlobs; ++i)
    {
        juce::MemoryBlock blob;

        // The four kinds take turns, 500 blobs each.
        switch (i % 4)
        {
            case 0: // bytes from nowhere
                // Sizes run from 0 to 599 bytes, so an empty blob can occur.
                blob.setSize ((size_t) random.nextInt (600));
                random.fillBitsRandomly (blob.getData(), blob.getSize());
                break;

            case 1: // a well-formed host wrapper around random component bytes
            {
                juce::MemoryBlock component ((size_t) random.nextInt (600));
                random.fillBitsRandomly (component.getData(), component.getSize());
                blob = hostStateFor (component);
                break;
            }

            case 2: // the plug-in's own state with characters overwritten or cut short
            {
                auto text = validText;

                // Up to 19 characters are replaced with printable ASCII from 32 to 126, and half
                // the time the text is also cut short.
                for (int k = random.nextInt (20); --k >= 0;)
                {
                    const auto at = random.nextInt (text.length());
                    text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (95)))
                           + text.substring (at + 1);
                }

                if (random.nextBool())
                    text = text.substring (0, random.nextInt (text.length()));

                blob = hostStateFor (framedText (text));
                break;
            }

            default: // well-formed, with odd stored values
            {
                juce::XmlElement xml (*valid);

                for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                    if (random.nextInt (4) == 0)
                        param->setAttribute ("value", oddValues[random.nextInt ((int) std::size (oddValues))]);

                xml.setAttribute ("editorWidth", oddValues[random.nextInt ((int) std::size (oddValues))]);
                xml.getChildByName ("MODCURVE")->setAttribute ("v", oddValues[random.nextInt ((int) std::size (oddValues))]);
                blob = hostStateFor (framedText (xml.toString()));
                break;
            }
        }

        loadState (*plugin, blob);
        bool changed = false;

        for (int k = 0; k < plugin->getParameters().size(); ++k)
        {
            auto* p = plugin->getParameters()[k];
            const auto value = p->getValue();
            changed = changed || value != lastValues[k];
            lastValues.set (k, value);
            // Every parameter must stay finite and within 0 to 1; the ASSERT stops the test at the
            // first blob that breaks this.
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << "blob " << i << ": " << p->getName (64) << " = " << value;
        }

        blobsThatChangedSomething += changed ? 1 : 0;

        // Renders after blobs 0, 250, and so on up to 1750: eight renders in all.
        if (i % 250 == 0)
            ASSERT_TRUE (allFinite (renderThrough (*plugin, noiseBurst(), sampleRate, blockSize))) << "blob " << i;
    }

    // The blobs did reach the plug-in: the well-formed ones with odd values move parameters.
    EXPECT_GT (blobsThatChangedSomething, numBlobs / 8);

    // Still saves, restores and plays.
    loadPluginXml (*plugin, *valid);
    // After a valid state is loaded again, the plug-in plays finite audio and its state still
    // reads back as XML.
    const auto output = renderThrough (*plugin, noiseBurst(), sampleRate, blockSize);
    EXPECT_TRUE (allFinite (output));
    ASSERT_NE (pluginXml (*plugin), nullptr);
}
