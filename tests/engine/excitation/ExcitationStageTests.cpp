#include "engine/excitation/ExcitationStage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// Stands in for the strings: records what it is fed and returns a fixed output, or its input.
struct RecordingBank
{
    // Every sample pair the stage feeds in is appended, so a test can read the whole feed after
    // render.
    std::vector<float> fedLeft, fedRight;
    // When true the bank returns its input; when false it returns constantOut, so the wet output
    // shows only the stage's own scaling and ducking.
    bool echo = true;
    float constantOut = 1.0f;

    void processSample (float left, float right, float* out)
    {
        fedLeft.push_back (left);
        fedRight.push_back (right);
        out[0] = echo ? left : constantOut;
        out[1] = echo ? right : constantOut;
    }
};

struct StageFixture
{
    ExcitationStage stage;
    RecordingBank bank;
    // Passed to render as the input/texture mix: 0 feeds only the input, 1 only the texture.
    juce::SmoothedValue<float> sourceRamp;
    std::vector<float> wetLeft = std::vector<float> (kBlock), wetRight = std::vector<float> (kBlock);

    StageFixture()
    {
        stage.prepare (kRate, kBlock);
        stage.setShaping (0.0f, 0.0f, 0.0f);
        // 20 Hz and 20 kHz leave both filters off; the last argument selects stereo input, and
        // false folds both sides to mono.
        stage.setFilterCutoffs (20.0f, 20000.0f, true);
        // Zero smoothing steps, so the source value stays fixed for the whole render.
        sourceRamp.reset (0);
        sourceRamp.setCurrentAndTargetValue (0.0f);
    }

    // Renders n samples from offset 0 into wetLeft and wetRight, which must hold at least n
    // samples; absent texture channels are passed as nullptr.
    void render (const float* inL, const float* inR, const float* texL = nullptr, const float* texR = nullptr, int n = kBlock)
    {
        stage.render (bank, sourceRamp, inL, inR, texL, texR, wetLeft.data(), wetRight.data(), 0, n);
    }
};

std::vector<float> sine (double frequencyHz, float amplitude, int n = kBlock)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * kPi * frequencyHz * i / kRate);
    return v;
}

float peakOf (const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max (p, std::abs (x));
    return p;
}
} // namespace

TEST (ExcitationStage, StereoInputRoutesChannelsOrFoldsToMono)
{
    const auto left = sine (440.0, 0.5f);
    const std::vector<float> silence (kBlock, 0.0f);

    StageFixture stereo;
    stereo.render (left.data(), silence.data());
    EXPECT_GT (peakOf (stereo.bank.fedLeft), 0.45f);
    EXPECT_EQ (peakOf (stereo.bank.fedRight), 0.0f);
    // The wet output is the bank's output scaled by 0.7, traced here at sample 100.
    EXPECT_FLOAT_EQ (stereo.wetLeft[100], 0.7f * stereo.bank.fedLeft[100]);

    StageFixture mono;
    mono.stage.setFilterCutoffs (20.0f, 20000.0f, false);
    mono.render (left.data(), silence.data());
    // Folding to mono averages the sides: (0.5 + 0) / 2 gives a 0.25 peak.
    EXPECT_NEAR (peakOf (mono.bank.fedLeft), 0.25f, 0.01f);
    EXPECT_EQ (mono.bank.fedLeft, mono.bank.fedRight);

    // A one-channel host buffer: the left input stands for both sides.
    StageFixture single;
    single.render (left.data(), nullptr);
    EXPECT_EQ (single.bank.fedLeft, single.bank.fedRight);
}

TEST (ExcitationStage, SourceCrossfadesInputAndTexture)
{
    const std::vector<float> input (kBlock, 0.2f), texture (kBlock, 0.6f);
    struct Case { float source; const float* textureRight; float expected; };
    const Case cases[] = {
        { 0.0f, texture.data(), 0.2f },
        { 1.0f, texture.data(), 0.6f },
        { 0.5f, texture.data(), 0.4f },   // the average, not the sum
        { 1.0f, nullptr, 0.6f },          // a missing right texture channel uses the left
    };

    for (const auto& c : cases)
    {
        StageFixture f;
        // The mix is set before render, so every sample of the block uses it; for example 0.5
        // gives (0.2 + 0.6) / 2 = 0.4.
        f.sourceRamp.setCurrentAndTargetValue (c.source);
        f.render (input.data(), input.data(), texture.data(), c.textureRight);
        // The shaper at 0 dB and no tilt passes a constant through its band split unchanged.
        EXPECT_NEAR (f.bank.fedLeft.back(), c.expected, 1e-5f) << c.source;
        EXPECT_NEAR (f.bank.fedRight.back(), c.expected, 1e-5f) << c.source;
    }

    StageFixture noTexture;
    noTexture.sourceRamp.setCurrentAndTargetValue (1.0f);
    noTexture.render (input.data(), input.data(), nullptr, nullptr);
    // With no texture buffer at all, a source of 1 leaves the bank fed only silence.
    EXPECT_EQ (peakOf (noTexture.bank.fedLeft), 0.0f);
}

