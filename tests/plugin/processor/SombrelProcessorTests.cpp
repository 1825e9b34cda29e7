/*
 * Tests SombrelProcessor directly: its fixed identity, buses and editor size, how the reported
 * tail length depends on the decay and reverb parameters, and that NaN or infinite input never
 * reaches the output while signal keeps flowing.
 */
#include <gtest/gtest.h>

#include "processor/SombrelProcessor.h"

namespace
{
// Takes a value in the parameter's own units and converts it to the normalised 0..1 range before
// setting it.
void setRaw (SombrelProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (SombrelProcessor, Identity)
{
    SombrelProcessor processor;
    EXPECT_EQ (processor.getName(), "Sombrel");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.editorWidth, 1000);
    EXPECT_EQ (processor.editorHeight, 600);
}

TEST (SombrelProcessor, TailFollowsDecayAndAudibleReverb)
{
    // Only the decay counts at a reverb mix of 0.001 or less (4 s); from 0.002 the reverb decay
    // adds on, so 4 + 8 = 12 and 20 + 60 = 80.
    const struct
    {
        float decay, reverbMix, reverbDecay;
        double expected;
    } cases[] = {
        { 4.0f, 0.0f, 8.0f, 4.0 },
        { 4.0f, 0.001f, 8.0f, 4.0 },
        { 4.0f, 0.002f, 8.0f, 12.0 },
        { 20.0f, 1.0f, 60.0f, 80.0 },
    };

    SombrelProcessor processor;

    // All three parameters are set in every case, so values from the case before carry nothing
    // over.
    for (const auto& c : cases)
    {
        setRaw (processor, "decay", c.decay);
        setRaw (processor, "reverbMix", c.reverbMix);
        setRaw (processor, "reverbDecay", c.reverbDecay);
        EXPECT_NEAR (processor.getTailLengthSeconds(), c.expected, 1.0e-4) << "reverbMix " << c.reverbMix;
    }
}

TEST (SombrelProcessor, NonFiniteInputNeverReachesTheOutput)
{
    SombrelProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (block * 64 + i)));

        // The bad samples arrive in block 3 only; the sixteen blocks after it check that the
        // processor recovers instead of staying silent or poisoned.
        if (block == 3)
        {
            buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
            buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
        }

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
    }

    // The channel still carries signal after the bad samples.
    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.01f);
    EXPECT_GT (buffer.getMagnitude (1, 0, 64), 0.01f);
}
