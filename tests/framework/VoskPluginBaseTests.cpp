#include <gtest/gtest.h>

#include "processor/SombrelProcessor.h"

#include <cmath>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (std::optional<Set> input, std::optional<Set> output)
{
    juce::AudioProcessor::BusesLayout layout;
    if (input) layout.inputBuses.add (*input);
    if (output) layout.outputBuses.add (*output);
    return layout;
}

float clipOnly (float x)
{
    return vosk::OutputGuard().softClip (x);
}
} // namespace

TEST (VoskPluginBase, BusLayoutRule)
{
    const struct
    {
        std::optional<Set> input, output;
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { std::nullopt, Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::stereo(), std::nullopt, false },
    };

    SombrelProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted)
            << (c.input ? c.input->getDescription() : "none") << " -> " << (c.output ? c.output->getDescription() : "none");
}

TEST (VoskPluginBase, SoftClipCurve)
{
    const struct
    {
        float input, expected, tolerance;
    } cases[] = {
        { 0.5f, 0.5f, 0.0f },
        { 0.891f, 0.891f, 0.0f },
        { 0.9f, 0.9089f, 1.0e-4f },
        { 0.95f, 0.9795f, 1.0e-4f },
        { 1.0f, 0.9983f, 1.0e-4f },
        { 1.1f, 1.0004f, 1.0e-4f },
        { 2.0f, 1.0f, 0.0f },
        { -2.0f, -1.0f, 0.0f },
        { -0.95f, -0.9795f, 1.0e-4f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (clipOnly (c.input), c.expected, c.tolerance) << "input " << c.input;
}

TEST (VoskPluginBase, GuardBlocksDcAndGuardsOnlyTheChannelsItHas)
{
    SombrelProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // A constant 0.5 on a mono buffer decays toward zero through the DC blocker.
    juce::AudioBuffer<float> mono (1, 48000);
    mono.clear();
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, 0.5f);

    processor.applyOutputGuard (mono);
    EXPECT_NEAR (mono.getSample (0, 0), 0.5f, 1.0e-6f);
    EXPECT_LT (std::abs (mono.getSample (0, 47999)), 0.5f * std::exp (-47999.0f * 0.0005f) * 1.01f);
    EXPECT_FLOAT_EQ (processor.outputGuards[1].lastInput, 0.0f);
    EXPECT_FLOAT_EQ (processor.outputGuards[1].lastOutput, 0.0f);
}

TEST (VoskPluginBase, GuardSilencesNonFiniteSamplesAndRecovers)
{
    vosk::OutputGuard guard;
    EXPECT_FLOAT_EQ (guard.process (0.25f), 0.25f);
    EXPECT_EQ (guard.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);

    // The guard's memory was cleared with the bad sample, so the next one passes as if fresh.
    EXPECT_FLOAT_EQ (guard.process (0.25f), 0.25f);

    // An infinite sample is clipped to the ceiling rather than passed on.
    guard.reset();
    EXPECT_FLOAT_EQ (guard.process (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_TRUE (std::isfinite (guard.process (0.25f)));
}

// Stereo channels are guarded side by side; each must come out as if guarded alone, and a
// host that hands the same memory as both channels gets it guarded twice, in order.
TEST (VoskPluginBase, StereoGuardMatchesEachChannelGuardedAlone)
{
    constexpr int length = 1024;
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = 1.3f * std::sin (0.01f * (float) i) + 0.2f;
        right[(size_t) i] = 0.9f * std::cos (0.023f * (float) i) - 0.1f;
    }

    const auto guardedAlone = [] (std::vector<float> samples, int passes)
    {
        vosk::OutputGuard guard;
        for (int pass = 0; pass < passes; ++pass)
        {
            guard.reset();
            for (auto& x : samples)
                x = guard.process (x);
        }
        return samples;
    };

    SombrelProcessor processor;
    processor.prepareToPlay (48000.0, length);

    auto stereoLeft = left, stereoRight = right;
    float* stereo[] = { stereoLeft.data(), stereoRight.data() };
    juce::AudioBuffer<float> buffer (stereo, 2, length);
    processor.applyOutputGuard (buffer);
    EXPECT_EQ (stereoLeft, guardedAlone (left, 1));
    EXPECT_EQ (stereoRight, guardedAlone (right, 1));

    // One memory as both channels: the left guard's output runs through the right guard.
    processor.prepareToPlay (48000.0, length);
    auto shared = left;
    float* aliased[] = { shared.data(), shared.data() };
    juce::AudioBuffer<float> aliasedBuffer (aliased, 2, length);
    processor.applyOutputGuard (aliasedBuffer);
    EXPECT_EQ (shared, guardedAlone (left, 2));
}
