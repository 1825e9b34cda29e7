// What a host does all the time: the audio thread runs blocks while the message thread
// automates parameters, saves and restores the state, loads presets and redraws the curve.
// Run under ThreadSanitizer to check the hand-over between the two threads.
#include "support/ProcessorHarness.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (SombrelConcurrency, AudioKeepsRunningWhileTheMessageThreadChangesEverything)
{
    TemporaryHome home;
    testsupport::ProcessorHarness h;
    auto& processor = *h.processor;

    h.set ("reverbMix", 0.3f);
    h.set ("delayMix", 0.3f);
    h.set ("noteFollow", 60.0f);
    h.set ("modDest", 2.0f);
    h.set ("modAmount", 0.5f);
    h.set ("modSync", 0.0f);

    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (ch, i, i < 8 ? random.nextFloat() - 0.5f : 0.0f);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite = false;

            ++blocks;
        }
    });

    auto& presets = processor.getPresetManager().presets;
    ASSERT_FALSE (presets.isEmpty());

    vosk::CurveData curve;
    juce::Random random (11);

    for (int round = 0; round < 60; ++round)
    {
        h.set ("rootNote", (float) (36 + round % 24));
        h.set ("material", (float) (round % 7));
        h.set ("density", (float) (1 + round % 24));
        h.set ("tuningSet", (float) (round % 21));

        for (auto& point : curve.points)
            point = random.nextFloat();
        processor.setModCurve (curve);

        if (round % 3 == 0)
            processor.setStateInformation (savedState.getData(), (int) savedState.getSize());

        if (round % 5 == 1)
            processor.getPresetManager().applyPreset (presets.getReference (round % presets.size()));

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        // Posted calls (the loading flag) run as they would between host callbacks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 60);
    EXPECT_TRUE (allFinite.load());
}
