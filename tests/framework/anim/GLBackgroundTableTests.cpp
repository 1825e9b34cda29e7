// Every drawn animation type at every size and at the settings the inspector and a layout can
// give: nothing non-finite reaches the graphics context, coordinates stay near the component and
// the number of primitives per frame stays bounded.
#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace animtest;

namespace
{
struct Setting
{
    const char* name;
    float speed = 1.0f, size = 1.0f, reactivity = 1.0f;
};

const Setting settings[] = {
    { "defaults" },
    { "speed 0.1", 0.1f }, { "speed 3", 3.0f }, { "speed 0", 0.0f }, { "speed -1", -1.0f },
    { "size 0.1", 1.0f, 0.1f }, { "size 3", 1.0f, 3.0f }, { "size 0", 1.0f, 0.0f },
    { "reactivity 0", 1.0f, 1.0f, 0.0f }, { "reactivity 2", 1.0f, 1.0f, 2.0f },
};

const juce::Point<int> sizes[] = { { 1000, 600 }, { 2000, 1200 }, { 1, 1 }, { 0, 0 } };

constexpr int kWarmUpFrames = 300;

/** The most primitives a frame may hand over: Fire's heat cells (one per 4 x 4 pixels) are
    the most, everything else stays below a few thousand (Game of Life's 3600 cells at worst). */
int primitiveBound (int width, int height)
{
    return 5000 + (std::max (1, width / 4)) * (std::max (1, height / 4));
}

class EveryBuiltType : public ::testing::TestWithParam<int>
{
};

std::string typeName (const ::testing::TestParamInfo<int>& info)
{
    auto name = juce::String (info.param) + "_" + juce::String (animTypeNames[(size_t) info.param]).removeCharacters (" -");
    return name.toStdString();
}
} // namespace

TEST_P (EveryBuiltType, StaysFiniteAndBoundedAtEverySizeAndSetting)
{
    const int type = GetParam();

    for (const auto& setting : settings)
    {
        GLBackground c;
        c.animType = type;
        c.speed = setting.speed;
        c.size = setting.size;
        c.reactivity = setting.reactivity;
        c.setSize (160, 96);

        for (int frame = 0; frame < kWarmUpFrames; ++frame)
        {
            c.timerCallback();
            const auto report = paintChecked (c);
            ASSERT_TRUE (report.faults.empty()) << setting.name << ", warm-up frame " << frame << ": " << report.faults.front();
        }

        juce::Point<int> largest (160, 96);

        for (auto size : sizes)
        {
            c.setSize (size.x, size.y);
            largest = { std::max (largest.x, size.x), std::max (largest.y, size.y) };

            for (int frame = 0; frame < 3; ++frame)
            {
                c.timerCallback();
                const auto report = paintChecked (c, largest);
                ASSERT_TRUE (report.faults.empty()) << setting.name << " at " << size.toString() << ": " << report.faults.front();
                ASSERT_LE (report.primitives, primitiveBound (size.x, size.y)) << setting.name << " at " << size.toString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (GLBackgroundTable, EveryBuiltType, ::testing::ValuesIn (builtTypes()), typeName);

TEST (GLBackgroundTable, EveryBuiltTypeDrawsItsOwnChangingFrame)
{
    std::map<juce::uint64, int> seen;

    for (int type : builtTypes())
    {
        GLBackground c;
        c.setSize (1000, 600);
        c.animType = type;
        runFrames (c, 60);

        const auto frame = runFrame (c);
        const auto background = (type >= 19 && type != 49) ? c.bg.withMultipliedBrightness (c.brightness) : c.bg;
        EXPECT_GT (countPixelsDifferentFrom (frame, background), 200) << "type " << type << " draws something";

        const auto hash = imageHash (frame);
        EXPECT_EQ (seen.count (hash), 0u) << "type " << type << " looks like type " << seen[hash];
        seen[hash] = type;

        runFrames (c, 4);
        EXPECT_FALSE (sameImage (frame, runFrame (c))) << "type " << type << " moves";
    }
}