TEST (ExcitationStage, FiltersShapeTheFeedOnlyWhenOn)
{
    // 9600 samples is 0.2 s, ten periods of 50 Hz; both fixtures' wet buffers are enlarged to
    // match because render writes n samples into them.
    const auto low = sine (50.0, 0.5f, 9600);

    StageFixture plain, filtered;
    filtered.stage.setFilterCutoffs (1000.0f, 20000.0f, true);
    plain.wetLeft.resize (9600);
    plain.wetRight.resize (9600);
    filtered.wetLeft.resize (9600);
    filtered.wetRight.resize (9600);
    plain.render (low.data(), low.data(), nullptr, nullptr, 9600);
    filtered.render (low.data(), low.data(), nullptr, nullptr, 9600);

    // A 1 kHz high-pass takes a 50 Hz tone down by about 26 dB; with the filters off the feed is
    // the shaper's output alone.
    ExciterShaper reference;
    reference.prepare (kRate);
    reference.setParameters (0.0f, 0.0f, 0.0f);
    bool matches = true;
    for (size_t i = 0; i < low.size(); ++i)
        matches = matches && plain.bank.fedLeft[i] == reference.processSample (low[i]);
    EXPECT_TRUE (matches);

    // Only the last 4800 samples (0.1 s) are compared, after the high-pass has settled from its
    // start.
    const std::vector<float> tailPlain (plain.bank.fedLeft.end() - 4800, plain.bank.fedLeft.end());
    const std::vector<float> tailFiltered (filtered.bank.fedLeft.end() - 4800, filtered.bank.fedLeft.end());
    EXPECT_LT (20.0f * std::log10 (peakOf (tailFiltered) / peakOf (tailPlain)), -20.0f);
}

TEST (ExcitationStage, BloomDucksWhileTheInputIsLoud)
{
    StageFixture f;
    f.bank.echo = false;                    // strings ring at a constant 1
    // A bloom target of 1 asks for full ducking once its amount has ramped up.
    f.stage.setBloomTarget (1.0f);

    const std::vector<float> loud (kBlock, 0.5f), silence (kBlock, 0.0f);
    for (int b = 0; b < 40; ++b)            // about 0.4 s for the bloom amount to rise
        f.render (loud.data(), loud.data());
    // Under 1 % of the unducked 0.7.
    EXPECT_LT (f.wetLeft.back(), 0.7f * 0.01f);

    for (int b = 0; b < 10; ++b)            // the 15 ms envelope falls away
        f.render (silence.data(), silence.data());
    EXPECT_NEAR (f.wetLeft.back(), 0.7f, 0.7f * 0.01f);

    StageFixture off;
    off.bank.echo = false;
    // No bloom target was set, so loud input leaves the 0.7 return untouched.
    off.render (loud.data(), loud.data());
    EXPECT_FLOAT_EQ (off.wetLeft.back(), 0.7f);
}

TEST (ExcitationStage, RecoversAfterNonFiniteInput)
{
    StageFixture f;
    f.stage.setFilterCutoffs (200.0f, 5000.0f, true);
    f.stage.setBloomTarget (0.5f);

    std::vector<float> input = sine (440.0, 0.3f);
    // A NaN followed by infinity passes through shaper, filters and bloom in one block.
    input[10] = std::numeric_limits<float>::quiet_NaN();
    input[11] = std::numeric_limits<float>::infinity();
    f.render (input.data(), input.data());
    // Only the second, clean block's feed is checked; wetLeft holds that block too, 512 samples
    // like the feed.
    f.bank.fedLeft.clear();
    f.render (sine (440.0, 0.3f).data(), sine (440.0, 0.3f).data());

    bool finite = true;
    for (size_t i = 0; i < f.bank.fedLeft.size(); ++i)
        finite = finite && std::isfinite (f.bank.fedLeft[i]) && std::isfinite (f.wetLeft[i]);
    EXPECT_TRUE (finite);
    // A peak above 0.1 shows the stage is not just muting after the bad samples.
    EXPECT_GT (peakOf (f.bank.fedLeft), 0.1f);
}
